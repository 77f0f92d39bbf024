#pragma once
// WndChildPanel: the window of one open project, a page of the main frame:
// the explorer pane (the document's tree window) beside the view area. It
// owns the child frame's logic (WndChild), the document and the display-list
// group of its views. On destruction the views and the tree window leave the
// document before the document tree is deleted.
#include <memory>
#include <string>

#include <wx/panel.h>

class GLSceneView;
class VortanaAppliDoc;
class VtnGlShareGroup;
class WndChild;
class WndExplorer;
class wxSplitterWindow;

class WndChildPanel : public wxPanel {
public:
    explicit WndChildPanel(wxWindow* parent);
    ~WndChildPanel() override;

    WndChild& Child() const { return *m_Child; }
    VortanaAppliDoc& Document() const { return *m_Document; }
    // The document's first view (the first pane of a split area).
    GLSceneView* FirstView() const;
    WndExplorer* Explorer() const { return m_ExplorerCtrl; }
    bool ExplorerShown() const;
    void ToggleExplorer();
    // Views and tree window leave the document (teardown, first step).
    void DetachAll();

    // Split views: the view's pane becomes two views one above the other
    // ('H') or side by side ('V'); null when nothing changed (eight views
    // already, or the split window could not be made: the view stays).
    wxWindow* SplitView(GLSceneView* view, char letter);
    // The view's pane goes; the other pane of its split takes the place.
    bool RemoveView(GLSceneView* view);
    // "H0V12"-style layout of the view area; false when it is not split.
    bool GetSplitLayout(std::string& layout) const;
    // Splits the single view as the layout says (stops at the first
    // character it does not expect).
    void SetSplitLayout(const std::string& layout);
    float SplitRatio(const GLSceneView* view, bool vertical) const;
    void SetSplitRatios(GLSceneView* view, float rx, float ry);
    int ViewCount() const;

private:
    void RegisterSplitCommands();
    bool ApplyLayout(const std::string& layout, size_t& at, GLSceneView* view);
    wxWindow* ViewAreaContent() const;

    std::unique_ptr<WndChild> m_Child;
    std::unique_ptr<VortanaAppliDoc> m_Document;
    std::unique_ptr<VtnGlShareGroup> m_Group;
    wxSplitterWindow* m_Splitter = nullptr;
    WndExplorer* m_ExplorerCtrl = nullptr;
    // Pops the context menu (menu resource 148) up at a screen point.
    void PopupContextMenu(int screenX, int screenY);
    wxPanel* m_ViewArea = nullptr;
    GLSceneView* m_View = nullptr;
};
