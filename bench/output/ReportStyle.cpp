/*
 * Holds the page's whole style sheet as one constant string, with no state and nothing computed at
 * run time. The text runs from palette to layout: three :root blocks give the same ten custom
 * properties their values, the rules after them read those through var(), and a closing print
 * block adjusts widths and page breaks. A rule that uses var() therefore needs no copy per scheme,
 * while a property left out of the dark block would keep its light value there.
 */
#include "ReportStyle.h"

// The view points at a string literal, which lives as long as the program, so a caller may keep it
// without copying. Order matters within the text: the :root blocks have equal specificity, so the
// later one wins. When a dark scheme and print both match, --background goes from #ffffff to
// #151515 and back to #ffffff; with the print block above the dark one, it would end dark.
// Specificity matters too: ".strip .median" has two classes and so overrides the stroke of a
// single class such as .loop-first. A 3-wide median centred on its 6-wide halo leaves 1.5 of
// background colour on either side.
std::string_view ReportStyle()
{
    // The colours are custom properties, defined once per scheme, so that
    // the charts' classes follow the scheme with the text. Print is always
    // the light scheme: paper is white.
    return R"css(
:root {
  color-scheme: light dark;
  --background: #ffffff;
  --text: #1b1b1b;
  --muted: #4f4f4f;
  --rule: #6b6b6b;
  --empty: #595959;
  --first: #0b57a4;
  --second: #a33b00;
  --interval: #1b1b1b;
  --marked: #fff0b3;
  --panel: #f3f3f3;
}
@media (prefers-color-scheme: dark) {
  :root {
    --background: #151515;
    --text: #ececec;
    --muted: #b8b8b8;
    --rule: #9a9a9a;
    --empty: #b0b0b0;
    --first: #7fb6ff;
    --second: #ffa870;
    --interval: #ececec;
    --marked: #4d3f00;
    --panel: #242424;
  }
}
@media print {
  :root {
    --background: #ffffff;
    --text: #000000;
    --muted: #3d3d3d;
    --rule: #555555;
    --empty: #4a4a4a;
    --first: #0b57a4;
    --second: #a33b00;
    --interval: #000000;
    --marked: #fff0b3;
    --panel: #ffffff;
  }
}
@page { size: A4; margin: 14mm 12mm; }
html { background: var(--background); color: var(--text); }
body {
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif;
  max-width: 76rem; margin: 0 auto; padding: 1rem 1.25rem 2rem;
}
p, ul, figcaption, caption { max-width: 60rem; }
a { color: var(--first); }
h1 { font-size: 1.6rem; margin: 0.5rem 0 0.25rem; }
h2 { font-size: 1.3rem; margin: 2rem 0 0.5rem; border-bottom: 1px solid var(--rule); }
h3 { font-size: 1.05rem; margin: 1.25rem 0 0.4rem; }
p, ul { margin: 0.4rem 0; }
.muted, figcaption, caption { color: var(--muted); }
.answer { font-size: 1.1rem; font-weight: 600; }
.details { list-style: none; padding-left: 1rem; }
.details .warning { font-weight: 600; border-left: 3px solid var(--text); padding-left: 0.4rem; }
figure { margin: 0.75rem 0; }
figcaption { font-size: 0.9rem; }
svg { display: block; width: 100%; height: auto; }
svg text { fill: var(--text); stroke: none; font-size: 14px; font-family: inherit; }
svg .tick text { fill: var(--muted); font-size: 13px; }
.axis, .tick line { stroke: var(--rule); stroke-width: 1; }
.zero { stroke: var(--text); stroke-width: 1.5; stroke-dasharray: 4 3; }
.point { fill-opacity: 0.25; stroke-width: 1.2; }
.median-halo { stroke: var(--background); stroke-width: 6; }
.strip .median { stroke: var(--text); stroke-width: 3; }
.loop-empty { fill: var(--empty); stroke: var(--empty); }
.loop-first { fill: var(--first); stroke: var(--first); }
.loop-second { fill: var(--second); stroke: var(--second); }
.interval, .interval-end { stroke: var(--interval); stroke-width: 3; }
.estimate { fill: var(--interval); }
table { border-collapse: collapse; margin: 0.5rem 0; font-variant-numeric: tabular-nums; }
caption { text-align: left; font-size: 0.9rem; padding-bottom: 0.2rem; }
th, td { text-align: left; padding: 0.15rem 0.6rem 0.15rem 0; vertical-align: top; }
td.number { text-align: right; }
thead th { border-bottom: 1px solid var(--rule); }
.repetitions { font-size: 0.85rem; color: var(--muted); }
.code { background: var(--panel); }
.code td, .code th { padding: 0.05rem 0.8rem; }
.code code { font: 13px/1.35 ui-monospace, "DejaVu Sans Mono", monospace; white-space: pre; }
mark { background: var(--marked); color: var(--text); border-left: 3px solid var(--text); padding-left: 2px; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: 0.2rem 1rem; }
dt { font-weight: 600; }
dd { margin: 0; overflow-wrap: anywhere; }
dd code { font-family: ui-monospace, "DejaVu Sans Mono", monospace; font-size: 0.9em; }
@media print {
  body { max-width: none; padding: 0; font-size: 10.5pt; }
  figure, table, .answer, .details { break-inside: avoid; }
  h2, h3, .answer { break-after: avoid; }
}
)css";
}
