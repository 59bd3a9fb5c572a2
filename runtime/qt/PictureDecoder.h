#pragma once

#include "window/Layout.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <future>
#include <map>

namespace rt::qt {

// The resource a picture comes from; empty for a box that shows none.
QString pictureResource(window::Picture picture);

// Decodes, on a second thread, the part of each picture that its boxes can
// ever show, while the caller builds the widgets.
class PictureDecoder {
public:
    // The visible size, in device pixels, of each picture to decode.
    explicit PictureDecoder(std::map<window::Picture, QSize> visible);

    // Waits for the decoding; a QPixmap belongs to the GUI thread, so the
    // images become pixmaps here, on the caller's.
    std::map<window::Picture, QPixmap> take();

private:
    std::future<std::map<window::Picture, QImage>> m_decoding;
};

} // namespace rt::qt
