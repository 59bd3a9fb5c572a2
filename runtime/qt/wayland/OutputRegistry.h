#pragma once

#include <QSize>
#include <QString>

#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace rt::qt {

// The compositor's globals as any client sees them, over a connection of the
// program's own: Qt 6.4 lends no access to its own, and the outputs are the
// compositor's, not Qt's. Each output with its name (as Qt names its screens),
// mode, transform, integer scale and xdg_output logical size; and what a
// client needs to show a surface of its own.
class OutputRegistry {
public:
    struct Output {
        wl_output *output = nullptr;
        zxdg_output_v1 *xdgOutput = nullptr;
        QString name;
        QSize mode;     // device pixels, as the output scans them out
        QSize logical;  // xdg_output's, in the compositor's layout
        int bufferScale = 1;
        int32_t transform = 0;
        QSize millimetres; // as the mode is scanned out; 0 where not told
    };

    // What is bound besides the outputs: what a surface of one's own needs
    // (compositor, shared memory, shell), only where one is shown.
    enum class Binds { OutputsOnly, ForASurface };

    // Connects and reads every output; connected() is false when no
    // compositor answered.
    explicit OutputRegistry(Binds binds = Binds::OutputsOnly);
    ~OutputRegistry();
    OutputRegistry(const OutputRegistry &) = delete;
    OutputRegistry &operator=(const OutputRegistry &) = delete;

    bool connected() const { return m_answered; }
    const std::vector<std::unique_ptr<Output>> &outputs() const { return m_outputs; }
    // The compositor offers to draw windows' frames (xdg-decoration).
    bool decorationManager() const { return m_decorationManager; }

    wl_display *display() const { return m_display; }
    // Bound only with Binds::ForASurface; null where the compositor lacks one.
    wl_compositor *compositor() const { return m_compositor; }
    wl_shm *shm() const { return m_shm; }
    xdg_wm_base *shell() const { return m_shell; }

    // wl_registry's global event.
    static void global(void *data, wl_registry *registry, uint32_t id, const char *interface, uint32_t version);

private:

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    zxdg_output_manager_v1 *m_xdgOutputs = nullptr;
    wl_compositor *m_compositor = nullptr;
    wl_shm *m_shm = nullptr;
    xdg_wm_base *m_shell = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    bool m_forASurface = false;
    bool m_decorationManager = false;
    bool m_answered = false;
};

} // namespace rt::qt
