// Build-time tool: decodes a JPEG with Qt's own reader, the one the program
// used to run at start, and writes it as tiles (TileFormat.h).
//
//   coordboard-picture-tiles picture.jpg picture.tiles

#include "TileFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE.jpg OUT.tiles\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], qPrintable(reader.errorString()));
        return 1;
    }

    const auto width = std::uint32_t(image.width());
    const auto height = std::uint32_t(image.height());
    std::vector<char> blob(assets::tilesBlobBytes(width, height), 0);
    assets::TilesHeader header{};
    std::memcpy(header.magic, assets::tilesMagic, sizeof header.magic);
    header.width = width;
    header.height = height;
    header.tileSide = assets::tileSide;
    std::memcpy(blob.data(), &header, sizeof header);

    for (std::uint32_t y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(image.constScanLine(int(y)));
        for (std::uint32_t x = 0; x < width; x += assets::tileSide) {
            const std::uint64_t at = assets::tileOffset(x / assets::tileSide, y / assets::tileSide, width, height)
                + std::uint64_t(y % assets::tileSide) * assets::tileSide * 4;
            const std::uint32_t pixels = std::min(assets::tileSide, width - x);
            std::memcpy(blob.data() + at, row + x, pixels * 4);
        }
    }

    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(blob.data(), qint64(blob.size())) != qint64(blob.size())) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
