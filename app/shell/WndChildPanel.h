#pragma once
// WndChildPanel: the window of one open project, a page of the main frame:
// the explorer pane (the document's tree window) beside the view area. It
// owns the child frame's logic (WndChild), the document and the display-list
// group of its views. On destruction the views and the tree window leave the
// document before the document tree is deleted.
#include <memory>

#include <wx/panel.h>

class GLSceneView;
class VortanaAppliDoc;
class VtnGlShareGroup;
class VtnWndTree;
class WndChild;
class ExplorerTreeCtrl;
class wxSplitterWindow;
class wxTreeCtrl;

class WndChildPanel : public wxPanel {
public:
    explicit WndChildPanel(wxWindow* parent);
    ~WndChildPanel() override;

    WndChild& Child() const { return *m_Child; }
    VortanaAppliDoc& Document() const { return *m_Document; }
    GLSceneView* FirstView() const { return m_View; }
    wxTreeCtrl* Explorer() const { return m_ExplorerCtrl; }
    bool ExplorerShown() const;
    void ToggleExplorer();
    // Views and tree window leave the document (teardown, first step).
    void DetachAll();

private:
    std::unique_ptr<WndChild> m_Child;
    std::unique_ptr<VortanaAppliDoc> m_Document;
    std::unique_ptr<VtnGlShareGroup> m_Group;
    std::unique_ptr<ExplorerTreeCtrl> m_TreeCtrl;
    std::unique_ptr<VtnWndTree> m_WndTree;
    wxSplitterWindow* m_Splitter = nullptr;
    wxTreeCtrl* m_ExplorerCtrl = nullptr;
    wxPanel* m_ViewArea = nullptr;
    GLSceneView* m_View = nullptr;
};
