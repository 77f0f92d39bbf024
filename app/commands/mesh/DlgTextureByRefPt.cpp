/*
 * Edits the reference points of the owner's current photo through a list whose rows hold raw
 * pointers to points the photo owns. Adding or modifying waits for a click in the document, stores
 * it in the point's mesh or photo coordinates depending on what is shown, flips the display and
 * waits for the click on the other side. After a change the owner redraws the camera and the
 * markers, and the camera page is locked or unlocked to match. Rows and points have to change
 * together, since a row left behind would lead to a deleted point.
 */
#include "app/commands/mesh/DlgTextureByRefPt.h"

#include <memory>

#include "app/commands/mesh/DlgTextureByCamDef.h"
#include "app/commands/mesh/DlgTextureMap.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GCompSel.h"
#include "core/texture/VtnTexRefPoint.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { IdsRefFilter = 718, IdsRefTitle = 719 };

const CmdTextEntry kTexts[] = {
    {IdsRefFilter, "Texture reference point file (*.txt)|*.txt||"},
    {IdsRefTitle, "Open texture reference points file"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// OnAdd starts a point with zeros, so a nonzero x or y shows that the mesh click landed, and a
// nonzero u or v that the photo click did.
bool Placed(const VtnTexRefPoint& p)
{
    return (p.x != 0.0 || p.y != 0.0) && (p.u != 0.0 || p.v != 0.0);
}

}  // namespace

DlgTextureByRefPt::DlgTextureByRefPt(DlgTextureMap* owner) : VtnDialog(IDD, "Reference points"), m_Owner(owner)
{
    DeclareControls();
    OnSelChange(IDC_LIST, [this] { SelectionRefresh(); });
    OnClicked(IDC_ADD, [this] { OnAdd(); });
    OnClicked(IDC_MODIFY, [this] { OnModify(); });
    OnClicked(IDC_REMOVE, [this] { OnRemove(); });
    OnClicked(IDC_REMOVE_ALL, [this] { OnRemoveAll(); });
    OnClicked(IDC_IMPORT, [this] { OnImport(); });
    OnClicked(IDC_EXPORT, [this] { OnExport(); });
}

DlgTextureByRefPt::~DlgTextureByRefPt()
{
    m_Owner = nullptr;
}

// Buttons start disabled: EnablePhotoButtons, UpdateExport and SelectionRefresh turn them on once
// there is a photo, a row or a selected row to work on.
void DlgTextureByRefPt::DeclareControls()
{
    AddListBox(IDC_LIST);
    AddEdit(IDC_EDITOR, VtnStyleHidden);
    AddButton(IDC_IMPORT, "Import...", VtnStyleDisabled);
    AddButton(IDC_EXPORT, "Export...", VtnStyleSameRow | VtnStyleDisabled);
    AddGroupBox(IDC_GROUP_3D, "Coordinate in the 3D space");
    AddEdit(IDC_X, VtnStyleReadOnly, IDC_GROUP_3D);
    AddEdit(IDC_Y, VtnStyleReadOnly | VtnStyleSameRow, IDC_GROUP_3D);
    AddEdit(IDC_Z, VtnStyleReadOnly | VtnStyleSameRow, IDC_GROUP_3D);
    AddGroupBox(IDC_GROUP_PICTURE, "Coordinate on the picture");
    AddEdit(IDC_U, 0, IDC_GROUP_PICTURE);
    AddEdit(IDC_V, VtnStyleSameRow, IDC_GROUP_PICTURE);
    AddButton(IDC_ADD, "Add", VtnStyleDisabled);
    AddButton(IDC_MODIFY, "Modify", VtnStyleSameRow | VtnStyleDisabled);
    AddButton(IDC_REMOVE, "Remove", VtnStyleSameRow | VtnStyleDisabled);
    AddButton(IDC_REMOVE_ALL, "Remove All", VtnStyleSameRow | VtnStyleDisabled);
}

bool DlgTextureByRefPt::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The row editor gets the same limit that CleanName applies to the finished text.
    m_List.textLimit = kNameLimit;
    m_List.Attach(*this, IDC_LIST, IDC_EDITOR, [this](int message, int row, const std::string&) {
        if (message == CEditableListBox::WM_LINE_CHANGED)
            OnRenamed(row);
    });
    return true;
}

