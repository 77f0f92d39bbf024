#include "platform/ui/VtnWaitCursor.h"

#include "platform/ui/VtnCursor.h"

VtnWaitCursor::VtnWaitCursor()
{
    VtnCursor::BeginWait();
}

VtnWaitCursor::~VtnWaitCursor()
{
    VtnCursor::EndWait();
}
