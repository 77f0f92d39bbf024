#include "platform/ui/VtnResourceSet.h"

#include <filesystem>
#include <fstream>
#include <sstream>

VtnResourceSet::VtnResourceSet(std::string name) : m_name(std::move(name)) {}

void VtnResourceSet::SetString(int id, std::string text) { m_strings[id] = std::move(text); }
// A bitmap is either a file or a drawn picture: the later setting wins.
void VtnResourceSet::SetBitmap(int id, std::string path)
{
    m_bitmapPictures.erase(id);
    m_bitmaps[id] = std::move(path);
}
void VtnResourceSet::SetBitmap(int id, std::shared_ptr<const VtnImage> picture)
{
    m_bitmaps.erase(id);
    m_bitmapPictures[id] = std::move(picture);
}
void VtnResourceSet::SetIcon(int id, std::string path) { m_icons[id] = std::move(path); }
void VtnResourceSet::SetCursor(int id, VtnCursorResource c) { m_cursors[id] = std::move(c); }
void VtnResourceSet::SetNamedCursor(const std::string& name, VtnCursorResource c) { m_namedCursors[name] = std::move(c); }
void VtnResourceSet::SetMenu(int id, VtnMenuDesc menu) { m_menus[id] = std::move(menu); }
void VtnResourceSet::SetToolbar(int id, VtnToolbarDesc toolbar) { m_toolbars[id] = std::move(toolbar); }
void VtnResourceSet::SetAccelerators(int id, std::vector<VtnAccelDesc> t) { m_accels[id] = std::move(t); }

namespace {
template <typename M, typename K> const typename M::mapped_type* Find(const M& m, const K& k)
{
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
}
}

const std::string* VtnResourceSet::FindString(int id) const { return Find(m_strings, id); }
const std::string* VtnResourceSet::FindBitmap(int id) const { return Find(m_bitmaps, id); }
std::shared_ptr<const VtnImage> VtnResourceSet::FindBitmapPicture(int id) const
{
    const auto* found = Find(m_bitmapPictures, id);
    return found ? *found : nullptr;
}
const std::string* VtnResourceSet::FindIcon(int id) const { return Find(m_icons, id); }
const VtnCursorResource* VtnResourceSet::FindCursor(int id) const { return Find(m_cursors, id); }
const VtnCursorResource* VtnResourceSet::FindNamedCursor(const std::string& name) const { return Find(m_namedCursors, name); }
const VtnMenuDesc* VtnResourceSet::FindMenu(int id) const { return Find(m_menus, id); }
const VtnToolbarDesc* VtnResourceSet::FindToolbar(int id) const { return Find(m_toolbars, id); }
const std::vector<VtnAccelDesc>* VtnResourceSet::FindAccelerators(int id) const { return Find(m_accels, id); }

namespace {
bool Unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

bool StockShape(const std::string& name, VtnCursorShape& shape)
{
    static const std::map<std::string, VtnCursorShape> shapes = {
        {"arrow", VtnCursorShape::Arrow}, {"wait", VtnCursorShape::Wait}, {"cross", VtnCursorShape::Cross},
        {"ibeam", VtnCursorShape::IBeam}, {"nodrop", VtnCursorShape::NoDrop}, {"hand", VtnCursorShape::Hand},
        {"sizeall", VtnCursorShape::SizeAll}, {"sizens", VtnCursorShape::SizeNS}, {"sizewe", VtnCursorShape::SizeWE},
        {"none", VtnCursorShape::None}};
    auto it = shapes.find(name);
    if (it == shapes.end())
        return false;
    shape = it->second;
    return true;
}
}

bool VtnResourceSet::LoadFile(const std::string& utf8Path, std::string& error)
{
    std::ifstream in(std::filesystem::u8path(utf8Path), std::ios::binary);
    if (!in) {
        error = "cannot open " + utf8Path;
        return false;
    }
    const std::filesystem::path folder = std::filesystem::u8path(utf8Path).parent_path();
    auto resolve = [&](const std::string& p) {
        const std::u8string u = (folder / std::filesystem::u8path(p)).u8string();
        return std::string(u.begin(), u.end());
    };

    VtnResourceSet staged = *this;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, key;
        words >> kind >> key;
        auto bad = [&](const std::string& why) {
            error = utf8Path + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        int id = 0;
        if (kind != "cursorname") {
            try {
                size_t used = 0;
                id = std::stoi(key, &used);
                if (used != key.size())
                    return bad("bad id \"" + key + "\"");
            } catch (...) {
                return bad("bad id \"" + key + "\"");
            }
        }
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        if (kind == "string") {
            std::string text;
            if (!Unescape(rest, text))
                return bad("bad escape in string");
            staged.m_strings[id] = text;
        } else if (kind == "bitmap" || kind == "icon") {
            if (rest.empty())
                return bad("no picture file");
            if (kind == "bitmap")
                staged.SetBitmap(id, resolve(rest));
            else
                staged.SetIcon(id, resolve(rest));
        } else if (kind == "cursor" || kind == "cursorname") {
            std::istringstream parts(rest);
            std::string what;
            VtnCursorResource c;
            parts >> what;
            if (what.empty())
                return bad("no cursor");
            if (!StockShape(what, c.stock)) {
                c.stock = VtnCursorShape::None;
                c.picture = resolve(what);
                parts >> c.hotX >> c.hotY;
            }
            if (kind == "cursor")
                staged.m_cursors[id] = c;
            else
                staged.m_namedCursors[key] = c;
        } else {
            return bad("unknown entry \"" + kind + "\"");
        }
    }
    *this = std::move(staged);
    return true;
}
