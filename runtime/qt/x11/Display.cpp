#include "X11.h"

#include <QGuiApplication>

#include "Xcb.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace rt::qt::x11 {

namespace {

// Qt's connection while the application lives, for the message handler.
std::atomic<xcb_connection_t *> watched{nullptr};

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
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> attempt = answer->get_future();
    std::thread([name, answer] {
        // A server that hangs up as it is greeted is one that cannot be used.
        xcb::keepBrokenPipesQuiet();
        xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
        const bool failed = xcb_connection_has_error(connection) != 0;
        xcb_disconnect(connection);
        answer->set_value(failed);
    }).detach();
    if (attempt.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return "\"" + name + "\": no answer from the X server within 10 s";
    if (attempt.get())
        return "\"" + name + "\" (is the X server running, and may this user use it?)";
    return std::nullopt;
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
