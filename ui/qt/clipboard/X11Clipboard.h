#pragma once

#include "Clipboard.h"

// Copying on X11. Qt's read-back answers from the program's own data while
// Qt believes it holds the clipboard, and otherwise asks the holder with a
// 5 s wait for each of several formats: a holder that never answers froze
// the window for 15 s. So the clipboard is read as another client reads it,
// over Qt's own connection to the X server: a server at its limit of
// clients, or a cookie file gone since the start, would refuse a new one,
// and a copy that worked would be told as failed.
class X11Clipboard final : public DesktopClipboard {
public:
    CopyOutcome Copy(const QString& text, const ClipboardPlacing& place) override;
};
