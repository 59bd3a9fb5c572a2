#pragma once

#include "Frame.h"

#include <QSize>

#include <optional>
#include <string>

class QWidget;

namespace rt::qt {

// What differs between the window systems Qt runs on: where the scale comes
// from, the screen in device pixels, who manages the window, where it opens,
// and its frame. One implementation per system (x11/, wayland/, and Qt's
// offscreen platform), chosen once when the runtime starts
// (WindowSystemChoice); the rest of the backend never asks which system runs.
class WindowSystem {
public:
    struct DotsPerInch {
        double x;
        double y;
    };

    virtual ~WindowSystem() = default;

    // Device pixels per inch of the screen the board measures, taken once.
    virtual DotsPerInch dotsPerInch() = 0;
    // Device pixels per pixel of Qt's: 1 where Qt works in device pixels.
    virtual double devicePixelsPerPixel() = 0;
    // The screen the board measures, in device pixels, asked afresh.
    virtual QSize screenPixels() = 0;
    // The name the window manager or compositor gives itself; empty when
    // none can be asked.
    virtual std::string managerName() = 0;
    // The screen the board measures as the report's header names it ("output
    // eDP-1 2560x1600"); empty where the system has no name for it.
    virtual std::string screenName();

    // The window exists and is hidden: a system that has to be asked for the
    // frame is asked now, so that it answers while the rest is built.
    virtual void windowMade(QWidget *window);
    // Learns the frame around the window, once, when the window is fully
    // built and before the load reads its outer size: the one step that may
    // show the window (hidden from painting) or wait for the system's answer.
    virtual Frame learnFrame(QWidget *window) = 0;
    // The load is over, shown or failed: whatever learning the frame put on
    // the screen goes away, and the window may paint.
    virtual void loadEnded(QWidget *window);
    // Before the window is first shown.
    virtual void place(QWidget *window);
    // The client size the system keeps for the window when asked for this
    // one, in Qt's pixels.
    virtual QSize keptClientSize(QWidget *window, QSize requested);
};

} // namespace rt::qt