void DlgTextureByRefPt::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_X, m_X);
    dx.Text(IDC_Y, m_Y);
    dx.Text(IDC_Z, m_Z);
    dx.Text(IDC_U, m_U);
    dx.Text(IDC_V, m_V);
}

// Walks the UTF-8 text character by character, taking the byte length from the lead byte, so that
// the limit falls between characters. A four-byte character costs two UTF-16 units: with 149 units
// used it would make 151, and the walk stops before it.
std::string DlgTextureByRefPt::CleanName(const std::string& text)
{
    std::string out;
    int units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t length = b < 0x80 ? 1 : (b >= 0xF0 ? 4 : (b >= 0xE0 ? 3 : 2));
        // Control characters are dropped before the count, so they use up none of the limit.
        if (b < 0x20 || b == 0x7F) {
            ++i;
            continue;
        }
        const int cost = length == 4 ? 2 : 1;
        if (units + cost > kNameLimit)
            break;
        out.append(text, i, length);
        units += cost;
        i += length;
    }
    return out;
}

// Null without a selected row. The pointer belongs to the photo, not to the row, and is good only
// until the point is removed.
VtnTexRefPoint* DlgTextureByRefPt::SelectedPoint() const
{
    const int row = GetCurSel(IDC_LIST);
    if (row < 0)
        return nullptr;
    return reinterpret_cast<VtnTexRefPoint*>(GetItemData(IDC_LIST, row));
}

void DlgTextureByRefPt::Fill(VtnTextureMap* photo)
{
    ResetContent(IDC_LIST);
    if (photo)
        for (unsigned long i = 0; i < photo->m_RefPoints.m_Count; ++i) {
            VtnTexRefPoint* p = photo->m_RefPoints.GetAt(i);
            // The address stored with the row is its only link to the point, so two points may
            // bear the same name.
            const int row = AddString(IDC_LIST, p->m_Name.ToUtf8());
            SetItemData(IDC_LIST, row, reinterpret_cast<intptr_t>(p));
        }
}

// Modify and Remove are left out because they depend on the selected row, which SelectionRefresh
// looks after.
void DlgTextureByRefPt::EnablePhotoButtons(bool enable)
{
    for (int id : {IDC_IMPORT, IDC_ADD, IDC_REMOVE_ALL})
        EnableItem(id, enable);
}

void DlgTextureByRefPt::UpdateExport()
{
    EnableItem(IDC_EXPORT, GetCount(IDC_LIST) > 0);
}

// Brings the five fields, the Modify and Remove buttons and the markers in line with the selected
// row. Without one the fields go to zero, and ShowMarkers, finding no row to fall back on, hides
// both markers.
void DlgTextureByRefPt::SelectionRefresh()
{
    VtnTexRefPoint* p = SelectedPoint();
    if (!p) {
        m_Owner->ShowMarkers(nullptr);
        m_X = m_Y = m_Z = m_U = m_V = 0.0;
        EnableItem(IDC_REMOVE, false);
        EnableItem(IDC_MODIFY, false);
    } else {
        m_X = p->x, m_Y = p->y, m_Z = p->z, m_U = p->u, m_V = p->v;
        EnableItem(IDC_REMOVE, true);
        EnableItem(IDC_MODIFY, true);
        m_Owner->ShowMarkers(p);
        // The camera drawing shows the selected point's ray in red, so a new selection needs a new
        // drawing.
        m_Owner->RedrawCamera();
    }
    m_Owner->Doc().Invalidate(0);
    UpdateData(false);
}

