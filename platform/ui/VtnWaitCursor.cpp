/*
 * Pairs BeginWait with EndWait, even when an exception leaves the scope.
 */
#include "platform/ui/VtnWaitCursor.h"

#include "platform/ui/VtnUiCursor.h"

VtnWaitCursor::VtnWaitCursor()
{
    VtnUiCursor::BeginWait();
}

VtnWaitCursor::~VtnWaitCursor()
{
    VtnUiCursor::EndWait();
}
