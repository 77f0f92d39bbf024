#pragma once
// CmdModelessDialog: the base of the command dialogs that stay open beside
// the views (a VtnDialog and a CmdNonMod in one), and the one place where
// such a dialog ends.
//
// The rule: a dialog never deletes itself while one of its handlers, view
// hooks or nested loops is on the stack. Ending the command (Cancel, the
// close box, StopCommand, or the dialog's own Stop after its commit) only
// marks it stopped: its liveness tokens turn false, a pick waiting in the
// views returns 5, its hooks are no longer called. Once the last running
// handler has returned, OnStop releases what the command shows, the window
// goes, and the dialog deletes itself from OnWindowDestroyed when its owner
// let it go (DeleteOnClose).
//
// What a derived dialog does:
// - puts its clean-up (temporary components, hidden sources, saved aspects)
//   in OnStop, which runs once, whichever way the command ends;
// - ends the command with Stop() (OnCancel and StopCommand do by default);
// - calls EndInDestructor() first in its own destructor, so that OnStop runs
//   while the derived part still exists;
// - registers its view hooks with AddHook (counted, guarded, removed at the
//   end) and wraps any other entry that does not come through the window
//   (a callback of its own loop, say) in a Busy scope;
// - after a nested pick, pump or modal run, checks a token taken before it
//   (AliveToken, or Stopped()) and returns at once when the command ended.
//
// Handlers bound to the window are counted by VtnDialog itself (EnterHandler
// and LeaveHandler).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/VtnDCompApi.h"
#include "scene/annotation/CmdNonMod.h"

struct CommandKey;

class VTNDCOMP_API CmdModelessDialog : public VtnDialog, public CmdNonMod {
public:
    CmdModelessDialog(int templateId, std::string caption, DCompTree* doc);
    CmdModelessDialog(int templateId, std::string caption, WndChild* frame, DCompTree* doc);
    ~CmdModelessDialog() override;

    // The command's handler lets the dialog go: from now on it deletes
    // itself once its window is gone. Without it (tests owning the dialog)
    // the owner deletes it.
    void DeleteOnClose() { m_DeleteOnClose = true; }
    // What a command's handler does with the dialog its start made: lets
    // it go (DeleteOnClose) and keeps no owner. The pointer is for what the
    // handler still does at once; a start that made nothing gives null.
    template <class Dialog>
    static Dialog* LetGo(std::unique_ptr<Dialog> dialog)
    {
        if (dialog)
            dialog->DeleteOnClose();
        return dialog.release();
    }

    // Ends the command as described above; a second call does nothing.
    void Stop();
    bool Stopped() const { return m_Stopped; }
    // A handler, hook or loop of the dialog is on the stack.
    bool Busy() const { return m_Busy > 0; }

    void OnCancel() override;    // Stop()
    void StopCommand() override; // Stop()

    // Counts an entry into the dialog that does not come through its window.
    // Its end may delete the dialog: nothing may touch it afterwards.
    class VTNDCOMP_API BusyScope {
    public:
        explicit BusyScope(CmdModelessDialog& dialog);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        CmdModelessDialog& m_Dialog;
    };

    // A view hook in one of the document's hook tables (the key code for the
    // key-down table, 0 for the mouse tables). The callback runs counted,
    // never once the command is stopped, and what it throws is shown with
    // the frame's failure messages (the view would drop a hook that throws).
    // The hook leaves its table when the command ends.
    CommandKey& AddHook(TableSimpleOf<CommandKey>& table, unsigned key, std::function<void(CommandKey&)> callback);

    void EnterHandler() override;
    void LeaveHandler() override;

protected:
    // Releases what the command shows; runs once, before the window goes.
    virtual void OnStop() {}
    // The first call of a derived destructor: OnStop (once), the hooks and
    // the window go; the dialog is not deleted again.
    void EndInDestructor();
    void OnWindowDestroyed() override;

private:
    struct Hook;
    void Finish();
    void RunOnStop();
    void RemoveHooks();
    static void RunHook(CommandKey* key);

    int m_Busy = 0;
    bool m_Stopped = false;
    bool m_StopPending = false;
    bool m_StopDone = false;
    bool m_DeleteOnClose = false;
    bool m_DeletePending = false;
    bool m_Destroying = false;
    std::vector<std::unique_ptr<Hook>> m_Hooks;
};
