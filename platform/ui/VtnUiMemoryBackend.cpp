#include "platform/ui/VtnUiMemoryBackend.h"

#include <algorithm>

#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnMemoryDialogPeer.h"
#include "platform/ui/VtnTimer.h"
#include "platform/ui/VtnUiError.h"

struct VtnUiMemoryBackend::TimerEntry {
    VtnTimer* timer;
    int period = 0;
    int elapsed = 0;
    bool running = false;
};

class VtnMemoryTimerPeer : public VtnTimerPeer {
public:
    VtnMemoryTimerPeer(VtnUiMemoryBackend& backend, VtnTimer& timer) : m_backend(backend)
    {
        m_entry.timer = &timer;
        m_backend.m_timers.push_back(&m_entry);
    }
    ~VtnMemoryTimerPeer() override
    {
        auto& t = m_backend.m_timers;
        t.erase(std::remove(t.begin(), t.end(), &m_entry), t.end());
    }
    void Start(int ms) override
    {
        m_entry.period = ms;
        m_entry.elapsed = 0;
        m_entry.running = true;
    }
    void Stop() override { m_entry.running = false; }

private:
    VtnUiMemoryBackend& m_backend;
    VtnUiMemoryBackend::TimerEntry m_entry;
};

VtnUiMemoryBackend::VtnUiMemoryBackend() = default;
VtnUiMemoryBackend::~VtnUiMemoryBackend() = default;

std::unique_ptr<VtnDialogPeer> VtnUiMemoryBackend::MakeDialog(VtnDialog& dialog, VtnDialog*, bool modal)
{
    return std::make_unique<VtnMemoryDialogPeer>(dialog, *this, modal);
}

std::unique_ptr<VtnDialogPeer> VtnUiMemoryBackend::MakePage(VtnDialog& page, VtnDialog& host, int tabId, const std::string& tabText)
{
    auto* hostPeer = dynamic_cast<VtnMemoryDialogPeer*>(host.Peer());
    if (!hostPeer)
        throw VtnUiError("The host of page " + page.Describe() + " is not an in-memory window");
    auto peer = std::make_unique<VtnMemoryDialogPeer>(page, *this, *hostPeer, tabId, hostPeer->GetRowCount(tabId));
    hostPeer->AttachPage(tabId, peer.get(), tabText);
    return peer;
}

int VtnUiMemoryBackend::MessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    return m_script.TakeMessageBoxAnswer(text, caption, type);
}

int VtnUiMemoryBackend::FileDialog(VtnFileDialogRequest& request)
{
    return m_script.TakeFileDialogAnswer(request);
}

void VtnUiMemoryBackend::Beep(unsigned type) { m_beeps.push_back(type); }
void VtnUiMemoryBackend::ShowCursor(const VtnUiCursor& cursor) { m_cursor = cursor; }

std::unique_ptr<VtnTimerPeer> VtnUiMemoryBackend::MakeTimer(VtnTimer& timer)
{
    return std::make_unique<VtnMemoryTimerPeer>(*this, timer);
}

void VtnUiMemoryBackend::SetClipboardText(const std::string& text)
{
    m_clipboard = text;
    m_hasClipboard = true;
}

bool VtnUiMemoryBackend::GetClipboardText(std::string& text)
{
    text = m_clipboard;
    return m_hasClipboard;
}

void VtnUiMemoryBackend::SetStatusText(const std::string& text) { m_status = text; }
std::string VtnUiMemoryBackend::GetStatusText() const { return m_status; }

void VtnUiMemoryBackend::AdvanceTime(int milliseconds)
{
    // One millisecond at a time is too slow for long spans; step from tick
    // to tick instead, in time order, so timers interleave as they would.
    int left = milliseconds;
    while (left > 0) {
        int step = left;
        for (TimerEntry* e : m_timers)
            if (e->running)
                step = std::min(step, e->period - e->elapsed);
        left -= step;
        std::vector<TimerEntry*> due;
        for (TimerEntry* e : m_timers)
            if (e->running && (e->elapsed += step) >= e->period) {
                e->elapsed = 0;
                due.push_back(e);
            }
        for (TimerEntry* e : due)
            if (std::find(m_timers.begin(), m_timers.end(), e) != m_timers.end())
                e->timer->Fire();
    }
}
