#include "XftDpi.h"

#include "Xcb.h"
#include "runtime/Arithmetic.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace rt::qt::x11 {

namespace {

using xcb::Reply;

QByteArray value(const Reply<xcb_get_property_reply_t> &reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

xcb_get_property_cookie_t askProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type)
{
    return xcb_get_property(connection, 0, window, name, type, 0, 1 << 20);
}

QByteArray property(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return value(Reply<xcb_get_property_reply_t>(xcb_get_property_reply(connection, cookie, nullptr)));
}

// The Xft/DPI integer of an XSETTINGS blob: byte order, serial, count, then
// each setting as type, name, last-change serial and value.
std::optional<int> settingsDpi(const QByteArray &blob)
{
    if (blob.size() < 12)
        return std::nullopt;
    const bool bigEndian = blob[0] != 0;
    const auto card = [&](qsizetype at, int bytes) -> std::optional<uint32_t> {
        if (at < 0 || at + bytes > blob.size())
            return std::nullopt;
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t byte = uint8_t(blob[at + (bigEndian ? i : bytes - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const auto padded = [](qsizetype n) { return (n + 3) / 4 * 4; };
    const auto count = card(8, 4);
    qsizetype at = 12;
    for (uint32_t i = 0; count && i < *count; ++i) {
        const auto type = card(at, 1);
        const auto length = card(at + 2, 2);
        if (!type || !length)
            return std::nullopt;
        const QByteArray name = blob.mid(at + 4, *length);
        at += 4 + padded(*length) + 4;
        switch (*type) {
        case 0: { // integer
            const auto value = card(at, 4);
            if (!value)
                return std::nullopt;
            if (name == "Xft/DPI")
                return int32_t(*value);
            at += 4;
            break;
        }
        case 1: { // string
            const auto size = card(at, 4);
            if (!size)
                return std::nullopt;
            at += 4 + padded(*size);
            break;
        }
        case 2: // colour
            at += 8;
            break;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The value of a resource line "Xft.dpi:\t120".
std::optional<double> resourceDpi(const QByteArray &database)
{
    std::optional<double> found;
    for (const QByteArray &line : database.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "Xft.dpi")
            continue;
        bool ok = false;
        const double value = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok)
            found = value; // a later line overrides an earlier one
    }
    return found;
}

} // namespace

std::optional<WindowSystem::DotsPerInch> XftDpi::of(const X11Screen &screen)
{
    xcb_connection_t *connection = screen.connection;
    // Each round of questions goes out before its answers are awaited.
    const std::string selectionName = "_XSETTINGS_S" + std::to_string(screen.number);
    const auto [selection, settings, screenResources] =
        xcb::atoms(connection, {selectionName.c_str(), "_XSETTINGS_SETTINGS", "SCREEN_RESOURCES"});

    const xcb_window_t firstRoot = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto ownerCookie = xcb_get_selection_owner(connection, selection);
    const auto commonCookie = askProperty(connection, firstRoot, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    const auto ownCookie = askProperty(connection, screen.root, screenResources, XCB_ATOM_STRING);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, ownerCookie, nullptr));
    const QByteArray common = property(connection, commonCookie);
    const QByteArray own = property(connection, ownCookie);

    if (owner && owner->owner != XCB_WINDOW_NONE) {
        const QByteArray blob = property(connection, askProperty(connection, owner->owner, settings, settings));
        if (const auto dpi = settingsDpi(blob); dpi && *dpi > 0) {
            // Whole dots per inch, as Qt takes it.
            const double taken = *dpi / 1024;
            WindowSystem::DotsPerInch found{taken, taken, "XSETTINGS Xft/DPI " + std::to_string(*dpi) + ", in 1/1024 dpi"};
            if (*dpi % 1024 != 0)
                found.desktopValue = "XSETTINGS Xft/DPI " + std::to_string(*dpi) + " is "
                                     + numberText(float(std::round(*dpi / 10.24) / 100.0)) + " dpi; Qt takes it cut to "
                                     + numberText(float(taken));
            return found;
        }
    }
    std::optional<double> dpi = resourceDpi(common);
    std::string where = "the Xft.dpi resource in RESOURCE_MANAGER";
    if (const auto screenDpi = resourceDpi(own)) {
        dpi = screenDpi;
        where = "the Xft.dpi resource of X screen " + std::to_string(screen.number) + ", in SCREEN_RESOURCES";
    }
    // Qt rounds the fraction GNOME once wrote.
    const double taken = dpi ? std::round(*dpi) : 0.0;
    if (taken <= 0)
        return std::nullopt;
    WindowSystem::DotsPerInch found{taken, taken, where};
    if (taken != *dpi)
        found.desktopValue = "Xft.dpi " + numberText(float(*dpi)) + "; Qt takes it rounded to " + numberText(float(taken));
    return found;
}

} // namespace rt::qt::x11
