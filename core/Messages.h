#pragma once

// The titles of the boxes a run shows, the same in every front end. What the
// clipboard failure says depends on how each platform's clipboard fails, so
// each front end words it itself.
namespace Messages {

constexpr const char* ResultsTitle = "Results";

// Shown in place of the Results box when the clipboard refuses the report.
constexpr const char* ClipboardFailureTitle = "Clipboard unavailable";

} // namespace Messages
