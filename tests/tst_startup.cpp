// The one start sequence every backend runs (runtime/Startup.h), on a backend
// of this test's own: what each command line leads to, and that whatever the
// runtime's construction throws (a RuntimeError, a std::system_error from a
// thread that could not start, anything else) ends in one error line and
// status 1, with the message box only where the window was asked for.

#include "runtime/CommonRuntime.h"
#include "runtime/Errors.h"
#include "runtime/Startup.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

// A runtime with no window at all: the load runs, showing and the event loop
// do nothing and end at once.
class WindowlessRuntime : public rt::CommonRuntime {
public:
    // Sets the scale before anything converts pixels to twips, as screenWidth and screenHeight do.
    WindowlessRuntime() { takeScale(96.0, 96.0); }

    std::function<void(const std::string &)> showError = [](const std::string &) {};
    std::vector<std::string> shownErrors;

    rt::Twips screenWidth() override { return twipsX(800); }
    rt::Twips screenHeight() override { return twipsY(600); }
    // Every control geometry query answers zero, and the setters below do nothing, so the load
    // runs without a window.
    rt::Twips left(window::Control) override { return {}; }
    rt::Twips top(window::Control) override { return {}; }
    rt::Twips width(window::Control) override { return {}; }
    rt::Twips height(window::Control) override { return {}; }
    rt::Twips formWidth() override { return {}; }
    rt::Twips formHeight() override { return {}; }
    void setFormWidth(rt::Twips) override {}
    void setFormHeight(rt::Twips) override {}
    void setCaption(window::Control, std::string_view) override {}

protected:
    std::string caption(window::Control) const override { return {}; }
    // Only platform and toolkit are set. Every other fact keeps its default.
    rt::PlatformFacts platformFacts() override
    {
        rt::PlatformFacts facts;
        facts.platform = "test";
        facts.toolkit = "none";
        return facts;
    }
    void bindClick(window::Control, std::function<void()>) override {}
    void show(window::Control) override {}
    // Returning at once ends a windowed start with status 0.
    int eventLoop() override { return 0; }
    void reportError(const std::string &message) override
    {
        // An empty showError makes the report a no-op.
        if (showError)
            showError(message);
    }
    void finish(int) override {}
};

enum class Failure { None, RuntimeError, SystemError, Unknown };

// Stands in for a backend given to rt::startProgram. Each call records that it happened, so the
// test can see which steps each command line reached.
struct TestBackend {
    using Runtime = WindowlessRuntime;

    std::vector<std::string> args;
    Failure failure = Failure::None;
    bool consoleOpened = false;
    bool displayOpened = false;
    // Messages for the start-failure message box. The test only checks whether any arrived.
    std::vector<std::string> startFailures;

    // No toolkit-specific options, so only the common command line is parsed.
    std::span<const rt::ToolkitOption> toolkitOptions() const { return {}; }
    std::vector<std::string> arguments() const { return args; }
    void openConsole() { consoleOpened = true; }
    void openDisplay(const rt::CommandLine &) { displayOpened = true; }
    // Either constructs the runtime in place or throws the kind picked by failure. An int is
    // thrown to reach handling for anything that is not an exception type.
    void makeRuntime(std::optional<WindowlessRuntime> &runtime)
    {
        switch (failure) {
        case Failure::None:
            runtime.emplace();
            return;
        case Failure::RuntimeError:
            throw rt::RuntimeError("The screen cannot be read: no screen is connected");
        case Failure::SystemError:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread to decode the pictures on");
        case Failure::Unknown:
            throw 42;
        }
    }
    void showStartFailure(const std::string &message) { startFailures.push_back(message); }
};

struct Form {
    // Counts Form constructions. It is reset to zero before each row, since it is static.
    static inline int made = 0;
    explicit Form(rt::Runtime &) { ++made; }
};

// What the sequence writes to stderr, read back from a file put in its place.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        // Flushing first keeps output buffered earlier out of the captured file.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        // Descriptor 2 now writes into the temporary file, while m_saved keeps the original.
        dup2(m_file.handle(), STDERR_FILENO);
    }
    QString take()
    {
        // Only take puts the saved descriptor back, so it must run once after each capture.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        // Rewinds, because the file position is at the end after writing.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Needed for the Failure column in QTest data.
Q_DECLARE_METATYPE(Failure)

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
};

void StartupTest::sequence_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorLine"); // all stderr holds; empty: nothing
    QTest::addColumn<bool>("messageBox");
    QTest::addColumn<bool>("console");
    QTest::addColumn<bool>("formMade");

    const QString noScreen = "coordboard: error: The screen cannot be read: no screen is connected\n";
    // Built from what() on the same exception, since the standard library decides that text.
    const QString noThread = QString("coordboard: error: ")
                             + std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                                 "no thread to decode the pictures on")
                                   .what()
                             + "\n";
    // Columns: arguments, failure, status, stderr, message box, console, form made.
    QTest::newRow("window shown") << QStringList{} << Failure::None << 0 << "" << false << false << true;
    // The failure is set but never reached: help ends before the runtime is made, so status stays
    // 0 and no form exists.
    QTest::newRow("help needs no display") << QStringList{"--help"} << Failure::RuntimeError << 0 << "" << false
                                           << true << false;
    QTest::newRow("version needs no display") << QStringList{"--version"} << Failure::RuntimeError << 0 << ""
                                              << false << true << false;
    QTest::newRow("report printed") << QStringList{"--print"} << Failure::None << 0 << "" << false << true << true;
    // In window mode a failure adds a message box. With --print it opens the console instead.
    QTest::newRow("no screen for the window")
        << QStringList{} << Failure::RuntimeError << 1 << noScreen << true << false << false;
    QTest::newRow("no screen for the report")
        << QStringList{"--print"} << Failure::RuntimeError << 1 << noScreen << false << true << false;
    QTest::newRow("no thread for the window")
        << QStringList{} << Failure::SystemError << 1 << noThread << true << false << false;
    QTest::newRow("no thread for the report")
        << QStringList{"--print"} << Failure::SystemError << 1 << noThread << false << true << false;
    // An unknown throw gets the generic line and no message box, even in window mode.
    QTest::newRow("anything else thrown")
        << QStringList{} << Failure::Unknown << 1 << "coordboard: error: unexpected internal error\n" << false
        << false << false;
}

void StartupTest::sequence()
{
    QFETCH(QStringList, arguments);
    QFETCH(Failure, failure);
    QFETCH(int, status);
    QFETCH(QString, errorLine);
    QFETCH(bool, messageBox);
    QFETCH(bool, console);
    QFETCH(bool, formMade);

    TestBackend backend;
    for (const QString &argument : arguments)
        backend.args.push_back(argument.toStdString());
    backend.failure = failure;
    // Reset here because made is static and counts across rows.
    Form::made = 0;

    // --help and --version write to stdout; only stderr is compared.
    StderrCapture capture;
    const int result = rt::startProgram<Form>(backend);
    const QString written = capture.take();

    QCOMPARE(result, status);
    QCOMPARE(written, errorLine);
    // A message box was shown exactly when the backend received a start-failure message.
    QCOMPARE(backend.startFailures.empty(), !messageBox);
    QCOMPARE(backend.consoleOpened, console);
    QCOMPARE(Form::made > 0, formMade);
}

// A QCoreApplication is made but no GUI one, since the runtime opens no window.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
