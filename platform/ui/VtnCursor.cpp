#include "platform/ui/VtnCursor.h"

#include "platform/ui/VtnUi.h"

namespace {
VtnCursor g_current;
int g_waitDepth = 0;

void ShowNow()
{
    if (VtnUi::HasBackend())
        VtnUi::Backend().ShowCursor(VtnCursor::Shown());
}
}

VtnCursor VtnCursor::FromResource(int id)
{
    VtnCursor c(VtnCursorShape::Resource);
    c.m_resourceId = id;
    return c;
}

VtnCursor VtnCursor::FromName(const std::string& name)
{
    VtnCursor c(VtnCursorShape::Resource);
    c.m_name = name;
    return c;
}

bool VtnCursor::operator==(const VtnCursor& other) const
{
    return m_shape == other.m_shape && m_resourceId == other.m_resourceId && m_name == other.m_name;
}

VtnCursor VtnCursor::Set(const VtnCursor& cursor)
{
    const VtnCursor previous = g_current;
    g_current = cursor;
    ShowNow();
    return previous;
}

VtnCursor VtnCursor::Current()
{
    return g_current;
}

VtnCursor VtnCursor::Shown()
{
    return g_waitDepth > 0 ? VtnCursor(VtnCursorShape::Wait) : g_current;
}

void VtnCursor::BeginWait()
{
    ++g_waitDepth;
    ShowNow();
}

void VtnCursor::EndWait()
{
    if (g_waitDepth > 0)
        --g_waitDepth;
    ShowNow();
}

void VtnCursor::Restore()
{
    ShowNow();
}

int VtnCursor::WaitDepth()
{
    return g_waitDepth;
}
