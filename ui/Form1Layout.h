#pragma once

#include "Comparisons.h"

#include <cstdint>

// Form1's fixed layout in twips, shared by every front end. A twip is 1/1440
// inch, so at 96 dots per inch 15 twips make one pixel.
namespace Form1Layout {

constexpr const char* Title = "Form1";

constexpr int TwipsPerInch = 1440;
constexpr int ClientWidthTwips = 5040;
constexpr int ClientHeightTwips = 2595;
constexpr int ButtonWidthTwips = 1695;
constexpr int ButtonHeightTwips = 495;

// A button shows the name of the comparison it runs as its caption.
struct ButtonLayout {
    const char* Name;
    int LeftTwips;
    int TopTwips;
    const Comparison* Runs;
};

// In tab order, which is the order the front ends create them in; the first
// has the focus when the window opens.
inline constexpr ButtonLayout Command1 = {"Command1", 420, 300, &Comparisons::PowersOfTwo};
inline constexpr ButtonLayout Command2 = {"Command2", 420, 960, &Comparisons::SignTest1};
inline constexpr ButtonLayout Command3 = {"Command3", 420, 1620, &Comparisons::SignTest2};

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
