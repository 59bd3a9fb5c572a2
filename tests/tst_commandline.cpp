#include "runtime/CommandLine.h"
#include "runtime/qt/QtOptions.h"

#include <QTest>

#include <string>
#include <vector>

using rt::CommandLine;
using Action = CommandLine::Action;

Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(rt::ReportFormat)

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
    // The form of the printed report.
    QTest::addColumn<rt::ReportFormat>("format");

    QTest::newRow("nothing") << QStringList{} << Action::Show << "" << rt::ReportFormat::Text;
    QTest::newRow("print") << QStringList{"--print"} << Action::Print << "" << rt::ReportFormat::Text;
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << "" << rt::ReportFormat::Text;
    QTest::newRow("version") << QStringList{"--version"} << Action::Version << "" << rt::ReportFormat::Text;
    QTest::newRow("help wins over print") << QStringList{"--print", "--help"} << Action::Help << "" << rt::ReportFormat::Text;
    QTest::newRow("version wins over print") << QStringList{"--print", "--version"} << Action::Version << "" << rt::ReportFormat::Text;
    QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << Action::Help << "" << rt::ReportFormat::Text;

    QTest::newRow("qt option with its value") << QStringList{"-platform", "offscreen", "--print"} << Action::Print
                                              << "platform=offscreen" << rt::ReportFormat::Text;
    QTest::newRow("qt option with two dashes") << QStringList{"--display", ":5"} << Action::Show << "display=:5" << rt::ReportFormat::Text;
    QTest::newRow("value that starts with a dash") << QStringList{"-title", "-x-"} << Action::Show << "title=-x-" << rt::ReportFormat::Text;
    QTest::newRow("style either way") << QStringList{"-style", "fusion", "-style=windows"} << Action::Show
                                      << "style=fusion style=windows" << rt::ReportFormat::Text;
    QTest::newRow("attached value") << QStringList{"-qmljsdebugger=port:1234"} << Action::Show
                                    << "qmljsdebugger=port:1234" << rt::ReportFormat::Text;
    QTest::newRow("flags") << QStringList{"-reverse", "-sync", "--print"} << Action::Print << "reverse= sync=" << rt::ReportFormat::Text;

    QTest::newRow("unknown long option") << QStringList{"--bogus"} << Action::Misuse << "unknown option '--bogus'" << rt::ReportFormat::Text;
    QTest::newRow("unknown short option") << QStringList{"-p"} << Action::Misuse << "unknown option '-p'" << rt::ReportFormat::Text;
    QTest::newRow("own option with a value") << QStringList{"--print=yes"} << Action::Misuse
                                             << "unknown option '--print=yes'" << rt::ReportFormat::Text;
    QTest::newRow("own option with one dash") << QStringList{"-print"} << Action::Misuse
                                              << "unknown option '-print'" << rt::ReportFormat::Text;
    QTest::newRow("missing value") << QStringList{"--print", "-platform"} << Action::Misuse
                                   << "option '-platform' needs a value" << rt::ReportFormat::Text;
    QTest::newRow("value attached where qt wants it apart") << QStringList{"-platform=xcb"} << Action::Misuse
                                                            << "unknown option '-platform=xcb'" << rt::ReportFormat::Text;
    QTest::newRow("flag with a value") << QStringList{"-reverse=1"} << Action::Misuse
                                       << "unknown option '-reverse=1'" << rt::ReportFormat::Text;
    QTest::newRow("attached value missing") << QStringList{"-qmljsdebugger", "port:1"} << Action::Misuse
                                            << "option '-qmljsdebugger' needs a value after '='" << rt::ReportFormat::Text;
    QTest::newRow("file name") << QStringList{"report.txt"} << Action::Misuse << "unexpected argument 'report.txt'" << rt::ReportFormat::Text;
    QTest::newRow("lone dash") << QStringList{"-"} << Action::Misuse << "unexpected argument '-'" << rt::ReportFormat::Text;
    QTest::newRow("misuse wins over help") << QStringList{"--help", "--bogus"} << Action::Misuse
                                           << "unknown option '--bogus'" << rt::ReportFormat::Text;

    using Format = rt::ReportFormat;
    QTest::newRow("print as json") << QStringList{"--print", "--format", "json"} << Action::Print << "" << Format::Json;
    QTest::newRow("format before print") << QStringList{"--format=markdown", "--print"} << Action::Print << ""
                                         << Format::Markdown;
    QTest::newRow("last format wins") << QStringList{"--print", "--format", "json", "--format", "text"}
                                      << Action::Print << "" << Format::Text;
    QTest::newRow("format with help") << QStringList{"--help", "--format", "json"} << Action::Help << "" << Format::Json;
    QTest::newRow("format without print") << QStringList{"--format", "json"} << Action::Misuse
                                          << "option '--format' is for --print" << Format::Text;
    QTest::newRow("format without a value") << QStringList{"--print", "--format"} << Action::Misuse
                                            << "option '--format' needs a value" << Format::Text;
    QTest::newRow("unknown format") << QStringList{"--print", "--format", "xml"} << Action::Misuse
                                    << "unknown report format 'xml'" << Format::Text;
    QTest::newRow("format is not a file name") << QStringList{"--print", "--format", "--print"} << Action::Misuse
                                               << "unknown report format '--print'" << Format::Text;
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, said);
    QFETCH(rt::ReportFormat, format);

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
    QCOMPARE(result.format, format);
}

QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
