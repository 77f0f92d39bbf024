/*
 * Swaps the application cursor on construction and puts the kept handle back on destruction. The
 * application object is looked up anew in each method, and m_Previous stays null when there was
 * none at construction.
 */
#include "scene/document/VtnDCompCursor.h"

#include "scene/document/CVtnDCompApp.h"

VtnDCompCursor::VtnDCompCursor(const char16_t* name) : m_Previous(nullptr)
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        m_Previous = app->SetCursorByName(name);
}

VtnDCompCursor::VtnDCompCursor(VtnCursorHandle cursor) : m_Previous(nullptr)
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        m_Previous = app->SetCursorHandle(cursor);
}

VtnDCompCursor::~VtnDCompCursor()
{
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        app->SetCursorHandle(m_Previous);
}

void VtnDCompCursor::ChangeCursor(const char16_t* name)
{
    // Ignores the returned handle; storing it would make the destructor restore an intermediate
    // cursor.
    if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
        app->SetCursorByName(name);
}
