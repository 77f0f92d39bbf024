#pragma once
// DlgLabelTab: "Inspection Label", the label tools (command 33110,
// modeless). Two pages on a tab control: the style page (how every label of
// the document is drawn) and the label table page ("Print / Export"). Style
// changes act at once; OK keeps them as one undo step, with the table's
// layout and settings saved; Cancel, closing or the stop of running commands
// puts the earlier style back (the three label preferences and the view's
// text and background colours as they were when the dialog opened).
#include <functional>
#include <memory>

#include "platform/ui/VtnTabCtrl.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DlgLabelStyle;
class OpenGLScene;
class VtnCmdUI;
class WndChild;

class DlgLabelTab : public CmdModelessDialog {
public:
    enum : int { IDD = 359, IDC_TAB = 1257 };
    enum : int { ID = 33110, IdsStyle = 388, IdsTable = 389 };

    // The "Print / Export" page: the label table page (DlgLabelPrint) unless
    // a maker is given (tests hand in a page of their own; a maker that
    // makes no page leaves the style page alone).
    struct TablePage {
        std::unique_ptr<VtnDialog> page;
        std::function<void()> shown;  // its tab became the shown one
        std::function<void()> hidden; // its tab was left
        std::function<void()> commit; // OK: the layout read back, the settings saved
    };
    using TablePageMaker = std::function<TablePage(DlgLabelTab&)>;
    static void SetTablePageMaker(TablePageMaker maker);

    DlgLabelTab(WndChild* frame, DCompTree& doc);
    ~DlgLabelTab() override;

    // The command: the dialog shown beside the views, deleting itself at
    // its end; null when a modeless command runs.
    static DlgLabelTab* Run(WndChild* frame, DCompTree& doc);
    static void OnUpdate(DCompTree& doc, VtnCmdUI& ui);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    DCompTree& Document() const { return m_Doc; }
    // The document's active view (null without views).
    OpenGLScene* ActiveView() const;
    DlgLabelStyle& StylePage() const { return *m_StylePage; }
    VtnDialog* TablePageDialog() const { return m_TablePage.page.get(); }
    VtnTabCtrl& Tabs() { return m_Tabs; }

    // What the dialog puts back unless OK was pressed.
    int m_SavedLabelType;
    int m_SavedAdjustSize;
    int m_SavedBackType;
    unsigned long m_SavedColor;
    unsigned long m_SavedBackColor;
    bool m_OkPressed = false;

protected:
    void OnStop() override;
    void OnDestroy() override;

private:
    void OnPageSelected(int index);

    DCompTree& m_Doc;
    std::unique_ptr<DlgLabelStyle> m_StylePage;
    TablePage m_TablePage;
    VtnTabCtrl m_Tabs;
};
