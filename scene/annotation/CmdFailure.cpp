/*
 * Turns a caught exception into a message box, telling library exceptions from everything else by
 * throwing the current one again.
 */
#include "scene/annotation/CmdFailure.h"

#include <exception>

#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"

namespace {

const int kInterrupted = 139;

}  // namespace

void CmdFailure::Show(const E_Exception& e)
{
    VtnUi::MessageBox(VtnString(e.m_WideMessage).ToUtf8(), MB_OK);
}

void CmdFailure::ShowUnknown()
{
    std::string text = VtnResources::LoadString(kInterrupted);
    if (text.empty())
        text = "ERROR ! an exception has interrupted the treatment.";
    VtnUi::MessageBox(text, MB_OK | MB_ICONERROR);
}

void CmdFailure::ShowCurrent()
{
    try {
        // A bare throw needs an exception being handled; with none, it calls std::terminate.
        throw;
    } catch (const E_Exception& e) {
        Show(e);
    } catch (...) {
        ShowUnknown();
    }
}
