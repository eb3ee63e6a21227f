#pragma once

#include "Form1Layout.h"

#include <windows.h>

#include <array>
#include <utility>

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
    using Button = std::pair<HWND, const Form1Layout::ButtonLayout*>;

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

    // A click runs the whole comparison here, on the window's thread; the
    // modal Results box keeps the window from starting another one meanwhile.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    HWND CreateButton(const Form1Layout::ButtonLayout& layout, int controlId);
    // The buttons with their layouts, in tab order.
    std::array<Button, 3> Buttons() const;

    // The one place where sizes, positions and the font are set, at creation
    // and on every DPI change. With topLeft the window moves there as well.
    void Relayout(UINT dpi, const POINT* topLeft);

    void Run(const Form1Layout::ButtonLayout& button);

    HWND Hwnd = nullptr;
    HWND Command1 = nullptr;
    HWND Command2 = nullptr;
    HWND Command3 = nullptr;
    HFONT MessageFont = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND LastFocus = nullptr;
};