// Takes one click for the side now shown, flips the display and calls itself for the other side. A
// cancelled click returns at once and leaves the target with what it has so far; OnAdd then drops
// a point that is not placed on both sides.
void DlgTextureByRefPt::Pick(VtnTexRefPoint* target, bool isNew)
{
    DCompTree& doc = m_Owner->Doc();
    // The dialog can be closed while the click is awaited, so the token is tested before members
    // are touched again.
    const CmdAliveToken alive = m_Owner->AliveToken();
    GPointDouble point;
    GCompSel* selection = nullptr;
    const int result = doc.GetEntFromClick(nullptr, 2, 17, 0, 0, nullptr, point, nullptr, &selection, 1, this);
    const std::unique_ptr<GCompSel> owned(selection);
    if (!alive || result != 0 || !target)
        return;
    VtnTextureMap* photo = m_Owner->CurrentPhoto();
    if (!photo)
        return;
    const bool image = m_Owner->ImageShown();
    if (image) {
        const double w = photo->m_Texture && photo->m_Texture->m_Width > 0 ? photo->m_Texture->m_Width : 1.0;
        const double h = photo->m_Texture && photo->m_Texture->m_Height > 0 ? photo->m_Texture->m_Height : 1.0;
        // The photo plane is as large as the photo in pixels, so dividing gives fractions, with v
        // counted from the opposite edge. On a 4000 by 3000 photo a click at (1000, 750) gives u
        // 0.25 and v 0.75; ShowMarkers does the reverse.
        target->u = point.x / w;
        target->v = 1.0 - point.y / h;
    } else {
        target->x = point.x, target->y = point.y, target->z = point.z;
        GPointDouble lo, hi;
        double diagonal = 1.0;
        if (m_Owner->Source() && m_Owner->Source()->m_Entity &&
            m_Owner->Source()->m_Entity->GetBoundingBox(lo, hi, 0) == 0)
            diagonal = GPointDouble::Distance(lo, hi);
        // The viewing direction is kept with the length of the mesh's bounding box diagonal, or 1
        // when there is no box.
        target->m_Direction = doc.GetViewDirection() * diagonal;
    }
    // A new point has no row yet, so its fields are filled directly; SelectionRefresh would read
    // the selected row instead.
    if (isNew) {
        if (image)
            m_U = target->u, m_V = target->v;
        else
            m_X = target->x, m_Y = target->y, m_Z = target->z;
        UpdateData(false);
    } else {
        SelectionRefresh();
    }
    // The next click lands on the other side.
    m_Owner->ToggleImage();
    if (!alive)
        return;
    // From OnAdd the count goes from 0 to 1 with the first click, and being odd asks for the
    // second; that one makes it 2 and ends the chain.
    ++m_Clicks;
    if (m_Clicks % 2 == 1)
        Pick(target, isNew);
    if (alive && Placed(*target))
        m_Owner->RedrawCamera();
}

// The clicks fill a local point, and only a point placed on both sides is copied to the heap,
// given to the photo and listed. An abandoned pick therefore leaves nothing to undo in the photo.
void DlgTextureByRefPt::OnAdd()
{
    VtnTextureMap* photo = m_Owner->CurrentPhoto();
    if (!photo)
        return;
    const std::string name = "Point_" + std::to_string(photo->m_RefPoints.m_Count + 1);
    VtnTexRefPoint point(VtnString::FromUtf8(name.c_str()), 0, 0, 0, 0, 0);
    m_Clicks = 0;
    m_Owner->SetModified();
    m_X = m_Y = m_Z = m_U = m_V = 0.0;
    UpdateData(false);
    const CmdAliveToken alive = m_Owner->AliveToken();
    Pick(&point, true);
    // Besides closing the dialog, the user may have chosen another photo during the pick; the
    // point must not go to either of them then.
    if (!alive || m_Owner->CurrentPhoto() != photo)
        return;
    if (Placed(point)) {
        auto* kept = new VtnTexRefPoint(point);
        photo->m_RefPoints.RecordNewElm_I(kept);
        const int row = AddString(IDC_LIST, name);
        SetItemData(IDC_LIST, row, reinterpret_cast<intptr_t>(kept));
        SetCurSel(IDC_LIST, row);
        m_List.BeginEdit();
        // The first point makes the camera page read-only, as the camera now comes from the
        // points.
        m_Owner->CamDefPage().ShowAndLock();
    }
    SelectionRefresh();
    UpdateExport();
}

void DlgTextureByRefPt::OnModify()
{
    m_Owner->SetModified();
    Pick(SelectedPoint(), false);
}

