/*
 * Edits the camera of the current photo: origin, orientation angles, lens and sensor geometry, and
 * a table of radial distortion. LoadFromPhoto copies the photo's definition into the members and
 * controls; each accepted edit goes back through StoreToPhoto, after which the owner redraws the
 * camera. The photo keeps its angles by axis, while m_A holds them in the order of the three
 * fields, which depends on the convention. m_Writing is raised while the code fills edits itself,
 * so that the change handlers ignore those writes. Camera files pass through
 * CameraDefFile::Values, and the page is locked while the photo has reference points.
 */
#include "app/commands/mesh/DlgTextureByCamDef.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/commands/mesh/DlgTextureByRefPt.h"
#include "app/commands/mesh/DlgTextureMap.h"
#include "app/shell/DlgGenericEnterValue.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnListCtrl.h"
#include "platform/ui/VtnUi.h"
#include "scene/annotation/CmdText.h"
#include "scene/colorscale/ColorGradient.h"

namespace {

enum : int {
    IdsDistance = 825,
    IdsDistortion = 826,
    IdsCamFilterSave = 832,
    IdsCamFilterOpen = 869,
    IdsCameraDefinition = 777,
    IdsConfirmDelete = 841,
    IdsCcdQuestion = 867,
    IdsNoPhoto = 870,
    IdsEnterNumber = 61713
};

const CmdTextEntry kTexts[] = {
    {IdsDistance, "Distance"},
    {IdsDistortion, "Distortion"},
    {IdsCamFilterSave, "Camera definition file (*.cam)|*.cam||"},
    {IdsCamFilterOpen, "Camera definition file (*.cam)|*.cam|Other files (*.*)|*.*||"},
    {IdsCameraDefinition, "Camera definition"},
    {IdsConfirmDelete, "Please confirm you want to delete the line with\n\nRadial Distance: %s\nRadial Distortion: %s"},
    {IdsCcdQuestion, "Warning! In the camera definition file imported, the Pixel size does not correspond to the CCD "
                     "Size and to the Picture.\nClick OK to correct it automatically or cancel to continue."},
    {IdsNoPhoto, "Please select an item in the texture list before loading a camera definition."},
    {IdsEnterNumber, "Enter a number."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Both the change handlers and SetEditable walk this list, so an edit missing from it would
// neither be stored when typed in nor be disabled by the lock.
const int kEdits[] = {DlgTextureByCamDef::IDC_X,        DlgTextureByCamDef::IDC_Y,     DlgTextureByCamDef::IDC_Z,
                      DlgTextureByCamDef::IDC_A1,       DlgTextureByCamDef::IDC_A2,    DlgTextureByCamDef::IDC_A3,
                      DlgTextureByCamDef::IDC_FOCAL,    DlgTextureByCamDef::IDC_PIXEL_SIZE,
                      DlgTextureByCamDef::IDC_CCD_X,    DlgTextureByCamDef::IDC_CCD_Y,
                      DlgTextureByCamDef::IDC_XPPA,     DlgTextureByCamDef::IDC_YPPA};

std::string Format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// "%g" with short exponents, as the CCD coupling writes its values.
float Coupled(double value)
{
    VtnString text(Format("%g", value).c_str());
    ColorGradient::SuppresZero(text);
    return static_cast<float>(CameraDefFile::LeadingNumber(text.ToUtf8()));
}

// Replaces the first two "%s" of text by the values (neither value is
// searched for a further "%s").
std::string Fill(const std::string& text, const std::string& first, const std::string& second)
{
    std::string out;
    size_t from = 0;
    int used = 0;
    // The search resumes behind each placeholder in the original text, never in the output, so a
    // value that itself contains "%s" stays as it is. With fewer than two placeholders the
    // remaining values are left out.
    for (size_t at = text.find("%s"); at != std::string::npos && used < 2; at = text.find("%s", from)) {
        out += text.substr(from, at - from) + (used++ ? second : first);
        from = at + 2;
    }
    return out + text.substr(from);
}

// The whole text must be one finite number, apart from blanks around it: " +2.5 " gives 2.5, while
// "12 mm", "inf" and blank text fail. A false result can still have changed value ("12 mm" leaves
// 12 in it), so a caller that must keep its old number passes a temporary.
bool ParseNumber(const std::string& text, double& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // std::from_chars accepts a minus sign but no plus sign, so the plus is skipped by hand.
    if (i < text.size() && text[i] == '+')
        ++i;
    const char* last = text.data() + text.size();
    while (last > text.data() + i && (last[-1] == ' ' || last[-1] == '\t'))
        --last;
    const auto r = std::from_chars(text.data() + i, last, value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

}  // namespace

DlgTextureByCamDef::DlgTextureByCamDef(DlgTextureMap* owner) : VtnDialog(IDD, "Camera definition"), m_Owner(owner)
{
    DeclareControls();
    for (int id : {IDC_AERIAL_OPK, IDC_AERIAL_POK, IDC_TERRESTRIAL_POK, IDC_RADIANS, IDC_DEGREES, IDC_GRADS})
        OnClicked(id, [this] { OnConventionOrUnit(); });
    for (int id : kEdits) {
        // The two CCD sizes and the pixel size depend on each other through the photo's pixel
        // counts, so they get the handler that recalculates the other two.
        if (id == IDC_CCD_X || id == IDC_CCD_Y || id == IDC_PIXEL_SIZE)
            OnChanged(id, [this, id] { OnCcdEdit(id); });
        else
            OnChanged(id, [this, id] { OnEdit(id); });
    }
    OnClicked(IDC_UNLOCK, [this] { OnUnlock(); });
    OnClicked(IDC_ROW_ADD, [this] { OnRowAdd(); });
    OnClicked(IDC_ROW_EDIT, [this] { OnRowEdit(); });
    OnClicked(IDC_ROW_DEL, [this] { OnRowDel(); });
    OnClicked(IDC_SAVE, [this] { OnSaveFile(); });
    OnClicked(IDC_LOAD, [this] { OnLoadFile(); });
}

void DlgTextureByCamDef::DeclareControls()
{
    AddGroupBox(IDC_GROUP_ORIGIN, "Camera origin");
    AddLabel(3020, "X", 0, IDC_GROUP_ORIGIN);
    AddEdit(IDC_X, VtnStyleSameRow, IDC_GROUP_ORIGIN);
    AddLabel(3021, "Y", 0, IDC_GROUP_ORIGIN);
    AddEdit(IDC_Y, VtnStyleSameRow, IDC_GROUP_ORIGIN);
    AddLabel(3022, "Z", 0, IDC_GROUP_ORIGIN);
    AddEdit(IDC_Z, VtnStyleSameRow, IDC_GROUP_ORIGIN);
    AddGroupBox(IDC_GROUP_ANGLES, "Camera orientation", VtnStyleSameRow);
    AddLabel(IDC_A1_LABEL, "Omega / X  ", 0, IDC_GROUP_ANGLES);
    AddEdit(IDC_A1, VtnStyleSameRow, IDC_GROUP_ANGLES);
    AddLabel(IDC_A2_LABEL, "Omega / X  ", 0, IDC_GROUP_ANGLES);
    AddEdit(IDC_A2, VtnStyleSameRow, IDC_GROUP_ANGLES);
    AddLabel(IDC_A3_LABEL, "Kappa / Z  ", 0, IDC_GROUP_ANGLES);
    AddEdit(IDC_A3, VtnStyleSameRow, IDC_GROUP_ANGLES);
    AddGroupBox(IDC_GROUP_CONVENTION, "Convention", VtnStyleSameRow);
    AddRadio(IDC_AERIAL_OPK, "Aerial OPK photogrammetry", VtnStyleGroup, IDC_GROUP_CONVENTION);
    AddRadio(IDC_AERIAL_POK, "Aerial POK photogrammetry", 0, IDC_GROUP_CONVENTION);
    AddRadio(IDC_TERRESTRIAL_POK, "Terrestrial POK photogrammetry", 0, IDC_GROUP_CONVENTION);
    AddGroupBox(IDC_GROUP_UNIT, "Unit", VtnStyleSameRow);
    AddRadio(IDC_RADIANS, "Radians", VtnStyleGroup, IDC_GROUP_UNIT);
    AddRadio(IDC_DEGREES, "Degrees", 0, IDC_GROUP_UNIT);
    AddRadio(IDC_GRADS, "Grads", 0, IDC_GROUP_UNIT);
    AddGroupBox(IDC_GROUP_GEOMETRY, "Geometry");
    AddLabel(3023, "Focal length:", 0, IDC_GROUP_GEOMETRY);
    AddEdit(IDC_FOCAL, VtnStyleSameRow, IDC_GROUP_GEOMETRY);
    AddLabel(3024, "Pixel size on CCD:", 0, IDC_GROUP_GEOMETRY);
    AddEdit(IDC_PIXEL_SIZE, VtnStyleSameRow, IDC_GROUP_GEOMETRY);
    AddLabel(3027, "Xppa", 0, IDC_GROUP_GEOMETRY);
    AddEdit(IDC_XPPA, VtnStyleSameRow, IDC_GROUP_GEOMETRY);
    AddLabel(3028, "Yppa", 0, IDC_GROUP_GEOMETRY);
    AddEdit(IDC_YPPA, VtnStyleSameRow, IDC_GROUP_GEOMETRY);
    AddGroupBox(IDC_GROUP_CCD, "CCD size", VtnStyleSameRow);
    AddLabel(3025, "Width X", 0, IDC_GROUP_CCD);
    AddEdit(IDC_CCD_X, VtnStyleSameRow, IDC_GROUP_CCD);
    AddLabel(3026, "Height Y", 0, IDC_GROUP_CCD);
    AddEdit(IDC_CCD_Y, VtnStyleSameRow, IDC_GROUP_CCD);
    AddGroupBox(IDC_GROUP_DISTORTION, "Radial lens distortion", VtnStyleSameRow);
    AddListView(IDC_DISTORTION, 0, IDC_GROUP_DISTORTION);
    AddButton(IDC_ROW_ADD, "Add", 0, IDC_GROUP_DISTORTION);
    AddButton(IDC_ROW_EDIT, "Edit", VtnStyleSameRow, IDC_GROUP_DISTORTION);
    AddButton(IDC_ROW_DEL, "Del", VtnStyleSameRow, IDC_GROUP_DISTORTION);
    AddButton(IDC_LOAD, "Load...");
    AddButton(IDC_SAVE, "Save...", VtnStyleSameRow);
    AddButton(IDC_UNLOCK, "Make parameters editable and delete all reference points.", VtnStyleSameRow | VtnStyleHidden);
    AddLabel(IDC_UNIT_NOTE, "All values must be in the same unit as your Vortana 3D model", VtnStyleSameRow);
}

bool DlgTextureByCamDef::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    for (int i = 0; i < 3; ++i) {
        const std::string name = GetItemText(IDC_A1_LABEL + i);
        const size_t slash = name.find(" /");
        if (slash != std::string::npos && slash > 0)
            m_AngleNames[i] = name.substr(0, slash);
    }
    m_AngleNames[0] = "Omega";
    m_AngleNames[1] = "Phi";
    m_AngleNames[2] = "Kappa";
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    list.InsertColumn(0, Text(IdsDistance), VtnListAlign::Left, 110);
    list.InsertColumn(1, Text(IdsDistortion), VtnListAlign::Left, 110);
    list.OnColumnClick([this](int column) { OnSortColumn(column); });
    // Disabling the Edit button does not stop a row from being activated in the list, so the lock
    // is tested here as well.
    list.OnItemActivated([this](int) {
        if (m_Editable)
            OnRowEdit();
    });
    SetAngleLabels();
    // SetEditable may have been called before the window existed, when it could only remember the
    // state; this applies it to the controls.
    SetEditable(m_Editable);
    return true;
}

// Callers raise m_Writing around this call. Otherwise a change notification could run StoreToPhoto
// while only some of the fields hold their new values.
void DlgTextureByCamDef::WriteField(int id, double value, const char* pattern)
{
    SetItemText(id, Format(pattern, value));
}

bool DlgTextureByCamDef::ReadField(int id, double& value) const
{
    return ParseNumber(GetItemText(id), value);
}

void DlgTextureByCamDef::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_AERIAL_OPK, m_Convention);
    dx.Radio(IDC_RADIANS, m_Unit);
    if (dx.IsSaving())
        return;  // the edits are read by StoreToPhoto, one by one
    // The previous state is restored at the end, not simply cleared, so an exchange that runs
    // inside another guarded write does not lift the guard too early.
    const bool writing = m_Writing;
    m_Writing = true;
    // Adding an index to the first id works only while the X, Y and Z ids are consecutive; the
    // angle edits and their labels rely on the same rule.
    for (int i = 0; i < 3; ++i)
        WriteField(IDC_X + i, m_Origin[i], "%.15g");
    for (int i = 0; i < 3; ++i)
        WriteField(IDC_A1 + i, m_A[i], "%.15g");
    WriteField(IDC_FOCAL, m_Focal, "%.6g");
    WriteField(IDC_PIXEL_SIZE, m_PixelSize, "%.6g");
    WriteField(IDC_CCD_X, m_CcdX, "%.6g");
    WriteField(IDC_CCD_Y, m_CcdY, "%.6g");
    WriteField(IDC_XPPA, m_Xppa, "%.6g");
    WriteField(IDC_YPPA, m_Yppa, "%.6g");
    m_Writing = writing;
}

// Reorders the three fields into angles about X, Y and Z. Fields {10, 20, 30} give axes {20, 10,
// 30} in convention 1 and {20, 30, 10} in convention 2; any other value keeps the order.
void DlgTextureByCamDef::FieldsToAxes(int convention, const double f[3], double axes[3])
{
    switch (convention) {
    case 1: axes[0] = f[1], axes[1] = f[0], axes[2] = f[2]; break;
    case 2: axes[0] = f[1], axes[1] = f[2], axes[2] = f[0]; break;
    default: axes[0] = f[0], axes[1] = f[1], axes[2] = f[2]; break;
    }
}

// The exact inverse of FieldsToAxes: in convention 2 the axes {20, 30, 10} return to the fields
// {10, 20, 30}. A change to one switch needs the matching change in the other, or the angles would
// trade places on each load and store.
void DlgTextureByCamDef::AxesToFields(int convention, const double a[3], double f[3])
{
    switch (convention) {
    case 1: f[0] = a[1], f[1] = a[0], f[2] = a[2]; break;
    case 2: f[0] = a[2], f[1] = a[0], f[2] = a[1]; break;
    default: f[0] = a[0], f[1] = a[1], f[2] = a[2]; break;
    }
}

void DlgTextureByCamDef::SetAngleLabels()
{
    static const char* const kSuffix[3][3] = {
        {" / X", " / Y", " / Z"}, {" / Y", " / X", " / Z"}, {" / Z", " / X", " / Y"}};
    // The name shown in each field, by convention: Omega is about X, Phi
    // about Y (about Z in terrestrial), Kappa about Z (about Y).
    static const int kName[3][3] = {{0, 1, 2}, {1, 0, 2}, {1, 0, 2}};
    // The clamp protects the table lookups from a convention outside 0 to 2. For convention 2 the
    // labels read "Phi / Z", "Omega / X" and "Kappa / Y".
    const int c = std::clamp(m_Convention, 0, 2);
    for (int i = 0; i < 3; ++i)
        SetItemText(IDC_A1_LABEL + i, m_AngleNames[kName[c][i]] + kSuffix[c][i]);
}

// Succeeds only for a current photo whose texture has a positive width and height, so callers can
// divide by both. On false the two outputs are left untouched.
bool DlgTextureByCamDef::PhotoSize(int& width, int& height) const
{
    VtnTextureMap* photo = m_Owner ? m_Owner->CurrentPhoto() : nullptr;
    if (!photo || !photo->m_Texture || photo->m_Texture->m_Width <= 0 || photo->m_Texture->m_Height <= 0)
        return false;
    width = photo->m_Texture->m_Width;
    height = photo->m_Texture->m_Height;
    return true;
}

void DlgTextureByCamDef::InsertRow(int row, const std::string& distance, const std::string& distortion)
{
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    // The second column is set on the index that InsertItem returns, which need not be the row
    // asked for.
    const int at = list.InsertItem(row, distance);
    list.SetItemText(at, 1, distortion);
}

// A null photo leaves the page as it was. The members are filled even without a window; the table,
// labels and edits follow only when there is one.
void DlgTextureByCamDef::LoadFromPhoto(VtnTextureMap* photo)
{
    if (!photo)
        return;
    const VtnTextureMap::CamDef& d = photo->m_CamDef;
    m_Origin[0] = d.m_Origin.x, m_Origin[1] = d.m_Origin.y, m_Origin[2] = d.m_Origin.z;
    m_Convention = d.m_Convention;
    m_Unit = d.m_Unit;
    const double axes[3] = {d.m_Omega, d.m_Phi, d.m_Kappa};
    // The convention has to be copied before this call, as it selects the order in which the
    // angles go into the fields.
    AxesToFields(m_Convention, axes, m_A);
    m_Focal = d.m_Focal;
    m_PixelSize = d.m_PixelSize;
    m_CcdX = d.m_Sensor[0], m_CcdY = d.m_Sensor[1];
    m_Xppa = d.m_Ppa[0], m_Yppa = d.m_Ppa[1];
    if (!IsWindow())
        return;
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    list.DeleteAllItems();
    for (unsigned long i = 0; i < d.m_Distortion.GetNumber(); ++i) {
        const auto* p = d.m_Distortion.GetVertex(i);
        InsertRow(static_cast<int>(i), Format("%.15g", p->x), Format("%.15g", p->y));
    }
    SetAngleLabels();
    UpdateData(false);
}

// Reads the edits into the members and then copies the members to the current photo. An edit that
// is not a number keeps its member's last value and makes the result false, but the other values
// are still stored. Without a photo only the members are updated.
bool DlgTextureByCamDef::StoreToPhoto()
{
    bool ok = true;
    auto read = [&](int id, double& value) {
        // Parsing goes into a local because a failed parse may already have written to its
        // argument; the member changes only on success.
        double v = 0.0;
        if (ReadField(id, v))
            value = v;
        else
            ok = false;
    };
    auto readFloat = [&](int id, float& value) {
        double v = value;
        read(id, v);
        value = static_cast<float>(v);
    };
    for (int i = 0; i < 3; ++i)
        read(IDC_X + i, m_Origin[i]);
    for (int i = 0; i < 3; ++i)
        read(IDC_A1 + i, m_A[i]);
    readFloat(IDC_FOCAL, m_Focal);
    readFloat(IDC_PIXEL_SIZE, m_PixelSize);
    readFloat(IDC_CCD_X, m_CcdX);
    readFloat(IDC_CCD_Y, m_CcdY);
    readFloat(IDC_XPPA, m_Xppa);
    readFloat(IDC_YPPA, m_Yppa);
    // One message after all the edits have been read, however many of them failed.
    if (!ok)
        VtnUi::MessageBox(Text(IdsEnterNumber), MB_OK | MB_ICONEXCLAMATION);
    VtnTextureMap* photo = m_Owner ? m_Owner->CurrentPhoto() : nullptr;
    if (!photo)
        return ok;
    VtnTextureMap::CamDef& d = photo->m_CamDef;
    d.m_Origin = GPointDouble(m_Origin[0], m_Origin[1], m_Origin[2]);
    d.m_Convention = static_cast<int16_t>(m_Convention);
    d.m_Unit = static_cast<int16_t>(m_Unit);
    // With a convention outside 0 to 2 the field order is unknown, so the photo's angles stay as
    // they are.
    if (m_Convention >= 0 && m_Convention <= 2) {
        double axes[3];
        FieldsToAxes(m_Convention, m_A, axes);
        d.m_Omega = axes[0], d.m_Phi = axes[1], d.m_Kappa = axes[2];
    }
    d.m_Focal = m_Focal;
    d.m_PixelSize = m_PixelSize;
    d.m_Sensor[0] = m_CcdX, d.m_Sensor[1] = m_CcdY, d.m_Sensor[2] = 0.0f;
    d.m_Ppa[0] = m_Xppa, d.m_Ppa[1] = m_Yppa, d.m_Ppa[2] = 0.0f;
    // The photo's table is rebuilt from the list in its present row order, so sorting the list
    // also changes the order that is stored.
    d.m_Distortion.Clear();
    if (IsWindow()) {
        VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
        for (int r = 0; r < list.GetItemCount(); ++r)
            d.m_Distortion.InsertLast(GPointDouble(CameraDefFile::LeadingNumber(list.GetItemText(r, 0)),
                                                   CameraDefFile::LeadingNumber(list.GetItemText(r, 1)), 0.0),
                                      0.0f);
    }
    m_Owner->SetModified();
    return ok;
}

void DlgTextureByCamDef::SetEditable(bool editable)
{
    m_Editable = editable;
    if (!IsWindow())
        return;
    for (int id : {IDC_LOAD, IDC_ROW_ADD, IDC_ROW_DEL, IDC_ROW_EDIT})
        EnableItem(id, editable);
    for (int id : kEdits)
        EnableItem(id, editable);
    // Saving stays possible while the page is locked.
    EnableItem(IDC_SAVE, true);
}

// One or more reference points on the current photo lock the page. The unlock button and the unit
// note are shown in turn, never both.
void DlgTextureByCamDef::ShowAndLock()
{
    const bool locked = m_Owner && m_Owner->CurrentPhoto() && m_Owner->CurrentPhoto()->m_RefPoints.m_Count > 0;
    ShowItem(IDC_UNLOCK, locked);
    ShowItem(IDC_UNIT_NOTE, !locked);
    SetEditable(!locked);
}

void DlgTextureByCamDef::OnConventionOrUnit()
{
    // The old convention and unit must be taken before UpdateData(true), which overwrites the
    // members with the newly chosen buttons. They are needed to interpret the angles still shown
    // in the edits.
    const int oldConvention = m_Convention, oldUnit = m_Unit;
    // Starts from the members so that an empty edit falls back to its last value.
    double fields[3] = {m_A[0], m_A[1], m_A[2]};
    for (int i = 0; i < 3; ++i)
        ReadField(IDC_A1 + i, fields[i]);
    if (!UpdateData(true))
        return;
    if (oldConvention < 0 || oldConvention > 2 || m_Convention < 0 || m_Convention > 2)
        return;
    double axes[2][3];
    FieldsToAxes(oldConvention, fields, axes[0]);
    if (oldConvention != m_Convention || oldUnit != m_Unit) {
        // Index 0 describes the angles as they are and index 1 as they are wanted; the conversion
        // reads axes[0] and fills axes[1]. A nonzero result means that it failed, and the angles
        // are then carried over unconverted.
        short orders[2] = {static_cast<short>(oldConvention), static_cast<short>(m_Convention)};
        short units[2] = {static_cast<short>(oldUnit), static_cast<short>(m_Unit)};
        if (Matrix3x3::AnglePhotogrammetric(orders, units, axes) != 0)
            std::copy(axes[0], axes[0] + 3, axes[1]);
    } else {
        std::copy(axes[0], axes[0] + 3, axes[1]);
    }
    AxesToFields(m_Convention, axes[1], m_A);
    SetAngleLabels();
    const bool writing = m_Writing;
    m_Writing = true;
    // The new angles must be in the edits before StoreToPhoto, which reads the edits again and
    // would otherwise store the old numbers under the new convention.
    for (int i = 0; i < 3; ++i)
        WriteField(IDC_A1 + i, m_A[i], "%.15g");
    m_Writing = writing;
    StoreToPhoto();
    if (m_Owner)
        m_Owner->RedrawCamera();
}

void DlgTextureByCamDef::OnEdit(int)
{
    if (m_Writing)
        return;
    StoreToPhoto();
    if (m_Owner)
        m_Owner->RedrawCamera();
}

// Keeps width = pixel size * pixels across and height = pixel size * pixels down. For a photo of
// 6000 x 4000 pixels, typing a width of 24 gives a pixel size of 0.004 and a height of 16. The
// edit being typed in is not rewritten, and without a usable photo only its own value changes.
void DlgTextureByCamDef::OnCcdEdit(int id)
{
    if (m_Writing)
        return;
    double value = 0.0;
    if (!ReadField(id, value)) {
        VtnUi::MessageBox(Text(IdsEnterNumber), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const float typed = static_cast<float>(value);
    int width = 0, height = 0;
    const bool photo = PhotoSize(width, height);
    const bool writing = m_Writing;
    m_Writing = true;
    // Comparing with the member skips the recalculation when the text changes but not the number,
    // as from "24" to "24.0".
    if (id == IDC_CCD_X && typed != m_CcdX) {
        m_CcdX = typed;
        if (photo) {
            m_PixelSize = Coupled(double(typed) / width);
            // Uses the rounded pixel size, not the exact quotient, so the height agrees with the
            // pixel size on display.
            m_CcdY = Coupled(double(m_PixelSize) * height);
            WriteField(IDC_PIXEL_SIZE, m_PixelSize, "%g");
            WriteField(IDC_CCD_Y, m_CcdY, "%g");
        }
    } else if (id == IDC_CCD_Y && typed != m_CcdY) {
        m_CcdY = typed;
        if (photo) {
            m_PixelSize = Coupled(double(typed) / height);
            m_CcdX = Coupled(double(m_PixelSize) * width);
            WriteField(IDC_PIXEL_SIZE, m_PixelSize, "%g");
            WriteField(IDC_CCD_X, m_CcdX, "%g");
        }
    } else if (id == IDC_PIXEL_SIZE && typed != m_PixelSize) {
        // Here both sizes follow from the pixel size: 0.005 on 6000 x 4000 pixels gives 30 and 20.
        m_PixelSize = typed;
        if (photo) {
            m_CcdX = Coupled(double(typed) * width);
            m_CcdY = Coupled(double(typed) * height);
            WriteField(IDC_CCD_X, m_CcdX, "%g");
            WriteField(IDC_CCD_Y, m_CcdY, "%g");
        }
    }
    m_Writing = writing;
    StoreToPhoto();
    if (m_Owner)
        m_Owner->RedrawCamera();
}

void DlgTextureByCamDef::OnUnlock()
{
    ShowItem(IDC_UNLOCK, false);
    ShowItem(IDC_UNIT_NOTE, true);
    if (m_Owner) {
        // The points are deleted before the fields are enabled, because ShowAndLock derives the
        // lock from their number and would lock the page again while any remain.
        m_Owner->RefPtPage().DeleteAllPoints();
        UpdateData(true);
        StoreToPhoto();
        m_Owner->RedrawCamera();
    }
    SetEditable(true);
}

void DlgTextureByCamDef::OnRowAdd()
{
    DlgGenericEnterValue dlg;
    dlg.AddChoice("Rad. Distance");
    dlg.AddChoice("Rad. Distortion");
    // Results come back in the order of the choices, distance first; a cancelled or incomplete
    // entry adds nothing.
    if (dlg.DoModal() != IDOK || dlg.results.size() < 2)
        return;
    InsertRow(0, dlg.results[0], dlg.results[1]);
}

void DlgTextureByCamDef::OnRowEdit()
{
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    int row = -1;
    // Stops at the first selected row; with no selection no dialog opens.
    for (int r = 0; r < list.GetItemCount() && row < 0; ++r)
        if (list.IsItemSelected(r))
            row = r;
    if (row < 0)
        return;
    DlgGenericEnterValue dlg;
    dlg.AddChoicePair("Rad. Distance", list.GetItemText(row, 0));
    dlg.AddChoicePair("Rad. Distortion", list.GetItemText(row, 1));
    if (dlg.DoModal() != IDOK || dlg.results.size() < 2)
        return;
    list.SetItemText(row, 0, dlg.results[0]);
    list.SetItemText(row, 1, dlg.results[1]);
}

void DlgTextureByCamDef::OnRowDel()
{
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    for (int r = 0; r < list.GetItemCount(); ++r) {
        if (!list.IsItemSelected(r))
            continue;
        const std::string question = Fill(Text(IdsConfirmDelete), list.GetItemText(r, 0), list.GetItemText(r, 1));
        if (VtnUi::MessageBox(question, MB_OKCANCEL | MB_ICONWARNING) == IDOK)
            list.DeleteItem(r);
        // Only the first selected row is handled. Leaving here also avoids going on with indices
        // that the deletion has shifted.
        return;
    }
}

void DlgTextureByCamDef::OnSortColumn(int column)
{
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    if (column < 0 || column > 1)
        return;
    // A second click on the same column reverses the order; another column starts ascending.
    m_SortAscending = column == m_SortColumn ? !m_SortAscending : true;
    m_SortColumn = column;
    std::vector<double> keys;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        // Each row carries its index into keys, which the comparison gets back as item data. It is
        // renewed on every sort because the previous one moved the rows.
        list.SetItemData(r, r);
        keys.push_back(CameraDefFile::LeadingNumber(list.GetItemText(r, column)));
    }
    const bool ascending = m_SortAscending;
    // Rows are compared as numbers, so 9 comes before 10. For 2 and 5, x < y is true, which gives
    // -1 when ascending and 1 when descending; equal keys give 0.
    list.SortItems([keys, ascending](intptr_t a, intptr_t b) {
        const double x = keys[static_cast<size_t>(a)], y = keys[static_cast<size_t>(b)];
        if (x == y)
            return 0;
        return (x < y) == ascending ? -1 : 1;
    });
}

// Collects the members and the rows of the list for a camera file. Angles stay in field order, so
// they have meaning only together with the convention beside them.
CameraDefFile::Values DlgTextureByCamDef::Values() const
{
    CameraDefFile::Values v;
    for (int i = 0; i < 3; ++i) {
        v.origin[i] = m_Origin[i];
        v.angles[i] = m_A[i];
    }
    v.convention = m_Convention;
    v.unit = m_Unit;
    v.focal = m_Focal;
    v.pixelSize = m_PixelSize;
    v.ccd[0] = m_CcdX, v.ccd[1] = m_CcdY;
    v.ppa[0] = m_Xppa, v.ppa[1] = m_Yppa;
    if (IsWindow()) {
        // ListCtrl is not callable on a const dialog; the cast is used for reading the list only.
        VtnDialog& self = const_cast<DlgTextureByCamDef&>(*this);
        VtnListCtrl& list = self.ListCtrl(IDC_DISTORTION);
        for (int r = 0; r < list.GetItemCount(); ++r) {
            double d = 0.0, e = 0.0;
            // A cell that is not a number is not written.
            if (ParseNumber(list.GetItemText(r, 0), d) && ParseNumber(list.GetItemText(r, 1), e))
                v.rows.emplace_back(d, e);
        }
    }
    return v;
}

void DlgTextureByCamDef::OnSaveFile()
{
    // Values() takes its numbers from the members, so the edits are read into them first. Where an
    // edit is not a number, the file gets the last value that was.
    StoreToPhoto();
    VtnFileDialog dlg(false, "cam", {}, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, Text(IdsCamFilterSave));
    dlg.SetTitle(Text(IdsCameraDefinition));
    if (dlg.DoModal() != IDOK)
        return;
    CameraDefFile::Write(dlg.GetPathName(), Values());
}

void DlgTextureByCamDef::OnLoadFile()
{
    VtnTextureMap* photo = m_Owner ? m_Owner->CurrentPhoto() : nullptr;
    if (!photo) {
        VtnUi::MessageBox(Text(IdsNoPhoto), MB_OK | MB_ICONWARNING);
        return;
    }
    VtnFileDialog dlg(true, "cam", {}, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, Text(IdsCamFilterOpen));
    dlg.SetTitle(Text(IdsCameraDefinition));
    if (dlg.DoModal() != IDOK)
        return;
    // Reading begins from the current values, not from zeros, so whatever Read does not set
    // remains as it was.
    CameraDefFile::Values v = Values();
    CameraDefFile::Read(dlg.GetPathName(), v);
    int width = 0, height = 0;
    // The question appears only when a photo of known size disagrees with the file. Cancel does
    // not stop the loading; it keeps the sizes from the file.
    if (PhotoSize(width, height) && CameraDefFile::CcdMismatch(v, width, height) &&
        VtnUi::MessageBox(Text(IdsCcdQuestion), MB_OKCANCEL | MB_ICONWARNING) == IDOK) {
        // The pixel size is taken as right and the CCD size is derived from it: 6000 pixels at
        // 0.004 give a width of 24.
        v.ccd[0] = static_cast<float>(width) * static_cast<float>(v.pixelSize);
        v.ccd[1] = static_cast<float>(height) * static_cast<float>(v.pixelSize);
    }
    for (int i = 0; i < 3; ++i) {
        m_Origin[i] = v.origin[i];
        m_A[i] = v.angles[i];
    }
    m_Convention = v.convention;
    m_Unit = v.unit;
    m_Focal = static_cast<float>(v.focal);
    m_PixelSize = static_cast<float>(v.pixelSize);
    m_CcdX = static_cast<float>(v.ccd[0]), m_CcdY = static_cast<float>(v.ccd[1]);
    m_Xppa = static_cast<float>(v.ppa[0]), m_Yppa = static_cast<float>(v.ppa[1]);
    VtnListCtrl& list = ListCtrl(IDC_DISTORTION);
    list.DeleteAllItems();
    for (size_t i = 0; i < v.rows.size(); ++i)
        InsertRow(static_cast<int>(i), Format("%.15g", v.rows[i].first), Format("%.15g", v.rows[i].second));
    SetAngleLabels();
    // The edits must show the loaded values before StoreToPhoto, which reads them back; in the
    // other order the old text would replace what was loaded. The photo therefore receives the
    // numbers as formatted, with six significant digits for the focal length and the sensor
    // values.
    UpdateData(false);
    StoreToPhoto();
    m_Owner->RedrawCamera();
}
