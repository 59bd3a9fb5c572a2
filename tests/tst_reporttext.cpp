/*
 * Checks the report text that rt::reportDocument builds from one Report, starting from an
 * Openbox-at-96-dpi base that each data row edits through a Change function. sources() reads one
 * line from the section after the "Where the numbers come from:" heading and matches it against a
 * pattern. It then checks that the label lines directly under the first line still carry the
 * labels' own captions. formsAgree() renders the same report as JSON and Markdown and checks that
 * both carry the same captions, numbers and pixel values as the text.
 */
#include "runtime/ReportText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <functional>

using rt::PlatformFacts;
using rt::Report;
using rt::ReportFormat;

namespace {

// A report as openbox at 96 dpi gives it, for each case to change.
Report openboxAt96()
{
    Report report;
    report.facts.platform = "xcb";
    report.facts.toolkit = "Qt 6.4.2";
    report.facts.dpi = {96, 96, "the Xft.dpi resource in RESOURCE_MANAGER", {}, 1, "X11 has no output scale", 101.6, 101.6};
    report.facts.monitor = {"DP-1", 1920, 0, 1080, 1920, "the RandR monitor flagged primary", true};
    report.facts.manager = {PlatformFacts::Manager::Kind::Named, "Openbox"};
    // Only the vertical pair 20 and 5 sums to the 25 px of frame the m10 row expects: 20 + 5 = 25.
    report.facts.frame = {PlatformFacts::Frame::Margins{1, 20, 1, 5}, "_NET_FRAME_EXTENTS"};
    report.facts.smallestClient = PlatformFacts::Smallest{1, 1};
    report.facts.smallestSource = "what the window manager kept";
    report.dotsPerInchX = report.dotsPerInchY = 96;
    report.twipsPerPixelX = report.twipsPerPixelY = 15;
    // The captions are kept in the order of window::reportLabels. Rows edit a caption by its
    // index, and the label lines are compared index for index.
    report.captions = {"twipsperpixelx= 15", "twipsperpixely= 15", "Top= 120",  "Left= 120",
                       "Top= 3120",          "Left= 3840",         "Top= 120",  "Left= 8640",
                       "Top= 3240",          "Left= 12480",        "Высота заголовка: 390", "ширина рамки?: 45",
                       "высота 1920 x ширина1080"};
    return report;
}

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

QStringList sourceLines(const Report &report)
{
    // The text form is split on "\n", the separator it was asked to use. If the heading is absent,
    // indexOf gives -1 and mid(0) returns every line.
    const QStringList lines = qs(rt::reportDocument(report, ReportFormat::Text, "\n")).split('\n');
    return lines.mid(lines.indexOf("Where the numbers come from:") + 1);
}

QString sourceLine(const Report &report, const QString &name)
{
    // The first line starting with the name and ": " wins. The name and separator are cut off, so
    // patterns without ^ match anywhere after them, such as after the label's meaning. No match
    // returns an empty string, which every pattern here fails on.
    for (const QString &line : sourceLines(report))
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2);
    return {};
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry the per-row change.
Q_DECLARE_METATYPE(std::function<void(Report &)>)

// The report's three forms from one set of facts: pixels beside twips from
// the labels' own numbers, the sources said, and the forms agreeing.
class ReportTextTest : public QObject {
    Q_OBJECT

private slots:
    void sources_data();
    void sources();
    void formsAgree_data();
    void formsAgree();
};

void ReportTextTest::sources_data()
{
    QTest::addColumn<std::function<void(Report &)>>("change");
    QTest::addColumn<QString>("line");     // a source line's name
    QTest::addColumn<QString>("expected"); // what it says, as a pattern

    using Change = std::function<void(Report &)>;
    // 3120 twips / 15 twips per pixel = 208 px.
    QTest::newRow("position in pixels") << Change([](Report &) {}) << "m3" << ": 3120 twips = 208 px$";
    // 390 twips / 15 = 26 px, split as the 1 px smallest client plus a 25 px frame from the 20 and
    // 5 margins.
    QTest::newRow("smallest height: client and frame")
        << Change([](Report &) {}) << "m10"
        << ": 390 twips = 26 px; client 1 px \\(what the window manager kept\\) \\+ frame 25 px \\(_NET_FRAME_EXTENTS\\)$";
    // 1440 twips per inch / 15 twips per pixel = 96 dpi.
    QTest::newRow("factor as dpi") << Change([](Report &) {}) << "m30" << ": 15 twips per pixel = 96 dpi \\(the Xft";
    // 168 dpi: 1440 / 168 is no whole number of twips, and the factor read
    // back gives the pixels whole again.
    QTest::newRow("fractional factor") << Change([](Report &r) {
        // About 8.571428 twips per pixel, so 120 / 8.571428 gives 14 px after rounding the float
        // quotient.
        r.twipsPerPixelX = r.twipsPerPixelY = 1440.0f / 168.0f;
        r.captions[2] = "Top= 120";
        r.captions[0] = "twipsperpixelx= 8.571428";
    }) << "m1" << ": 120 twips = 14 px$";
    QTest::newRow("fractional factor's dpi") << Change([](Report &r) {
        r.twipsPerPixelX = r.twipsPerPixelY = 1440.0f / 168.0f;
        // 1440 / 8.571428 comes back as 168 dpi.
        r.captions[0] = "twipsperpixelx= 8.571428";
    }) << "m30" << ": 8.571428 twips per pixel = 168 dpi";
    QTest::newRow("pixels that are not whole") << Change([](Report &r) { r.captions[3] = "Left= 30"; }) << "m2"
                                               << ": 30 twips = 2 px$";
    // 25 twips / 10 twips per pixel = 2.5 px, which the line keeps as a fraction rather than
    // rounding.
    QTest::newRow("a fraction of a pixel at 1.5") << Change([](Report &r) {
        r.twipsPerPixelX = r.twipsPerPixelY = 10;
        r.captions[3] = "Left= 25";
    }) << "m2" << ": 25 twips = 2.5 px$";
    // With no frame margins, m10's line gives "unknown" with the frame's source instead of a sum,
    // and its caption holds NaN.
    QTest::newRow("unknown frame") << Change([](Report &r) {
        r.facts.frame = {std::nullopt, "window frame drawn by the system, its size not told"};
        r.captions[10] = "Высота заголовка: NaN";
    }) << "m10" << ": unknown: window frame drawn by the system, its size not told$";
    // A caption with no number gives only the label's meaning, with no ": … twips" part.
    QTest::newRow("placeholder says only its meaning") << Change([](Report &r) { r.captions[2] = "Метка1"; }) << "m1"
                                                       << "^top of pic1 in the window's client area$";
    QTest::newRow("monitor named and placed") << Change([](Report &) {}) << "Monitor"
                                              << "^DP-1 1080x1920\\+1920\\+0 \\(the RandR monitor flagged primary\\)$";
    // An unplaced monitor loses its +x+y offset but keeps its size.
    QTest::newRow("output without a place") << Change([](Report &r) { r.facts.monitor.placed = false; }) << "Monitor"
                                            << "^DP-1 1080x1920 \\(";
    // An empty Manager gives "none", the Unnamed kind gives "unnamed".
    QTest::newRow("no manager") << Change([](Report &r) { r.facts.manager = {}; }) << "Window manager" << "^none$";
    QTest::newRow("unnamed manager") << Change([](Report &r) {
        r.facts.manager = {PlatformFacts::Manager::Kind::Unnamed};
    }) << "Window manager" << "^unnamed$";
    // The third Manager field fills the separate Compositor line.
    QTest::newRow("compositor") << Change([](Report &r) {
        r.facts.manager = {PlatformFacts::Manager::Kind::Unnamed, {}, "compositor"};
    }) << "Compositor" << "^unnamed$";
    QTest::newRow("desktop's fractional dpi") << Change([](Report &r) {
        r.facts.dpi.desktopValue = "XSETTINGS Xft/DPI 108134 is 105.6 dpi; Qt takes it cut to 105";
    }) << "Desktop's DPI" << "^XSETTINGS Xft/DPI 108134 is 105.6 dpi";
    // The device-pixel dpi is 96 × 2 = 192.
    QTest::newRow("output scale folded apart") << Change([](Report &r) {
        r.facts.dpi.outputScale = 2;
        r.dotsPerInchX = r.dotsPerInchY = 192;
    }) << "Output scale" << "^2 \\(X11 has no output scale\\); 192 dpi in device pixels$";
    QTest::newRow("a manager's name stays on its line") << Change([](Report &r) {
        // The newline is written as a space, so the name cannot open a line of its own that reads
        // as an m10 source line.
        r.facts.manager.name = "evil\nm10: forged";
    }) << "Window manager" << "^evil m10: forged$";
}

void ReportTextTest::sources()
{
    QFETCH(std::function<void(Report &)>, change);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    Report report = openboxAt96();
    change(report);
    const QString said = sourceLine(report, line);
    // On failure, the message shows the line read and the whole source section.
    QVERIFY2(QRegularExpression(expected).match(said).hasMatch(),
             qPrintable(line + ": " + said + "\n" + sourceLines(report).join('\n')));
    // Whatever a source says, the label lines stay the labels' own texts.
    const QStringList lines = qs(rt::reportDocument(report, ReportFormat::Text, "\n")).split('\n');
    for (std::size_t i = 0; i < window::reportLabels.size(); ++i)
        QCOMPARE(lines[int(i) + 1], qs(std::string(window::reportLabels[i].spec().name) + "\t" + report.captions[i]));
}

void ReportTextTest::formsAgree_data()
{
    QTest::addColumn<std::function<void(Report &)>>("change");
    using Change = std::function<void(Report &)>;
    QTest::newRow("openbox") << Change([](Report &) {});
    // Both NaN captions make labels whose JSON value must be null.
    QTest::newRow("unknown frame, fractional factor") << Change([](Report &r) {
        r.facts.frame = {std::nullopt, "window frame not told"};
        r.twipsPerPixelX = r.twipsPerPixelY = 1440.0f / 168.0f;
        r.captions[10] = "Высота заголовка: NaN";
        r.captions[11] = "ширина рамки?: NaN";
    });
    // Markdown pipes, emphasis and backticks, plus JSON quotes, backslashes, tabs and angle
    // brackets, all go through the manager, monitor and one caption.
    QTest::newRow("Markdown and JSON specials in every text") << Change([](Report &r) {
        r.facts.manager.name = "a|b *c* _d_ `e` \"f\" \\g\t<h>";
        r.facts.monitor.name = "\\\\.\\DISPLAY1";
        r.captions[12] = "высота | x ширина";
    });
}

// The JSON is valid and has the numbers the text shows; the Markdown table
// has every label's text as the window shows it.
void ReportTextTest::formsAgree()
{
    QFETCH(std::function<void(Report &)>, change);
    Report report = openboxAt96();
    change(report);

    QJsonParseError error{};
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(rt::reportDocument(report, ReportFormat::Json, "\n")), &error);
    // Invalid JSON fails here with Qt's parse message before any field is read.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject top = json.object();
    QCOMPARE(top["header"].toString(), qs(rt::reportHeader(report)));
    const QJsonArray labels = top["labels"].toArray();
    // One JSON entry per label, in the same order as the captions.
    QCOMPARE(labels.size(), qsizetype(window::reportLabels.size()));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QJsonObject label = labels[i].toObject();
        const QString caption = qs(report.captions[i]);
        QCOMPARE(label["name"].toString(), qs(std::string(window::reportLabels[i].spec().name)));
        QCOMPARE(label["text"].toString(), caption);
        // Labels with no value key, such as those without a number, are checked only by name and
        // text.
        if (!label.contains("value"))
            continue;
        // The number is the caption's last space-separated word, for example "3120" from "Top=
        // 3120".
        const QString number = caption.section(' ', -1);
        if (number == "NaN") {
            QVERIFY(label["value"].isNull());
            QVERIFY(!label.contains("pixels") || label["pixels"].isNull());
        } else {
            QCOMPARE(label["value"].toDouble(), number.toDouble());
        }
        if (label.contains("pixels") && !label["pixels"].isNull()) {
            // Only twips labels whose caption starts with "Left" use the X factor, and every other
            // label uses Y. With the base report, 3840 / 15 = 256 px.
            const float perPixel = label["unit"] == "twips" && caption.startsWith("Left") ? report.twipsPerPixelX
                                                                                         : report.twipsPerPixelY;
            QVERIFY(std::abs(label["pixels"].toDouble() - number.toDouble() / perPixel) < 1e-6);
        }
    }
    // The tab in the specials row's manager name must not survive raw in the JSON name.
    QCOMPARE(top["manager"].toObject()["name"].toString().contains('\t'), false);

    const QStringList markdown = qs(rt::reportDocument(report, ReportFormat::Markdown, "\n")).split('\n');
    const QRegularExpression unescape("\\\\(.)");
    QStringList shown;
    for (const QString &row : markdown)
        if (row.startsWith("| m"))
            shown << row.split(QRegularExpression("(?<!\\\\)\\|"))[2].trimmed().replace(unescape, "\\1");
    QStringList captions;
    for (const std::string &caption : report.captions)
        captions << qs(caption);
    // Compared as whole lists, so a dropped, extra or reordered row fails.
    QCOMPARE(shown, captions);
}

// No QApplication is made, so the report code runs without a GUI.
QTEST_APPLESS_MAIN(ReportTextTest)
#include "tst_reporttext.moc"