void DlgTextureByRefPt::OnRemove()
{
    VtnTextureMap* photo = m_Owner->CurrentPhoto();
    const int row = GetCurSel(IDC_LIST);
    if (!photo || row < 0)
        return;
    m_Owner->SetModified();
    // The pointer has to be read before the row goes, as it goes with the row.
    auto* point = reinterpret_cast<VtnTexRefPoint*>(GetItemData(IDC_LIST, row));
    DeleteString(IDC_LIST, row);
    for (unsigned long i = 0; i < photo->m_RefPoints.m_Count; ++i)
        if (photo->m_RefPoints.GetAt(i) == point) {
            photo->m_RefPoints.RemoveElm(i, 1);
            delete point;
            break;
        }
    const int count = GetCount(IDC_LIST);
    // The row that moves up is selected, or the new last one: removing row 3 of 0 to 3 selects row
    // 2. OnRemoveAll relies on this to go on.
    if (count > 0)
        SetCurSel(IDC_LIST, row < count ? row : count - 1);
    SelectionRefresh();
    UpdateExport();
    m_Owner->RedrawCamera();
    if (count == 0) {
        // No point left: the camera they gave goes too.
        photo->m_CamDef.Reset();
        m_Owner->RedrawCamera();
        m_Owner->CamDefPage().LoadFromPhoto(photo);
        m_Owner->CamDefPage().ShowAndLock();
    }
}

void DlgTextureByRefPt::OnRemoveAll()
{
    m_Owner->SetModified();
    if (GetCount(IDC_LIST) == 0)
        return;
    SetCurSel(IDC_LIST, 0);
    // OnRemove selects another row as long as one is left, so the loop ends with the last point,
    // which also resets the camera.
    while (GetCurSel(IDC_LIST) >= 0)
        OnRemove();
}

// Unlike OnRemove, this keeps the photo's camera definition. The rows go first because they hold
// pointers to the points deleted next.
void DlgTextureByRefPt::DeleteAllPoints()
{
    VtnTextureMap* photo = m_Owner->CurrentPhoto();
    SetCurSel(IDC_LIST, -1);
    ResetContent(IDC_LIST);
    if (photo) {
        for (unsigned long i = 0; i < photo->m_RefPoints.m_Count; ++i)
            delete photo->m_RefPoints.GetAt(i);
        photo->m_RefPoints.Empty();
    }
    SelectionRefresh();
    UpdateExport();
}

void DlgTextureByRefPt::OnImport()
{
    m_Clicks = 0;
    VtnTextureMap* photo = m_Owner->CurrentPhoto();
    if (!photo)
        return;
    VtnFileDialog dlg(true, {}, {}, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, Text(IdsRefFilter));
    dlg.SetTitle(Text(IdsRefTitle));
    if (dlg.DoModal() != IDOK)
        return;
    photo->ReadRefPoints(VtnString::FromUtf8(dlg.GetPathName().c_str()));
    Fill(photo);
    m_Owner->SetModified();
    UpdateExport();
    m_Owner->CamDefPage().ShowAndLock();
    m_Owner->RedrawCamera();
}

void DlgTextureByRefPt::OnExport()
{
    VtnTextureMap* photo = m_Owner->CurrentPhoto();
    if (!photo)
        return;
    VtnFileDialog dlg(false, "txt", {}, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, Text(IdsRefFilter));
    dlg.SetTitle(Text(IdsRefTitle));
    if (dlg.DoModal() != IDOK)
        return;
    photo->SaveRefPoints(VtnString::FromUtf8(dlg.GetPathName().c_str()));
}

// The cleaned name goes to the point, and back to the row if cleaning changed it. Replacing a row
// loses its item data and selection, so both are set again.
void DlgTextureByRefPt::OnRenamed(int row)
{
    if (row < 0 || row >= GetCount(IDC_LIST))
        return;
    auto* point = reinterpret_cast<VtnTexRefPoint*>(GetItemData(IDC_LIST, row));
    if (!point)
        return;
    const std::string name = CleanName(GetRowText(IDC_LIST, row));
    point->m_Name = VtnString::FromUtf8(name.c_str());
    if (name != GetRowText(IDC_LIST, row)) {
        DeleteString(IDC_LIST, row);
        InsertString(IDC_LIST, row, name);
        SetItemData(IDC_LIST, row, reinterpret_cast<intptr_t>(point));
        SetCurSel(IDC_LIST, row);
    }
}
