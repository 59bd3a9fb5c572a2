#include "NewWindowOutput.h"

#include "OutputRegistry.h"
#include "runtime/qt/Trace.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace rt::qt {

namespace {

struct Probe {
    uint32_t configureSerial = 0;
    bool configured = false;
    bool closed = false;
    wl_output *entered = nullptr;
};

// Filled member by member, so that listeners a newer protocol lengthens
// still compile; the events of later versions than bound never come.
template <class Listener, class Fill> Listener listener(Fill fill)
{
    Listener made{};
    fill(made);
    return made;
}

const auto surfaceListener = listener<xdg_surface_listener>([](xdg_surface_listener &l) {
    l.configure = [](void *data, xdg_surface *, uint32_t serial) {
        auto *probe = static_cast<Probe *>(data);
        probe->configureSerial = serial;
        probe->configured = true;
    };
});

const auto toplevelListener = listener<xdg_toplevel_listener>([](xdg_toplevel_listener &l) {
    l.configure = [](void *, xdg_toplevel *, int32_t, int32_t, wl_array *) {};
    l.close = [](void *data, xdg_toplevel *) { static_cast<Probe *>(data)->closed = true; };
});

const auto enterListener = listener<wl_surface_listener>([](wl_surface_listener &l) {
    l.enter = [](void *data, wl_surface *, wl_output *output) {
        auto *probe = static_cast<Probe *>(data);
        if (!probe->entered)
            probe->entered = output;
    };
    l.leave = [](void *, wl_surface *, wl_output *) {};
});

// One transparent pixel in shared memory: what makes a surface show.
wl_buffer *transparentPixel(wl_shm *shm)
{
    const int fd = memfd_create("coordboard-probe", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    wl_buffer *buffer = nullptr;
    if (ftruncate(fd, 4) == 0) {
        // ftruncate fills with zeros: ARGB 0, fully transparent.
        wl_shm_pool *pool = wl_shm_create_pool(shm, fd, 4);
        buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

// Dispatches the compositor's events until done() holds; false when the
// bound passed or the connection broke first.
template <class Done> bool dispatchUntil(wl_display *display, std::chrono::steady_clock::time_point deadline, Done done)
{
    while (!done()) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (done())
            return true;
        wl_display_flush(display);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (wl_display_prepare_read(display) != 0)
            continue;
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (::poll(&fd, 1, int(left.count())) > 0) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            wl_display_cancel_read(display);
        }
    }
    return true;
}

} // namespace

std::optional<QString> NewWindowOutput::find(std::chrono::milliseconds bound)
{
    const trace::Span span("output-probe");
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const OutputRegistry registry(OutputRegistry::Binds::ForASurface);
    if (!registry.connected() || !registry.compositor() || !registry.shm() || !registry.shell())
        return std::nullopt;
    wl_display *display = registry.display();

    Probe probe;
    wl_surface *surface = wl_compositor_create_surface(registry.compositor());
    wl_surface_add_listener(surface, &enterListener, &probe);
    xdg_surface *shellSurface = xdg_wm_base_get_xdg_surface(registry.shell(), surface);
    xdg_surface_add_listener(shellSurface, &surfaceListener, &probe);
    xdg_toplevel *toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &probe);
    xdg_toplevel_set_title(toplevel, "coordboard");
    xdg_toplevel_set_app_id(toplevel, "coordboard");
    // The first commit has no buffer: the compositor answers with a
    // configure, after which a buffer may be attached.
    wl_surface_commit(surface);
    wl_buffer *buffer = transparentPixel(registry.shm());

    std::optional<QString> found;
    if (buffer && dispatchUntil(display, deadline, [&] { return probe.configured || probe.closed; })
        && !probe.closed) {
        xdg_surface_ack_configure(shellSurface, probe.configureSerial);
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, 1, 1);
        wl_surface_commit(surface);
        if (dispatchUntil(display, deadline, [&] { return probe.entered != nullptr || probe.closed; })
            && probe.entered) {
            for (const auto &output : registry.outputs())
                if (output->output == probe.entered)
                    found = output->name;
        }
    }

    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shellSurface);
    wl_surface_destroy(surface);
    if (buffer)
        wl_buffer_destroy(buffer);
    wl_display_roundtrip(display); // gone before the board's window comes
    if (found)
        trace::mark("output-probe-entered");
    return found;
}

} // namespace rt::qt
