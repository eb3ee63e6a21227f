#include "Form1.h"

#include "Dpi.h"
#include "Form1Output.h"
#include "Resource.h"
#include "Runs.h"

#include <commctrl.h>

namespace {

constexpr wchar_t ClassName[] = L"wordbench.Form1";
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD WindowExStyle = 0;
constexpr UINT_PTR ButtonSubclassId = 1;

int Px(int twips, UINT dpi)
{
    return Form1Layout::TwipsToPixels(twips, static_cast<int>(dpi));
}

// The size of the window whose client area is the layout's at dpi.
SIZE FrameSize(UINT dpi)
{
    RECT frame = {0, 0, Px(Form1Layout::ClientWidthTwips, dpi), Px(Form1Layout::ClientHeightTwips, dpi)};
    Dpi::AdjustWindowRect(frame, WindowStyle, WindowExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The halves of message parameters, without the casts of the SDK's macros.
WORD LowWord(WPARAM value)
{
    return static_cast<WORD>(value & 0xFFFF);
}

WORD HighWord(WPARAM value)
{
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}

const wchar_t* IntResource(WORD id)
{
    return reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(id));
}

HICON LoadAppIcon(HINSTANCE instance, int sizeMetric)
{
    const int size = GetSystemMetrics(sizeMetric);
    return static_cast<HICON>(LoadImageW(instance, IntResource(IDI_WORDBENCH), IMAGE_ICON, size, size, LR_SHARED));
}

bool RegisterForm1Class(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadAppIcon(instance, SM_CXICON);
    windowClass.hIconSm = LoadAppIcon(instance, SM_CXSMICON);
    windowClass.hCursor = LoadCursorW(nullptr, IntResource(32512)); // IDC_ARROW
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = ClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

Form1::~Form1()
{
    if (Hwnd != nullptr)
        DestroyWindow(Hwnd);
    if (MessageFont != nullptr)
        DeleteObject(MessageFont);
}

bool Form1::Create(HINSTANCE instance, int showCommand)
{
    if (!RegisterForm1Class(instance, WindowProc))
        return false;
    // A first guess at the size; once the window knows its monitor, Relayout
    // makes the client area exact for that monitor's DPI.
    const SIZE frame = FrameSize(Dpi::ForSystem());
    const HWND window = CreateWindowExW(WindowExStyle, ClassName, WidenAscii(Form1Layout::Title).c_str(), WindowStyle,
                                        CW_USEDEFAULT, CW_USEDEFAULT, frame.cx, frame.cy, nullptr, nullptr,
                                        instance, this);
    if (window == nullptr)
        return false;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    SetFocus(Commands.front());
    return true;
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->Hwnd = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate() ? 0 : -1;
    case WM_COMMAND:
        OnCommand(LowWord(wParam), HighWord(wParam));
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HighWord(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ACTIVATE:
        OnActivate(LowWord(wParam) != WA_INACTIVE);
        break; // the default handling gives the window the focus, passed on below
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case DM_GETDEFID:
        // No default button: Return starts nothing by itself.
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY: {
        // The last message of the window: this object lets go of it, and the
        // default handling still gets it for the window it belongs to.
        const HWND window = Hwnd;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        Hwnd = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(Hwnd, message, wParam, lParam);
}

bool Form1::OnCreate()
{
    for (std::size_t index = 0; index < Commands.size(); ++index) {
        Commands[index] = CreateButton(index);
        if (Commands[index] == nullptr)
            return false;
    }
    Relayout(Dpi::ForWindow(Hwnd), nullptr);
    return true;
}

HWND Form1::CreateButton(std::size_t index)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Hwnd, GWLP_HINSTANCE));
    const INT_PTR controlId = IDC_COMMAND1 + static_cast<INT_PTR>(index);
    // Positions and sizes follow in Relayout.
    const HWND button = CreateWindowExW(0, L"BUTTON", WidenAscii(Form1Layout::Buttons[index].Caption()).c_str(),
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, Hwnd,
                                        reinterpret_cast<HMENU>(controlId), instance, nullptr);
    if (button != nullptr)
        SetWindowSubclass(button, ButtonProc, ButtonSubclassId, 0);
    return button;
}

void Form1::OnCommand(int controlId, int notification)
{
    if (notification != BN_CLICKED || controlId < IDC_COMMAND1)
        return;
    const auto index = static_cast<std::size_t>(controlId - IDC_COMMAND1);
    if (index < Commands.size())
        Command_Click(index);
}

void Form1::Command_Click(std::size_t index)
{
    Form1Output output(Hwnd);
    ExecuteRun(Form1Layout::Buttons[index].Runs(), output);
}

void Form1::OnDpiChanged(UINT dpi, const RECT& suggested)
{
    // The system's rectangle only says where the window should go; its size
    // is recomputed so that the client area keeps its exact size in twips.
    const POINT topLeft = {suggested.left, suggested.top};
    Relayout(dpi, &topLeft);
}

void Form1::OnActivate(bool active)
{
    if (active)
        return;
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(Hwnd, focus))
        LastFocus = focus;
}

void Form1::OnSetFocus()
{
    // The window itself takes no keys: its focus goes on to a button, the one
    // that had it before the window was deactivated.
    SetFocus(LastFocus != nullptr ? LastFocus : Commands.front());
}

void Form1::OnDestroy()
{
    PostQuitMessage(0);
}

void Form1::Relayout(UINT dpi, const POINT* topLeft)
{
    const HFONT font = Dpi::CreateMessageFont(dpi);
    const int width = Px(Form1Layout::ButtonWidthTwips, dpi);
    const int height = Px(Form1Layout::ButtonHeightTwips, dpi);
    for (std::size_t index = 0; index < Commands.size(); ++index) {
        const Form1Layout::ButtonLayout& layout = Form1Layout::Buttons[index];
        SetWindowPos(Commands[index], nullptr, Px(layout.LeftTwips, dpi), Px(layout.TopTwips, dpi), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(Commands[index], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (MessageFont != nullptr)
        DeleteObject(MessageFont);
    MessageFont = font;

    const SIZE frame = FrameSize(dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (topLeft == nullptr)
        flags |= SWP_NOMOVE;
    SetWindowPos(Hwnd, nullptr, topLeft != nullptr ? topLeft->x : 0, topLeft != nullptr ? topLeft->y : 0, frame.cx,
                 frame.cy, flags);
}

LRESULT CALLBACK Form1::ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_GETDLGCODE: {
        // Passed off as a plain button, a push button is not made the default
        // one by the keyboard handling when it receives the focus, so no
        // button ever gets the default look. Space still clicks it.
        const LRESULT code = DefSubclassProc(button, message, wParam, lParam);
        return (code & ~static_cast<LRESULT>(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) | DLGC_BUTTON;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(button, ButtonProc, ButtonSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}
