/*
 * Builds a progress root with the callback found in the application object at construction; a null
 * m_MainApp gives none.
 */
#include "scene/annotation/CmdThermometer.h"

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/VtnMainApp.h"

CmdThermometer::CmdThermometer(VtnString title) : Thermometer(100u, title, nullptr, AppCallback(), false) {}

Thermometer::Callback CmdThermometer::AppCallback()
{
    VtnMainApp* app = CVtnDCompApp::Get().m_MainApp;
    return app ? app->m_ProgressCallback : nullptr;
}
