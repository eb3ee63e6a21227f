#pragma once

#include "Comparisons.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

// Form1's fixed layout in twips, shared by every front end. A twip is 1/1440
// inch, so at 96 dots per inch 15 twips make one pixel.
namespace Form1Layout {

constexpr const char* Title = "Form1";

constexpr int TwipsPerInch = 1440;
constexpr int ButtonWidthTwips = 1695;
constexpr int ButtonHeightTwips = 495;

// The buttons stand in one column, one for each comparison, a button's height
// and a gap apart, with a wider margin below the last.
constexpr int ButtonLeftTwips = 420;
constexpr int FirstButtonTopTwips = 300;
constexpr int ButtonPitchTwips = 660;
constexpr int BottomMarginTwips = 480;

// One button for each comparison, in the table's order. Button n, counted from
// 1, is named Command<n> ("Command1", "Command2", ...).
struct ButtonLayout {
    char Name[16];
    int LeftTwips;
    int TopTwips;
    std::size_t Index; // its place in the table, counted from 0

    // The comparison a click runs, and the button's caption, its name.
    const Comparison& Runs() const { return *Comparisons::All[Index]; }
    std::string_view Caption() const { return Runs().Name; }
};

constexpr ButtonLayout MakeButton(std::size_t index)
{
    ButtonLayout button = {{'C', 'o', 'm', 'm', 'a', 'n', 'd'},
                           ButtonLeftTwips,
                           FirstButtonTopTwips + ButtonPitchTwips * static_cast<int>(index),
                           index};
    const std::size_t number = index + 1;
    std::size_t end = std::string_view(button.Name).size();
    for (std::size_t rest = number; rest > 0; rest /= 10)
        ++end;
    for (std::size_t rest = number; rest > 0; rest /= 10)
        button.Name[--end] = static_cast<char>('0' + rest % 10);
    return button;
}

template <std::size_t... Index>
constexpr std::array<ButtonLayout, sizeof...(Index)> MakeButtons(std::index_sequence<Index...>)
{
    return {{MakeButton(Index)...}};
}

// In tab order, which is the order the front ends create them in; the first
// has the focus when the window opens.
inline constexpr std::array Buttons = MakeButtons(std::make_index_sequence<std::size(Comparisons::All)>());

constexpr int ClientWidthTwips = 5040;
constexpr int ClientHeightTwips = Buttons.back().TopTwips + ButtonHeightTwips + BottomMarginTwips;

// Twips to pixels at dotsPerInch, rounded to the nearest pixel.
constexpr int TwipsToPixels(int twips, int dotsPerInch)
{
    return (twips * dotsPerInch + TwipsPerInch / 2) / TwipsPerInch;
}

static_assert(std::string_view(Buttons.front().Name) == "Command1");
static_assert(TwipsToPixels(ClientWidthTwips, 96) == 336);
static_assert(TwipsToPixels(ButtonWidthTwips, 96) == 113);
static_assert(TwipsToPixels(ButtonHeightTwips, 96) == 33);

} // namespace Form1Layout
