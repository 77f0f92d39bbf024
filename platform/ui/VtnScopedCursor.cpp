/*
 * Each object keeps what its own Set returned, so nested scopes unwind in order.
 */
#include "platform/ui/VtnScopedCursor.h"

VtnScopedCursor::VtnScopedCursor(const VtnUiCursor& cursor) : m_previous(VtnUiCursor::Set(cursor)) {}

VtnScopedCursor::~VtnScopedCursor()
{
    VtnUiCursor::Set(m_previous);
}
