/*
 * Looks a message up in the loaded resources first, then in the caller's table, where the first
 * match wins.
 */
#include "scene/annotation/CmdText.h"

#include "platform/ui/VtnResources.h"

std::string CmdText::Load(int id, const CmdTextEntry* english, std::size_t count)
{
    if (VtnResources::HasString(id))
        return VtnResources::LoadString(id);
    for (std::size_t i = 0; i < count; ++i)
        if (english[i].id == id)
            return english[i].text;
    return {};
}
