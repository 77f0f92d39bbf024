#pragma once
// One set of resources keyed by numeric id: strings, bitmaps, icons and
// cursors (pictures named by file), menus and accelerator tables. The
// English set is built in (the program fills it at start-up); a language is
// another set, read from a resource file, whose entries take precedence.
//
// Menus and toolbars are set by the program (or a plug-in) only.
//
// Resource file (UTF-8, one entry a line, "#" starts a comment line):
//   string 134 Component %04d          (escapes \n \t \\ in the text)
//   bitmap 263 splash.png              (path relative to the file's folder)
// A bitmap may also be a picture the program draws in memory.
//   icon 132 component.png
//   cursor 140 rotate.png 7 7          (hot spot x y)
//   cursorname Cursor_Arrow arrow      (a named cursor: a stock shape, or a picture file and hot spot)
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/VtnUiCursor.h"
#include "platform/ui/VtnMenuDesc.h"

class VtnImage;

struct VtnCursorResource {
    VtnCursorShape stock = VtnCursorShape::None; // a stock shape, or None for a picture
    std::string picture;
    int hotX = 0;
    int hotY = 0;
};

class VtnResourceSet {
public:
    explicit VtnResourceSet(std::string name = "English");

    const std::string& Name() const { return m_name; }

    void SetString(int id, std::string text);
    void SetBitmap(int id, std::string picturePath);
    void SetBitmap(int id, std::shared_ptr<const VtnImage> picture);
    void SetIcon(int id, std::string picturePath);
    void SetCursor(int id, VtnCursorResource cursor);
    void SetNamedCursor(const std::string& name, VtnCursorResource cursor);
    void SetMenu(int id, VtnMenuDesc menu);
    void SetToolbar(int id, VtnToolbarDesc toolbar);
    void SetAccelerators(int id, std::vector<VtnAccelDesc> table);

    const std::string* FindString(int id) const;
    const std::string* FindBitmap(int id) const;
    std::shared_ptr<const VtnImage> FindBitmapPicture(int id) const;
    const std::string* FindIcon(int id) const;
    const VtnCursorResource* FindCursor(int id) const;
    const VtnCursorResource* FindNamedCursor(const std::string& name) const;
    const VtnMenuDesc* FindMenu(int id) const;
    const VtnToolbarDesc* FindToolbar(int id) const;
    const std::vector<VtnAccelDesc>* FindAccelerators(int id) const;

    // Reads a resource file into the set; false (with the reason) when the
    // file cannot be read or a line is malformed, and the set is left as it was.
    bool LoadFile(const std::string& utf8Path, std::string& error);

private:
    std::string m_name;
    std::map<int, std::string> m_strings;
    std::map<int, std::string> m_bitmaps;
    std::map<int, std::shared_ptr<const VtnImage>> m_bitmapPictures;
    std::map<int, std::string> m_icons;
    std::map<int, VtnCursorResource> m_cursors;
    std::map<std::string, VtnCursorResource> m_namedCursors;
    std::map<int, VtnMenuDesc> m_menus;
    std::map<int, VtnToolbarDesc> m_toolbars;
    std::map<int, std::vector<VtnAccelDesc>> m_accels;
};
