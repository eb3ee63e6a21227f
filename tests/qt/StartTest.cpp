#include "DisplayOptions.h"
#include "Start.h"
#include "StartChecks.h"
#include "StartMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Variables that say where the window would go, and how large: each case
// starts from none of them and sets its own, and every one is as it was
// afterwards.
constexpr const char* DisplayVariables[] = {"DISPLAY",         "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                            "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"};

using Settings = std::vector<std::pair<const char*, const char*>>;

class Environment {
public:
    explicit Environment(const Settings& set)
    {
        for (const char* name : DisplayVariables) {
            const char* value = std::getenv(name);
            Saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        for (const auto& [name, value] : set)
            setenv(name, value, 1);
    }
    ~Environment()
    {
        for (const auto& [name, value] : Saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> Saved;
};

// Each case named by its Name.
struct ByName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.Name;
    }
};

struct OptionsCase {
    const char* Name;
    std::vector<const char*> Arguments;
    const char* XDisplay;
    bool Platform;
};

class DisplayOptionsOf : public ::testing::TestWithParam<OptionsCase> { };

TEST_P(DisplayOptionsOf, AreReadAsQtReadsThem)
{
    const OptionsCase& c = GetParam();
    std::vector<const char*> argv{"wordbench"};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    const DisplayOptions options = ReadDisplayOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.XDisplay, c.XDisplay);
    EXPECT_EQ(options.Platform, c.Platform);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, DisplayOptionsOf,
                         ::testing::Values(OptionsCase{"None", {}, "", false},
                                           OptionsCase{"DashDisplay", {"-display", ":3"}, ":3", false},
                                           OptionsCase{"DashDashDisplay", {"--display", ":4"}, ":4", false},
                                           // Qt's plugin takes -display only with a value after it.
                                           OptionsCase{"DisplayWithoutValue", {"-display"}, "", false},
                                           OptionsCase{"Platform", {"-platform", "offscreen"}, "", true},
                                           OptionsCase{"Both", {"--platform", "xcb", "-display", ":5"}, ":5", true},
                                           OptionsCase{"OtherOptions", {"-style", "fusion", "-name", "x"}, "", false}),
                         ByName());

struct DesktopCase {
    const char* Name;
    Settings Set;
    std::vector<const char*> Arguments;
    bool HasDesktop;
};

class Desktop : public ::testing::TestWithParam<DesktopCase> { };

TEST_P(Desktop, IsFoundWhereQtWouldFindOne)
{
    const DesktopCase& c = GetParam();
    const Environment environment(c.Set);
    std::vector<const char*> argv{"wordbench"};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    EXPECT_EQ(HasGraphicalDesktop(ReadDisplayOptions(static_cast<int>(argv.size()), argv.data())), c.HasDesktop);
}

INSTANTIATE_TEST_SUITE_P(Environment, Desktop,
                         ::testing::Values(DesktopCase{"Nothing", {}, {}, false},
                                           // An empty variable names nothing, as Qt reads it.
                                           DesktopCase{"EmptyDisplay", {{"DISPLAY", ""}}, {}, false},
                                           DesktopCase{"Display", {{"DISPLAY", ":0"}}, {}, true},
                                           DesktopCase{"WaylandDisplay", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
                                           DesktopCase{"WaylandSocket", {{"WAYLAND_SOCKET", "3"}}, {}, true},
                                           DesktopCase{"QtPlatform", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
                                           DesktopCase{"DashDisplay", {}, {"-display", ":1"}, true},
                                           DesktopCase{"DashPlatform", {}, {"-platform", "offscreen"}, true}),
                         ByName());

struct ScaleCase {
    const char* Name;
    Settings Set;
    // Empty when the scale is drawn at.
    const char* Refusal;
};

class Scale : public ::testing::TestWithParam<ScaleCase> { };

TEST_P(Scale, IsDrawnAtOrRefusedInOneLine)
{
    const ScaleCase& c = GetParam();
    const Environment environment(c.Set);
    EXPECT_EQ(UnusableScaleFactorMessage(), c.Refusal);
}

#define RANGE "the scale must be from 0.0058 to 87.\n"
#define SCREENS "each screen's scale, times QT_SCALE_FACTOR, must be from 0.0058 to 87.\n"

// clang-format off
INSTANTIATE_TEST_SUITE_P(Environment, Scale, ::testing::Values(
    ScaleCase{"NotSet", {}, ""},
    ScaleCase{"Two", {{"QT_SCALE_FACTOR", "2"}}, ""},
    ScaleCase{"Smallest", {{"QT_SCALE_FACTOR", "0.0058"}}, ""},
    ScaleCase{"BelowThePixel", {{"QT_SCALE_FACTOR", "0.0057"}},
              "wordbench cannot draw its window at QT_SCALE_FACTOR=\"0.0057\": " RANGE},
    // The window's pixels fit in one Wayland buffer up to 87, with the title
    // bar Qt draws where the compositor leaves it to the program.
    ScaleCase{"Largest", {{"QT_SCALE_FACTOR", "87"}}, ""},
    ScaleCase{"BeyondTheBuffer", {{"QT_SCALE_FACTOR", "88"}},
              "wordbench cannot draw its window at QT_SCALE_FACTOR=\"88\": " RANGE},
    // Narrow enough for X11's coordinates, too large for the buffer.
    ScaleCase{"NarrowEnoughForX11", {{"QT_SCALE_FACTOR", "97"}},
              "wordbench cannot draw its window at QT_SCALE_FACTOR=\"97\": " RANGE},
    ScaleCase{"Zero", {{"QT_SCALE_FACTOR", "0"}},
              "wordbench cannot draw its window at QT_SCALE_FACTOR=\"0\": the scale must be a number above 0.\n"},
    ScaleCase{"NotANumber", {{"QT_SCALE_FACTOR", "nan"}},
              "wordbench cannot draw its window at QT_SCALE_FACTOR=\"nan\": the scale must be a number above 0.\n"},
    ScaleCase{"ScreenTwo", {{"QT_SCREEN_SCALE_FACTORS", "2"}}, ""},
    // Qt ignores an entry that is no number above 0.
    ScaleCase{"ScreenNotANumber", {{"QT_SCREEN_SCALE_FACTORS", "nan;2"}}, ""},
    ScaleCase{"ScreenTooLarge", {{"QT_SCREEN_SCALE_FACTORS", "screen=97"}},
              "wordbench cannot draw its window at QT_SCREEN_SCALE_FACTORS=\"screen=97\": " SCREENS},
    // Qt multiplies the two.
    ScaleCase{"ScreenTimesScale", {{"QT_SCREEN_SCALE_FACTORS", "2"}, {"QT_SCALE_FACTOR", "50"}},
              "wordbench cannot draw its window at QT_SCREEN_SCALE_FACTORS=\"2\" with QT_SCALE_FACTOR=\"50\": "
              SCREENS}),
    ByName());
// clang-format on

TEST(DisplayMessages, NameTheDisplayAsTheUserNamedIt)
{
    const Environment environment(Settings{{"DISPLAY", ":7"}, {"WAYLAND_DISPLAY", "wayland-9"}});
    EXPECT_EQ(UnreachableDisplayMessage({"wayland", "xcb"}, {}),
              "wordbench could not open its window: the Wayland display \"wayland-9\" (WAYLAND_DISPLAY) cannot be "
              "reached; the X display \":7\" (DISPLAY) cannot be reached.\n");
    // -display wins over DISPLAY, as in Qt's X11 plugin.
    EXPECT_EQ(UnreachableDisplayMessage({"xcb"}, {":2", false}, "Invalid MIT-MAGIC-COOKIE-1 key"),
              "wordbench could not open its window: the X display \":2\" (-display) refused the connection (not "
              "authorised: Invalid MIT-MAGIC-COOKIE-1 key).\n");
    EXPECT_EQ(SilentDisplayMessage({}),
              "wordbench could not open its window: the Wayland display \"wayland-9\" (WAYLAND_DISPLAY) did not "
              "answer within 5 s; the X display \":7\" (DISPLAY) did not answer within 5 s.\n");
}

TEST(DisplayMessages, NameAPlatformQtDoesNotHave)
{
    const Environment environment(Settings{{"QT_QPA_PLATFORM", "nowhere"}});
    EXPECT_EQ(UnreachableDisplayMessage({"nowhere"}, {}),
              "wordbench could not open its window: Qt has no platform \"nowhere\" (QT_QPA_PLATFORM).\n");
}

struct RefusalCase {
    const char* Name;
    Settings Set;
    const char* Line;
};

class StartRefused : public ::testing::TestWithParam<RefusalCase> { };

TEST_P(StartRefused, WithOneLineAndStatus1BeforeAnyWindow)
{
    const RefusalCase& c = GetParam();
    const Environment environment(c.Set);
    char name[] = "wordbench";
    char* argv[] = {name, nullptr};
    int argc = 1;
    ::testing::internal::CaptureStderr();
    const Start start = StartOrRefuse(argc, argv);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Line);
    EXPECT_EQ(start.Application, nullptr);
    EXPECT_EQ(start.Status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, StartRefused,
    ::testing::Values(RefusalCase{"NoDesktop",
                                  {},
                                  "wordbench needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"},
                      RefusalCase{"UndrawableScale",
                                  {{"QT_QPA_PLATFORM", "offscreen"}, {"QT_SCALE_FACTOR", "97"}},
                                  "wordbench cannot draw its window at QT_SCALE_FACTOR=\"97\": " RANGE}),
    ByName());

} // namespace
