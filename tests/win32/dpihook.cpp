// dpihook.dll: loaded into the program by dpichange.exe's message hook. There,
// on the program's own GUI thread, it sends the window WM_DPICHANGED as
// Windows does when the window moves to a monitor of another DPI: the message
// carries a pointer to the suggested rectangle, which only means something in
// the receiving process. It also reads the buttons' fonts, which are objects
// of that process too.
#include "DpiChange.h"

namespace {

LONG FontHeight(HWND control)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW description = {};
    if (font == nullptr || GetObjectW(font, sizeof description, &description) == 0)
        return 0;
    return description.lfHeight;
}

struct Buttons {
    DpiChange::Exchange* Exchange;
    bool After;
};

BOOL CALLBACK ReadButton(HWND child, LPARAM param)
{
    auto& buttons = *reinterpret_cast<Buttons*>(param);
    DpiChange::Exchange& exchange = *buttons.Exchange;
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (lstrcmpiW(className, L"Button") != 0)
        return TRUE;
    int slot = 0;
    while (slot < exchange.ButtonCount && exchange.ButtonId[slot] != GetDlgCtrlID(child))
        ++slot;
    if (slot == exchange.ButtonCount) {
        if (slot == DpiChange::MaxButtons)
            return FALSE;
        exchange.ButtonId[slot] = GetDlgCtrlID(child);
        ++exchange.ButtonCount;
    }
    (buttons.After ? exchange.FontAfter : exchange.FontBefore)[slot] = FontHeight(child);
    return TRUE;
}

void ChangeDpi()
{
    const HANDLE section = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, DpiChange::SectionName);
    if (section == nullptr)
        return;
    auto* exchange = static_cast<DpiChange::Exchange*>(
        MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DpiChange::Exchange)));
    if (exchange != nullptr) {
        Buttons before = {exchange, false};
        EnumChildWindows(exchange->Window, ReadButton, reinterpret_cast<LPARAM>(&before));
        RECT suggested = exchange->Suggested;
        const WPARAM dpi = MAKEWPARAM(exchange->Dpi, exchange->Dpi);
        SendMessageW(exchange->Window, WM_DPICHANGED, dpi, reinterpret_cast<LPARAM>(&suggested));
        Buttons after = {exchange, true};
        EnumChildWindows(exchange->Window, ReadButton, reinterpret_cast<LPARAM>(&after));
        InterlockedExchange(&exchange->Done, 1);
        UnmapViewOfFile(exchange);
    }
    CloseHandle(section);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK DpiChangeHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        auto* message = reinterpret_cast<MSG*>(lParam);
        if (message->message == RegisterWindowMessageW(DpiChange::MessageName)) {
            ChangeDpi();
            message->message = WM_NULL;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
