/*
 * Base defaults: no progress routine and no main window until provided.
 */
#include "scene/document/VtnMainApp.h"

VtnMainApp::VtnMainApp() : m_ProgressCallback(nullptr) {}

VtnMainApp::~VtnMainApp() = default;

VtnWindowHandle VtnMainApp::GetMainWnd() const
{
    return nullptr;
}
