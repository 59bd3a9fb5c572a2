/*
 * Builds one TiledPicture for each picture the layout shows, from its embedded tiles; rows sharing
 * a picture share one object, and find gives nullptr for a picture with no tiles.
 */
#include "PictureSet.h"

#include "assets/EmbeddedPictures.h"

namespace rt::win32 {

PictureSet::PictureSet()
{
    for (const window::ControlSpec &row : window::layout) {
        const std::span<const unsigned char> tiles = assets::pictureTiles(row.picture);
        std::optional<TiledPicture> &picture = m_pictures[static_cast<std::size_t>(row.picture)];
        if (!tiles.empty() && !picture)
            picture.emplace(tiles);
    }
}

const TiledPicture *PictureSet::find(window::Picture picture) const
{
    const std::optional<TiledPicture> &found = m_pictures[static_cast<std::size_t>(picture)];
    return found ? &*found : nullptr;
}

} // namespace rt::win32
