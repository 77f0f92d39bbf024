// The document window's tree commands: visibility, folders, deletion and
// restoring, reversing, representation, automatic rotation, renaming and
// the properties listing.
#include "app/commands/edit/EditOperations.h"
#include "app/shell/CommandTable.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/DlgRename.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DAspect.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

using E = EditOperations;

DCompTree& Tree(WndChild& c) { return *c.GetTree(); }

// The "Active view..." items only make sense with more than one view.
bool RemovedBelowTwoViews(WndChild& c, VtnCmdUI& ui)
{
    if (Tree(c).m_Scenes.m_Count >= 2)
        return false;
    ui.RemoveFromMenu();
    ui.Enable(false);
    return true;
}

void Offer(VtnCmdUI& ui, bool offered)
{
    if (!offered)
        ui.RemoveFromMenu();
    ui.Enable(offered);
}

const CommandRegistration s_Hide(
    32777, [](WndChild& c) { Tree(c).HideSel(nullptr); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(E::AnyVisible(Tree(c), nullptr)); });
const CommandRegistration s_Show(
    32778, [](WndChild& c) { Tree(c).DisplaySel(nullptr); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(E::AnyToShow(Tree(c))); });
const CommandRegistration s_ShowOnly(
    32875, [](WndChild& c) { E::ShowOnly(Tree(c)); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(E::AnyOutsideBin(Tree(c), true)); });

const CommandRegistration s_HideInView(
    33098, [](WndChild& c) { Tree(c).HideSel(c.GetActiveView()); },
    [](WndChild& c, VtnCmdUI& ui) {
        if (!RemovedBelowTwoViews(c, ui))
            ui.Enable(E::AnyVisible(Tree(c), c.GetActiveView()));
    });
const CommandRegistration s_ShowInView(
    33099, [](WndChild& c) { Tree(c).DisplaySel(c.GetActiveView()); },
    [](WndChild& c, VtnCmdUI& ui) {
        if (!RemovedBelowTwoViews(c, ui))
            ui.Enable(E::AnyHiddenInView(Tree(c), c.GetActiveView()));
    });
const CommandRegistration s_ShowOnlyInView(
    33101, [](WndChild& c) { E::ShowOnlyInView(Tree(c), c.GetActiveView()); },
    [](WndChild& c, VtnCmdUI& ui) {
        if (!RemovedBelowTwoViews(c, ui))
            ui.Enable(E::AnyOutsideBin(Tree(c), false));
    });

const CommandRegistration s_NewFolder(33090, [](WndChild& c) {
    Tree(c).AddGroup(VtnString::FromUtf8(ShellStrings::Load(938).c_str()));
});
const CommandRegistration s_MoveToActive(
    33086, [](WndChild& c) { E::MoveToActiveFolder(Tree(c)); },
    [](WndChild& c, VtnCmdUI& ui) { Offer(ui, E::OffersMoveToActive(Tree(c))); });
const CommandRegistration s_SetActive(
    33088, [](WndChild& c) { Tree(c).SetActiveGroup(); },
    [](WndChild& c, VtnCmdUI& ui) { Offer(ui, E::OffersSetActive(Tree(c))); });
const CommandRegistration s_UnsetActive(
    33087, [](WndChild& c) { Tree(c).SetActiveGroup(); },
    [](WndChild& c, VtnCmdUI& ui) { Offer(ui, E::OffersUnsetActive(Tree(c))); });

const CommandRegistration s_Delete(
    32779, [](WndChild& c) { Tree(c).DeleteSel(); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(Tree(c).m_Sel.m_Count > 0); });
const CommandRegistration s_Restore(
    32780, [](WndChild& c) { Tree(c).RestoreSel(); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(E::AnyInBin(Tree(c))); });
const CommandRegistration s_Reverse(
    32876, [](WndChild& c) { E::Reverse(Tree(c)); },
    [](WndChild& c, VtnCmdUI& ui) { ui.Enable(E::AnyOutsideBin(Tree(c), false)); });

// 32868 to 32874 are representations 0 to 6, 32952 and 32953 are 7 and 8.
void SetRepresentation(WndChild& c, int id)
{
    const int mode = id >= 32952 ? id - 32952 + 7 : id - 32868;
    Tree(c).SetRepresentation(static_cast<RepresentationType>(mode));
}
const bool s_Representations = [] {
    CommandTable::Instance().RegisterRange(32868, 32874, &SetRepresentation);
    CommandTable::Instance().RegisterRange(32952, 32953, &SetRepresentation);
    return true;
}();

const CommandRegistration s_AutoRotation(
    32970, [](WndChild&) { PrefGlobal.m_Animation = PrefGlobal.m_Animation ? 0 : 1; },
    [](WndChild&, VtnCmdUI& ui) { ui.SetCheck(PrefGlobal.m_Animation ? 1 : 0); });

// Rename: the first selected component takes the entered name. Unlike a
// rename in the explorer, the command records no undo step.
const CommandRegistration s_Rename(
    33108,
    [](WndChild& c) {
        DCompTree& tree = Tree(c);
        if (tree.m_Sel.m_Count == 0)
            return;
        DlgRename dialog;
        dialog.name = tree.m_Sel.GetAt(0)->GetName().ToUtf8();
        if (dialog.DoModal() == IDOK)
            E::Rename(tree, VtnString::FromUtf8(dialog.name.c_str()));
    },
    [](WndChild& c, VtnCmdUI& ui) { Offer(ui, Tree(c).m_Sel.m_Count == 1); });

// Properties: the listing of the selected components (not groups, not in
// the bin) in a modeless report window.
void OnProperties(WndChild& c)
{
    const VtnString report = E::PropertiesText(Tree(c));
    DlgProperties::Open(c, report.m_Wide ? std::u16string(report.m_Wide) : std::u16string());
}
void OnUpdateProperties(WndChild& c, VtnCmdUI& ui) { ui.Enable(E::AnyOutsideBin(Tree(c), false)); }
const CommandRegistration s_Properties(33024, &OnProperties, &OnUpdateProperties);
const CommandRegistration s_PropertiesEdit(32822, &OnProperties, &OnUpdateProperties);

}  // namespace
