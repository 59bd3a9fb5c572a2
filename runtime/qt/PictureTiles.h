#pragma once

#include "window/Layout.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <span>

class QPainter;

namespace rt::qt {

// A picture as the program carries it, in tiles in its read-only data
// (assets/TileFormat.h), drawn from there: no copy of its pixels is made,
// and only the pages of the tiles a box shows are ever read.
class TiledPicture {
public:
    TiledPicture() = default;
    // A null picture where the blob is not whole tiles of the size its header says.
    explicit TiledPicture(std::span<const unsigned char> blob);
    // The picture a box shows; a null one for a box that shows none.
    static TiledPicture of(window::Picture picture);

    bool isNull() const { return m_blob.empty(); }
    QSize size() const { return m_size; }

    // The top-left part of the picture, at most `part` and at most the
    // picture, from the painter's origin, one picture pixel to one unit of
    // the painter; tiles wholly outside `exposed` are not drawn.
    void draw(QPainter &painter, QSize part, const QRect &exposed) const;
    // The same part as an image of its own.
    QImage copy(QSize part) const;

private:
    QImage tile(int across, int down) const;

    std::span<const unsigned char> m_blob;
    QSize m_size;
};

} // namespace rt::qt
