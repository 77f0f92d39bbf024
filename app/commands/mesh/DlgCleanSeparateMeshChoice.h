#pragma once
// DlgCleanSeparateMeshChoice: "What to do ?", the modal question of the
// clean / separate command: delete the selected facets, keep only them, or
// separate the mesh into the two parts. A button writes its choice (0, 1 or
// 2) into the clean / separate dialog that asks; the window's close box
// writes 3.
#include "platform/ui/VtnDialog.h"

class DlgCleanSeparate;

class DlgCleanSeparateMeshChoice : public VtnDialog {
public:
    enum : int {
        IDD = 473,
        IDC_DELETE = 1814,
        IDC_KEEP = 1813,
        IDC_SEPARATE = 1538,
        IDC_DELETE_TEXT = 1815,
        IDC_KEEP_TEXT = 1816,
        IDC_SEPARATE_TEXT = 1817
    };
    // parent: the dialog whose choice is written (any other: none).
    explicit DlgCleanSeparateMeshChoice(VtnDialog* parent);

    bool OnInitDialog() override;
    void OnCancel() override;

private:
    void Choose(int choice);
    DlgCleanSeparate* m_Asker;
};
