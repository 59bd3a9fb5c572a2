#pragma once

#include <optional>
#include <string>

namespace rt {

// Where the report's numbers come from, as the backend learnt them: what a
// person checking them, or a script reading them, needs to know besides the
// numbers. Every length is in device pixels. Texts are short English phrases
// that name the system's own source ("the Xft.dpi resource",
// "_NET_FRAME_EXTENTS"), never a guess: what the backend could not ask is
// said to be unknown.
struct PlatformFacts {
    std::string platform; // "xcb", "wayland", "windows" ...
    std::string toolkit;  // "Qt 6.4.2", "Windows 10.0.19045"

    struct Dpi {
        // Dots per inch of the toolkit's own pixel, and where that came from.
        double x = 96.0;
        double y = 96.0;
        std::string source;
        // Where the desktop set a value the toolkit does not take as it
        // stands (a fractional DPI Qt truncates): what was set, and what was
        // taken. Empty otherwise.
        std::string desktopValue = {};
        // Device pixels per toolkit pixel, and how it was learnt. The DPI the
        // board measures with is x and y times this.
        double outputScale = 1.0;
        std::string scaleSource = {};
        // From the monitor's size in millimetres, where the system tells one.
        std::optional<double> physicalX = {};
        std::optional<double> physicalY = {};
    } dpi;

    struct Monitor {
        std::string name; // "DP-1", "eDP-1", "\\.\DISPLAY1"; empty when it has none
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // Why this monitor: "the primary", "the first, none is primary",
        // "the output the window opens on" ...
        std::string chosen;
        // Whether x and y are its place among the others.
        bool placed = true;
    } monitor;

    struct Manager {
        enum class Kind { None, Unnamed, Named };
        Kind kind = Kind::None;
        std::string name = {}; // for Named
        // What a manager of this system is called ("window manager",
        // "compositor", "window system").
        std::string role = "window manager";
    } manager;

    struct Frame {
        // Sizes of the frame around the client area in device pixels; empty
        // when unknown.
        struct Margins {
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
        };
        std::optional<Margins> margins;
        // How the frame was learnt, or why it is unknown.
        std::string source;
    } frame;

    // The client size the system kept when the window asked for the smallest
    // it could, in device pixels, and who kept it; empty when not learnt.
    struct Smallest {
        int width = 0;
        int height = 0;
    };
    std::optional<Smallest> smallestClient = {};
    std::string smallestSource = {};
};

} // namespace rt
