#include "Clipboard.h"

#include "WaylandClipboard.h"
#include "X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace {

// Any other platform (the one without a screen, among them): Qt's own
// read-back, which is all it offers.
class QtClipboard final : public DesktopClipboard {
public:
    CopyOutcome Copy(const QString& text, const ClipboardPlacing& place) override
    {
        return PlaceThroughQt(text, place).text() == text ? CopyOutcome::Copied : CopyOutcome::Refused;
    }
};

std::unique_ptr<DesktopClipboard> ForThisDesktop()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return std::make_unique<X11Clipboard>();
    if (platform.startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandClipboard>();
    return std::make_unique<QtClipboard>();
}

} // namespace

QClipboard& DesktopClipboard::PlaceThroughQt(const QString& text, const ClipboardPlacing& place)
{
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.clear();
    place(clipboard, text);
    return clipboard;
}

CopyOutcome CopyToClipboard(const QString& text, const ClipboardPlacing& place)
{
    // Asked once: the program stays on the platform it started on.
    static const std::unique_ptr<DesktopClipboard> desktop = ForThisDesktop();
    return desktop->Copy(text, place);
}
