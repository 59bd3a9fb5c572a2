#include "WaylandOutput.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace rt::qt {

namespace {

struct Output {
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    QSize mode;
    QSize logical;
    int bufferScale = 1;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    QString name;
};

struct Globals {
    std::vector<std::unique_ptr<Output>> outputs;
    zxdg_output_manager_v1 *xdgOutputs = nullptr;
    bool decorationManager = false;
};

const wl_output_listener outputListener = {
    [](void *data, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *,
       int32_t transform) { static_cast<Output *>(data)->transform = transform; },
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

const wl_registry_listener registryListener = {
    [](void *data, wl_registry *registry, uint32_t id, const char *interface, uint32_t version) {
        auto *globals = static_cast<Globals *>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto output = std::make_unique<Output>();
            output->output = static_cast<wl_output *>(
                wl_registry_bind(registry, id, &wl_output_interface, std::min<uint32_t>(version, 4)));
            wl_output_add_listener(output->output, &outputListener, output.get());
            globals->outputs.push_back(std::move(output));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
            globals->xdgOutputs = static_cast<zxdg_output_manager_v1 *>(
                wl_registry_bind(registry, id, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
        } else if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
            globals->decorationManager = true;
        }
    },
    [](void *, wl_registry *, uint32_t) {},
};

bool sideways(int32_t transform)
{
    return transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270
        || transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

} // namespace

// The true scale is the mode over the logical size. A compositor at 150 %
// tells a client without fractional-scale support wl_output.scale 2 and
// shrinks that client's buffer to fit, while its xdg_output logical size is
// the mode / 1.5. Where the logical size is the mode itself (mutter's
// default "physical" layout), a client draws at wl_output.scale and its
// buffer is shown as it is. wp_fractional_scale_v1 tells the same figure,
// but per surface and only for one already on an output, while the board
// measures before its window is ever shown.
std::optional<WaylandOutput> WaylandOutput::read(const QString &name)
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return std::nullopt;
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    bool answered = wl_display_roundtrip(display) >= 0;
    if (answered && globals.xdgOutputs)
        for (auto &output : globals.outputs) {
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(globals.xdgOutputs, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output.get());
        }
    // The outputs' events, and those of their xdg_outputs.
    answered = answered && wl_display_roundtrip(display) >= 0;

    const Output *chosen = nullptr;
    for (const auto &output : globals.outputs)
        if (output->name == name || globals.outputs.size() == 1)
            chosen = output.get();
    std::optional<WaylandOutput> result;
    if (answered && chosen && !chosen->mode.isEmpty()) {
        const QSize mode = sideways(chosen->transform) ? chosen->mode.transposed() : chosen->mode;
        double scale = std::max(chosen->bufferScale, 1);
        if (!chosen->logical.isEmpty() && chosen->logical != mode)
            scale = double(mode.width()) / chosen->logical.width();
        result = WaylandOutput{mode, scale, globals.decorationManager};
    }

    for (auto &output : globals.outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (globals.xdgOutputs)
        zxdg_output_manager_v1_destroy(globals.xdgOutputs);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return result;
}

} // namespace rt::qt
