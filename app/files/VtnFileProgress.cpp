/*
 * Creates a new thermometer per call, owned by the caller; without m_MainApp its callback is null.
 */
#include "app/files/VtnFileProgress.h"

#include "scene/document/CVtnDCompApp.h"

std::unique_ptr<Thermometer> VtnFileProgress()
{
    VtnMainApp* app = CVtnDCompApp::Get().m_MainApp;
    return std::make_unique<Thermometer>(100u, VtnString(), nullptr, app ? app->m_ProgressCallback : nullptr, false);
}
