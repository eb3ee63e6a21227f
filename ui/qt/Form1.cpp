#include "Form1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QPushButton>

#include <memory>
#include <utility>

namespace {

// Qt scales logical pixels to the screen itself, so the layout is given at the
// reference 96 dots per inch.
constexpr int ReferenceDpi = 96;

int Pixels(int twips)
{
    return Form1Layout::TwipsToPixels(twips, ReferenceDpi);
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/wordbench-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPushButton* MakeButton(QWidget* window, const Form1Layout::ButtonLayout& layout)
{
    auto* button = new QPushButton(QString::fromLatin1(layout.Runs->Name.data(), static_cast<int>(layout.Runs->Name.size())), window);
    button->setObjectName(QString::fromLatin1(layout.Name));
    button->setGeometry(Pixels(layout.LeftTwips), Pixels(layout.TopTwips),
                        Pixels(Form1Layout::ButtonWidthTwips),
                        Pixels(Form1Layout::ButtonHeightTwips));
    // Return does nothing on a button of this window; no button stands in for
    // the window as its default.
    button->setDefault(false);
    button->setAutoDefault(false);
    return button;
}

// Qt exposes a plain QWidget to assistive technology as a client area (the
// "filler" role on AT-SPI), even when it is a top-level window. A screen
// reader then neither lists Form1 among the windows nor announces its title.
QAccessibleInterface* AccessibleForm1(const QString& className, QObject* object)
{
    if (className == QLatin1String(Form1::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent),
      Command1(MakeButton(this, Form1Layout::Command1)),
      Command2(MakeButton(this, Form1Layout::Command2)),
      Command3(MakeButton(this, Form1Layout::Command3)),
      Output(*this)
{
    // Before anything asks for the window's accessible interface, which Qt
    // creates once and keeps.
    static const bool accessibleAsWindow = (QAccessible::installFactory(AccessibleForm1), true);
    static_cast<void>(accessibleAsWindow);

    setObjectName(QString::fromLatin1(Form1Layout::Title));
    setWindowTitle(QString::fromLatin1(Form1Layout::Title));
    setWindowIcon(ProgramIcon());
    // The client area; the window system places the window.
    resize(Pixels(Form1Layout::ClientWidthTwips), Pixels(Form1Layout::ClientHeightTwips));

    ConnectClick(Command1, &Form1::Command1_Click);
    ConnectClick(Command2, &Form1::Command2_Click);
    ConnectClick(Command3, &Form1::Command3_Click);

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    Command1->setFocus();
}

void Form1::ConnectClick(QPushButton* button, void (Form1::*handler)())
{
    // A screen reader's press is an animated click: the button is pressed at
    // once and clicked some 100 ms later. Pressed while a box is open and
    // dismissed quickly, it would be clicked after the run, once nothing
    // stops a new one. What counts is when the press arrived.
    auto pressedDuringRun = std::make_shared<bool>(false);
    connect(button, &QPushButton::pressed, this, [pressedDuringRun] { *pressedDuringRun = RunIsInProgress(); });
    connect(button, &QPushButton::clicked, this, [this, handler, pressedDuringRun] {
        if (!std::exchange(*pressedDuringRun, false))
            (this->*handler)();
    });
}

void Form1::Command1_Click()
{
    Run(Form1Layout::Command1);
}

void Form1::Command2_Click()
{
    Run(Form1Layout::Command2);
}

void Form1::Command3_Click()
{
    Run(Form1Layout::Command3);
}

void Form1::Run(const Form1Layout::ButtonLayout& button)
{
    ExecuteRun(*button.Runs, Output);
}
