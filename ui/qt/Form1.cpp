#include "Form1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QPushButton>

#include <memory>
#include <string_view>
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
    // The sizes it is drawn at, as the build gives them (ui/CMakeLists.txt).
    for (const int size : {WORDBENCH_ICON_SIZES})
        icon.addFile(QStringLiteral(":/icons/wordbench-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QPushButton* MakeButton(QWidget* window, const Form1Layout::ButtonLayout& layout)
{
    auto* button = new QPushButton(Latin1(layout.Caption()), window);
    button->setObjectName(Latin1(layout.Name));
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

Form1::Form1(QWidget* parent) : QWidget(parent), Commands(), Output(*this)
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

    for (std::size_t index = 0; index < Commands.size(); ++index) {
        Commands[index] = MakeButton(this, Form1Layout::Buttons[index]);
        ConnectClick(index);
        if (index > 0)
            setTabOrder(Commands[index - 1], Commands[index]);
    }
    Commands.front()->setFocus();
}

void Form1::ConnectClick(std::size_t index)
{
    // A screen reader's press is an animated click: the button is pressed at
    // once and clicked some 100 ms later. Pressed while a box is open and
    // dismissed quickly, it would be clicked after the run, once nothing
    // stops a new one. What counts is when the press arrived.
    auto pressedDuringRun = std::make_shared<bool>(false);
    QPushButton* button = Commands[index];
    connect(button, &QPushButton::pressed, this, [pressedDuringRun] { *pressedDuringRun = RunIsInProgress(); });
    connect(button, &QPushButton::clicked, this, [this, index, pressedDuringRun] {
        if (!std::exchange(*pressedDuringRun, false))
            Command_Click(index);
    });
}

void Form1::Command_Click(std::size_t index)
{
    ExecuteRun(Form1Layout::Buttons[index].Runs(), Output);
}
