/*
 * Decodes a command's PNG icon on first request and keeps the bitmap by command and size for later
 * calls.
 */
#include "app/shell/CommandBitmaps.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include <map>
#include <utility>

#include "app/res/CommandIcons.h"

wxBitmap CommandBitmaps::Get(int command, int size)
{
    static std::map<std::pair<int, int>, wxBitmap> cache;
    const auto key = std::make_pair(command, size);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    wxBitmap bitmap;
    const unsigned char* png = nullptr;
    size_t length = 0;
    if (CommandIcons::Find(command, size, png, length)) {
        // The program installs no image handlers of its own: read the PNG
        // with the handler directly.
        wxPNGHandler handler;
        wxMemoryInputStream in(png, length);
        wxImage image;
        if (handler.LoadFile(&image, in, false) && image.IsOk())
            bitmap = wxBitmap(image);
    }
    // A missing or unreadable icon is stored too, as an invalid bitmap, so it is not looked up
    // again; callers can test IsOk.
    cache[key] = bitmap;
    return bitmap;
}
