#include "PictureTiles.h"

#include "assets/EmbeddedPictures.h"
#include "assets/TileFormat.h"

#include <QPainter>

namespace rt::qt {

namespace {

constexpr int side = int(assets::tileSide);

} // namespace

TiledPicture::TiledPicture(std::span<const unsigned char> blob)
{
    assets::TilesHeader header{};
    if (assets::checkTiles(blob, header) != assets::TilesCheck::Whole)
        return;
    m_blob = blob;
    m_size = QSize(int(header.width), int(header.height));
}

TiledPicture TiledPicture::of(window::Picture picture)
{
    return TiledPicture(assets::pictureTiles(picture));
}

// An image over the tile's own bytes: read-only, nothing copied.
QImage TiledPicture::tile(int across, int down) const
{
    const std::uint64_t at = assets::tileOffset(std::uint64_t(across), std::uint64_t(down),
                                                std::uint32_t(m_size.width()), std::uint32_t(m_size.height()));
    return QImage(m_blob.data() + at, side, side, side * 4, QImage::Format_RGB32);
}

void TiledPicture::draw(QPainter &painter, QSize part, const QRect &exposed) const
{
    const QRect shown = QRect(QPoint(), part.boundedTo(m_size)) & exposed;
    if (isNull() || shown.isEmpty())
        return;
    for (int down = shown.top() / side; down <= shown.bottom() / side; ++down) {
        for (int across = shown.left() / side; across <= shown.right() / side; ++across) {
            const QRect cell = QRect(across * side, down * side, side, side) & QRect(QPoint(), part.boundedTo(m_size));
            painter.drawImage(cell.topLeft(), tile(across, down), cell.translated(-across * side, -down * side));
        }
    }
}

QImage TiledPicture::copy(QSize part) const
{
    const QSize shown = part.boundedTo(m_size);
    if (isNull() || shown.isEmpty())
        return {};
    QImage image(shown, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    draw(painter, shown, image.rect());
    return image;
}

} // namespace rt::qt
