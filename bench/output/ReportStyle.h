#pragma once

#include <string_view>

// The report page's style sheet: its colours in a light and a dark scheme, as
// the reader's system prefers, and its layout on A4 paper. Every colour of
// text or of a mark on a chart stands out from its background as WCAG's AA
// level asks of text (a contrast of 4.5 at least), in both schemes.
std::string_view ReportStyle();
