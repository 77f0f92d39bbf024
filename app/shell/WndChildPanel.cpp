#include "app/shell/WndChildPanel.h"

#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/treectrl.h>

#include "app/shell/ExplorerTreeCtrl.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "platform/gl/VtnGlShareGroup.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnWndTree.h"

WndChildPanel::WndChildPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_Child = std::make_unique<WndChild>();
    m_Document = std::make_unique<VortanaAppliDoc>(m_Child.get());
    m_Group = std::make_unique<VtnGlShareGroup>();
    m_Child->m_Window = this;
    DCompTree* tree = m_Child->GetTree();
    tree->m_SharedContext = m_Group.get();

    m_Splitter = new wxSplitterWindow(this, 0xE900, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D);
    m_Splitter->SetMinimumPaneSize(50);
    m_ExplorerCtrl = new wxTreeCtrl(m_Splitter, wxID_ANY, wxDefaultPosition, wxSize(200, 350),
                                    wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_MULTIPLE);
    m_ViewArea = new wxPanel(m_Splitter, wxID_ANY);
    m_View = new GLSceneView(m_ViewArea, *m_Group);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_View, 1, wxEXPAND);
    m_ViewArea->SetSizer(sizer);
    m_Splitter->SplitVertically(m_ExplorerCtrl, m_ViewArea, 200);
    m_Splitter->SetSashGravity(0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_Splitter, 1, wxEXPAND);
    SetSizer(top);

    m_View->m_ChildFrame = m_Child.get();
    m_View->Attach(tree);
    m_View->Activate();
    m_TreeCtrl = std::make_unique<ExplorerTreeCtrl>(m_ExplorerCtrl);
    m_WndTree = std::make_unique<VtnWndTree>(m_TreeCtrl.get(), tree);
    tree->m_WndTree = m_WndTree.get();
    m_WndTree->RegenTree(0);

    m_Child->m_ExplorerShown = [this] { return ExplorerShown(); };
    m_Child->m_ToggleExplorer = [this] { ToggleExplorer(); };
    m_Child->m_FocusIsActiveView = [this] {
        wxWindow* focus = wxWindow::FindFocus();
        OpenGLScene* active = m_Child->GetActiveView();
        return focus && active && dynamic_cast<OpenGLScene*>(focus) == active;
    };
}

WndChildPanel::~WndChildPanel()
{
    // wx destroys the children after this body: the views and the tree
    // window must leave the document before the tree goes.
    DetachAll();
    DestroyChildren();
    m_Document->ForgetWndChild();
    m_Child->m_ExplorerShown = nullptr;
    m_Child->m_ToggleExplorer = nullptr;
    m_Child->m_FocusIsActiveView = nullptr;
    m_Child->CloseCommands();
    m_Document.reset();
    m_Child.reset();
}

void WndChildPanel::DetachAll()
{
    DCompTree* tree = m_Child ? m_Child->GetTree() : nullptr;
    if (!tree)
        return;
    if (tree->m_WndTree == m_WndTree.get())
        tree->m_WndTree = nullptr;
    m_WndTree.reset();
    while (tree->m_Scenes.m_Count > 0) {
        OpenGLScene* v = tree->m_Scenes.GetAt(tree->m_Scenes.m_Count - 1);
        if (auto* sv = dynamic_cast<SceneView*>(v))
            sv->Detach();
        else
            tree->m_Scenes.RemoveElm(tree->m_Scenes.m_Count - 1, 0);
    }
}

bool WndChildPanel::ExplorerShown() const { return m_Splitter->IsSplit(); }

void WndChildPanel::ToggleExplorer()
{
    DCompTree* tree = m_Child->GetTree();
    if (m_Splitter->IsSplit()) {
        m_Splitter->Unsplit(m_ExplorerCtrl);
        tree->m_WndTree = nullptr;
    } else {
        m_ExplorerCtrl->Show();
        m_Splitter->SplitVertically(m_ExplorerCtrl, m_ViewArea, 200);
        tree->m_WndTree = m_WndTree.get();
        m_WndTree->RegenTree(0);
    }
}
