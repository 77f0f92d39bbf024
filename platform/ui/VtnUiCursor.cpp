#include "platform/ui/VtnUiCursor.h"

#include "platform/ui/VtnUi.h"

namespace {
VtnUiCursor g_current;
int g_waitDepth = 0;

void ShowNow()
{
    if (VtnUi::HasBackend())
        VtnUi::Backend().ShowCursor(VtnUiCursor::Shown());
}
}

VtnUiCursor VtnUiCursor::FromResource(int id)
{
    VtnUiCursor c(VtnCursorShape::Resource);
    c.m_resourceId = id;
    return c;
}

VtnUiCursor VtnUiCursor::FromName(const std::string& name)
{
    VtnUiCursor c(VtnCursorShape::Resource);
    c.m_name = name;
    return c;
}

bool VtnUiCursor::operator==(const VtnUiCursor& other) const
{
    return m_shape == other.m_shape && m_resourceId == other.m_resourceId && m_name == other.m_name;
}

VtnUiCursor VtnUiCursor::Set(const VtnUiCursor& cursor)
{
    const VtnUiCursor previous = g_current;
    g_current = cursor;
    ShowNow();
    return previous;
}

VtnUiCursor VtnUiCursor::Current()
{
    return g_current;
}

VtnUiCursor VtnUiCursor::Shown()
{
    return g_waitDepth > 0 ? VtnUiCursor(VtnCursorShape::Wait) : g_current;
}

void VtnUiCursor::BeginWait()
{
    ++g_waitDepth;
    ShowNow();
}

void VtnUiCursor::EndWait()
{
    if (g_waitDepth > 0)
        --g_waitDepth;
    ShowNow();
}

void VtnUiCursor::Restore()
{
    ShowNow();
}

int VtnUiCursor::WaitDepth()
{
    return g_waitDepth;
}
