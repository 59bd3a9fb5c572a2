#include "PictureDecoder.h"

#include "Trace.h"

#include <QImageReader>

namespace rt::qt {

namespace {

// The JPEG decoder stops after the last row of the clip and keeps only its
// columns: at 96 dpi that is a fifth of picture B, and a third of the memory
// of both.
std::map<window::Picture, QImage> decodeVisibleParts(const std::map<window::Picture, QSize> &parts)
{
    std::map<window::Picture, QImage> images;
    for (const auto &[which, visible] : parts) {
        const QString resource = pictureResource(which);
        if (resource.isEmpty())
            continue;
        const trace::Span span(which == window::Picture::A ? "decode-a" : "decode-b");
        QImageReader reader(resource);
        reader.setClipRect(QRect(QPoint(), visible).intersected(QRect(QPoint(), reader.size())));
        images.emplace(which, reader.read());
    }
    return images;
}

} // namespace

QString pictureResource(window::Picture picture)
{
    switch (picture) {
    case window::Picture::A:
        return QStringLiteral(":/pictures/picture_a.jpg");
    case window::Picture::B:
        return QStringLiteral(":/pictures/picture_b.jpg");
    case window::Picture::None:
        break;
    }
    return {};
}

PictureDecoder::PictureDecoder(std::map<window::Picture, QSize> visible)
    : m_decoding(std::async(std::launch::async, decodeVisibleParts, std::move(visible)))
{
}

std::map<window::Picture, QPixmap> PictureDecoder::take()
{
    std::map<window::Picture, QPixmap> pictures;
    for (auto &[which, image] : m_decoding.get())
        pictures.emplace(which, QPixmap::fromImage(std::move(image)));
    return pictures;
}

} // namespace rt::qt
