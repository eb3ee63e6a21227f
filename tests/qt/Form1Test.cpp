#include "Form1.h"
#include "Messages.h"
#include "Form1Output.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The window as a person sees it at 96 dots per inch, buttons in tab order:
// written out here, not computed from the layout header, so that a wrong
// figure there shows.
const QSize ExpectedClientSize(336, 173);
struct ExpectedButton {
    const char* Name;
    const char* Caption;
    QRect Geometry;
};
const ExpectedButton ExpectedButtons[] = {
    {"Command1", "Powers of Two", {28, 20, 113, 33}},
    {"Command2", "Sign Test 1", {28, 64, 113, 33}},
    {"Command3", "Sign Test 2", {28, 108, 113, 33}},
};

// What a message box looked like while it was open.
struct SeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Standard;
    qsizetype ButtonCount = 0;
    QWidget* Parent = nullptr;
    Qt::WindowModality Modality = Qt::NonModal;
    Qt::TextFormat Format = Qt::AutoText;
};

SeenBox Describe(QMessageBox* box)
{
    return {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
            box->buttons().size(), box->parentWidget(), box->windowModality(),
            box->textFormat()};
}

// Watches for the message boxes a run opens. The first one is described, then
// onFirst runs while it is still open, then its OK button dismisses it. Any
// further box that opens meanwhile is described as well and dismissed, so a
// fault shows up as a failed check instead of a test that never ends.
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void()> onFirst = {}) : OnFirst(std::move(onFirst))
    {
        QObject::connect(&FirstTimer, &QTimer::timeout, [this] { CheckFirst(); });
        QObject::connect(&OthersTimer, &QTimer::timeout, [this] { CheckOthers(); });
        FirstTimer.start(10);
        OthersTimer.start(10);
    }

    std::vector<SeenBox> Boxes;

private:
    // Modal or not, every box is a visible top-level QMessageBox.
    static std::vector<QMessageBox*> OpenBoxes()
    {
        std::vector<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
                boxes.push_back(box);
        }
        return boxes;
    }

    void CheckFirst()
    {
        const std::vector<QMessageBox*> boxes = OpenBoxes();
        if (boxes.empty() || First != nullptr)
            return;
        QMessageBox* box = boxes.front();
        First = box;
        FirstTimer.stop();
        Boxes.push_back(Describe(box));
        if (OnFirst)
            OnFirst();
        if (First != nullptr)
            Dismiss(First);
    }

    void CheckOthers()
    {
        if (First == nullptr)
            return;
        for (QMessageBox* box : OpenBoxes()) {
            if (box != First) {
                Boxes.push_back(Describe(box));
                Dismiss(box);
            }
        }
    }

    static void Dismiss(QMessageBox* box)
    {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    std::function<void()> OnFirst;
    QTimer FirstTimer;
    QTimer OthersTimer;
    QPointer<QMessageBox> First;
};

// A clipboard that lets the program down.
class FailingOutput final : public Form1Output {
public:
    enum class Fault { TakenByAnotherProgram, NothingArrives };

    FailingOutput(QWidget& owner, Fault fault) : Form1Output(owner), What(fault) {}

protected:
    void PlaceOnClipboard(QClipboard& clipboard, const QString&) override
    {
        if (What == Fault::TakenByAnotherProgram)
            clipboard.setText(QStringLiteral("someone else's text"));
    }

private:
    Fault What;
};

// "<overhead line><first label>n ms\r\n<second label>n ms\r\n" and nothing else.
QRegularExpression ReportPattern(const QString& firstLabel, const QString& secondLabel)
{
    const QString number = QStringLiteral("-?(0|[1-9][0-9]*) ms\r\n");
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QStringLiteral("Loop overhead: ") + number + QRegularExpression::escape(firstLabel)
        + number + QRegularExpression::escape(secondLabel) + number));
}

} // namespace

Q_DECLARE_METATYPE(FailingOutput::Fault)

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsForm1WithItsClientArea();
    void buttons_data();
    void buttons();
    void focusStartsOnCommand1();
    void tabCyclesThroughTheButtonsInOrder();
    void clickShowsTheReportAndCopiesIt_data();
    void clickShowsTheReportAndCopiesIt();
    void clipboardFailureShowsWarningInsteadOfResults_data();
    void clipboardFailureShowsWarningInsteadOfResults();
    void resizingMovesNothing();

private:
    QPushButton* Button(const char* name) const
    {
        return Window->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // A click as the window system delivers it, so that a modal box blocks it
    // just as it blocks the user's.
    void ClickOn(QPushButton* button) const
    {
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {},
                          button->geometry().center());
    }

    std::unique_ptr<Form1> Window;
};

void Form1Test::init()
{
    QGuiApplication::clipboard()->clear();
    Window = std::make_unique<Form1>();
    QCOMPARE(Window->focusWidget(), Button("Command1"));
    Window->show();
    Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
}

void Form1Test::cleanup()
{
    Window.reset();
}

void Form1Test::windowIsForm1WithItsClientArea()
{
    QCOMPARE(Window->objectName(), QStringLiteral("Form1"));
    QCOMPARE(Window->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(Window->size(), ExpectedClientSize);
    QVERIFY(Window->isWindow());
    // What a screen reader announces: a window, by its title.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Window.get());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Form1"));
    // The icon comes from images built into the program.
    const QList<QSize> sizes = Window->windowIcon().availableSizes();
    QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32))
                 && sizes.contains(QSize(256, 256)),
             "the program's icon is missing sizes");
}

