#include "EarlyAsk.h"

#include "Xcb.h"
#include "runtime/qt/Trace.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstring>

namespace rt::qt::x11 {

namespace {

// Made and taken on the main thread, before and while Qt starts.
std::optional<EarlyAsk::Asked> asked;

ManagerProbe::Kind::Property thirtyTwo(xcb_atom_t name, xcb_atom_t type, std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return {name, type, 32, std::move(bytes)};
}

// The kind Qt gives a plain top-level widget on X11: WM_CLASS as instance
// (-name, else RESOURCE_NAME, else the name the program was started by) and
// class (the application's name, which is the name it was started by: a
// link's or a renamed copy's own), a normal window, and the Motif hints of a
// window with every function and decoration.
ManagerProbe::Kind formKind(xcb_connection_t *connection, const Desktop::Atoms &atoms,
                            const CommandLine &commandLine, const char *programPath)
{
    const QByteArray startedAs = QFileInfo(QString::fromLocal8Bit(programPath)).fileName().toLocal8Bit();
    QByteArray instance;
    if (const std::string *name = commandLine.toolkitValue("name"))
        instance = QByteArray::fromStdString(*name);
    if (instance.isEmpty())
        instance = qgetenv("RESOURCE_NAME");
    if (instance.isEmpty())
        instance = startedAs;
    const QByteArray wmClass = instance + '\0' + startedAs + '\0';
    const xcb_atom_t normal = xcb::atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL");

    ManagerProbe::Kind kind;
    kind.properties.push_back({atoms.wmClass, XCB_ATOM_STRING, 8, std::vector<uint8_t>(wmClass.begin(), wmClass.end())});
    kind.properties.push_back(thirtyTwo(atoms.windowType, XCB_ATOM_ATOM, {normal}));
    kind.properties.push_back(thirtyTwo(atoms.motifHints, atoms.motifHints, {3, 0x3e, 0x7e, 0, 0}));
    return kind;
}

} // namespace

void EarlyAsk::begin(xcb_connection_t *connection, int screenNumber, const CommandLine &commandLine,
                     const char *programPath)
{
    const trace::Span span("desktop-early");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return;
    }
    const X11Screen screen{connection, screenNumber, screens.data->root};
    Asked early{screenNumber, Desktop::read(screen), nullptr};
    if (early.desktop.managerRuns())
        early.probe = std::make_unique<ManagerProbe>(
            screen, early.desktop.atoms, formKind(connection, early.desktop.atoms, commandLine, programPath));
    else
        xcb_disconnect(connection);
    asked = std::move(early);
}

std::optional<EarlyAsk::Asked> EarlyAsk::take(int screenNumber)
{
    std::optional<Asked> taken = std::move(asked);
    asked.reset();
    if (taken && taken->screenNumber != screenNumber)
        return std::nullopt; // its probe closes with it
    return taken;
}

} // namespace rt::qt::x11
