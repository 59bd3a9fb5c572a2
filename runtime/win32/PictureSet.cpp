#include "PictureSet.h"

#include "Pictures.h"

namespace rt::win32 {

PictureSet::PictureSet(HINSTANCE instance)
{
    for (const window::ControlSpec &row : window::layout) {
        const wchar_t *resource = pictureResource(row.picture);
        std::optional<ResourcePicture> &picture = m_pictures[static_cast<std::size_t>(row.picture)];
        if (resource && !picture)
            picture = ResourcePicture::load(instance, resource);
    }
}

const ResourcePicture *PictureSet::find(window::Picture picture) const
{
    const std::optional<ResourcePicture> &found = m_pictures[static_cast<std::size_t>(picture)];
    return found ? &*found : nullptr;
}

} // namespace rt::win32
