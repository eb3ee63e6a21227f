#include "Form1Output.h"

#include "Messages.h"

#include <cstring>
#include <utility>

namespace {

// About one second in all: long enough for another program's brief hold of
// the clipboard, short enough for a frozen window to go unnoticed.
constexpr int ClipboardOpenAttempts = 10;
constexpr DWORD ClipboardRetryDelayMs = 100;

bool OpenClipboardPatiently(HWND owner)
{
    for (int attempt = 1; attempt <= ClipboardOpenAttempts; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        if (attempt < ClipboardOpenAttempts)
            Sleep(ClipboardRetryDelayMs);
    }
    return false;
}

// A movable global block holding text and its terminating NUL, as the
// clipboard requires; nullptr if there is no memory.
HGLOBAL CopyToGlobal(std::wstring_view text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        return nullptr;
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    if (target == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
    target[text.size()] = L'\0';
    GlobalUnlock(memory);
    return memory;
}

// Keyboard and mouse input that arrived while the run's loops kept the window
// from reading it. Left in the queue it would go to the box about to open: a
// second Space typed during the run would press its OK before the report is
// seen.
void DropQueuedInput()
{
    MSG message;
    for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST},
                                      {WM_MOUSEFIRST, WM_MOUSELAST},
                                      {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}}) {
        while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
        }
    }
}

} // namespace

bool PutTextOnClipboard(HWND owner, std::wstring_view text)
{
    if (!OpenClipboardPatiently(owner))
        return false;
    bool placed = false;
    if (EmptyClipboard()) {
        const HGLOBAL memory = CopyToGlobal(text);
        if (memory != nullptr) {
            // Once taken, the block belongs to the system; if refused, it is
            // still ours to free.
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            if (!placed)
                GlobalFree(memory);
        }
    }
    CloseClipboard();
    return placed;
}

bool Form1Output::PutOnClipboard(const std::string& report)
{
    return PutTextOnClipboard(Owner, WidenAscii(report));
}

void Form1Output::ShowResults(const std::string& report)
{
    DropQueuedInput();
    MessageBoxW(Owner, WidenAscii(report).c_str(), WidenAscii(Messages::ResultsTitle).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void Form1Output::ShowClipboardFailure()
{
    DropQueuedInput();
    MessageBoxW(Owner, WidenAscii(ClipboardFailureText).c_str(),
                WidenAscii(Messages::ClipboardFailureTitle).c_str(), MB_OK | MB_ICONWARNING);
}
