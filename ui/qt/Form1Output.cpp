#include "Form1Output.h"

#include "Messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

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
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(Messages::ResultsTitle),
                    QString::fromStdString(report), QMessageBox::Ok, &Owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void Form1Output::ShowClipboardFailure()
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Messages::ClipboardFailureTitle),
                    QString::fromLatin1(ClipboardFailureText), QMessageBox::Ok,
                    &Owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
