#include "CommandLine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's X11 options that its plugin leaves in the command line when another
// platform runs the program; they are Qt's, not unknown, so they pass.
void AddQtLeftovers(QCommandLineParser& parser)
{
    for (const char* name : {"display", "name", "visual", "dialogs", "geometry", "icon", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"sync", "nograb", "dograb"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Times two implementations of the same integer routine and reports which is faster.\n"
        "Each button of its window runs one comparison; the report goes to the clipboard\n"
        "and is shown in a Results box."));
    // Qt's options have a single dash (-display, -platform); "-name" is then
    // one option, not the letters n, a, m, e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    AddQtLeftovers(parser);
}

QStringList Arguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char* argv[])
{
    QCommandLineParser parser;
    Describe(parser);
    // Unknown options are told only once Qt has taken its own.
    static_cast<void>(parser.parse(Arguments(argc, argv)));
    const bool help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    if (!help && !parser.isSet(QStringLiteral("version")))
        return std::nullopt;
    if (!help) {
        const QCoreApplication app(argc, argv);
        parser.showVersion();
    }
    // Qt lists the options it takes only for an application of the kind
    // that takes them, which needs a platform: the one without a screen,
    // since help is asked for where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt lists its X11 options (-display...) only in an X11 session.
    qputenv("XDG_SESSION_TYPE", "x11");
    // What that platform says of itself is no help.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int appArgc = 1;
    const QApplication app(appArgc, argv);
    // Help lists the program's options and Qt's alike.
    parser.process(QStringList{QString::fromLocal8Bit(argv[0]), QStringLiteral("--help-all")});
    return EXIT_SUCCESS;
}

void RefuseUnknownArguments(const QCoreApplication& app)
{
    QCommandLineParser parser;
    Describe(parser);
    // One line and status 1 for an unknown option.
    parser.process(app);
    const QStringList extra = parser.positionalArguments();
    if (!extra.isEmpty()) {
        std::fprintf(stderr, "%s: unknown argument '%s'; see --help.\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(extra.first()));
        std::exit(EXIT_FAILURE);
    }
}
