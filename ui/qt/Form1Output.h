#pragma once

#include "Runs.h"

#include <QString>

class QClipboard;
class QWidget;

// Told in place of the Results box when the report could not be put on the
// clipboard. Here that is found by reading the clipboard back, and on Wayland
// by the compositor's word that it took the report: it refuses a program
// whose latest key or click is older than what another program copied, as
// when a screen reader presses the button.
inline constexpr char ClipboardFailureText[] =
    "The results could not be copied to the clipboard, so they are not shown.\n\n"
    "The clipboard did not take them, or another program took it over as they were being "
    "copied, or holds it and does not answer. Click the button again, or press it from the "
    "keyboard.";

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
    // The one step that hands the text to the clipboard. Another program can
    // take the clipboard at any moment, so PutOnClipboard checks afterwards
    // what the clipboard really holds; tests replace this step to make that
    // happen on demand.
    virtual void PlaceOnClipboard(QClipboard& clipboard, const QString& text);

private:
    QWidget& Owner;
};
