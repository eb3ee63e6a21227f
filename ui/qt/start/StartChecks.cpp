#include "StartChecks.h"

#include "Form1Layout.h"
#include "StartMessages.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Form1's client area in logical pixels, and the most pixels across that a
// window system's coordinates hold (X11's are 16-bit and signed).
constexpr double WindowWidthPixels = Form1Layout::TwipsToPixels(Form1Layout::ClientWidthTwips, 96);
constexpr double WindowHeightPixels = Form1Layout::TwipsToPixels(Form1Layout::ClientHeightTwips, 96);
constexpr double LargestWindowPixels = 32767;

// On Wayland the window is drawn into one shared-memory buffer of 4 bytes a
// pixel, whose size Qt and the protocol hold in a signed 32-bit int: it is
// the window's area that must fit, not its width alone. Where the compositor
// leaves the title bar and edges to the program, Qt draws them in the same
// buffer, 30 pixels above the window and 3 on every other side.
constexpr double LargestBufferBytes = 2147483647.0;
constexpr double BufferWidthPixels = WindowWidthPixels + 3 + 3;
constexpr double BufferHeightPixels = WindowHeightPixels + 30 + 3;

// The scales at which Form1 is drawn at least a pixel high, no wider than a
// window can be and in a buffer Qt can make.
constexpr double SmallestScale = 1 / WindowHeightPixels;
const double LargestScale = std::min(LargestWindowPixels / WindowWidthPixels,
                                     std::sqrt(LargestBufferBytes / (4 * BufferWidthPixels * BufferHeightPixels)));

bool Drawable(double scale)
{
    return scale >= SmallestScale && scale <= LargestScale;
}

std::string ScaleRange()
{
    const QString smallest = QString::number(SmallestScale, 'g', 2);
    const QString largest = QString::number(std::floor(LargestScale), 'g', 4);
    return (smallest + QStringLiteral(" to ") + largest).toStdString();
}

// The factors Qt takes from QT_SCREEN_SCALE_FACTORS: a list split by ';' of
// FACTOR or SCREEN=FACTOR, of which Qt ignores an entry that is not a number
// above 0.
std::vector<double> ScreenFactors()
{
    std::vector<double> factors;
    for (const QString& entry : qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").split(QLatin1Char(';'))) {
        bool isNumber = false;
        const double factor = entry.mid(entry.lastIndexOf(QLatin1Char('=')) + 1).toDouble(&isNumber);
        if (isNumber && factor > 0)
            factors.push_back(factor);
    }
    return factors;
}

std::string Refusal(const char* name)
{
    return std::string("wordbench cannot draw its window at ") + name + "=" + Quoted(std::getenv(name));
}

} // namespace

const char NoDesktopMessage[] = "wordbench needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is set.\n";

bool HasGraphicalDesktop(const DisplayOptions& options)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        if (IsSetInEnvironment(name))
            return true;
    }
    return options.Platform || !options.XDisplay.empty();
}

std::string UnusableScaleFactorMessage()
{
    // Read as Qt reads it.
    double scale = 1;
    if (IsSetInEnvironment("QT_SCALE_FACTOR")) {
        bool isNumber = false;
        scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&isNumber);
        if (!isNumber || !std::isfinite(scale) || scale <= 0)
            return Refusal("QT_SCALE_FACTOR") + ": the scale must be a number above 0.\n";
        if (!Drawable(scale))
            return Refusal("QT_SCALE_FACTOR") + ": the scale must be from " + ScaleRange() + ".\n";
    }
    // Qt multiplies a screen's factor by QT_SCALE_FACTOR.
    if (IsSetInEnvironment("QT_SCREEN_SCALE_FACTORS")) {
        for (const double factor : ScreenFactors()) {
            if (!Drawable(factor) || !Drawable(factor * scale))
                return Refusal("QT_SCREEN_SCALE_FACTORS")
                       + (scale != 1 ? " with QT_SCALE_FACTOR=" + Quoted(std::getenv("QT_SCALE_FACTOR"))
                                     : std::string())
                       + ": each screen's scale, times QT_SCALE_FACTOR, must be from " + ScaleRange() + ".\n";
        }
    }
    return {};
}
