#include "DisplayCheck.h"

#include "runtime/Words.h"
#include "x11/X11.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rt::qt {

namespace {

QByteArray cannotOpen()
{
    return QByteArray::fromStdString(translate("Errors", "cannot open display"));
}

QByteArray key(const QByteArray &platform)
{
    const qsizetype colon = platform.indexOf(':');
    return (colon < 0 ? platform : platform.left(colon)).toLower();
}

bool isWayland(const QByteArray &platform)
{
    return key(platform).startsWith("wayland");
}

// The Debian package that ships a platform's plugin, for the one line that
// says it is missing.
QByteArray packageOf(const QByteArray &platform)
{
    if (isWayland(platform))
        return "qt6-wayland";
    if (key(platform) == "xcb")
        return "libqt6gui6";
    return {};
}

// Qt loads a platform plugin by the keys in its metadata, from the folder in
// QT_QPA_PLATFORM_PLUGIN_PATH and from "platforms" in every library path.
// Reading the metadata does not load the library.
bool pluginInstalled(const QByteArray &platform)
{
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QLatin1String("/platforms");
    const QString wanted = QString::fromLatin1(key(platform));
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            for (const auto value : meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray())
                if (value.toString().compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

// Where libwayland connects: WAYLAND_DISPLAY (wayland-0 when unset), under
// XDG_RUNTIME_DIR unless it is a path of its own. Empty when it cannot say.
QByteArray waylandSocket(QByteArray *name)
{
    *name = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QByteArray("wayland-0") : qgetenv("WAYLAND_DISPLAY");
    if (name->startsWith('/'))
        return *name;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    return runtimeDir.isEmpty() ? QByteArray() : runtimeDir + '/' + *name;
}

std::optional<QByteArray> waylandProblem()
{
    // A socket handed over by the parent is already connected.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return std::nullopt;
    QByteArray name;
    const QByteArray path = waylandSocket(&name);
    if (path.isEmpty())
        return "Wayland display \"" + name + "\": XDG_RUNTIME_DIR is not set";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return "Wayland display \"" + name + "\": the socket's path is too long";
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    if (!answered)
        return "Wayland display \"" + name + "\": no compositor listens at " + path;
    return std::nullopt;
}


} // namespace

// Qt 6.4's order: the -platform argument, else QT_QPA_PLATFORM (each a list
// separated by ';'); else Wayland first when WAYLAND_DISPLAY is set (even
// empty) or XDG_SESSION_TYPE is "wayland", then X11.
DisplayCheck::DisplayCheck(const CommandLine &commandLine)
{
    QByteArray names = qgetenv("QT_QPA_PLATFORM");
    if (const std::string *platform = commandLine.toolkitValue("platform"))
        names = QByteArray::fromStdString(*platform);
    if (names.isEmpty()) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            m_platforms.push_back("wayland");
        m_platforms.push_back("xcb");
        return;
    }
    for (const QByteArray &name : names.split(';'))
        if (!name.isEmpty())
            m_platforms.push_back(name);
}

std::optional<QByteArray> DisplayCheck::problem() const
{
    QByteArrayList reasons;
    QByteArray missing;
    for (const QByteArray &platform : m_platforms) {
        if (isWayland(platform)) {
            if (auto reason = waylandProblem()) {
                reasons << *reason;
                continue;
            }
        }
        else if (key(platform) == "xcb") {
            if constexpr (x11::built) {
                // X11 keeps its own words when it is the only platform tried.
                if (auto reason = x11::displayProblem()) {
                    reasons << (m_platforms.size() == 1
                                    ? *reason
                                    : "X11" + QByteArray(reason->startsWith('"') ? " " : ": ") + *reason);
                    continue;
                }
                // The X11 plugin comes with Qt's GUI library itself.
                return std::nullopt;
            }
        }
        if (pluginInstalled(platform))
            return std::nullopt;
        // A compositor or server answers, but Qt has no plugin to speak to it.
        if (missing.isEmpty())
            missing = platform;
    }
    if (!missing.isEmpty()) {
        const QByteArray package = packageOf(missing);
        return QByteArray::fromStdString(translateWith("Errors", QT_TRANSLATE_NOOP("Errors", "cannot start: Qt has no platform plugin for \"%1\""),
                                                   {key(missing).toStdString()}))
               + (package.isEmpty() ? QByteArray() : " (install the package " + package + ")");
    }
    if (reasons.size() == 1 && m_platforms.size() == 1 && key(m_platforms.front()) == "xcb")
        return cannotOpen() + QByteArray(reasons.front().startsWith('"') ? " " : ": ") + reasons.front();
    return cannotOpen() + ": " + reasons.join("; ");
}

} // namespace rt::qt
