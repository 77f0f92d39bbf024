#pragma once
// ProgressPump: what the program does at each progress report of a long
// computation: shows the progress (status-bar gauge while the main window
// is visible, else the progress dialog), lets the user work in the views
// by dispatching the waiting events, and stops the computation with
// E_Escape once Escape was pressed or another command asked it to stop.
// During the pump, left clicks are dropped unless the right button is held
// (so a stray click cannot start a selection), and Escape only sets the
// cancel flag. The window side is the Host; tests give their own and inject
// the events.
#include <set>
#include <string>

class Thermometer;

class ProgressPump {
public:
    enum Event { LeftDown, LeftUp, RightDown, RightUp, EscapeKey, OtherEvent };

    // One progress display (gauge or dialog).
    class Display {
    public:
        virtual ~Display() = default;
        virtual void SetPosition(int position) = 0;
    };
    class Host {
    public:
        virtual ~Host() = default;
        virtual bool HasMainWindow() = 0;
        virtual bool MainWindowVisible() = 0;
        virtual bool HasStatusBar() = 0;
        virtual Display* MakeStatusDisplay(const std::string& title, int range) = 0;
        virtual Display* MakeDialogDisplay(const std::string& title, int range) = 0;
        // Dispatches the waiting events, asking Filter about each first.
        virtual void DispatchPending(ProgressPump& pump) = 0;
        virtual void RestoreWaitCursor() {}
        // Escape is held down now (read from the keyboard, not from the
        // events): the way a report made while a view paints, when no
        // event may be dispatched, still sees it.
        virtual bool EscapeHeld() { return false; }
    };

    explicit ProgressPump(Host& host) : m_Host(host) {}
    ~ProgressPump();

    // The progress routine's work for one report; raises E_Escape.
    void Report(Thermometer& thermometer);
    // True when the event must be dropped.
    bool Filter(Event event);
    // Drops the displays (another thermometer's, or at teardown).
    void DropDisplays();
    bool Pumping() const { return m_Pumping; }
    Display* StatusDisplay() const { return m_Status; }
    Display* DialogDisplay() const { return m_Dialog; }

private:
    struct Record;
    void Free(Record* record);
    [[noreturn]] void Cancel(Thermometer& thermometer, Record* record);
    Host& m_Host;
    // The records this pump made and has not freed yet (a thermometer
    // keeps its record until it reports again or completes).
    std::set<Record*> m_Made;
    Display* m_Status = nullptr;
    Display* m_Dialog = nullptr;
    Record* m_Record = nullptr;  // the record of the thermometer shown
    bool m_RightHeld = false;
    bool m_Pumping = false;
};
