#pragma once

// The pictures as committed, decoded here from the JPEGs in the source tree
// with Qt's JPEG reader: what the program, which carries them decoded, must
// show pixel for pixel.

#include "window/Layout.h"

#include <QImage>
#include <QString>

inline QImage committedPicture(window::Picture picture)
{
    const QString assets = QStringLiteral(COORDBOARD_ASSETS_DIR);
    switch (picture) {
    case window::Picture::A:
        return QImage(assets + QStringLiteral("/picture_a.jpg")).convertToFormat(QImage::Format_RGB32);
    case window::Picture::B:
        return QImage(assets + QStringLiteral("/picture_b.jpg")).convertToFormat(QImage::Format_RGB32);
    case window::Picture::None:
        break;
    }
    return {};
}
