#include "platform/ui/VtnUi.h"


#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiError.h"

namespace {
std::unique_ptr<VtnUiBackend> g_backend;
std::string g_appTitle;
}

std::unique_ptr<VtnUiBackend> VtnUi::Install(std::unique_ptr<VtnUiBackend> backend)
{
    std::swap(g_backend, backend);
    return backend;
}

bool VtnUi::HasBackend()
{
    return g_backend != nullptr;
}

VtnUiBackend& VtnUi::Backend()
{
    if (!g_backend)
        throw VtnUiError("No window backend is installed (install the wx or the in-memory backend at start-up)");
    return *g_backend;
}

void VtnUi::SetAppTitle(const std::string& title)
{
    g_appTitle = title;
}

std::string VtnUi::AppTitle()
{
    return g_appTitle;
}

int VtnUi::MessageBox(const std::string& text, unsigned type, const std::string& caption)
{
    return Backend().MessageBox(text, caption.empty() ? g_appTitle : caption, type);
}

int VtnUi::MessageBox(int stringId, unsigned type)
{
    return MessageBox(VtnResources::LoadString(stringId), type);
}

void VtnUi::MessageBeep(unsigned type)
{
    Backend().Beep(type);
}

void VtnUi::SetClipboardText(const std::string& text)
{
    Backend().SetClipboardText(text);
}

std::string VtnUi::GetClipboardText()
{
    std::string text;
    if (!Backend().GetClipboardText(text))
        text.clear();
    return text;
}

void VtnUi::SetStatusText(const std::string& text)
{
    Backend().SetStatusText(text);
}

std::string VtnUi::GetStatusText()
{
    return Backend().GetStatusText();
}
