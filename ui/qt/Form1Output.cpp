#include "Form1Output.h"

#include "Clipboard.h"
#include "InputDropper.h"
#include "Messages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopeGuard>

#include <map>

namespace {

// Keeps the box from the repeats of a key held down since before it opened,
// which would otherwise dismiss it as soon as it shows. A key left down at the
// X server repeats for as long as it stays down: a press sent by an
// automation tool to a box that closes on it has its release refused, the
// box being gone, and Return then repeats over every later box. X repeats a
// key as a release and a press at the same time; Qt marks them only when it
// finds the press already queued behind the release, which a loaded machine
// can delay. A key pressed while the box is open acts at its first press.
class RepeatedKeyDropper final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const auto released = LastRelease.find(key->nativeScanCode());
        const bool repeat = key->isAutoRepeat()
                            || (type != QEvent::KeyRelease && released != LastRelease.end()
                                && released->second == key->timestamp());
        if (type == QEvent::KeyRelease)
            LastRelease[key->nativeScanCode()] = key->timestamp();
        return repeat;
    }

private:
    // When each key was last released, by its scan code.
    std::map<quint32, quint64> LastRelease;
};

// A modal box owned by the window, in plain text with a single OK button.
void ShowBox(QWidget& owner, QMessageBox::Icon icon, const char* title, const QString& text)
{
    DropQueuedInput();
    QMessageBox box(icon, QString::fromLatin1(title), text, QMessageBox::Ok, &owner);
    RepeatedKeyDropper repeats;
    QCoreApplication::instance()->installEventFilter(&repeats);
    const auto removeFilter = qScopeGuard([&] { QCoreApplication::instance()->removeEventFilter(&repeats); });
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

bool Form1Output::PutOnClipboard(const std::string& report)
{
    LastCopy = CopyToClipboard(QString::fromStdString(report), [this](QClipboard& clipboard, const QString& text) {
        PlaceOnClipboard(clipboard, text);
    });
    return LastCopy == CopyOutcome::Copied;
}

void Form1Output::PlaceOnClipboard(QClipboard& clipboard, const QString& text)
{
    clipboard.setText(text);
}

void Form1Output::ShowResults(const std::string& report)
{
    ShowBox(Owner, QMessageBox::Information, Messages::ResultsTitle, QString::fromStdString(report));
}

void Form1Output::ShowClipboardFailure()
{
    // A copy refused is another program's copy, or a holder that does not
    // answer; one unconfirmed needs a key and the focus.
    const char* text = LastCopy == CopyOutcome::Unconfirmed ? WaylandClipboardFailureText : ClipboardFailureText;
    ShowBox(Owner, QMessageBox::Warning, Messages::ClipboardFailureTitle, QString::fromLatin1(text));
}
