#include "runtime/CommandLine.h"
#include "runtime/qt/QtOptions.h"

#include <QTest>

#include <string>
#include <vector>

using rt::CommandLine;
using Action = CommandLine::Action;

Q_DECLARE_METATYPE(CommandLine::Action)

// The command line as the Qt build reads it, in process: what each form of
// argument asks for, which toolkit options reach Qt, and the one line a
// misuse gets.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    // For a misuse, the line; otherwise the toolkit options passed on.
    QTest::addColumn<QString>("said");

    QTest::newRow("nothing") << QStringList{} << Action::Show << "";
    QTest::newRow("print") << QStringList{"--print"} << Action::Print << "";
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << "";
    QTest::newRow("version") << QStringList{"--version"} << Action::Version << "";
    QTest::newRow("help wins over print") << QStringList{"--print", "--help"} << Action::Help << "";
    QTest::newRow("version wins over print") << QStringList{"--print", "--version"} << Action::Version << "";
    QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << Action::Help << "";

    QTest::newRow("qt option with its value") << QStringList{"-platform", "offscreen", "--print"} << Action::Print
                                              << "platform=offscreen";
    QTest::newRow("qt option with two dashes") << QStringList{"--display", ":5"} << Action::Show << "display=:5";
    QTest::newRow("value that starts with a dash") << QStringList{"-title", "-x-"} << Action::Show << "title=-x-";
    QTest::newRow("style either way") << QStringList{"-style", "fusion", "-style=windows"} << Action::Show
                                      << "style=fusion style=windows";
    QTest::newRow("attached value") << QStringList{"-qmljsdebugger=port:1234"} << Action::Show
                                    << "qmljsdebugger=port:1234";
    QTest::newRow("flags") << QStringList{"-reverse", "-sync", "--print"} << Action::Print << "reverse= sync=";

    QTest::newRow("unknown long option") << QStringList{"--bogus"} << Action::Misuse << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << QStringList{"-p"} << Action::Misuse << "unknown option '-p'";
    QTest::newRow("own option with a value") << QStringList{"--print=yes"} << Action::Misuse
                                             << "unknown option '--print=yes'";
    QTest::newRow("own option with one dash") << QStringList{"-print"} << Action::Misuse
                                              << "unknown option '-print'";
    QTest::newRow("missing value") << QStringList{"--print", "-platform"} << Action::Misuse
                                   << "option '-platform' needs a value";
    QTest::newRow("value attached where qt wants it apart") << QStringList{"-platform=xcb"} << Action::Misuse
                                                            << "unknown option '-platform=xcb'";
    QTest::newRow("flag with a value") << QStringList{"-reverse=1"} << Action::Misuse
                                       << "unknown option '-reverse=1'";
    QTest::newRow("attached value missing") << QStringList{"-qmljsdebugger", "port:1"} << Action::Misuse
                                            << "option '-qmljsdebugger' needs a value after '='";
    QTest::newRow("file name") << QStringList{"report.txt"} << Action::Misuse << "unexpected argument 'report.txt'";
    QTest::newRow("lone dash") << QStringList{"-"} << Action::Misuse << "unexpected argument '-'";
    QTest::newRow("misuse wins over help") << QStringList{"--help", "--bogus"} << Action::Misuse
                                           << "unknown option '--bogus'";
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, said);

    std::vector<std::string> storage;
    for (const QString &argument : arguments)
        storage.push_back(argument.toStdString());
    const std::vector<std::string_view> views(storage.begin(), storage.end());
    const CommandLine result = rt::parseCommandLine(views, rt::qt::qtOptions);

    QCOMPARE(result.action, action);
    if (action == Action::Misuse) {
        // One line that names the argument and says where the options are listed.
        QVERIFY2(QString::fromStdString(result.misuse).startsWith(said), result.misuse.c_str());
        QVERIFY(result.misuse.find("--help") != std::string::npos);
        QVERIFY(result.misuse.find('\n') == std::string::npos);
        return;
    }
    QStringList passed;
    for (const auto &[name, value] : result.toolkit)
        passed << QString::fromStdString(name + "=" + value);
    QCOMPARE(passed.join(' '), said);
}

QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
