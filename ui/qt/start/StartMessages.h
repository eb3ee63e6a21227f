#pragma once

#include "DisplayOptions.h"

#include <string>
#include <string_view>
#include <vector>

// The one line the program ends with when it cannot open its window, naming
// the display as the user named it.

// How long the display may take to answer the connection.
inline constexpr int DisplayAnswerSeconds = 5;

// TEXT in double quotes, as the lines quote what the user set.
std::string Quoted(std::string_view text);

// The line told when Qt could load none of the platforms it tried, each named
// as Qt names its plugin ("xcb", "wayland", ...), in the order tried.
// xcbRefusal is what the X server said when it refused the connection, empty
// when it did not.
std::string UnreachableDisplayMessage(const std::vector<std::string>& platformsTried, const DisplayOptions& options,
                                      std::string_view xcbRefusal = {});

// The line told when the display named does not answer the connection.
std::string SilentDisplayMessage(const DisplayOptions& options);
