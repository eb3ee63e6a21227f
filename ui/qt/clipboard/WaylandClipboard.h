#pragma once

#include "Clipboard.h"

// Copying on Wayland. Where the compositor offers data control
// (zwlr_data_control_manager_v1, as wlroots-based ones do), through it: the
// one way a program may set the selection without a key or a click of its
// own, and see what the selection is without the keyboard focus; the
// selection stays the program's, served over a connection of its own, apart
// from Qt's, until another program copies. Elsewhere, or in a build without
// data control, through Qt's clipboard, confirmed only by the compositor's
// word that it took the selection.
class WaylandClipboard final : public DesktopClipboard {
public:
    CopyOutcome Copy(const QString& text, const ClipboardPlacing& place) override;
};
