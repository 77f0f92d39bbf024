#pragma once
// DlgTextureByRefPt: the "Reference points" page of the texture mapping
// dialog. Each reference point ties a position on the mesh to a position on
// the current photo; the photo's camera is calibrated from them. A point is
// made by two clicks, one on the mesh and one on the photo, the image mode
// switching between them; its row can be renamed in place.
#include <string>

#include "platform/ui/CEditableListBox.h"
#include "platform/ui/VtnDialog.h"

class DlgTextureMap;
class VtnTexRefPoint;
class VtnTextureMap;

class DlgTextureByRefPt : public VtnDialog {
public:
    enum : int {
        IDD = 805,
        IDC_X = 1776, IDC_Y = 1777, IDC_Z = 1778,
        IDC_U = 1779, IDC_V = 1780,
        IDC_LIST = 1749,
        IDC_EDITOR = 3030,
        IDC_IMPORT = 1745,
        IDC_EXPORT = 1742,
        IDC_ADD = 1743,
        IDC_MODIFY = 1781,
        IDC_REMOVE = 1775,
        IDC_REMOVE_ALL = 1880,
        IDC_GROUP_3D = 3031,
        IDC_GROUP_PICTURE = 3032
    };
    // A name is cut to this many UTF-16 units.
    static constexpr int kNameLimit = 150;

    explicit DlgTextureByRefPt(DlgTextureMap* owner);
    ~DlgTextureByRefPt() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // The list emptied and filled with the photo's points (none: empty).
    void Fill(VtnTextureMap* photo);
    void SelectionRefresh();
    void UpdateExport();
    void EnablePhotoButtons(bool enable);
    // Every point of the current photo gone (rows and points).
    void DeleteAllPoints();

    void OnAdd();
    void OnModify();
    void OnRemove();
    void OnRemoveAll();
    void OnImport();
    void OnExport();
    // The row's text, cleaned, as its point's name.
    void OnRenamed(int row);
    bool IsEditingRow() const { return m_List.editIndex >= 0; }
    CEditableListBox& List() { return m_List; }

    // A name without tabs, line breaks or other control characters, cut at
    // kNameLimit UTF-16 units.
    static std::string CleanName(const std::string& text);

    double m_X = 0.0, m_Y = 0.0, m_Z = 0.0, m_U = 0.0, m_V = 0.0;
    int m_Clicks = 0;

private:
    void DeclareControls();
    VtnTexRefPoint* SelectedPoint() const;
    // The two-click pick on target (the new point, or the selected one).
    void Pick(VtnTexRefPoint* target, bool isNew);

    DlgTextureMap* m_Owner;
    CEditableListBox m_List;
};
