/*
 * Colours a copy of the single selected mesh from the selected colour clouds and, on OK, puts that
 * copy in the mesh's place. Start takes the selection before the window exists; OnPreview then
 * builds the coloured copy, and OnOK either uses the copy already shown or asks OnPreview for one.
 * The shared state is m_Preview: while it is set, a copy sits in the document's temporary group
 * and the mesh and clouds are hidden. RemovePreview reverses that, and runs when the distance or
 * one of the two choices changes.
 */
#include "app/commands/mesh/DlgPolyColor.h"

#include <cmath>
#include <memory>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char* const kSection = "DlgPolyColor";
const unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

// A null component or one without a cloud entity does not count, so callers can pass table entries
// unchecked. Types other than 2 and 3 are refused.
bool IsColourCloud(const DCloud* comp)
{
    if (!comp || !comp->m_Entity)
        return false;
    const short type = comp->m_Entity->GetType();
    return type == 2 || type == 3;
}

}  // namespace

// One colour cloud among the selected clouds is enough; TakeSelection skips the others. The menu
// handler uses the same test, so the command is enabled under the condition on which Start opens
// the dialog.
bool DlgPolyColor::Fits(const DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count != 1)
        return false;
    for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i)
        if (IsColourCloud(doc.m_SelCloud.GetAt(i)))
            return true;
    return false;
}

DlgPolyColor* DlgPolyColor::Start(DCompTree& doc)
{
    // The unique_ptr frees the dialog when the selection does not fit. Once DeleteOnClose is set
    // the window owns the object, and release gives up this second ownership.
    auto dialog = std::make_unique<DlgPolyColor>(doc);
    if (!dialog->TakeSelection())
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->DeleteOnClose();
    return dialog.release();
}

DlgPolyColor::DlgPolyColor(DCompTree& doc) : CmdModelessDialog(IDD, "Update colored mesh", &doc), m_Doc(doc)
{
    CIniFile ini{VtnString(kSection)};
    // Anything stored other than 1 falls back to 0, so the value stays a valid index for the two
    // radio buttons: a stored 7 selects the first one.
    m_DistType = ini.Load(VtnString("m_DistType"), 0l, kFlags) == 1 ? 1 : 0;
    m_Dist = static_cast<float>(ini.Load(VtnString("m_Dist"), 0.0f, kFlags));
    // The stored distance may be anything; a NaN, an infinity or a negative number becomes 0.
    if (!std::isfinite(m_Dist) || m_Dist < 0.0f)
        m_Dist = 0.0f;
    m_UseDefCol = ini.Load(VtnString("m_UseDefCol"), 0l, kFlags) == 1 ? 1 : 0;
    m_DefaultColorButton.SetColor(ini.LoadColor(VtnString("m_DefaultColor"), kDefaultColor, kFlags) & 0xFFFFFFul);
    DeclareControls();
    OnClicked(IDC_DIST_TYPE_SIZE, [this] { OnDistType(); });
    OnClicked(IDC_DIST_TYPE_VALUE, [this] { OnDistType(); });
    OnClicked(IDC_KEEP_COLOR, [this] { RemovePreview(); });
    OnClicked(IDC_ALWAYS_DEFAULT, [this] { RemovePreview(); });
    OnChanged(IDC_DIST, [this] { RemovePreview(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreview(); });
}

DlgPolyColor::~DlgPolyColor()
{
    // Called at this level because a virtual call made from the base destructor would no longer
    // reach this class's OnStop.
    EndInDestructor();
}

void DlgPolyColor::DeclareControls()
{
    AddGroupBox(IDC_GROUP_DIST, "Distance of the cloud points");
    AddRadio(IDC_DIST_TYPE_SIZE, "Only if the distance to vertex is less than 1% of the mesh size", VtnStyleGroup,
             IDC_GROUP_DIST);
    AddRadio(IDC_DIST_TYPE_VALUE, "If the distance to vertex is less than:", 0, IDC_GROUP_DIST);
    AddEdit(IDC_DIST, VtnStyleSameRow, IDC_GROUP_DIST);
    AddGroupBox(IDC_GROUP_COLOR, "Vertices without a cloud point");
    AddRadio(IDC_KEEP_COLOR, "Previous color, if any, is overwritten ONLY if one point in the cloud can provide the color",
             VtnStyleGroup, IDC_GROUP_COLOR);
    AddRadio(IDC_ALWAYS_DEFAULT, "Previous color, if any, is ALWAYS overwritten", 0, IDC_GROUP_COLOR);
    AddButton(IDC_DEFAULT_COLOR, "Default color", 0, IDC_GROUP_COLOR);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

bool DlgPolyColor::TakeSelection()
{
    if (!Fits(m_Doc))
        return false;
    // The three vectors are filled together, so one index names a cloud, its component and its
    // visibility at the start.
    for (unsigned long i = 0; i < m_Doc.m_SelCloud.m_Count; ++i) {
        DCloud* comp = m_Doc.m_SelCloud.GetAt(i);
        if (!IsColourCloud(comp))
            continue;
        m_Clouds.push_back(comp->m_Entity);
        m_CloudComps.push_back(comp);
        m_CloudVisible.push_back(comp->IsVisible(nullptr));
    }
    m_Mesh = m_Doc.m_SelPoly.GetAt(0);
    m_MeshVisible = m_Mesh->IsVisible(nullptr);
    return true;
}

bool DlgPolyColor::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    m_DefaultColorButton.SubclassDlgItem(IDC_DEFAULT_COLOR, *this, [](int, unsigned long, int) {});
    ShowItem(IDC_DIST, m_DistType == 1);
    RemovePreview();
    return true;
}

void DlgPolyColor::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_DIST_TYPE_SIZE, m_DistType);
    dx.Radio(IDC_KEEP_COLOR, m_UseDefCol);
    dx.Text(IDC_DIST, m_Dist);
}

