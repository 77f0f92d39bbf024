/*
 * Scoped cursor change: the constructors keep the handle that the application object returns, and
 * the destructor sets it again. Nested objects must end in reverse order for the outermost cursor
 * to come back.
 */
#include "scene/document/VtnCursor.h"

#include "scene/document/CVtnDCompApp.h"

VtnCursor::VtnCursor(const char16_t* name) : m_Previous(nullptr)
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        m_Previous = app->SetCursorByName(name);
}

VtnCursor::VtnCursor(VtnCursorHandle cursor) : m_Previous(nullptr)
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        m_Previous = app->SetCursorHandle(cursor);
}

VtnCursor::~VtnCursor()
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        app->SetCursorHandle(m_Previous);
}

void VtnCursor::ChangeCursor(const char16_t* name)
{
    // The returned handle is dropped, so the destructor still restores the cursor from before
    // construction.
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        app->SetCursorByName(name);
}
