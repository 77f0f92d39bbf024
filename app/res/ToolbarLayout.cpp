#include "app/res/ToolbarLayout.h"

#include <algorithm>

#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"

namespace {

// Main and construction along the top, the move toolbar in the row below
// (the three are wider together than a 1024-pixel frame); cloud and mesh down
// the right side, contour/section beside them.
const std::vector<ToolbarBarDesc> kBars = {
    {128, 258, ToolbarLayout::IdMainToolbarToggle, 0, false, 0},
    {166, 261, 32863, 0, false, 0},
    {218, 607, 33048, 0, false, 1},
    {216, 260, 32866, 0, true, 0},
    {215, 259, 32867, 32846, true, 0},
    {217, 262, 32865, 0, true, 1},
};

// The buttons of each toolbar, grouped as the menus group them; each bar
// short enough to dock beside the others in a 1024 x 768 frame.
std::vector<int> ButtonsOf(int resource)
{
    switch (resource) {
    case 128:  // main
        return {57600, 57601, 57603, 0, 33083, 33084, 33085, 32885, 0, 32880, 32878,
                0,     57607, 0,     32898, 32901, 0, 33055, 57670};
    case 166:  // construction
        return {32816, 32824, 32825, 0, 32905, 0,     32896, 32895, 0,     32785, 33109,
                32902, 0,     33028, 0, 32975, 32976, 0,     32956, 32962, 33110};
    case 218:  // move
        return {32886, 32890, 32893, 33003, 0, 33051, 32910, 32912, 32891, 32939};
    case 216:  // cloud
        return {32794, 32808, 32792, 33091, 32809};
    case 215:  // mesh
        return {32800, 32826, 32812, 32827, 32828, 32803, 32821, 0, 32841, 32996, 32989, 32823};
    case 217:  // contour / section
        return {32820, 33018, 32788, 33025, 0, 33029, 32817, 32995, 32805, 0, 32931, 32919, 33014};
    default:
        return {};
    }
}

}  // namespace

const std::vector<ToolbarBarDesc>& ToolbarLayout::Bars() { return kBars; }

std::vector<int> ToolbarLayout::Buttons(int resource) { return ButtonsOf(resource); }

std::vector<int> ToolbarLayout::Commands()
{
    std::vector<int> ids;
    for (const ToolbarBarDesc& bar : kBars)
        for (int id : ButtonsOf(bar.resource))
            if (id)
                ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<int> ToolbarLayout::ToggleCommands()
{
    std::vector<int> ids;
    for (const ToolbarBarDesc& bar : kBars) {
        ids.push_back(bar.toggle);
        if (bar.toggle2)
            ids.push_back(bar.toggle2);
    }
    return ids;
}

void ToolbarLayout::Register()
{
    VtnResourceSet& english = VtnResources::English();
    english.SetString(IdsCustomize, "Customize...");
    english.SetString(258, "Main toolbar");
    english.SetString(259, "Mesh toolbar");
    english.SetString(260, "Cloud toolbar");
    english.SetString(261, "Construction toolbar");
    english.SetString(262, "Contour / Section toolbar");
    english.SetString(607, "Move toolbar");
    for (const ToolbarBarDesc& bar : kBars) {
        VtnToolbarDesc desc;
        desc.buttons = ButtonsOf(bar.resource);
        english.SetToolbar(bar.resource, desc);
    }
}
