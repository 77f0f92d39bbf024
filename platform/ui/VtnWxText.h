#pragma once
// The one place where the window layer's UTF-8 text becomes wx text and back,
// and where pictures become wx images.
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include <string>

class VtnImage;

class VtnWxText {
public:
    static wxString ToWx(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
    static std::string FromWx(const wxString& text)
    {
        const wxScopedCharBuffer b = text.utf8_str();
        return std::string(b.data(), b.length());
    }
    // Top row first, as wx expects; an invalid picture gives an invalid image.
    static wxImage ToWxImage(const VtnImage& image);
};
