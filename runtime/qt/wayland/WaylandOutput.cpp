#include "WaylandOutput.h"

#include "OutputRegistry.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

namespace rt::qt {

namespace {

// The scale a compositor was given is a multiple of 1/120 (the unit
// wp_fractional_scale_v1 speaks in), and the logical size it tells is the
// mode divided by it, cut or rounded to whole pixels: 2560 at 1.5 tells 1706,
// whose quotient 1.50059 is no scale anyone chose. The nearest multiple of
// 1/120 is the scale when it gives the logical size back, across and down,
// to within that pixel; otherwise the quotient is all there is (empty).
std::optional<double> snappedScale(const QSize &mode, const QSize &logical)
{
    const double nearest = std::round(double(mode.width()) / logical.width() * 120.0);
    for (const double steps : {nearest, nearest - 1.0, nearest + 1.0}) {
        const double scale = steps / 120.0;
        if (scale > 0.0 && std::abs(mode.width() / scale - logical.width()) < 1.0
            && std::abs(mode.height() / scale - logical.height()) < 1.0)
            return scale;
    }
    return std::nullopt;
}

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
    const OutputRegistry registry;
    if (!registry.connected())
        return std::nullopt;
    const OutputRegistry::Output *chosen = nullptr;
    for (const auto &output : registry.outputs())
        if (output->name == name || registry.outputs().size() == 1)
            chosen = output.get();
    if (!chosen || chosen->mode.isEmpty())
        return std::nullopt;
    const QSize mode = sideways(chosen->transform) ? chosen->mode.transposed() : chosen->mode;
    double scale = std::max(chosen->bufferScale, 1);
    std::string source = "the wl_output scale";
    if (!chosen->logical.isEmpty() && chosen->logical != mode) {
        const std::optional<double> snapped = snappedScale(mode, chosen->logical);
        scale = snapped.value_or(double(mode.width()) / chosen->logical.width());
        source = "the mode " + std::to_string(mode.width()) + "x" + std::to_string(mode.height())
                 + " over the xdg_output logical size " + std::to_string(chosen->logical.width()) + "x"
                 + std::to_string(chosen->logical.height()) + (snapped ? ", to the nearest 1/120" : "");
    }
    QSize millimetres = sideways(chosen->transform) ? chosen->millimetres.transposed() : chosen->millimetres;
    if (millimetres.width() <= 0 || millimetres.height() <= 0)
        millimetres = QSize();
    return WaylandOutput{chosen->name, mode, scale, std::move(source), millimetres, registry.decorationManager()};
}

} // namespace rt::qt
