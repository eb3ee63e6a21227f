#pragma once

#include "Form1Layout.h"

#include <windows.h>

#include <array>
#include <cstddef>

// The program's only window: three buttons, each starting one run. Every
// size and position comes from the twips layout, converted at the DPI of the
// monitor the window is on, and is redone when the window moves to a monitor
// with another DPI.
class Form1 {
public:
    Form1() = default;
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Creates the window at the system's default place and shows it, with
    // the focus on Command1. False if the window could not be created.
    bool Create(HINSTANCE instance, int showCommand);

    // The window, for the message loop's keyboard handling; nullptr once
    // it is destroyed.
    HWND Window() const { return Hwnd; }

private:
    static constexpr std::size_t ButtonCount = std::tuple_size_v<decltype(Form1Layout::Buttons)>;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR subclassId, DWORD_PTR data);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool OnCreate();
    void OnCommand(int controlId, int notification);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnActivate(bool active);
    void OnSetFocus();
    void OnDestroy();

    // The one place where sizes, positions and the font are set, at creation
    // and on every DPI change. With topLeft the window moves there as well.
    void Relayout(UINT dpi, const POINT* topLeft);

    void RunButton(std::size_t index);

    HWND Hwnd = nullptr;
    std::array<HWND, ButtonCount> Command = {};
    HFONT MessageFont = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND LastFocus = nullptr;
};
