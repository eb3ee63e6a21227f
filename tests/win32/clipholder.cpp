// clipholder MILLISECONDS [TEXT]: opens the Windows clipboard, puts TEXT on it
// if given, says "held" on its output, keeps the clipboard open for
// MILLISECONDS and then closes it. Plays the other program that has the
// clipboard open just when a report arrives; TEXT marks what was there before.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: clipholder MILLISECONDS [TEXT]\n", stderr);
        return 2;
    }
    const unsigned long holdMs = std::strtoul(argv[1], nullptr, 10);
    if (!OpenClipboard(nullptr)) {
        std::fputs("clipboard cannot be opened\n", stderr);
        return 1;
    }
    if (argc == 3) {
        EmptyClipboard();
        const std::size_t length = std::strlen(argv[2]);
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
        auto* text = memory != nullptr ? static_cast<wchar_t*>(GlobalLock(memory)) : nullptr;
        if (text == nullptr) {
            CloseClipboard();
            return 1;
        }
        for (std::size_t i = 0; i <= length; ++i)
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(argv[2][i]));
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
            GlobalFree(memory);
            CloseClipboard();
            return 1;
        }
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(holdMs));
    CloseClipboard();
    std::puts("released");
    return 0;
}
