#include "Form1Output.h"

#include "Messages.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// Eats keyboard and pointer events while it is installed on the application.
class InputDropper final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
};

// Keyboard and mouse input that arrived while the run's loops kept the window
// from reading it. Left waiting it would go to the box about to open: a second
// Space typed during the run would press its OK before the report is seen. A
// round trip to the display server first brings in everything it sent before.
void DropQueuedInput()
{
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QGuiApplication::sync();
    QCoreApplication::instance()->removeEventFilter(&dropper);
}

// A modal box owned by the window, in plain text with a single OK button.
void ShowBox(QWidget& owner, QMessageBox::Icon icon, const char* title, const QString& text)
{
    DropQueuedInput();
    QMessageBox box(icon, QString::fromLatin1(title), text, QMessageBox::Ok, &owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

bool Form1Output::PutOnClipboard(const std::string& report)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = QString::fromStdString(report);
    clipboard->clear();
    PlaceOnClipboard(*clipboard, text);
    // Read back what the clipboard holds now: when another program has taken
    // it over, this is that program's text, not ours.
    return clipboard->text() == text;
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
    ShowBox(Owner, QMessageBox::Warning, Messages::ClipboardFailureTitle, QString::fromLatin1(ClipboardFailureText));
}
