#pragma once

#include "Form1Layout.h"

#include <windows.h>

#include <array>
#include <cstddef>

// The program's only window: a button for each comparison, starting it. Every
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

    // The click of Command<index + 1> runs its whole comparison here, on the
    // window's thread; the modal Results box keeps the window from starting
    // another one meanwhile.
    void Command_Click(std::size_t index);

    HWND CreateButton(std::size_t index);

    // The one place where sizes, positions and the font are set, at creation
    // and on every DPI change. With topLeft the window moves there as well.
    void Relayout(UINT dpi, const POINT* topLeft);

    HWND Hwnd = nullptr;
    // Command1, Command2, ...: Form1Layout::Buttons made controls, in tab
    // order.
    std::array<HWND, Form1Layout::Buttons.size()> Commands = {};
    HFONT MessageFont = nullptr;
    // The control that had the focus when the window was last deactivated.
    HWND LastFocus = nullptr;
};
