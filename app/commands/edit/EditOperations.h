#pragma once
// EditOperations: what the tree and edit commands of a document window do,
// each callable on a document in memory. Every operation that changes the
// tree is one undo step.
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"

class DComp;
class DCompTree;
class DGroup;
class OpenGLScene;
class WndChild;

class EditOperations {
public:
    // Only the selected components (outside the bin) stay visible in all
    // views; a selected group shows its whole content.
    static void ShowOnly(DCompTree& tree);
    // The same in one view; a group shows through its own visibility.
    static void ShowOnlyInView(DCompTree& tree, const OpenGLScene* view);
    // Moves the top-most selected components into the active folder.
    static void MoveToActiveFolder(DCompTree& tree);
    // Pastes the clipboard into the single selected group: copies are
    // duplicated (named "Copy <name>"), cut components of this document
    // moved; entries whose document or component is gone are skipped.
    // Both lists are emptied. The number of components pasted.
    static int Paste(WndChild& frame);
    // Inverts every selected component outside the bin that is not a group.
    static void Reverse(DCompTree& tree);
    // Renames the first selected component (no undo) and rebuilds the tree.
    static void Rename(DCompTree& tree, const VtnString& text);
    // "Element n°i -> " and the property text of each selected component.
    static VtnString PropertiesText(DCompTree& tree);
    // Turning full undo off asks first; turning it on does not.
    static void ToggleFullUndo(WndChild& frame);
    // Empties the recycle bin after a warning answered Yes.
    static void EmptyRecycleBin(DCompTree& tree);

    // Drops every component one of whose ancestors is in the list.
    static void KeepTopMost(TableSimpleOf<DComp>& comps);
    // Whether group is comp or lies inside it (moving comp there would
    // make the tree a loop).
    static bool IsWithin(const DGroup* group, const DComp* comp);

    // Update rules.
    static bool AnyVisible(DCompTree& tree, const OpenGLScene* view);
    static bool AnyToShow(DCompTree& tree);
    static bool AnyOutsideBin(DCompTree& tree, bool groupsToo);
    static bool AnyHiddenInView(DCompTree& tree, const OpenGLScene* view);
    static bool AnyInBin(DCompTree& tree);
    static bool OffersMoveToActive(DCompTree& tree);
    static bool OffersSetActive(DCompTree& tree);
    static bool OffersUnsetActive(DCompTree& tree);
    static bool CanPaste(DCompTree& tree);
};