void DlgPolyColor::OnDistType()
{
    if (!UpdateData(true))
        return;
    ShowItem(IDC_DIST, m_DistType == 1);
    RemovePreview();
}

void DlgPolyColor::RemovePreview()
{
    if (!m_Preview)
        return;
    // The component leaves the document before it is deleted, or the document would keep a
    // dangling pointer. The visibility noted by TakeSelection then decides what is shown again, so
    // something hidden before the command stays hidden.
    m_Doc.CompRemove(m_Preview, 0);
    delete m_Preview;
    m_Preview = nullptr;
    if (m_MeshVisible)
        m_Mesh->SetVisible(false, nullptr);
    for (size_t i = 0; i < m_CloudComps.size(); ++i)
        if (m_CloudVisible[i])
            m_CloudComps[i]->SetVisible(false, nullptr);
    m_Doc.Invalidate(0);
}

void DlgPolyColor::OnPreview()
{
    if (!m_Mesh || !UpdateData(true))
        return;
    RemovePreview();
    CmdFailure::Guard([&] {
        // The copy stays in a unique_ptr until the colours are computed. If the computation
        // throws, the copy is freed, m_Preview stays null and the mesh has not yet been hidden.
        auto preview = std::make_unique<DPolyhedron>(*m_Mesh);
        const unsigned long colour = m_DefaultColorButton.SwatchColor();
        // The lowest byte goes first: 0x628F9B becomes 155, 143, 98.
        unsigned char rgb[3] = {static_cast<unsigned char>(colour & 0xFF),
                                static_cast<unsigned char>((colour >> 8) & 0xFF),
                                static_cast<unsigned char>((colour >> 16) & 0xFF)};
        // The first choice is passed as distance 0, so a typed 0 under the second choice gives the
        // same call.
        const float distance = m_DistType == 1 ? m_Dist : 0.0f;
        TableSimpleOf<GCloud> clouds;
        for (GCloud* cloud : m_Clouds)
            clouds.RecordNewElm_I(cloud);
        CmdThermometer progress;
        preview->m_Entity->PutColorOnVertex(clouds, distance, m_UseDefCol, rgb, &progress);
        m_Mesh->SetInvisible(false, nullptr);
        m_Preview = preview.release();
        m_Doc.CompInsert(m_Preview, 0, m_Doc.m_GroupTemp, 0);
        m_Preview->m_Representation = REPR_TEXTURED;
        m_Preview->DeleteDisplayList();
        for (DCloud* cloud : m_CloudComps)
            cloud->SetInvisible(false, nullptr);
        m_Doc.Invalidate(0);
    });
}

void DlgPolyColor::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString("m_UseDefCol"), m_UseDefCol, kFlags);
    ini.Save(VtnString("m_DistType"), m_DistType, kFlags);
    // The distance is stored only when it was in use and positive, so a run with the first choice
    // keeps the last useful one.
    if (m_DistType == 1 && m_Dist > 0.0f)
        ini.Save(VtnString("m_Dist"), m_Dist, kFlags);
    ini.SaveColor(VtnString("m_DefaultColor"), m_DefaultColorButton.SwatchColor(), kFlags);
}

void DlgPolyColor::OnOK()
{
    if (!UpdateData(true))
        return;
    if (!m_Preview)
        OnPreview();
    // Still no preview means that the computation failed or was refused. The dialog stays open and
    // no settings are saved.
    if (!m_Preview)
        return;
    SaveSettings();
    CmdFailure::Guard([&] {
        UndoScope step(m_Doc);
        DPolyhedron* result = m_Preview;
        // The copy leaves the temporary group and m_Preview is cleared before the insertion, so
        // the RemovePreview run by OnStop cannot delete the component that is now the result.
        m_Doc.CompRemove(result, 0);
        m_Preview = nullptr;
        result->SetName(m_Mesh->GetName().m_Wide);
        // The copy is visible whether or not the mesh was.
        result->SetVisible(false, nullptr);
        m_Doc.CompMoveInTrash(m_Mesh, 1);
        m_Doc.CompInsertUndo(result, 0, m_Doc.m_GroupMesh, 3, 0);
        for (size_t i = 0; i < m_CloudComps.size(); ++i)
            if (m_CloudVisible[i]) {
                // The preview hid the clouds outside this undo step. Showing them first makes the
                // second call start from the visible state they had before the command, which is
                // the state an undo has to bring back.
                m_CloudComps[i]->SetVisible(false, nullptr);
                m_CloudComps[i]->SetInvisible(true, nullptr);
            }
        step.Close();
    });
    m_Doc.RePaint(3);
    Stop();
}

namespace {

enum : int { ID_UPDATE_COLORED_MESH = 33019 };

void OnUpdateColoredMesh(WndChild& child)
{
    // The dialog deletes itself when it closes.
    DlgPolyColor::Start(*child.GetTree());
}

void OnUpdateUpdateColoredMesh(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(DlgPolyColor::Fits(*child.GetTree()));
}

// The constructor of this static object registers both handlers during program start-up.
const CommandRegistration s_UpdateColoredMesh(ID_UPDATE_COLORED_MESH, &OnUpdateColoredMesh,
                                              &OnUpdateUpdateColoredMesh);

}  // namespace
