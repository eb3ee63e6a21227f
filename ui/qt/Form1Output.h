#pragma once

#include "Clipboard.h"
#include "Runs.h"

#include <QString>

class QClipboard;
class QWidget;

// Told in place of the Results box when the report could not be put on the
// clipboard, as reading it back found.
inline constexpr char ClipboardFailureText[] =
    "The results could not be copied to the clipboard, so they are not shown.\n\n"
    "The clipboard did not take them, or another program took it over as they were being "
    "copied, or holds it and does not answer. Click the button again, or press it from the "
    "keyboard.";

// Told instead when the copy could not be confirmed: a Wayland compositor
// without data control refuses a program that has had no key or click, or
// whose latest one is older than what another program copied (a screen
// reader's press is neither), and tells a program what the clipboard holds
// only while one of its windows has the keyboard focus.
inline constexpr char WaylandClipboardFailureText[] =
    "The results could not be copied to the clipboard, or the copy could not be confirmed, so "
    "they are not shown.\n\n"
    "This desktop lets a program copy only after a key or a click in it, and tells it that the "
    "copy was taken only while its window has the keyboard focus. Press the button from the "
    "keyboard (Tab to it, then Space), or click it.";

// Where a run's report goes in the Qt front end: the system clipboard and
// message boxes owned by the window that started the run.
class Form1Output : public RunOutput {
public:
    explicit Form1Output(QWidget& owner) : Owner(owner) {}
    virtual ~Form1Output() = default;
    Form1Output(const Form1Output&) = delete;
    Form1Output& operator=(const Form1Output&) = delete;

    bool PutOnClipboard(const std::string& report) override;
    void ShowResults(const std::string& report) override;
    void ShowClipboardFailure() override;

protected:
    // The one step that hands the text to Qt's clipboard (ClipboardPlacing),
    // which tests replace.
    virtual void PlaceOnClipboard(QClipboard& clipboard, const QString& text);

private:
    QWidget& Owner;
    // What became of the latest copy, which the failure's words follow.
    CopyOutcome LastCopy = CopyOutcome::Copied;
};
