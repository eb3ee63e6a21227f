#pragma once

#include "Runs.h"
#include "WideText.h"

#include <windows.h>

#include <string>
#include <string_view>

// Told in place of the Results box when the report could not be put on the
// clipboard. Here that happens when another program keeps it open.
inline constexpr char ClipboardFailureText[] =
    "The results could not be copied to the clipboard, so they are not shown.\n\n"
    "Another program may be holding the clipboard open. Close it or wait a moment, "
    "then click the button again.";

// Form1's side of a run: the Windows clipboard and message boxes owned by the
// window, which therefore takes no input while a box is open.
class Form1Output final : public RunOutput {
public:
    explicit Form1Output(HWND owner) : Owner(owner) {}

    bool PutOnClipboard(const std::string& report) override;
    void ShowResults(const std::string& report) override;
    void ShowClipboardFailure() override;

private:
    HWND Owner;
};

// Empties the clipboard and puts text on it as CF_UNICODETEXT, with owner as
// the clipboard's owner. Another program may have the clipboard open for a
// moment, so opening it is retried for a bounded time. False if the text could
// not be set.
bool PutTextOnClipboard(HWND owner, std::wstring_view text);
