#include "platform/ui/VtnScopedCursor.h"

VtnScopedCursor::VtnScopedCursor(const VtnCursor& cursor) : m_previous(VtnCursor::Set(cursor)) {}

VtnScopedCursor::~VtnScopedCursor()
{
    VtnCursor::Set(m_previous);
}
