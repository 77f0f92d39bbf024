/*
 * Edits the mesh defaults and applies representation and transparency to the selected meshes. The
 * representation lists share one name table whose index is the stored number, so a list position
 * converts directly to a RepresentationType. Transparency goes through a slider position that
 * SliderPosition and OpacityAt convert from and to the 0 to 255 value kept in each component.
 * Moving the slider or choosing an entry writes the components at once; the defaults wait in
 * members for StorePreferences.
 */
#include "app/commands/edit/DlgAspectMesh.h"

#include "app/commands/edit/DlgAspect.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/Preference.h"

namespace {
// Indexed by representation number.
const char* const kRepresentations[] = {
    "Smooth", "Flat", "Wire", "Smooth + Wire", "Flat + Wire", "Smooth + Rotation wire", "Flat + Rotation wire",
    "Texture", "Inspection",
};
}

DlgAspectMesh::DlgAspectMesh(DlgAspect* owner) : DlgAspectCompPage(IDD, "Mesh", owner)
{
    Layout(
        [this] {
            AddLabel(20001, "Number of triangles to be drawn dynamically");
            AddEdit(IDC_DEFAULT_NB_TRI, VtnStyleSameRow).Size(90);
            AddLabel(20002, "Representation");
            AddComboBox(IDC_DEFAULT_REPRESENTATION, VtnStyleSameRow | VtnStyleDropDownList);
        },
        [this] {
            AddComboBox(IDC_REPRESENTATION, VtnStyleDropDownList);
            AddLabel(IDC_TRANSPARENCY_LABEL, "Transparency");
            AddSlider(IDC_TRANSPARENCY, VtnStyleSameRow).Size(160);
            AddLabel(IDC_TRANSPARENCY_TEXT, "", VtnStyleSameRow).Size(50);
            AddEdit(IDC_TRANSPARENCY_EDIT, VtnStyleHidden);
        });
    OnSelChange(IDC_REPRESENTATION, [this] { ApplyRepresentation(); });
    OnScroll(IDC_TRANSPARENCY, [this] { ApplyTransparency(); });
}

// The component value is an opacity, 255 meaning opaque. An average of 140 gives 100 - 54.9 - 9 =
// 36.1, so position 36; 255 gives -9, which is raised to 0.
int DlgAspectMesh::SliderPosition(double a)
{
    const double p = 100.0 - a / 2.55 - 9.0;
    return p < 0 ? 0 : int(p);
}

// Position p stands for p + 9 percent transparency, so position 40 is 49 percent and gives 0.51 *
// 255 = 130. Position 0 is fully opaque, which makes the first step jump from 0 to 10 percent.
int DlgAspectMesh::OpacityAt(int p)
{
    if (p <= 0)
        return 255;
    return int((1.0 - (p + 9) / 100.0) * 255.0);
}

std::vector<DComp*> DlgAspectMesh::Components() const
{
    return ToVector(m_Owner->m_Meshes);
}

void DlgAspectMesh::FillSelection()
{
    SetRange(IDC_TRANSPARENCY, 0, 81);
    for (const char* r : kRepresentations)
        AddString(IDC_REPRESENTATION, r);
    int representation = 0;
    // With mixed or out-of-range representations no entry is selected.
    if (Common<int>([](DComp* c) { return int(c->m_Representation); }, representation) && representation >= 0 &&
        representation < GetCount(IDC_REPRESENTATION))
        SetCurSel(IDC_REPRESENTATION, representation);
    double sum = 0;
    const std::vector<DComp*> meshes = Components();
    for (DComp* c : meshes)
        sum += c->m_Transparency;
    // The base calls this with at least one mesh, so the division is defined. Opacities of 255 and
    // 25 average 140 and show position 36; the meshes keep their own values until the slider
    // moves.
    m_Slider = SliderPosition(sum / double(meshes.size()));
}

void DlgAspectMesh::AfterOpening()
{
    UpdateData(false);
    // The percentage label is not among RightControls, so with no mesh selected it stays visible
    // but blank.
    if (!Components().empty())
        SetItemText(IDC_TRANSPARENCY_TEXT, std::to_string(m_Slider > 0 ? m_Slider + 9 : 0) + " %");
}

void DlgAspectMesh::SetFromPreference(const Preference& p)
{
    // The method can run again on the same page, so the names are added just once. They must be in
    // the list before UpdateData selects one by index.
    if (GetCount(IDC_DEFAULT_REPRESENTATION) == 0)
        for (const char* r : kRepresentations)
            AddString(IDC_DEFAULT_REPRESENTATION, r);
    m_DefaultColor.SetColor(p.m_ColorTriangulation);
    m_DefaultNbTri = p.m_DispNbTriDyn;
    m_DefaultRepresentation = p.m_RepresType;
    UpdateData(false);
}

void DlgAspectMesh::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEFAULT_NB_TRI, m_DefaultNbTri);
    dx.ComboIndex(IDC_DEFAULT_REPRESENTATION, m_DefaultRepresentation);
    if (!Components().empty())
        dx.Slider(IDC_TRANSPARENCY, m_Slider);
}

void DlgAspectMesh::StorePreferences(Preference& p)
{
    p.m_ColorTriangulation = uint32_t(m_DefaultColor.GetColor());
    p.m_RepresType = m_DefaultRepresentation;
    // A budget under 10 is raised, so 3 typed is stored as 10.
    p.m_DispNbTriDyn = m_DefaultNbTri < 10 ? 10 : m_DefaultNbTri;
}

void DlgAspectMesh::ApplyRepresentation()
{
    const int index = GetCurSel(IDC_REPRESENTATION);
    // No entry is selected, so the meshes keep their representations.
    if (index < 0)
        return;
    for (DComp* c : Components())
        c->m_Representation = RepresentationType(index);
    Repaint();
}

void DlgAspectMesh::ApplyTransparency()
{
    const int p = GetPos(IDC_TRANSPARENCY);
    m_Slider = p;
    SetItemText(IDC_TRANSPARENCY_TEXT, std::to_string(p > 0 ? p + 9 : 0) + " %");
    const int opacity = OpacityAt(p);
    for (DComp* c : Components())
        c->m_Transparency = uint8_t(opacity);
    Repaint();
}

// Applies the representation explicitly after selecting it. The triangle budget has no
// right-column counterpart and the transparency no default, so neither is copied.
void DlgAspectMesh::CopyToSelection()
{
    SetCurSel(IDC_REPRESENTATION, GetCurSel(IDC_DEFAULT_REPRESENTATION));
    ApplyRepresentation();
}

void DlgAspectMesh::CopyToDefaults()
{
    SetCurSel(IDC_DEFAULT_REPRESENTATION, GetCurSel(IDC_REPRESENTATION));
}
