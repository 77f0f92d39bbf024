/*
 * Builds the two failure messages of run-time loading; MissingFunction fills a default-constructed
 * exception through SetMessage, and a null name leaves the message without a name.
 */
#include "scene/components/E_ExplicitLoading.h"

#include <string>

E_ExplicitLoading::E_ExplicitLoading(VtnString file)
    : E_Exception(VtnString(u"E_ExplicitLoading ERROR! Failed to load dll: ") + file)
{
}

E_ExplicitLoading E_ExplicitLoading::MissingFunction(const char* name)
{
    E_ExplicitLoading e;
    const std::string text = std::string("E_ExplicitLoading ERROR! Function not found: ") + (name ? name : "");
    e.SetMessage(text.c_str());
    return e;
}
