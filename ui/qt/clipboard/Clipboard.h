#pragma once

#include <QString>

#include <functional>

class QClipboard;

// The report put on the system clipboard, and whether it is there: another
// program can take the clipboard at any moment, or hold it and not answer,
// and a display can refuse a copy without a word. Each desktop tells it its
// own way; the program asks through this one call.

// What became of a copy.
enum class CopyOutcome {
    // The clipboard holds the text: another program pastes it.
    Copied,
    // The clipboard holds something else, or its holder does not answer.
    Refused,
    // The display may hold the text but would not say: a Wayland compositor
    // without data control says so only to a program with the keyboard
    // focus, and takes a copy only after a key or a click in the program.
    Unconfirmed,
};

// The one step that hands the text to Qt's clipboard, where the desktop
// copies through it. Tests put their own in its place, to make another
// program take the clipboard, or the text never arrive, on demand.
using ClipboardPlacing = std::function<void(QClipboard& clipboard, const QString& text)>;

// TEXT put on the clipboard, by PLACE where the desktop copies through Qt's
// clipboard, and read back from the display within about a second, keys and
// clicks dropped meanwhile.
CopyOutcome CopyToClipboard(const QString& text, const ClipboardPlacing& place);

// How one desktop copies and reads a copy back, chosen once for the desktop
// the program runs on.
class DesktopClipboard {
public:
    virtual ~DesktopClipboard() = default;
    virtual CopyOutcome Copy(const QString& text, const ClipboardPlacing& place) = 0;

protected:
    // How long the display may take, in all, to show what the clipboard holds.
    static constexpr int ReadBackMilliseconds = 1000;

    // TEXT placed on Qt's clipboard in place of what it held; the clipboard.
    static QClipboard& PlaceThroughQt(const QString& text, const ClipboardPlacing& place);
};
