#pragma once

#include "Frame.h"
#include "runtime/ReportFacts.h"

#include <QRect>
#include <QSizeF>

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
        // Where it came from ("the Xft.dpi resource", "QT_FONT_DPI=120").
        std::string source = {};
        // A desktop's value the toolkit does not take as it stands.
        std::string desktopValue = {};
    };

    // The monitor the board measures.
    struct Monitor {
        QRect pixels;        // device pixels
        bool placed = true;  // whether pixels.topLeft() is its place
        std::string name;    // empty when the system names none
        std::string chosen;  // why this one
        QSizeF millimetres;  // empty when the system tells no size
    };

    virtual ~WindowSystem() = default;

    // Device pixels per inch of the screen the board measures, taken once.
    virtual DotsPerInch dotsPerInch() = 0;
    // Device pixels per pixel of Qt's: 1 where Qt works in device pixels.
    virtual double devicePixelsPerPixel() = 0;
    // How devicePixelsPerPixel() was learnt; empty where there is no scale.
    virtual std::string scaleSource();
    // The monitor the board measures, asked afresh; its name only when
    // named (the report's), which may cost a system another question.
    virtual Monitor monitor(bool named) = 0;
    // Who manages the window, and the name it gives itself.
    virtual PlatformFacts::Manager manager() = 0;
    // Who decides the smallest client size the window keeps.
    virtual std::string smallestSource();

    // The window exists and is hidden: a system that has to be asked for the
    // frame is asked now, so that it answers while the rest is built (unless
    // it was asked before, while Qt started).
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
