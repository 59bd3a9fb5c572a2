#pragma once

// The pictures as the program carries them: decoded at build time from the
// JPEGs into 32-bit pixels (0xffRRGGBB, little-endian, which is QImage's RGB32
// and a Windows DIB's BGRX), cut into square tiles of one memory page each.
// Showing a part of a picture then touches only the pages of that part,
// where a row-by-row image of picture B would touch a page for every row.
//
// A blob is one page of header, then the tiles, each tile's pixels row by
// row; the tiles on the right and bottom edges are filled out with zeros.
// The tiles go in square shells from the top-left corner (every tile less
// than k tiles from the corner across and down comes before any other), so
// that the top-left part a box shows, at any DPI, is one stretch of the
// file: the system maps a page's neighbours with it, and a row-by-row order
// would have it map most of a picture to show a narrow strip of it.

#include <cstdint>
#include <cstring>
#include <span>

namespace assets {

constexpr std::uint32_t tileSide = 32;
constexpr std::uint32_t tileBytes = tileSide * tileSide * 4;
constexpr std::uint32_t tilesHeaderBytes = 4096;
constexpr char tilesMagic[4] = {'C', 'B', 'T', '1'};

struct TilesHeader {
    char magic[4];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t tileSide;
};

// Tiles along a side of `pixels`.
constexpr std::uint64_t tilesAlong(std::uint32_t pixels) { return (pixels + tileSide - 1) / tileSide; }

// Where the tile `across`, `down` of a picture of `wide` by `high` tiles is,
// counted in tiles: after the shells nearer the corner, shell k is its row
// (down == k) from the left, then its column (across == k) from the top.
constexpr std::uint64_t tileIndex(std::uint64_t across, std::uint64_t down, std::uint64_t wide, std::uint64_t high)
{
    const std::uint64_t shell = across > down ? across : down;
    const auto least = [](std::uint64_t a, std::uint64_t b) { return a < b ? a : b; };
    const std::uint64_t before = least(shell, wide) * least(shell, high);
    if (down == shell)
        return before + across;
    const std::uint64_t row = shell < high ? least(shell + 1, wide) : 0;
    return before + row + down;
}

// Every tile of a grid has its own place, and together they fill it.
constexpr bool tileIndexFills(std::uint64_t wide, std::uint64_t high)
{
    bool seen[64] = {};
    for (std::uint64_t down = 0; down < high; ++down) {
        for (std::uint64_t across = 0; across < wide; ++across) {
            const std::uint64_t at = tileIndex(across, down, wide, high);
            if (at >= wide * high || seen[at])
                return false;
            seen[at] = true;
        }
    }
    return true;
}
static_assert(tileIndexFills(1, 1) && tileIndexFills(8, 8) && tileIndexFills(8, 3) && tileIndexFills(3, 8)
              && tileIndexFills(1, 7) && tileIndexFills(7, 1));

constexpr std::uint64_t tilesBlobBytes(std::uint32_t width, std::uint32_t height)
{
    return tilesHeaderBytes + tilesAlong(width) * tilesAlong(height) * tileBytes;
}

// Where in a blob of a `width` by `height` picture the tile `across`, `down`
// begins, in bytes.
constexpr std::uint64_t tileOffset(std::uint64_t across, std::uint64_t down, std::uint32_t width, std::uint32_t height)
{
    return tilesHeaderBytes + tileIndex(across, down, tilesAlong(width), tilesAlong(height)) * tileBytes;
}

// What a blob holds, as its readers check it before they read a tile.
enum class TilesCheck { Missing, NotWhole, NotTiles, Whole };

// A whole blob has this format's header, a picture of at most 32768 pixels
// a side, and exactly the tiles that header says; `header` is filled where
// the header could be read.
inline TilesCheck checkTiles(std::span<const unsigned char> blob, TilesHeader &header)
{
    if (blob.empty())
        return TilesCheck::Missing;
    if (blob.size() < tilesHeaderBytes)
        return TilesCheck::NotWhole;
    std::memcpy(&header, blob.data(), sizeof header);
    if (std::memcmp(header.magic, tilesMagic, sizeof header.magic) != 0 || header.tileSide != tileSide
        || header.width == 0 || header.height == 0 || header.width > 1u << 15 || header.height > 1u << 15)
        return TilesCheck::NotTiles;
    if (blob.size() != tilesBlobBytes(header.width, header.height))
        return TilesCheck::NotWhole;
    return TilesCheck::Whole;
}

static_assert(tileBytes == 4096, "a tile is one page");
static_assert(sizeof(TilesHeader) <= tilesHeaderBytes);

} // namespace assets
