#include "Form1.h"
#include "Form1Expected.h"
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
// from the tests' own statement of it, not from the layout header, so that a
// wrong figure there shows.
const QSize ExpectedClientSize(Form1Expected::ClientWidth, Form1Expected::ClientHeight);

QRect ExpectedGeometry(const Form1Expected::Button& button)
{
    return {button.Left, button.Top, button.Width, button.Height};
}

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
QRegularExpression ReportPattern(const Form1Expected::Button& button)
{
    const QString number = QString::fromLatin1(Form1Expected::Figure)
        + QRegularExpression::escape(QString::fromLatin1(Form1Expected::Unit))
        + QRegularExpression::escape(QString::fromLatin1(Form1Expected::LineEnd));
    QString pattern = QRegularExpression::escape(QString::fromLatin1(Form1Expected::OverheadLabel)) + number;
    for (const Form1Expected::Line& line : button.Lines)
        pattern += QRegularExpression::escape(QString::fromLatin1(line.Label)) + number;
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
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
    QCOMPARE(Window->focusWidget(), Button(Form1Expected::Buttons[0].Name));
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
    QCOMPARE(Window->objectName(), QString::fromLatin1(Form1Expected::Name));
    QCOMPARE(Window->windowTitle(), QString::fromLatin1(Form1Expected::Title));
    QCOMPARE(Window->size(), ExpectedClientSize);
    QVERIFY(Window->isWindow());
    // What a screen reader announces: a window, by its title.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Window.get());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), QString::fromLatin1(Form1Expected::Title));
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

    for (const Form1Expected::Button& button : Form1Expected::Buttons)
        QTest::newRow(button.Name) << button.Name << button.Caption << ExpectedGeometry(button);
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
    QCOMPARE(QApplication::focusWidget(), Button(Form1Expected::Buttons[0].Name));
    QVERIFY(Button(Form1Expected::Buttons[0].Name)->hasFocus());
}

void Form1Test::tabCyclesThroughTheButtonsInOrder()
{
    std::vector<QPushButton*> order;
    for (const Form1Expected::Button& button : Form1Expected::Buttons)
        order.push_back(Button(button.Name));
    const std::size_t count = order.size();
    for (std::size_t step = 1; step <= 2 * count; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[step % count]);
    }
    for (std::size_t step = 1; step <= 2 * count; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order[(2 * count - step) % count]);
    }
}

void Form1Test::clickShowsTheReportAndCopiesIt_data()
{
    QTest::addColumn<int>("index");

    for (int index = 0; index < static_cast<int>(Form1Expected::Buttons.size()); ++index)
        QTest::newRow(Form1Expected::Buttons[static_cast<std::size_t>(index)].Caption) << index;
}

void Form1Test::clickShowsTheReportAndCopiesIt()
{
    QFETCH(int, index);
    const Form1Expected::Button& expected = Form1Expected::Buttons[static_cast<std::size_t>(index)];

    QPushButton* button = Button(expected.Name);
    QVERIFY(button != nullptr);
    // While the box is open, clicks on the window must not start another run;
    // a second run would open a second box, which the watcher would see.
    BoxWatcher watcher([this] {
        ClickOn(Button(Form1Expected::Buttons[0].Name));
        ClickOn(Button(Form1Expected::Buttons.back().Name));
    });
    ClickOn(button);

    QCOMPARE(watcher.Boxes.size(), std::size_t{1});
    const SeenBox& box = watcher.Boxes.front();
    QCOMPARE(box.Title, QString::fromLatin1(Form1Expected::ResultsTitle));
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(box.Standard, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.ButtonCount, qsizetype{1});
    QCOMPARE(box.Parent, Window.get());
    QVERIFY(box.Modality != Qt::NonModal);
    QCOMPARE(box.Format, Qt::PlainText);
    const QRegularExpression pattern = ReportPattern(expected);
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
    QCOMPARE(box.Title, QString::fromLatin1(Form1Expected::ClipboardFailureTitle));
    QCOMPARE(box.Text, QString::fromLatin1(ClipboardFailureText));
    QVERIFY2(box.Text.contains(QString::fromLatin1(Form1Expected::ClipboardFailureWords)), qPrintable(box.Text));
    QCOMPARE(box.Icon, QMessageBox::Warning);
    QCOMPARE(box.ButtonCount, qsizetype{1});
    QCOMPARE(box.Parent, Window.get());
    QVERIFY(box.Modality != Qt::NonModal);
    // The program goes on: the window is still there and takes clicks.
    QVERIFY(Window->isVisible());
    BoxWatcher next;
    ClickOn(Button(Form1Expected::Buttons[1].Name));
    QCOMPARE(next.Boxes.size(), std::size_t{1});
    QCOMPARE(next.Boxes.front().Title, QString::fromLatin1(Form1Expected::ResultsTitle));
}

void Form1Test::resizingMovesNothing()
{
    QVERIFY(Window->minimumSize() != Window->maximumSize());
    for (const QSize size : {QSize(640, 480), QSize(200, 90), ExpectedClientSize}) {
        Window->resize(size);
        QTRY_COMPARE(Window->size(), size);
        for (const Form1Expected::Button& button : Form1Expected::Buttons)
            QCOMPARE(Button(button.Name)->geometry(), ExpectedGeometry(button));
    }
}

QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
