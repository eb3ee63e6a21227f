#pragma once

#include <QByteArray>

#include <optional>

// Copying on a Wayland compositor that offers data control
// (zwlr_data_control_manager_v1, as wlroots-based ones do): the one way a
// program may set the selection without a key or a click of its own, and see
// what the selection is without the keyboard focus. Everything of it is here,
// over a connection of the program's own, apart from Qt's.

// TEXT made the selection, then read back from the compositor's current
// selection within MILLISECONDS: whether what the compositor offers is TEXT
// (another program's copy winning, or a holder that does not answer, is no).
// Nothing when the program is not on such a compositor, or was built without
// data control: the caller then copies as it otherwise does. The selection
// stays the program's, served from here, until another program copies.
std::optional<bool> CopyThroughDataControl(const QByteArray& text, int milliseconds);
