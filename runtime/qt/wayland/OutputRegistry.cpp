#include "OutputRegistry.h"

#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace rt::qt {

namespace {

using Output = OutputRegistry::Output;

const wl_output_listener outputListener = {
    [](void *data, wl_output *, int32_t, int32_t, int32_t width, int32_t height, int32_t, const char *, const char *,
       int32_t transform) {
        static_cast<Output *>(data)->transform = transform;
        static_cast<Output *>(data)->millimetres = QSize(width, height);
    },
    [](void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t) {
        if (flags & WL_OUTPUT_MODE_CURRENT)
            static_cast<Output *>(data)->mode = QSize(width, height);
    },
    [](void *, wl_output *) {},
    [](void *data, wl_output *, int32_t factor) { static_cast<Output *>(data)->bufferScale = factor; },
    [](void *data, wl_output *, const char *name) { static_cast<Output *>(data)->name = QString::fromUtf8(name); },
    [](void *, wl_output *, const char *) {},
};

const zxdg_output_v1_listener xdgOutputListener = {
    [](void *, zxdg_output_v1 *, int32_t, int32_t) {},
    [](void *data, zxdg_output_v1 *, int32_t width, int32_t height) {
        static_cast<Output *>(data)->logical = QSize(width, height);
    },
    [](void *, zxdg_output_v1 *) {},
    // Before wl_output 4 the name comes from here only.
    [](void *data, zxdg_output_v1 *, const char *name) {
        auto *output = static_cast<Output *>(data);
        if (output->name.isEmpty())
            output->name = QString::fromUtf8(name);
    },
    [](void *, zxdg_output_v1 *, const char *) {},
};

const wl_registry_listener registryListener = {&OutputRegistry::global, [](void *, wl_registry *, uint32_t) {}};

// A client that does not answer the shell's pings is taken for hung.
const xdg_wm_base_listener shellListener = {
    [](void *, xdg_wm_base *shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};

template <class T> T *bind(wl_registry *registry, uint32_t id, const wl_interface *interface, uint32_t version,
                           uint32_t offered)
{
    return static_cast<T *>(wl_registry_bind(registry, id, interface, std::min(version, offered)));
}

} // namespace

void OutputRegistry::global(void *data, wl_registry *registry, uint32_t id, const char *interface, uint32_t version)
{
    auto *self = static_cast<OutputRegistry *>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->output = bind<wl_output>(registry, id, &wl_output_interface, 4, version);
        wl_output_add_listener(output->output, &outputListener, output.get());
        self->m_outputs.push_back(std::move(output));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        self->m_xdgOutputs = bind<zxdg_output_manager_v1>(registry, id, &zxdg_output_manager_v1_interface, 3, version);
    } else if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
        self->m_decorationManager = true;
    } else if (!self->m_forASurface) {
        return;
    } else if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self->m_compositor = bind<wl_compositor>(registry, id, &wl_compositor_interface, 4, version);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->m_shm = bind<wl_shm>(registry, id, &wl_shm_interface, 1, version);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self->m_shell = bind<xdg_wm_base>(registry, id, &xdg_wm_base_interface, 1, version);
        xdg_wm_base_add_listener(self->m_shell, &shellListener, nullptr);
    }
}

OutputRegistry::OutputRegistry(Binds binds) : m_forASurface(binds == Binds::ForASurface)
{
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    m_answered = wl_display_roundtrip(m_display) >= 0;
    if (m_answered && m_xdgOutputs)
        for (auto &output : m_outputs) {
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output.get());
        }
    // The outputs' events, and those of their xdg_outputs.
    m_answered = m_answered && wl_display_roundtrip(m_display) >= 0;
}

OutputRegistry::~OutputRegistry()
{
    if (!m_display)
        return;
    for (auto &output : m_outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (m_xdgOutputs)
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
    if (m_shell)
        xdg_wm_base_destroy(m_shell);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

} // namespace rt::qt
