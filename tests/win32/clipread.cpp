// clipread: prints the CF_UNICODETEXT text on the Windows clipboard, escaped so
// that every character is visible: \r, \n, \\ and \uXXXX for anything outside
// printable ASCII. Exits with 1 if the clipboard holds no text, 2 if it cannot
// be opened. (The harness's reader, tests/e2e/harness/wine.py, tells the
// first from a failure by the line it says.)
#include <windows.h>

#include <cstdio>
#include <string>

int main()
{
    bool opened = false;
    for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
        opened = OpenClipboard(nullptr) != FALSE;
        if (!opened)
            Sleep(100);
    }
    if (!opened) {
        std::fputs("clipboard cannot be opened\n", stderr);
        return 2;
    }
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (text == nullptr) {
        CloseClipboard();
        std::fputs("no text on the clipboard\n", stderr);
        return 1;
    }
    std::string escaped;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c == L'\r') {
            escaped += "\\r";
        } else if (*c == L'\n') {
            escaped += "\\n";
        } else if (*c == L'\\') {
            escaped += "\\\\";
        } else if (*c >= 0x20 && *c < 0x7F) {
            escaped += static_cast<char>(*c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(*c));
            escaped += code;
        }
    }
    GlobalUnlock(data);
    CloseClipboard();
    std::printf("%s\n", escaped.c_str());
    return 0;
}
