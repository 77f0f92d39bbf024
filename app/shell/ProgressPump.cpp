#include "app/shell/ProgressPump.h"

#include "app/shell/ShellState.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"

// The display record a thermometer carries in its owner slot while it is
// shown: the display and its kind (1 dialog, 2 status bar).
struct ProgressPump::Record {
    Display* display;
    int kind;
};

ProgressPump::~ProgressPump()
{
    DropDisplays();
    for (Record* r : m_Made)
        delete r;
}

void ProgressPump::Cancel(Thermometer& t, Record* record)
{
    // The computation ends here: its display goes now, since a thermometer
    // cancelled at its first report (still at 0) completes nothing.
    DropDisplays();
    if (m_Record == record)
        m_Record = nullptr;
    Free(record);
    t.m_Owner = nullptr;
    throw E_Escape();
}

void ProgressPump::Free(Record* record)
{
    if (record && m_Made.erase(record))
        delete record;
}

void ProgressPump::DropDisplays()
{
    delete m_Status;
    delete m_Dialog;
    m_Status = m_Dialog = nullptr;
}

bool ProgressPump::Filter(Event event)
{
    switch (event) {
    case LeftDown:
    case LeftUp:
        return !m_RightHeld;
    case RightDown:
        m_RightHeld = true;
        return false;
    case RightUp:
        m_RightHeld = false;
        return false;
    case EscapeKey:
        ShellState::ProgressCancel() = 1;
        return true;
    default:
        return false;
    }
}

void ProgressPump::Report(Thermometer& t)
{
    if (!m_Host.HasMainWindow())
        return;
    // The owner slot holds a record of this pump's only when the pump put
    // it there: a thermometer made with an owner of its own (the
    // application, say) starts without one, and that owner is never freed.
    Record* record = m_Made.count(static_cast<Record*>(t.m_Owner)) ? static_cast<Record*>(t.m_Owner) : nullptr;
    if (!record)
        t.m_Owner = nullptr;
    // A thermometer other than the one shown: the displays belong to the
    // other one and go; a stale record of this one goes too.
    if (record != m_Record || (record && record->display != m_Status && record->display != m_Dialog)) {
        DropDisplays();
        m_Record = nullptr;
        Free(record);
        record = nullptr;
        t.m_Owner = nullptr;
    }
    const double position = t.m_Value.load(), end = t.m_End;
    if (!record && position <= end) {
        record = new Record{nullptr, 0};
        m_Made.insert(record);
        const int range = int(end);
        const std::string title = t.GetTitle().ToUtf8();
        if (m_Host.MainWindowVisible() && m_Host.HasStatusBar()) {
            m_Status = m_Host.MakeStatusDisplay(title, range);
            record->display = m_Status;
            record->kind = 2;
        } else {
            m_Dialog = m_Host.MakeDialogDisplay(title, range);
            record->display = m_Dialog;
            record->kind = 1;
        }
        t.m_Owner = record;
        m_Record = record;
        ShellState::ProgressCancel() = 0;
        m_RightHeld = false;
    }
    if (position > end) {
        DropDisplays();
        if (m_Record == record)
            m_Record = nullptr;
        Free(record);
        t.m_Owner = nullptr;
        t.m_Value = 0;
        return;
    }
    if (m_Host.EscapeHeld())
        ShellState::ProgressCancel() = 1;
    if (ShellState::ProgressCancel())
        Cancel(t, record);
    if (ShellState::PaintsInProgress() == 0 && !m_Pumping) {
        m_Pumping = true;
        try {
            m_Host.DispatchPending(*this);
        } catch (...) {
            m_Pumping = false;
            throw;
        }
        m_Pumping = false;
        if (ShellState::ProgressCancel())
            Cancel(t, record);
    }
    if (position > 0 && record && record->display)
        record->display->SetPosition(int(position));
    m_Host.RestoreWaitCursor();
}
