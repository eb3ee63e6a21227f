#pragma once

#include "Comparisons.h"

#include <array>
#include <cstdint>

// Form1's fixed layout in twips, shared by every front end. A twip is 1/1440
// inch, so at 96 dots per inch 15 twips make one pixel.
namespace Form1Layout {

constexpr const char* Title = "Form1";
constexpr const char* ResultsTitle = "Results";

// Shown in place of the Results box when the clipboard refuses the report.
constexpr const char* ClipboardFailureTitle = "Clipboard unavailable";
constexpr const char* ClipboardFailureText =
    "The results could not be copied to the clipboard, so they are not shown.\n\n"
    "Another program may be holding the clipboard open. Close it or wait a moment, "
    "then click the button again.";

constexpr int TwipsPerInch = 1440;
constexpr int ClientWidthTwips = 5040;
constexpr int ClientHeightTwips = 2595;
constexpr int ButtonWidthTwips = 1695;
constexpr int ButtonHeightTwips = 495;

struct ButtonLayout {
    const char* Name;
    const char* Caption;
    int LeftTwips;
    int TopTwips;
    const RunDescription* Run;
};

// In tab order; the first has the focus when the window opens.
inline const std::array<ButtonLayout, 3> Buttons = {{
    {"Command1", "Powers of Two", 420, 300, &PowersOfTwoRun},
    {"Command2", "Sign Test 1", 420, 960, &ByteAssemblyRun},
    {"Command3", "Sign Test 2", 420, 1620, &WordSwapRun},
}};

// Twips to pixels at dotsPerInch, rounded to the nearest pixel.
constexpr int TwipsToPixels(int twips, int dotsPerInch)
{
    return (twips * dotsPerInch + TwipsPerInch / 2) / TwipsPerInch;
}

static_assert(TwipsToPixels(ClientWidthTwips, 96) == 336);
static_assert(TwipsToPixels(ClientHeightTwips, 96) == 173);
static_assert(TwipsToPixels(ButtonWidthTwips, 96) == 113);
static_assert(TwipsToPixels(ButtonHeightTwips, 96) == 33);

} // namespace Form1Layout
