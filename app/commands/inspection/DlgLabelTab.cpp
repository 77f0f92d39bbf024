/*
 * Hosts the style page and the table page on one tab control and decides whether the style changes
 * made meanwhile last. The constructor records the current style before the pages exist; OnOK
 * marks the dialog as confirmed, commits the table page and stops, while OnCancel only stops. Both
 * ways meet in OnStop, which puts the recorded style back unless the mark is set. The table page
 * is reached through the hooks of TablePage, any of which may be empty.
 */
#include "app/commands/inspection/DlgLabelTab.h"

#include "app/commands/inspection/DlgLabelPrint.h"
#include "app/commands/inspection/DlgLabelStyle.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgLabelTab::IdsStyle, "Style"},
    {DlgLabelTab::IdsTable, "Print / Export"},
};

// A function-local static is built on first use, so a maker can be set even during the start-up of
// other static objects.
DlgLabelTab::TablePageMaker& Maker()
{
    static DlgLabelTab::TablePageMaker maker;
    return maker;
}

DlgLabelTab::TablePage LabelPrintPage(DlgLabelTab& tab)
{
    auto page = std::make_unique<DlgLabelPrint>(&tab, &tab.Document());
    // The hooks keep a plain pointer: moving the unique_ptr does not move the page, and the page
    // lives in the same TablePage as they do.
    DlgLabelPrint* print = page.get();
    DlgLabelTab::TablePage table;
    table.page = std::move(page);
    table.shown = [print] { print->OnShown(); };
    table.hidden = [print] { print->OnHidden(); };
    table.commit = [print] {
        // The header is read first, so that what is saved includes the columns as the user left
        // them.
        print->ReadHeaderLayout();
        print->SaveSettings();
    };
    return table;
}

}  // namespace

void DlgLabelTab::SetTablePageMaker(TablePageMaker maker) { Maker() = std::move(maker); }

DlgLabelTab::DlgLabelTab(WndChild* frame, DCompTree& doc)
    : CmdModelessDialog(IDD, "Inspection Label", frame, &doc), m_Doc(doc)
{
    m_SavedLabelType = PrefGlobal.m_LabelType;
    m_SavedAdjustSize = PrefGlobal.m_LabelAdjustSize;
    m_SavedBackType = PrefGlobal.m_LabelBackType;
    m_SavedColor = DLabel::GetDefCol(ActiveView());
    m_SavedBackColor = DLabel::GetDefColBack(ActiveView());

    m_StylePage = std::make_unique<DlgLabelStyle>(this);
    m_TablePage = Maker() ? Maker()(*this) : LabelPrintPage(*this);
    // The pages are laid out after the window is fitted: the template's
    // extent keeps room for the taller page and the buttons under it.
    TemplateSize(300, 260);
    AddTab(IDC_TAB);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

// Once a base destructor runs, virtual calls no longer reach this class's OnStop and OnDestroy, so
// the ending has to start here.
DlgLabelTab::~DlgLabelTab() { EndInDestructor(); }

OpenGLScene* DlgLabelTab::ActiveView() const { return m_Doc.m_CurScene; }

DlgLabelTab* DlgLabelTab::Run(WndChild* frame, DCompTree& doc)
{
    // Refused before anything is built, so the running command's state is not touched.
    if (doc.m_RunningCmds.m_Count > 0)
        return nullptr;
    auto dialog = std::make_unique<DlgLabelTab>(frame, doc);
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->DeleteOnClose();
    doc.RePaint(3);
    // After DeleteOnClose the dialog deletes itself; the caller must not delete the returned
    // pointer.
    return dialog.release();
}

void DlgLabelTab::OnUpdate(DCompTree& doc, VtnCmdUI& ui) { ui.Enable(doc.m_RunningCmds.m_Count == 0); }

bool DlgLabelTab::OnInitDialog()
{
    m_Tabs.Attach(*this, IDC_TAB, [this](int index) { OnPageSelected(index); });
    m_Tabs.AddPage(*m_StylePage, CmdText::Load(IdsStyle, kTexts), 1);
    if (m_TablePage.page)
        m_Tabs.AddPage(*m_TablePage.page, CmdText::Load(IdsTable, kTexts), 2);
    VtnDialog::OnInitDialog();
    return true;
}

void DlgLabelTab::OnPageSelected(int index)
{
    // Page 1 is the table. Nothing here remembers which page was shown before, so the hidden hook
    // can come without an earlier shown one.
    if (index == 1 && m_TablePage.shown)
        m_TablePage.shown();
    else if (index != 1 && m_TablePage.hidden)
        m_TablePage.hidden();
}

void DlgLabelTab::OnOK()
{
    // A dialog already stopped, or fields that fail the exchange, end here with nothing committed.
    if (Stopped() || !UpdateData(true))
        return;
    m_Doc.m_StopPicking = 1;
    // Must be set before Stop, or OnStop would undo the style just confirmed.
    m_OkPressed = true;
    {
        UndoScope step(m_Doc);
        if (m_TablePage.commit)
            m_TablePage.commit();
        if (m_StylePage->IsWindow())
            m_StylePage->UpdateData(true);
        DLabel::SetDefCol(ActiveView(), m_StylePage->m_LabelColor.GetColor() & 0xFFFFFFul);
    }
    Stop();
}

void DlgLabelTab::OnCancel()
{
    m_Doc.m_StopPicking = 1;
    Stop();
}

void DlgLabelTab::OnDestroy()
{
    // The pages' windows go before the tab control that holds them.
    if (m_StylePage)
        m_StylePage->DestroyWindow();
    if (m_TablePage.page)
        m_TablePage.page->DestroyWindow();
}

void DlgLabelTab::OnStop()
{
    if (m_OkPressed)
        return;
    PrefGlobal.m_LabelType = m_SavedLabelType;
    PrefGlobal.m_LabelAdjustSize = m_SavedAdjustSize;
    PrefGlobal.m_LabelBackType = m_SavedBackType;
    DLabel::SetDefCol(ActiveView(), m_SavedColor);
    DLabel::SetDefColBack(ActiveView(), m_SavedBackColor);
    if (OpenGLScene* view = ActiveView())
        view->InvalidateRect(0);
}

namespace {

void OnLabelTools(WndChild& child) { DlgLabelTab::Run(&child, *child.GetTree()); }

void OnUpdateLabelTools(WndChild& child, VtnCmdUI& ui) { DlgLabelTab::OnUpdate(*child.GetTree(), ui); }

// Constructing this static object registers the command, so no other code has to call for it.
const CommandRegistration s_LabelTools(DlgLabelTab::ID, &OnLabelTools, &OnUpdateLabelTools);

}  // namespace
