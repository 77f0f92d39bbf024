#include "platform/ui/VtnResources.h"

#include <map>

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnUiTrace.h"

namespace {
struct Registry {
    VtnResourceSet english;
    std::shared_ptr<const VtnResourceSet> language;
    std::map<std::string, std::shared_ptr<const VtnImage>> pictures; // by file
};

void AddLayerTexts(VtnResourceSet& set)
{
    set.SetString(61712, "Enter an integer.");
    set.SetString(61713, "Enter a number.");
    set.SetString(61714, "Enter an integer between %1 and %2.");
    set.SetString(61715, "Enter a number between %1 and %2.");
    set.SetString(61716, "Enter no more than %1 characters.");
    set.SetString(61719, "Enter a positive integer.");
    // The prompts (then, after a line break, the tooltips) of the standard
    // commands; a program's own string with the same number replaces one.
    const struct {
        int id;
        const char* text;
    } standard[] = {
        {57600, "Create a new project\nNew"},
        {57601, "Open a project file\nOpen"},
        {57602, "Close the active project\nClose"},
        {57603, "Save the active project\nSave"},
        {57604, "Save the active project under a new name\nSave As"},
        {57606, "Choose the printer and its options\nPrint Setup"},
        {57607, "Print the active view\nPrint"},
        {57609, "Show the pages as they will print\nPrint Preview"},
        {57648, "Open another window on the active project\nNew Window"},
        {57650, "Arrange the windows so that they overlap\nCascade"},
        {57651, "Arrange the windows side by side\nTile"},
        {57664, "Show the program's version and copyright\nAbout"},
        {57665, "Quit the program, asking to save changed projects\nExit"},
        {57670, "Show the help\nHelp"},
        {59392, "Show or hide the main toolbar\nMain toolbar"},
        {59393, "Show or hide the status bar\nStatus bar"},
    };
    for (const auto& s : standard)
        set.SetString(s.id, s.text);
}

Registry& Reg()
{
    static Registry* r = [] {
        auto* reg = new Registry;
        AddLayerTexts(reg->english);
        return reg;
    }();
    return *r;
}

void Missing(const char* kind, int id)
{
    VtnUiTrace::Line(std::string("Resource missing: ") + kind + " " + std::to_string(id));
}

std::shared_ptr<const VtnImage> Picture(const std::string& path)
{
    Registry& r = Reg();
    auto it = r.pictures.find(path);
    if (it != r.pictures.end())
        return it->second;
    auto image = std::make_shared<VtnImage>();
    if (!image->Load(path)) {
        VtnUiTrace::Line("Resource picture cannot be read: " + path);
        return nullptr;
    }
    r.pictures[path] = image;
    return image;
}

template <typename F> auto Look(F find) -> decltype(find(Reg().english))
{
    Registry& r = Reg();
    if (r.language)
        if (auto* found = find(*r.language))
            return found;
    return find(r.english);
}
}

VtnResourceSet& VtnResources::English()
{
    return Reg().english;
}

void VtnResources::SelectLanguage(std::shared_ptr<const VtnResourceSet> language)
{
    Reg().language = std::move(language);
}

bool VtnResources::SelectLanguageFile(const std::string& utf8Path, std::string& error)
{
    auto set = std::make_shared<VtnResourceSet>(utf8Path);
    if (!set->LoadFile(utf8Path, error))
        return false;
    SelectLanguage(set);
    return true;
}

std::shared_ptr<const VtnResourceSet> VtnResources::Language()
{
    return Reg().language;
}

void VtnResources::Reset()
{
    Registry& r = Reg();
    r.english = VtnResourceSet();
    AddLayerTexts(r.english);
    r.language.reset();
    r.pictures.clear();
}

std::string VtnResources::LoadString(int id)
{
    if (const std::string* s = Look([id](const VtnResourceSet& set) { return set.FindString(id); }))
        return *s;
    Missing("string", id);
    return {};
}

bool VtnResources::HasString(int id)
{
    return Look([id](const VtnResourceSet& set) { return set.FindString(id); }) != nullptr;
}

std::shared_ptr<const VtnImage> VtnResources::LoadBitmap(int id)
{
    Registry& r = Reg();
    for (const VtnResourceSet* set : {r.language.get(), static_cast<const VtnResourceSet*>(&r.english)}) {
        if (!set)
            continue;
        if (auto picture = set->FindBitmapPicture(id))
            return picture;
        if (const std::string* p = set->FindBitmap(id))
            return Picture(*p);
    }
    Missing("bitmap", id);
    return nullptr;
}

std::shared_ptr<const VtnImage> VtnResources::LoadIcon(int id)
{
    if (const std::string* p = Look([id](const VtnResourceSet& set) { return set.FindIcon(id); }))
        return Picture(*p);
    Missing("icon", id);
    return nullptr;
}

const VtnCursorResource* VtnResources::FindCursor(const VtnUiCursor& cursor)
{
    if (cursor.Shape() != VtnCursorShape::Resource)
        return nullptr;
    const VtnCursorResource* found = nullptr;
    if (cursor.Name().empty())
        found = Look([&](const VtnResourceSet& set) { return set.FindCursor(cursor.ResourceId()); });
    else
        found = Look([&](const VtnResourceSet& set) { return set.FindNamedCursor(cursor.Name()); });
    if (!found)
        VtnUiTrace::Line("Resource missing: cursor " +
                         (cursor.Name().empty() ? std::to_string(cursor.ResourceId()) : cursor.Name()));
    return found;
}

const VtnMenuDesc* VtnResources::LoadMenu(int id)
{
    if (const VtnMenuDesc* m = Look([id](const VtnResourceSet& set) { return set.FindMenu(id); }))
        return m;
    Missing("menu", id);
    return nullptr;
}

std::vector<VtnAccelDesc> VtnResources::LoadAccelerators(int id)
{
    if (const auto* t = Look([id](const VtnResourceSet& set) { return set.FindAccelerators(id); }))
        return *t;
    Missing("accelerator table", id);
    return {};
}
