/*
 * Starts one thread that decodes each picture the layout shows, and hands the results over after
 * wait() joins it. The constructor fills the visible sizes before starting the thread, which reads
 * them. The thread stores the bitmaps and any error message in the object, and these are read only
 * after the join.
 */
#include "PictureLoader.h"

#include "PictureDecoder.h"
#include "Pictures.h"
#include "runtime/Errors.h"

#include <objbase.h>

#include <algorithm>
#include <exception>

namespace rt::win32 {

namespace {

std::size_t slot(window::Picture picture)
{
    return static_cast<std::size_t>(picture);
}

} // namespace

PictureLoader::PictureLoader(HINSTANCE instance, const PixelLayout &pixels) : m_instance(instance)
{
    for (std::size_t i = 0; i < window::layout.size(); ++i) {
        // For each picture, the largest width and the largest height of any box showing it: boxes
        // of 300 by 200 and 250 by 400 give 300 by 400.
        SIZE &visible = m_visible[slot(window::layout[i].picture)];
        const RECT &box = pixels.rects[i];
        visible.cx = std::max(visible.cx, box.right - box.left);
        visible.cy = std::max(visible.cy, box.bottom - box.top);
    }
    m_thread = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    if (!m_thread)
        throw RuntimeError("The pictures cannot be loaded: no thread to decode them on");
}

PictureLoader::~PictureLoader()
{
    if (m_thread) {
        // Joins a thread that wait() did not, so decodeAll never outlives the object.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
}

DWORD WINAPI PictureLoader::threadMain(void *self)
{
    static_cast<PictureLoader *>(self)->decodeAll();
    return 0;
}

// Nothing may escape a thread: an error is kept for wait() to raise.
void PictureLoader::decodeAll()
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    try {
        for (const window::ControlSpec &row : window::layout) {
            const wchar_t *resource = pictureResource(row.picture);
            Bitmap &bitmap = m_bitmaps[slot(row.picture)];
            // A picture shown by several rows is decoded once; the first failure ends the loop and
            // leaves the later pictures undecoded.
            if (resource && !bitmap.handle())
                bitmap = decodePictureResource(m_instance, resource, m_visible[slot(row.picture)]);
        }
    } catch (const std::exception &error) {
        m_error = error.what();
    } catch (...) {
        m_error = "The pictures cannot be loaded";
    }
    // S_FALSE also counts as success and has to be balanced too.
    if (SUCCEEDED(com))
        CoUninitialize();
}

void PictureLoader::wait()
{
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        // Nulled so that the destructor does not wait again; the error is raised on every call.
        m_thread = nullptr;
    }
    if (!m_error.empty())
        throw RuntimeError(m_error);
}

const Bitmap *PictureLoader::bitmap(window::Picture picture) const
{
    const Bitmap &bitmap = m_bitmaps[slot(picture)];
    return bitmap.handle() ? &bitmap : nullptr;
}

} // namespace rt::win32
