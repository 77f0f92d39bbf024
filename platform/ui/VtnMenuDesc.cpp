#include "platform/ui/VtnMenuDesc.h"

VtnMenuItemDesc VtnMenuItemDesc::Command(int id, std::string text, bool checkable)
{
    VtnMenuItemDesc d;
    d.id = id;
    d.text = std::move(text);
    d.checkable = checkable;
    return d;
}

VtnMenuItemDesc VtnMenuItemDesc::Separator()
{
    VtnMenuItemDesc d;
    d.separator = true;
    return d;
}

VtnMenuItemDesc VtnMenuItemDesc::Popup(std::string text, std::vector<VtnMenuItemDesc> items)
{
    VtnMenuItemDesc d;
    d.text = std::move(text);
    d.items = std::move(items);
    return d;
}
