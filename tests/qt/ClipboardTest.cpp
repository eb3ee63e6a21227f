#include "Clipboard.h"
#include "InputDropper.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QtTest>

namespace {

constexpr char Report[] = "Loop overhead: 0 ms\r\nSign test: 1 ms\r\nRaw math: 1 ms\r\n";

// How a copy goes wrong, in the one step that hands the text to Qt.
enum class Placing { AsIs, AnotherProgramsText, Nothing };

void Place(Placing how, QClipboard& clipboard, const QString& text)
{
    if (how == Placing::AsIs)
        clipboard.setText(text);
    else if (how == Placing::AnotherProgramsText)
        clipboard.setText(QStringLiteral("someone else's text"));
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Counts the keys and the other events that reach it.
class Receiver final : public QObject {
public:
    int Keys = 0;
    int Others = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++Keys;
        else if (event->type() == QEvent::User)
            ++Others;
        return QObject::event(event);
    }
};

} // namespace

Q_DECLARE_METATYPE(Placing)
Q_DECLARE_METATYPE(CopyOutcome)

class ClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void copyIsToldAsTheDesktopTellsIt_data();
    void copyIsToldAsTheDesktopTellsIt();
    void waitingDropsInputOnly();
};

void ClipboardTest::copyIsToldAsTheDesktopTellsIt_data()
{
    QTest::addColumn<Placing>("placing");
    QTest::addColumn<CopyOutcome>("outcome");

    if (OnWayland()) {
        // Data control sets the selection itself and reads it back from the
        // compositor, whatever Qt's clipboard is given; without it a program
        // with no window, and so no keyboard focus, is told nothing.
#if WORDBENCH_WAYLAND_DATA_CONTROL
        const CopyOutcome any = CopyOutcome::Copied;
#else
        const CopyOutcome any = CopyOutcome::Unconfirmed;
#endif
        QTest::newRow("placed") << Placing::AsIs << any;
        QTest::newRow("another program's text") << Placing::AnotherProgramsText << any;
        return;
    }
    // On X11 as another client reads it; elsewhere Qt's own read-back.
    QTest::newRow("placed") << Placing::AsIs << CopyOutcome::Copied;
    QTest::newRow("another program's text") << Placing::AnotherProgramsText << CopyOutcome::Refused;
    QTest::newRow("nothing arrives") << Placing::Nothing << CopyOutcome::Refused;
}

void ClipboardTest::copyIsToldAsTheDesktopTellsIt()
{
    QFETCH(Placing, placing);
    QFETCH(CopyOutcome, outcome);

    const QString text = QString::fromLatin1(Report);
    const CopyOutcome copied = CopyToClipboard(
        text, [placing](QClipboard& clipboard, const QString& placed) { Place(placing, clipboard, placed); });
    QCOMPARE(copied, outcome);
    if (copied == CopyOutcome::Copied && !OnWayland())
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void ClipboardTest::waitingDropsInputOnly()
{
    // Keys that arrive while the program waits on the display are dropped;
    // everything else is delivered, and the wait ends when it is done.
    Receiver receiver;
    QEventLoop loop;
    bool done = false;
    QTimer::singleShot(0, &receiver, [&] {
        QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    });
    QTimer::singleShot(100, &loop, [&] {
        done = true;
        loop.quit();
    });
    QVERIFY(WaitWithEvents(10000, loop, [&] { return done; }));
    QCOMPARE(receiver.Keys, 0);
    QCOMPARE(receiver.Others, 1);

    // Nothing done in time: the wait says so.
    QEventLoop idle;
    QVERIFY(!WaitWithEvents(50, idle, [] { return false; }));

    // Outside a wait the keys arrive again.
    QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(receiver.Keys, 1);
}

QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
