/*
 * Checks that the multimedia timer is loaded, creates the window and passes messages on until
 * WM_QUIT ends the loop.
 */
#include "Form1.h"
#include "MmTimerWin32.h"

#include <windows.h>

#include <commctrl.h>

namespace {

constexpr wchar_t ProgramName[] = L"wordbench";
constexpr wchar_t TimerMissingText[] =
    L"The Windows multimedia timer (winmm.dll) could not be loaded from the system directory.\n\n"
    L"Without it nothing can be timed, so the program closes.";

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    if (!MmTimer::SystemTimerLoaded()) {
        MessageBoxW(nullptr, TimerMissingText, ProgramName, MB_OK | MB_ICONERROR);
        return 1;
    }

    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // Outlives the message loop, as the window keeps a pointer to this object.
    Form1 form;
    if (!form.Create(instance, showCommand))
        return 1;

    MSG message = {};
    BOOL got = FALSE;
    // GetMessageW returns 0 for WM_QUIT, which Form1 posts when its window is destroyed, and -1 on
    // an error, so a plain true-or-false test would take the error for a message.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        // Tab and Shift+Tab move between the buttons, Space clicks the one
        // with the focus.
        if (form.Window() != nullptr && IsDialogMessageW(form.Window(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