void Form1Test::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");

    for (const ExpectedButton& button : ExpectedButtons)
        QTest::newRow(button.Name) << button.Name << button.Caption << button.Geometry;
}

void Form1Test::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);

    auto* button = Window->findChild<QPushButton*>(name);
    QVERIFY(button != nullptr);
    QCOMPARE(button->parentWidget(), Window.get());
    QVERIFY(button->isVisible());
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->text(), caption);
    QVERIFY2(QKeySequence::mnemonic(button->text()).isEmpty(), "the caption carries an access key");
    QVERIFY(button->shortcut().isEmpty());
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
    QVERIFY(button->focusPolicy() & Qt::TabFocus);

    // A screen reader finds it in the window as a push button by its caption,
    // and can press it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), caption);
    QCOMPARE(accessible->parent(), QAccessible::queryAccessibleInterface(Window.get()));
    QVERIFY(accessible->actionInterface() != nullptr);
    QVERIFY(accessible->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

void Form1Test::focusStartsOnCommand1()
{
    QCOMPARE(QApplication::focusWidget(), Button("Command1"));
    QVERIFY(Button("Command1")->hasFocus());
}

void Form1Test::tabCyclesThroughTheButtonsInOrder()
{
    QPushButton* const order[] = {Button("Command1"), Button("Command2"), Button("Command3")};
    for (int step = 1; step <= 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[step % 3]);
    }
    for (int step = 1; step <= 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order[(6 - step) % 3]);
    }
}

void Form1Test::clickShowsTheReportAndCopiesIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("secondLabel");

    QTest::newRow("Powers of Two") << "Command1" << "Using 2^Bit: " << "Using Lookup: ";
    QTest::newRow("Sign Test 1") << "Command2" << "Sign test: " << "Raw math: ";
    QTest::newRow("Sign Test 2") << "Command3" << "Sign test: " << "Raw math: ";
}

void Form1Test::clickShowsTheReportAndCopiesIt()
{
    QFETCH(QString, name);
    QFETCH(QString, firstLabel);
    QFETCH(QString, secondLabel);

    auto* button = Window->findChild<QPushButton*>(name);
    QVERIFY(button != nullptr);
    // While the box is open, clicks on the window must not start another run;
    // a second run would open a second box, which the watcher would see.
    BoxWatcher watcher([this] {
        ClickOn(Button("Command1"));
        ClickOn(Button("Command3"));
    });
    ClickOn(button);

    QCOMPARE(watcher.Boxes.size(), std::size_t{1});
    const SeenBox& box = watcher.Boxes.front();
    QCOMPARE(box.Title, QStringLiteral("Results"));
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(box.Standard, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.ButtonCount, qsizetype{1});
    QCOMPARE(box.Parent, Window.get());
    QVERIFY(box.Modality != Qt::NonModal);
    QCOMPARE(box.Format, Qt::PlainText);
    const QRegularExpression pattern = ReportPattern(firstLabel, secondLabel);
    QVERIFY2(pattern.match(box.Text).hasMatch(), qPrintable(box.Text));

    // The clipboard holds exactly what was shown, CR LF after every line.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    QCOMPARE(clipboard->text(), box.Text);
    QCOMPARE(clipboard->mimeData()->data(QStringLiteral("text/plain")), box.Text.toUtf8());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void Form1Test::clipboardFailureShowsWarningInsteadOfResults_data()
{
    QTest::addColumn<FailingOutput::Fault>("fault");

    QTest::newRow("another program takes the clipboard")
        << FailingOutput::Fault::TakenByAnotherProgram;
    QTest::newRow("the text never arrives") << FailingOutput::Fault::NothingArrives;
}

void Form1Test::clipboardFailureShowsWarningInsteadOfResults()
{
    QFETCH(FailingOutput::Fault, fault);

    FailingOutput output(*Window, fault);
    BoxWatcher watcher;
    ExecuteRun(Comparisons::SignTest1, output);

    QCOMPARE(watcher.Boxes.size(), std::size_t{1});
    const SeenBox& box = watcher.Boxes.front();
    QCOMPARE(box.Title, QString::fromLatin1(Messages::ClipboardFailureTitle));
    QCOMPARE(box.Text, QString::fromLatin1(ClipboardFailureText));
    QCOMPARE(box.Icon, QMessageBox::Warning);
    QCOMPARE(box.ButtonCount, qsizetype{1});
    QCOMPARE(box.Parent, Window.get());
    QVERIFY(box.Modality != Qt::NonModal);
    // The program goes on: the window is still there and takes clicks.
    QVERIFY(Window->isVisible());
    BoxWatcher next;
    ClickOn(Button("Command2"));
    QCOMPARE(next.Boxes.size(), std::size_t{1});
    QCOMPARE(next.Boxes.front().Title, QStringLiteral("Results"));
}

void Form1Test::resizingMovesNothing()
{
    QVERIFY(Window->minimumSize() != Window->maximumSize());
    for (const QSize size : {QSize(640, 480), QSize(200, 90), ExpectedClientSize}) {
        Window->resize(size);
        QTRY_COMPARE(Window->size(), size);
        for (const ExpectedButton& button : ExpectedButtons)
            QCOMPARE(Button(button.Name)->geometry(), button.Geometry);
    }
}

QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
