#include "scene/annotation/CmdModelessDialog.h"

#include <exception>

#include "scene/annotation/CmdFailure.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnPickService.h"

struct CmdModelessDialog::Hook {
    CmdModelessDialog* owner = nullptr;
    std::function<void(CommandKey&)> callback;
    CommandKey* key = nullptr;
    TableSimpleOf<CommandKey>* table = nullptr;
};

CmdModelessDialog::CmdModelessDialog(int templateId, std::string caption, DCompTree* doc)
    : VtnDialog(templateId, std::move(caption)), CmdNonMod(doc)
{
}

CmdModelessDialog::CmdModelessDialog(int templateId, std::string caption, WndChild* frame, DCompTree* doc)
    : VtnDialog(templateId, std::move(caption)), CmdNonMod(frame, doc)
{
}

CmdModelessDialog::~CmdModelessDialog()
{
    // A derived destructor has ended the command already; this covers a
    // dialog whose class has nothing to release.
    EndInDestructor();
}

void CmdModelessDialog::EndInDestructor()
{
    m_Destroying = true;
    m_Stopped = true;
    MarkEnded();
    RunOnStop();
    if (IsWindow())
        DestroyWindow();
}

void CmdModelessDialog::Stop()
{
    if (m_Stopped)
        return;
    m_Stopped = true;
    MarkEnded();
    if (m_Busy > 0) {
        // A pick waiting inside one of our handlers returns 5; the rest
        // happens once that handler has returned.
        m_StopPending = true;
        if (DCompTree::s_PickService)
            DCompTree::s_PickService->EndLoop(5);
        return;
    }
    Finish();
}

void CmdModelessDialog::OnCancel() { Stop(); }

void CmdModelessDialog::StopCommand() { Stop(); }

void CmdModelessDialog::Finish()
{
    m_StopPending = false;
    RunOnStop();
    if (IsWindow()) {
        DestroyWindow();  // OnWindowDestroyed may delete the dialog
        return;
    }
    if (m_DeleteOnClose && !m_Destroying)
        delete this;
}

void CmdModelessDialog::RunOnStop()
{
    if (m_StopDone)
        return;
    m_StopDone = true;
    RemoveHooks();
    OnStop();
}

void CmdModelessDialog::OnWindowDestroyed()
{
    VtnDialog::OnWindowDestroyed();
    m_Stopped = true;
    MarkEnded();
    RunOnStop();
    if (!m_DeleteOnClose || m_Destroying)
        return;
    // An exception on its way through one of our handlers still needs the
    // object (the window layer keeps it for the caller).
    if (m_Busy > 0 || std::uncaught_exceptions() > 0)
        m_DeletePending = true;
    else
        delete this;
}

void CmdModelessDialog::EnterHandler() { ++m_Busy; }

void CmdModelessDialog::LeaveHandler()
{
    if (--m_Busy > 0 || m_Destroying || std::uncaught_exceptions() > 0)
        return;
    if (m_StopPending)
        Finish();
    else if (m_DeletePending)
        delete this;
}

CmdModelessDialog::BusyScope::BusyScope(CmdModelessDialog& dialog) : m_Dialog(dialog) { m_Dialog.EnterHandler(); }

CmdModelessDialog::BusyScope::~BusyScope() { m_Dialog.LeaveHandler(); }

CommandKey& CmdModelessDialog::AddHook(TableSimpleOf<CommandKey>& table, unsigned key,
                                       std::function<void(CommandKey&)> callback)
{
    auto hook = std::make_unique<Hook>();
    hook->owner = this;
    hook->callback = std::move(callback);
    hook->table = &table;
    hook->key = new CommandKey(key, &RunHook, hook.get(), &table);
    m_Hooks.push_back(std::move(hook));
    return *m_Hooks.back()->key;
}

void CmdModelessDialog::RemoveHooks()
{
    // The document deletes the hooks left in its tables when it goes: only
    // a hook still in its table is ours to delete.
    for (const auto& h : m_Hooks)
        if (h->table->IsPresent(h->key))
            delete h->key;
    m_Hooks.clear();
}

void CmdModelessDialog::RunHook(CommandKey* key)
{
    auto* hook = static_cast<Hook*>(key->m_Data);
    CmdModelessDialog& dialog = *hook->owner;
    if (dialog.m_Stopped)
        return;
    BusyScope busy(dialog);
    try {
        hook->callback(*key);
    } catch (...) {
        CmdFailure::ShowCurrent();
    }
}
