#include "X11.h"

#include <QGuiApplication>

#include "EarlyAsk.h"
#include "Xcb.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace rt::qt::x11 {

namespace {

// Qt's connection while the application lives, for the message handler.
std::atomic<xcb_connection_t *> watched{nullptr};

// The display check's connection once it answered, and its screen.
struct Answered {
    xcb_connection_t *connection = nullptr;
    int screen = 0;
};
std::mutex answeredMutex;
Answered answered;

} // namespace

std::optional<QByteArray> displayProblem()
{
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty())
        return QByteArray("DISPLAY is not set (run it in a desktop session, or under xvfb-run)");
    // A server that accepts and never answers, or a host that drops the
    // packets, would block xcb_connect for minutes with nothing said. The
    // thread left waiting goes with the process (a future of std::async
    // would wait for it on return).
    auto answer = std::make_shared<std::promise<Answered>>();
    std::future<Answered> attempt = answer->get_future();
    // A server that hangs up as it is greeted is one that cannot be used: the
    // thread has SIGPIPE blocked, as every thread of the program (QtApplication).
    std::thread([name, answer] {
        int screen = 0;
        xcb_connection_t *connection = xcb_connect(name.constData(), &screen);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
        answer->set_value({connection, screen});
    }).detach();
    if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return "\"" + name + "\": no answer from the X server within 10 s";
    const Answered result = attempt.get();
    if (!result.connection)
        return "\"" + name + "\" (is the X server running, and may this user use it?)";
    const std::lock_guard lock(answeredMutex);
    if (answered.connection)
        xcb_disconnect(answered.connection);
    answered = result;
    return std::nullopt;
}

void askEarly(const CommandLine &commandLine, const char *programPath)
{
    Answered kept;
    {
        const std::lock_guard lock(answeredMutex);
        std::swap(kept, answered);
    }
    if (kept.connection)
        EarlyAsk::begin(kept.connection, kept.screen, commandLine, programPath);
}

void watchConnection()
{
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        watched = x11->connection();
}

// Qt disconnects while the application is destroyed.
void stopWatching()
{
    watched = nullptr;
}

bool connectionLost()
{
    xcb_connection_t *connection = watched.load();
    return connection && xcb_connection_has_error(connection);
}

} // namespace rt::qt::x11
