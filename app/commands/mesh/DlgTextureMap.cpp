/*
 * Textures a copy of the selected mesh while the original stays hidden, and puts the copy in its
 * place on OK. Each 3D view has a plane for the current photo and switches between it and the
 * scene. SaveViews must run before m_ImageShown or m_Current changes, because these two decide
 * where a view's camera is kept; UpdateDisplay then shows the new state. SelectRow makes a list
 * row the current photo and refills both pages. RedrawCamera rebuilds the camera, its rays and the
 * framed photo in one group, and Close takes the temporary objects out again.
 */
#include "app/commands/mesh/DlgTextureMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/texture/VtnTexRefPoint.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnUi.h"
#include "scene/annotation/CNotifier.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {

enum : int {
    IdsFailedLoad = 775,
    IdsReferencePoints = 776,
    IdsCameraDefinition = 777,
    IdsOpenFilter = 703,
    IdsOpenTitle = 704,
    IdsShowImage = 705,
    IdsHideImage = 706,
    IdsMemory = 391,
    IdsOpenError = 168,
    IdsSaveTitle = 868,
    IdsCameraUnknown = 872,
    IdsInconsistentCcd = 871,
    IdsTooManyPhotos = 873
};

const CmdTextEntry kTexts[] = {
    {IdsFailedLoad, "Error! Failed to load JPEG texture file."},
    {IdsReferencePoints, "Reference points"},
    {IdsCameraDefinition, "Camera definition"},
    {IdsOpenFilter, "Jpeg file (*.jpg)|*.jpg|Bmp file (*.bmp)|*.bmp|TIF file (*.tif)|*.tif|GIF file (*.gif)|*.gif||"},
    {IdsOpenTitle, "Open texture"},
    {IdsShowImage, "Show image"},
    {IdsHideImage, "Hide image"},
    {IdsMemory, "Error ! Memory allocation problem"},
    {IdsOpenError, "Error opening the file: %s"},
    {IdsSaveTitle, "Save Texture As..."},
    {IdsCameraUnknown,
     "Warning! Some texture could not be applied because the camera definition could not be determined."},
    {IdsInconsistentCcd, "Warning! Inconsistent CCD dimension. Pixel size, width and height are not coherent with "
                         "image width and height."},
    {IdsTooManyPhotos, "A mesh holds at most 255 photos: this one is not added."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Red is in the lowest byte: 0x0080FF is red 255, green 128 and blue 0.
constexpr unsigned long kRed = 0x0000FF;
constexpr unsigned long kGreen = 0x00FF00;
constexpr unsigned long kOrange = 0x0080FF;

void Notify(int id)
{
    CNotifier::DisplayNotifier(VtnString::FromUtf8(Text(id).c_str()), 0x0000FF, 0, 0, 0, VtnString(u"Arial"),
                               nullptr, 100, 3000, 7, 0, 10, 30, 40, 25);
}

// The plane a photo is shown on: two triangles over the unit square whose
// texture coordinates are its corners.
DPolyhedron* MakePhotoPlane()
{
    const double xyz[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
    // The second triangle runs 3, 2, 1 so that both turn the same way and face the same side.
    const int32_t index[] = {0, 1, 2, 3, 2, 1};
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(GPolyhedron::ReadGlPoly(
        xyz, 1, 4, index, 1, 2, false, static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f));
    if (!meshes || meshes->m_Count == 0)
        return nullptr;
    GPolyhedron* mesh = meshes->GetAt(0);
    for (unsigned long i = 1; i < meshes->m_Count; ++i)
        delete meshes->GetAt(i);
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh->m_Vertices.GetAt(i);
        // SizePlanes and DrawPhotoFrame move these vertices later and tell the corners apart only
        // by whether u and v are zero, so the values must stay.
        v->u = static_cast<int16_t>(v->x > 0.5 ? 32767 : 0);
        v->v = static_cast<int16_t>(v->y > 0.5 ? 32767 : 0);
    }
    // 255 marks a triangle that uses none of its mesh's numbered photos, as in OnRemove; the plane
    // gets its picture through TextureStaticSet instead.
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
        mesh->m_Triangles.GetAt(i)->m_TextureNumber = 255;
    mesh->SetType(4);
    auto* plane = new DPolyhedron(mesh);
    plane->m_Representation = REPR_TEXTURED;
    plane->SetName(u"Photo");
    return plane;
}

// Lists the visible components below a group, going through nested groups without listing them.
// What is already hidden is left out, so that leaving image mode does not make it appear.
void Collect(DGroup& group, std::vector<DComp*>& out)
{
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        DComp* c = group.m_Children.GetAt(i);
        if (auto* g = dynamic_cast<DGroup*>(c))
            Collect(*g, out);
        else if (c && c->IsVisible(nullptr))
            out.push_back(c);
    }
}


}  // namespace

// Besides the camera this takes the global animation preference and the view's spin, so that a
// view that was turning can turn again after a change of mode.
void DlgTextureMap::SavedView::Save(OpenGLScene& view)
{
    valid = true;
    center = view.m_Center;
    target = view.m_Target;
    radius = view.m_Radius;
    zoom = view.m_Zoom;
    pixelsPerUnit = view.m_PixelsPerUnit;
    viewDir = view.m_ViewDir;
    up = view.m_Up;
    rotationEnabled = view.m_RotationEnabled;
    view.GetModelViewMatrix(modelView);
    animation = PrefGlobal.m_Animation;
    hasSpin = view.GetSpin(spinX, spinY);
}

// Does nothing for a view that was never saved. It leaves the rotation switch alone;
// ApplyImageMode sets that from the mode.
void DlgTextureMap::SavedView::Restore(OpenGLScene& view) const
{
    if (!valid)
        return;
    view.m_Center = center;
    view.m_Target = target;
    view.m_Radius = radius;
    view.m_Zoom = zoom;
    view.m_ViewDir = viewDir;
    view.m_Up = up;
    // The projection is the view's to make from these: a view command that
    // changes nothing makes it (measuring the scene again, with the zoom
    // following so that the same extent shows); then the camera is the
    // saved one to the last bit, the model-view matrix last.
    view.SetView(0, nullptr);
    view.m_Center = center;
    view.m_Radius = radius;
    view.m_Zoom = zoom;
    view.m_PixelsPerUnit = pixelsPerUnit;
    view.SetModelViewMatrix(modelView);
    // A view that was spinning spins on.
    PrefGlobal.m_Animation = animation;
    if (animation && hasSpin)
        view.ResumeSpin(spinX, spinY);
}

// True for exactly one selected mesh that has its data and whose type lacks bit 4. The menu state,
// Start and Open share this test, so they agree.
bool DlgTextureMap::Fits(const DCompTree& doc)
{
    return doc.m_SelPoly.m_Count == 1 && doc.m_SelPoly.GetAt(0)->m_Entity &&
           !(doc.m_SelPoly.GetAt(0)->m_Entity->m_Type & 4);
}

DlgTextureMap* DlgTextureMap::Start(DCompTree& doc)
{
    if (!Fits(doc))
        return nullptr;
    auto dialog = std::make_unique<DlgTextureMap>(doc);
    if (!dialog->Open())
        return nullptr;
    // From here the dialog owns itself and is deleted when it closes; before this, a failed Open
    // lets the unique_ptr delete it.
    dialog->DeleteOnClose();
    return dialog.release();
}

DlgTextureMap::DlgTextureMap(DCompTree& doc)
    : CmdModelessDialog(IDD, "Texture mapping", &doc), m_Doc(doc), m_RefPt(this), m_CamDef(this)
{
    DeclareControls();
    OnClicked(IDC_LOAD, [this] { OnLoad(); });
    OnClicked(IDC_REMOVE, [this] { OnRemove(); });
    OnClicked(IDC_RELOAD, [this] { OnReload(); });
    OnClicked(IDC_SAVE, [this] { OnSave(); });
    OnSelChange(IDC_LIST, [this] { OnPhotoSelected(); });
    OnClicked(IDC_SHOW_IMAGE, [this] { ToggleImage(); });
    OnScroll(IDC_TRANSPARENCY, [this] { OnTransparency(); });
    OnClicked(IDC_SWAP, [this] { OnSwap(); });
    for (int id : {IDC_ZONE_ALL, IDC_ZONE_VERTICES, IDC_ZONE_TRIANGLES})
        OnClicked(id, [this] { OnZone(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreview(); });
    OnKeyUp([this](int code) { OnKeyReleased(code); });
    // Keys released on the pages' buttons and lists count too.
    m_RefPt.OnKeyUp([this](int code) { OnKeyReleased(code); });
    m_CamDef.OnKeyUp([this](int code) { OnKeyReleased(code); });
}

DlgTextureMap::~DlgTextureMap()
{
    EndInDestructor();
}

void DlgTextureMap::DeclareControls()
{
    AddGroupBox(IDC_GROUP_IMAGES, "Image list");
    AddListBox(IDC_LIST, 0, IDC_GROUP_IMAGES);
    AddButton(IDC_LOAD, "Load...", 0, IDC_GROUP_IMAGES);
    AddButton(IDC_REMOVE, "Remove", VtnStyleSameRow | VtnStyleDisabled, IDC_GROUP_IMAGES);
    AddButton(IDC_RELOAD, "Reload", VtnStyleSameRow | VtnStyleDisabled, IDC_GROUP_IMAGES);
    AddButton(IDC_SAVE, "Save...", VtnStyleSameRow | VtnStyleDisabled, IDC_GROUP_IMAGES);
    AddButton(IDC_SHOW_IMAGE, "Show image", VtnStyleDisabled, IDC_GROUP_IMAGES);
    AddButton(IDC_SWAP, "Swap Display With/Without Texture", VtnStyleSameRow, IDC_GROUP_IMAGES);
    AddLabel(IDC_TRANSPARENCY_LABEL, "Image transparency", VtnStyleHidden, IDC_GROUP_IMAGES);
    AddSlider(IDC_TRANSPARENCY, VtnStyleSameRow | VtnStyleHidden, IDC_GROUP_IMAGES);
    AddGroupBox(IDC_GROUP_ZONES, "Selection of the zones to texture", VtnStyleSameRow);
    AddRadio(IDC_ZONE_ALL, "Include invisible parts.", VtnStyleGroup | VtnStyleDisabled, IDC_GROUP_ZONES);
    AddRadio(IDC_ZONE_VERTICES, "Visible vertices only.", VtnStyleDisabled, IDC_GROUP_ZONES);
    AddRadio(IDC_ZONE_TRIANGLES, "Visible triangles only.", VtnStyleDisabled, IDC_GROUP_ZONES);
    AddTab(IDC_TAB);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

// Builds the working state in an order that matters: the copy, the window with its pages, the
// views' hidden lists, the planes and markers, and last the rows, whose photos need the planes to
// prepare their views.
bool DlgTextureMap::Open()
{
    if (!Fits(m_Doc))
        return false;
    m_Source = m_Doc.m_SelPoly.GetAt(0);
    // Read before the source is hidden. The mask later gives the copy, the 3D marker and the
    // camera group the source's visibility, and gives the source its own back.
    m_SourceMask = m_Source->GetVisibilityMask();
    m_Copy = new DPolyhedron(*m_Source);
    m_Doc.CompInsert(m_Copy, 0, m_Doc.m_GroupTemp, 0);
    m_Copy->SetVisibilityMask(m_SourceMask);
    m_Source->SetInvisible(false, nullptr);
    if (m_Copy->m_Representation != REPR_TEXTURED)
        m_Copy->m_Representation = REPR_FLAT;
    Create();

    m_DisplayGroup = new DGroup();
    m_DisplayGroup->SetName(u"Camera");
    const unsigned long views = m_Doc.m_Scenes.m_Count;
    m_Views.resize(views);
    for (unsigned long i = 0; i < views; ++i) {
        View& v = m_Views[i];
        v.scene = m_Doc.m_Scenes.GetAt(i);
        // The source is already hidden and the planes and markers do not exist yet, so none of
        // them gets into the list that ApplyImageMode shows and hides. The camera group is still
        // outside the tree and is added by hand.
        Collect(*m_Doc.m_Root, v.hidden);
        v.hidden.push_back(m_DisplayGroup);
        if (v.scene)
            v.saved3D.Save(*v.scene);
    }
    for (View& v : m_Views) {
        v.plane = MakePhotoPlane();
        if (v.plane) {
            m_Doc.CompInsert(v.plane, 0, m_Doc.m_GroupTemp, 0);
            v.plane->SetInvisible(false, nullptr);
        }
    }
    m_Doc.CompInsert(m_DisplayGroup, 0, m_Doc.m_GroupTemp, 0);
    m_Marker3D = new DPoint(GPointDouble());
    m_ImageMarker = new DPoint(GPointDouble());
    for (DPoint* marker : {m_Marker3D, m_ImageMarker}) {
        m_Doc.CompInsert(marker, 0, m_Doc.m_GroupTemp, 0);
        marker->SetInvisible(false, nullptr);
        marker->SetColors(kRed);
    }
    GPolyhedron& mesh = *m_Copy->m_Entity;
    for (unsigned long i = 0; i < mesh.m_TextureMaps.m_Count; ++i) {
        AddRow(mesh.m_TextureMaps.GetAt(i));
        PreparePhotoViews(mesh.m_TextureMaps.GetAt(i));
    }
    if (mesh.m_TextureMaps.m_Count > 0)
        for (View& v : m_Views)
            if (v.scene)
                v.saved3D.Restore(*v.scene);
    ShowWindow(true);
    if (GetCount(IDC_LIST) > 0) {
        SetCurSel(IDC_LIST, 0);
        OnPhotoSelected();
    }
    m_Doc.Invalidate(0);
    return true;
}

bool DlgTextureMap::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The order of creation gives the tab numbers: reference points 0, camera definition 1, the
    // one SelectRow opens for a photo with a camera of its own.
    m_RefPt.CreatePage(*this, IDC_TAB, Text(IdsReferencePoints));
    m_CamDef.CreatePage(*this, IDC_TAB, Text(IdsCameraDefinition));
    m_RefPt.EnablePhotoButtons(false);
    SetRange(IDC_TRANSPARENCY, 25, 200);
    SetPos(IDC_TRANSPARENCY, m_Transparency);
    return true;
}

void DlgTextureMap::DoDataExchange(VtnDataExchange& dx)
{
    // Without a photo no zone button is checked, so the group is not exchanged and m_ZoneMode
    // keeps the last choice, which AddPhoto gives to the next photo.
    if (m_Current)
        dx.Radio(IDC_ZONE_ALL, m_ZoneMode);
    dx.Slider(IDC_TRANSPARENCY, m_Transparency);
}

// A photo without a texture still gets a row, with empty text, so that rows and photos match.
void DlgTextureMap::AddRow(VtnTextureMap* photo)
{
    const std::string path = photo->m_Texture ? photo->m_Texture->m_SourceFile.ToUtf8() : std::string();
    const int row = AddString(IDC_LIST, path);
    SetItemData(IDC_LIST, row, reinterpret_cast<intptr_t>(photo));
}

// Stores each view's camera under the state it belongs to: the current photo's views in image
// mode, saved3D otherwise. Called after m_Current or m_ImageShown has changed, it would overwrite
// the wrong camera.
void DlgTextureMap::SaveViews()
{
    for (size_t i = 0; i < m_Views.size(); ++i) {
        OpenGLScene* scene = m_Views[i].scene;
        if (!scene)
            continue;
        auto it = m_Current ? m_PhotoViews.find(m_Current) : m_PhotoViews.end();
        if (m_ImageShown && it != m_PhotoViews.end() && i < it->second.size())
            it->second[i].Save(*scene);
        else
            m_Views[i].saved3D.Save(*scene);
    }
}

// Stretches the planes to the current photo's size in pixels, one unit per pixel, which is why
// Pick can divide a click by width and height.
void DlgTextureMap::SizePlanes()
{
    VtnTextureMap* photo = m_Current;
    if (!photo || !photo->m_Texture)
        return;
    const double w = photo->m_Texture->m_Width, h = photo->m_Texture->m_Height;
    for (View& v : m_Views) {
        if (!v.plane)
            continue;
        GPolyhedron& mesh = *v.plane->m_Entity;
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
            GVertex1* vertex = mesh.m_Vertices.GetAt(i);
            // For a 4000 by 3000 photo the corner with u set and v zero goes to (4000, 0).
            vertex->x = vertex->u ? w : 0.0;
            vertex->y = vertex->v ? h : 0.0;
            vertex->z = 0.0;
        }
        mesh.TextureStaticSet(photo->m_Texture);
        v.plane->m_Representation = REPR_TEXTURED;
        // The display list still holds the old corners and picture, so it is dropped to be built
        // again.
        v.plane->DeleteDisplayList();
    }
}

// Switches one view between the scene and the photo plane without touching its camera; callers
// restore the matching camera themselves.
void DlgTextureMap::ApplyImageMode(size_t i, bool image)
{
    View& v = m_Views[i];
    if (!v.scene)
        return;
    for (DComp* c : v.hidden) {
        if (image)
            c->SetInvisible(false, v.scene);
        else
            c->SetVisible(false, v.scene);
    }
    if (v.plane) {
        if (image)
            v.plane->SetVisible(false, v.scene);
        else
            v.plane->SetInvisible(false, v.scene);
    }
    // A photo is only looked at from the front, so turning the view is off while it is shown.
    v.scene->m_RotationEnabled = !image;
}

// Works out the camera for a photo in every view by showing it for a moment, and keeps it for
// later visits. m_Current is swapped because SizePlanes reads it; afterwards it, the mode and the
// cameras are put back.
void DlgTextureMap::PreparePhotoViews(VtnTextureMap* photo)
{
    if (!photo || !photo->m_Texture)
        return;
    VtnTextureMap* current = m_Current;
    m_Current = photo;
    SizePlanes();
    std::vector<SavedView>& saved = m_PhotoViews[photo];
    saved.resize(m_Views.size());
    for (size_t i = 0; i < m_Views.size(); ++i) {
        OpenGLScene* scene = m_Views[i].scene;
        if (!scene)
            continue;
        SavedView before;
        before.Save(*scene);
        ApplyImageMode(i, true);
        // The photo seen from the front, whole, its rows downwards.
        double down[3] = {0.0, 0.0, -1.0};
        scene->SetView(0x1 | 0x4 | 0x20, down);
        saved[i].Save(*scene);
        // Restore copies the animation value into the global preference, so the 0 stops a turning
        // view while the photo is shown.
        saved[i].rotationEnabled = false;
        saved[i].animation = 0;
        // The view stays in image mode only if this very photo was on display before, as in a
        // reload.
        ApplyImageMode(i, m_ImageShown && current == photo);
        before.Restore(*scene);
    }
    m_Current = current;
    SizePlanes();
}

// Makes the screen follow m_Current and m_ImageShown: plane size first, then what each view shows,
// then its camera. It saves nothing, so SaveViews has to come before the change.
void DlgTextureMap::UpdateDisplay()
{
    SizePlanes();
    for (size_t i = 0; i < m_Views.size(); ++i) {
        OpenGLScene* scene = m_Views[i].scene;
        if (!scene)
            continue;
        ApplyImageMode(i, m_ImageShown);
        if (m_ImageShown) {
            auto it = m_Current ? m_PhotoViews.find(m_Current) : m_PhotoViews.end();
            if (it != m_PhotoViews.end() && i < it->second.size())
                it->second[i].Restore(*scene);
        } else {
            m_Views[i].saved3D.Restore(*scene);
        }
    }
    SetItemText(IDC_SHOW_IMAGE, Text(m_ImageShown ? IdsHideImage : IdsShowImage));
    const bool photo3D = !m_ImageShown && Photo3D();
    ShowItem(IDC_TRANSPARENCY_LABEL, photo3D);
    ShowItem(IDC_TRANSPARENCY, photo3D);
    // The camera group is in each view's hidden list, so leaving image mode has just shown it
    // everywhere. The mask limits it again to where the mesh was visible.
    if (m_ImageShown)
        m_DisplayGroup->SetInvisible(false, nullptr);
    else
        m_DisplayGroup->SetVisibilityMask(m_SourceMask);
    ShowMarkers(nullptr);
    EnableItem(IDC_RELOAD, m_Current != nullptr);
    m_Doc.Invalidate(0);
}

// Saves the cameras under the old mode, flips it and shows the new one. The camera drawing is
// rebuilt only on the way back to 3D, as it is hidden over the photo.
void DlgTextureMap::ToggleImage()
{
    SaveViews();
    m_ImageShown = !m_ImageShown;
    UpdateDisplay();
    if (!m_ImageShown)
        RedrawCamera();
}

// Does nothing in 3D mode, so callers need not ask first.
void DlgTextureMap::LeaveImageMode()
{
    if (!m_ImageShown)
        return;
    SaveViews();
    m_ImageShown = false;
    UpdateDisplay();
}

void DlgTextureMap::ShowMarkers(const VtnTexRefPoint* point)
{
    if (!m_Marker3D || !m_ImageMarker)
        return;
    const int row = m_RefPt.IsWindow() ? m_RefPt.GetCurSel(DlgTextureByRefPt::IDC_LIST) : -1;
    // Without a point given, the selected row decides, so UpdateDisplay can pass null and still
    // keep the selected point marked.
    if (!point && row >= 0)
        point = reinterpret_cast<const VtnTexRefPoint*>(m_RefPt.GetItemData(DlgTextureByRefPt::IDC_LIST, row));
    if (!point || !m_Current || !m_Current->m_Texture) {
        m_Marker3D->SetInvisible(false, nullptr);
        m_ImageMarker->SetInvisible(false, nullptr);
        return;
    }
    const double w = m_Current->m_Texture->m_Width, h = m_Current->m_Texture->m_Height;
    // The reverse of the sum in Pick: u 0.25 and v 0.75 on a 4000 by 3000 photo give (1000, 750).
    // The 0.1 lifts the marker off the plane, which lies at z 0.
    const GPointDouble onImage(point->u * w, (1.0 - point->v) * h, 0.1);
    *m_Marker3D->m_Entity = m_ImageShown ? onImage : GPointDouble(point->x, point->y, point->z);
    *m_ImageMarker->m_Entity = onImage;
    m_Marker3D->SetVisibilityMask(m_SourceMask);
    m_ImageMarker->SetVisible(false, nullptr);
}

// The framed photo is the only mesh RedrawCamera puts in the group, next to points and lines. Null
// means that no photo is drawn, and the transparency slider is then hidden.
DPolyhedron* DlgTextureMap::Photo3D() const
{
    if (!m_DisplayGroup)
        return nullptr;
    for (unsigned long i = m_DisplayGroup->m_Children.m_Count; i-- > 0;)
        if (auto* p = dynamic_cast<DPolyhedron*>(m_DisplayGroup->m_Children.GetAt(i)))
            return p;
    return nullptr;
}

void DlgTextureMap::EmptyDisplayGroup()
{
    if (!m_DisplayGroup)
        return;
    // Discard has to take the child out of the group, or the loop would not end.
    while (m_DisplayGroup->m_Children.m_Count > 0) {
        DComp* c = m_DisplayGroup->m_Children.GetAt(m_DisplayGroup->m_Children.m_Count - 1);
        MeshCommandSupport::Discard(m_Doc, c);
    }
}

// Throws the old drawing away first, so each early return below leaves an empty group and a hidden
// slider instead of a camera that no longer holds.
void DlgTextureMap::RedrawCamera()
{
    EmptyDisplayGroup();
    m_Doc.Invalidate(0);
    ShowItem(IDC_TRANSPARENCY_LABEL, false);
    ShowItem(IDC_TRANSPARENCY, false);
    VtnTextureMap* photo = m_Current;
    // One reference point does not give a camera. With none, the photo's own camera definition is
    // used.
    if (!photo || photo->m_RefPoints.m_Count == 1)
        return;
    GPointDouble c;
    GVector3 d;
    const long result = photo->ComputeTransformation(c, d);
    if (result == 2) {
        const VtnTextureMap::CamDef& def = photo->m_CamDef;
        // The warning appears only when both sensor sizes and the pixel size are filled in; a
        // half-filled page stays quiet.
        if (def.m_Sensor[0] != 0 && def.m_Sensor[1] != 0 && def.m_PixelSize != 0)
            Notify(IdsInconsistentCcd);
        return;
    }
    if (result != 0)
        return;
    GPointDouble lo, hi;
    if (m_Source->m_Entity->GetBoundingBox(lo, hi, 0) != 0)
        return;
    const GPointDouble centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // A camera more than 100 box diagonals from the middle of the mesh is not drawn. With a
    // diagonal of 10 the limit is 1000 units.
    if (GPointDouble::Distance(c, centre) > 100.0 * GPointDouble::Distance(lo, hi))
        return;
    auto* marker = new DPoint(c);
    marker->SetColors(kGreen);
    marker->m_PointSize = 6.0f;
    m_Doc.CompInsert(marker, 0, m_DisplayGroup, 0);
    const int row = m_RefPt.GetCurSel(DlgTextureByRefPt::IDC_LIST);
    const auto* selected =
        row >= 0 ? reinterpret_cast<const VtnTexRefPoint*>(m_RefPt.GetItemData(DlgTextureByRefPt::IDC_LIST, row))
                 : nullptr;
    for (unsigned long i = photo->m_RefPoints.m_Count; i-- > 0;) {
        const VtnTexRefPoint& p = *photo->m_RefPoints.GetAt(i);
        auto line = std::make_unique<GMultiLine>();
        line->InsertLast(c, 0.0f);
        line->InsertLast(p.Scene(), 0.0f);
        auto* ray = new DMultiLine(line.release());
        // The selected point is matched by its scene position and not by address, so points at the
        // same place turn red together.
        const bool chosen = selected && selected->x == p.x && selected->y == p.y && selected->z == p.z;
        ray->SetColors(chosen ? kRed : kOrange);
        ray->m_LineWidth = chosen ? 2.0f : 1.0f;
        m_Doc.CompInsert(ray, 0, m_DisplayGroup, 0);
    }
    // With reference points the camera page shows the computed camera, so its fields are refreshed
    // after each computation.
    if (photo->m_RefPoints.m_Count > 0)
        m_CamDef.LoadFromPhoto(photo);
    // A spherical projection has no flat image to frame.
    if (photo->m_ProjectionType != ProjectionSpherical)
        DrawPhotoFrame(*photo, c, d);
    m_DisplayGroup->SetVisibilityMask(m_ImageShown ? 0 : m_SourceMask);
}

// Finds the transformation from photo coordinates, 0 to 1 in u and v, to a rectangle in the scene,
// a quarter of the way from the camera to the mesh. It returns false when the camera or the
// distance to the mesh gives nothing usable, and the caller then draws no frame. The direction d
// must have length 1, as it is multiplied by a distance.
bool DlgTextureMap::ImagePlane(const VtnTextureMap& photo, const GPointDouble& c, const GVector3& d, Matrix3x4& t) const
{
    // The camera maps P to M (P + shift): its inverse takes image positions
    // (centred on the principal point) back into the scene.
    Matrix3x4 camera(photo.m_CameraMatrix);
    camera.t = camera.t + photo.m_CameraMatrix.R * photo.m_Shift;
    Matrix3x4 t0;
    if (t0.InitInverse(camera) == 0)
        return false;  // a singular camera
    GPointDouble p;
    GTriangle1* hit = nullptr;
    GPolyhedron& mesh = *m_Source->m_Entity;
    // The mesh is looked for along the viewing direction first, and without a direction if that
    // finds nothing.
    if (c.ProjectOnPoly(mesh, &d, p, hit, nullptr, 0, nullptr) != 0 &&
        c.ProjectOnPoly(mesh, nullptr, p, hit, nullptr, 0, nullptr) != 0)
        return false;
    const double h = GPointDouble::Distance(c, p);
    // Written this way round, the test also refuses a distance that is not a number.
    if (!(h > 0.0))
        return false;
    p = c + d * h;
    GVector3 u;
    double best = -1.0;
    // Of the three cross products the longest is taken, which keeps clear of an axis nearly
    // parallel to d. For d = (0, 0, 1) the z axis gives length 0 and the x axis length 1, so x is
    // used.
    for (const GVector3& axis : {GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, 1)}) {
        const GVector3 cross = d ^ axis;
        if (cross * cross > best) {
            best = cross * cross;
            u = cross;
        }
    }
    u.SetNormed();
    // A probe point, one tenth of the distance to the side of the axis. Its image position shows
    // how large the unscaled image plane is.
    const GPointDouble q = p + u * (h / 10.0);
    const GVector3 quarter = GVector3(c, p) * 0.25;
    const GPointDouble a = c + quarter;
    // Moves the image plane from the camera position to a, the point a quarter of the way along.
    t0.t = t0.t + quarter;
    double uv[2];
    if (!photo.ProjectPtToImage(q, uv, 0))
        return false;
    const GPointDouble b = t0 * GPointDouble(uv[0] - photo.m_Cx, uv[1] - photo.m_Cy, 0.0);
    const double ab = GPointDouble::Distance(a, b);
    if (!(ab > 0.0))
        return false;
    // At a quarter of the distance the probe's offset must also be a quarter. With h = 40, q lies
    // 4 beside the axis and its image has to lie 1 from a; if b lies 0.5 from a, the scale is 2.
    const double scale = (GPointDouble::Distance(q, p) / 4.0) / ab;
    // Scaled about a in the plane of the image: the in-plane part of each
    // point's offset from a grows by the factor, its normal part stays.
    GVector3 normal(t0.R.m02, t0.R.m12, t0.R.m22);
    normal.SetNormed();
    Matrix3x3 inPlane;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // n is one element of the normal's product with itself. With scale 2 and normal (0, 0,
            // 1) the matrix is diagonal with 2, 2 and 1.
            const double n = (i == 0 ? normal.x : (i == 1 ? normal.y : normal.z)) *
                             (j == 0 ? normal.x : (j == 1 ? normal.y : normal.z));
            const double value = scale * ((i == j ? 1.0 : 0.0) - n) + n;
            (i == 0 ? (j == 0 ? inPlane.m00 : (j == 1 ? inPlane.m01 : inPlane.m02))
                    : (i == 1 ? (j == 0 ? inPlane.m10 : (j == 1 ? inPlane.m11 : inPlane.m12))
                              : (j == 0 ? inPlane.m20 : (j == 1 ? inPlane.m21 : inPlane.m22)))) = value;
        }
    const Matrix3x4 around(a, inPlane);
    const Matrix3x4 centred(GVector3(-photo.m_Cx, -photo.m_Cy, 0.0));
    // Read from right to left: subtract the principal point, go into the scene, then scale about
    // a.
    t = around * t0 * centred;
    return true;
}

// Adds the frame, the green rays and the photo to the camera group. The corners are listed going
// round the rectangle, so one line through them, closed by repeating the first, makes the outline.
void DlgTextureMap::DrawPhotoFrame(const VtnTextureMap& photo, const GPointDouble& c, const GVector3& d)
{
    Matrix3x4 t;
    if (!ImagePlane(photo, c, d, t))
        return;
    const GPointDouble corners[4] = {t * GPointDouble(0, 0, 0), t * GPointDouble(0, 1, 0), t * GPointDouble(1, 1, 0),
                                     t * GPointDouble(1, 0, 0)};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (GPointDouble::DistSquare(corners[i], corners[j]) <= 0.0)
                return;  // a degenerate frame is not drawn
    auto frame = std::make_unique<GMultiLine>();
    for (const GPointDouble& p : corners)
        frame->InsertLast(p, 0.0f);
    frame->InsertLast(corners[0], 0.0f);
    auto* frameComp = new DMultiLine(frame.release());
    frameComp->SetColors(kGreen);
    m_Doc.CompInsert(frameComp, 0, m_DisplayGroup, 0);
    auto ray = [&](const GPointDouble& to, float width) {
        auto line = std::make_unique<GMultiLine>();
        line->InsertLast(c, 0.0f);
        line->InsertLast(to, 0.0f);
        auto* comp = new DMultiLine(line.release());
        comp->SetColors(kGreen);
        comp->m_LineWidth = width;
        m_Doc.CompInsert(comp, 0, m_DisplayGroup, 0);
    };
    // With reference points the thick rays end at their places on the photo, to be compared with
    // the thin rays RedrawCamera draws to their places on the mesh. Without any, four rays mark
    // the corners.
    if (photo.m_RefPoints.m_Count > 0) {
        for (unsigned long i = photo.m_RefPoints.m_Count; i-- > 0;) {
            const VtnTexRefPoint& p = *photo.m_RefPoints.GetAt(i);
            ray(t * GPointDouble(p.u, p.v, 0.0), 3.0f);
        }
    } else {
        for (const GPointDouble& corner : corners)
            ray(corner, 1.0f);
    }
    // The photo itself, filling the frame, its rows as the image shows them.
    DPolyhedron* shown = MakePhotoPlane();
    if (!shown)
        return;
    GPolyhedron& mesh = *shown->m_Entity;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        // The plane's v and the photo's v run in opposite directions, so a corner with v set goes
        // to image height 0. This agrees with SizePlanes, which puts that corner at y = h, where
        // Pick reads v as 0.
        const GPointDouble at = t * GPointDouble(v->u ? 1.0 : 0.0, v->v ? 0.0 : 1.0, 0.0);
        v->x = at.x, v->y = at.y, v->z = at.z;
    }
    mesh.TextureStaticSet(photo.m_Texture);
    shown->m_Representation = REPR_TEXTURED;
    shown->DeleteDisplayList();
    m_Doc.CompInsert(shown, 0, m_DisplayGroup, 0);
    // The plane is new with each drawing and has to be given the value in force again.
    ApplyTransparency(m_AppliedTransparency);
    if (!m_ImageShown) {
        ShowItem(IDC_TRANSPARENCY_LABEL, true);
        ShowItem(IDC_TRANSPARENCY, true);
    }
}

// The slider runs from 25 to 200 and is turned round: 25 gives 255, 100 gives 155 and 199 gives
// 56, while 200 hides the photo altogether. Without a drawn photo nothing happens.
void DlgTextureMap::ApplyTransparency(int value)
{
    DPolyhedron* photo = Photo3D();
    if (!photo)
        return;
    if (value >= 200) {
        photo->SetInvisible(false, nullptr);
    } else {
        photo->m_Transparency = static_cast<uint8_t>(value <= 25 ? 255 : 255 - value);
        photo->SetVisibilityMask(m_SourceMask);
    }
}

// Loads a photo, hands it to the copy's mesh and makes it current in image mode. The mesh takes it
// only after the image has proved usable; until then the unique_ptr frees it on return.
bool DlgTextureMap::AddPhoto(const std::string& path)
{
    GPolyhedron& mesh = *m_Copy->m_Entity;
    // Triangles name their photo by its index in this table and 255 means none, so the table must
    // not grow past that.
    if (mesh.m_TextureMaps.m_Count >= kMaxPhotos) {
        VtnUi::MessageBox(Text(IdsTooManyPhotos), MB_OK | MB_ICONERROR);
        return false;
    }
    SetCurSel(IDC_LIST, -1);
    // Has to run while m_Current is still the old photo, whose image view may be on screen.
    SaveViews();
    auto photo = std::make_unique<VtnTextureMap>(VtnString::FromUtf8(path.c_str()), m_Doc.m_TextureMgr,
                                                 ProjectionPerspective);
    if (!photo->m_Texture || photo->m_Texture->m_Width <= 0 || photo->m_Texture->m_Height <= 0) {
        VtnUi::MessageBox(Text(IdsFailedLoad), MB_OK | MB_ICONERROR);
        return false;
    }
    photo->m_OcclusionMode = static_cast<int16_t>(m_ZoneMode);
    m_Modified = true;
    VtnTextureMap* added = photo.release();
    mesh.m_TextureMaps.RecordNewElm_I(added);
    AddRow(added);
    SetCurSel(IDC_LIST, GetCount(IDC_LIST) - 1);
    PreparePhotoViews(added);
    m_Current = added;
    m_ImageShown = true;
    // The views were saved above: saving them again now would put the 3D
    // camera into the new photo's prepared views.
    SelectRow(false);
    return true;
}

void DlgTextureMap::OnLoad()
{
    VtnFileDialog dlg(true, {}, {}, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, Text(IdsOpenFilter));
    dlg.SetTitle(Text(IdsOpenTitle));
    if (dlg.DoModal() != IDOK)
        return;
    AddPhoto(dlg.GetPathName());
}

// Makes the selected row the current photo, or clears the state if there is none. Pass false when
// the views are already saved or restored for the change, true when the screen still shows the
// previous photo.
void DlgTextureMap::SelectRow(bool saveViews)
{
    // These rows point to the previous photo's points, which OnRemove may have deleted with it, so
    // they go before anything reads them.
    m_RefPt.ResetContent(DlgTextureByRefPt::IDC_LIST);
    if (saveViews)
        SaveViews();
    const int row = GetCurSel(IDC_LIST);
    if (row >= 0) {
        m_Current = reinterpret_cast<VtnTextureMap*>(GetItemData(IDC_LIST, row));
        for (int id : {IDC_REMOVE, IDC_RELOAD, IDC_SAVE, IDC_SHOW_IMAGE, IDC_ZONE_ALL, IDC_ZONE_VERTICES,
                       IDC_ZONE_TRIANGLES})
            EnableItem(id, true);
        m_RefPt.EnablePhotoButtons(true);
        // The stored mode may be out of range; clamping makes it fit one of the three buttons.
        m_ZoneMode = std::clamp<int>(m_Current->m_OcclusionMode, 0, 2);
        CheckRadioButton(IDC_ZONE_ALL, IDC_ZONE_TRIANGLES,
                         m_ZoneMode == 0 ? IDC_ZONE_ALL : (m_ZoneMode == 1 ? IDC_ZONE_VERTICES : IDC_ZONE_TRIANGLES));
        m_RefPt.Fill(m_Current);
        m_CamDef.LoadFromPhoto(m_Current);
        m_CamDef.ShowAndLock();
        const VtnTextureMap::CamDef& d = m_Current->m_CamDef;
        // The camera page comes forward only for a photo without reference points whose six
        // position and angle values are all nonzero.
        if (m_Current->m_RefPoints.m_Count == 0 && d.m_Origin.x != 0 && d.m_Origin.y != 0 && d.m_Origin.z != 0 &&
            d.m_Omega != 0 && d.m_Phi != 0 && d.m_Kappa != 0)
            SetCurSel(IDC_TAB, 1);
    } else {
        m_Current = nullptr;
        for (int id : {IDC_REMOVE, IDC_SAVE, IDC_SHOW_IMAGE, IDC_RELOAD, IDC_ZONE_ALL, IDC_ZONE_VERTICES,
                       IDC_ZONE_TRIANGLES})
            EnableItem(id, false);
        CheckRadioButton(IDC_ZONE_ALL, IDC_ZONE_TRIANGLES, 0);
        m_RefPt.EnablePhotoButtons(false);
        m_ImageShown = false;
    }
    m_RefPt.UpdateExport();
    m_RefPt.SelectionRefresh();
    UpdateDisplay();
    RedrawCamera();
}

// Takes the photo out of the mesh, the saved views and the list before deleting it, then selects a
// neighbouring row. Triangles refer to photos by index, so later numbers have to move down.
void DlgTextureMap::OnRemove()
{
    m_Modified = true;
    const int row = GetCurSel(IDC_LIST);
    if (row < 0)
        return;
    auto* photo = reinterpret_cast<VtnTextureMap*>(GetItemData(IDC_LIST, row));
    GPolyhedron& mesh = *m_Copy->m_Entity;
    long k = -1;
    for (unsigned long i = 0; i < mesh.m_TextureMaps.m_Count; ++i)
        if (mesh.m_TextureMaps.GetAt(i) == photo)
            k = static_cast<long>(i);
    if (k >= 0) {
        bool changed = false, textured = false;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            if (t->m_TextureNumber == 255)
                continue;
            // With photo 1 of 0, 1 and 2 removed, triangles numbered 1 become 255 and those
            // numbered 2 become 1; 0 stays.
            if (t->m_TextureNumber == k) {
                t->m_TextureNumber = 255;
                changed = true;
            } else {
                if (t->m_TextureNumber > k) {
                    --t->m_TextureNumber;
                    changed = true;
                }
                textured = true;
            }
        }
        // If no triangle has a photo left, the copy goes back to flat shading.
        if (!textured && m_Copy->m_Representation == REPR_TEXTURED)
            m_Copy->m_Representation = REPR_FLAT;
        if (changed) {
            m_Copy->DeleteDisplayList();
            m_Doc.Invalidate(0);
        }
        mesh.m_TextureMaps.RemoveElm(static_cast<unsigned long>(k), 1);
    }
    // The saved views are keyed by the photo's address, which a later photo could get again, so
    // the entry must not outlive it.
    m_PhotoViews.erase(photo);
    m_Current = nullptr;
    DeleteString(IDC_LIST, row);
    delete photo;
    m_ImageShown = false;
    // The screen may still show the removed photo. The 3D cameras come back here because SelectRow
    // is told not to save.
    for (View& v : m_Views)
        if (v.scene)
            v.saved3D.Restore(*v.scene);
    const int count = GetCount(IDC_LIST);
    // Keeps the same place in the list, or the new last row: removing row 2 of three selects row
    // 1. An empty list gives -1.
    SetCurSel(IDC_LIST, count == 0 ? -1 : std::min(row, count - 1));
    SelectRow(false);
}

void DlgTextureMap::OnReload()
{
    m_Modified = true;
    if (!m_ImageShown)
        ToggleImage();
    VtnTextureMap* photo = m_Current;
    if (!photo || !photo->m_Texture)
        return;
    const long result = photo->m_Texture->LoadTexture(true);
    std::string message;
    if (result == 1)
        message = Text(IdsMemory);
    else if (result == 4) {
        // Result 4 is tested ahead of the general range so that its message can name the file.
        message = Text(IdsOpenError);
        const size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, photo->m_Texture->m_SourceFile.ToUtf8());
    } else if (result >= 2 && result <= 6)
        message = Text(IdsFailedLoad) + " " + std::to_string(result);
    if (!message.empty())
        VtnUi::MessageBox(message, MB_OK | MB_ICONERROR);
    // The reloaded picture may have another size, so the planes and the photo's saved views are
    // made again.
    PreparePhotoViews(photo);
}

// Copies the image file byte for byte, without converting it, and makes the copy the photo's
// source. A failed copy leaves the row and the source name as they were.
void DlgTextureMap::OnSave()
{
    VtnTextureMap* photo = m_Current;
    const int row = GetCurSel(IDC_LIST);
    if (!photo || !photo->m_Texture || row < 0)
        return;
    std::string ext = std::filesystem::path(photo->m_Texture->m_SourceFile.ToUtf8()).extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    // The cast matters: tolower is undefined for a negative char, which letters outside ASCII can
    // give.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // As the bytes are copied unchanged, only the format of the present file is offered.
    std::string filter = "JPG file (*.jpg)|*.jpg||";
    if (ext == "bmp")
        filter = "BMP file (*.bmp)|*.bmp||";
    else if (ext == "tif" || ext == "tiff")
        filter = "TIF file (*.tif)|*.tif||";
    else if (ext == "gif")
        filter = "GIF file (*.gif)|*.gif||";
    VtnFileDialog dlg(false, "jpg", {}, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, filter);
    dlg.SetTitle(Text(IdsSaveTitle));
    if (dlg.DoModal() != IDOK)
        return;
    const std::string target = dlg.GetPathName();
    std::error_code ec;
    std::filesystem::copy_file(photo->m_Texture->GetFilePath().ToUtf8(), target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return;
    // The row's text is its file name, so the row is replaced, and its photo pointer and selection
    // are set again.
    DeleteString(IDC_LIST, row);
    InsertString(IDC_LIST, row, target);
    SetItemData(IDC_LIST, row, reinterpret_cast<intptr_t>(photo));
    SetCurSel(IDC_LIST, row);
    photo->m_Texture->m_SourceFile = VtnString::FromUtf8(target.c_str());
}

// Reading the buttons through DoDataExchange sets m_ZoneMode, which is then stored with the photo
// for the next mapping.
void DlgTextureMap::OnZone()
{
    if (!UpdateData(true))
        return;
    m_Modified = true;
    if (m_Current)
        m_Current->m_OcclusionMode = static_cast<int16_t>(m_ZoneMode);
}

// Maps the photos onto the copy and returns to the 3D view. m_Modified is cleared as the last
// step, so a failure caught by the guard leaves it set and OnOK maps again.
void DlgTextureMap::OnPreview()
{
    CmdFailure::Guard([&] {
        GPolyhedron& mesh = *m_Copy->m_Entity;
        if (mesh.m_TextureMaps.m_Count > 0) {
            CmdThermometer progress;
            const long result = mesh.TextureMapping(&progress);
            // Results 0 and 1 both show the texture, but 1 also brings the warning; with other
            // results the copy falls back to flat.
            if (result == 0 || result == 1)
                m_Copy->m_Representation = REPR_TEXTURED;
            else if (m_Copy->m_Representation == REPR_TEXTURED)
                m_Copy->m_Representation = REPR_FLAT;
            if (result != 0)
                Notify(IdsCameraUnknown);
        }
        m_Copy->DeleteDisplayList();
        m_Doc.Invalidate(0);
        LeaveImageMode();
        m_Modified = false;
    });
}

void DlgTextureMap::OnSwap()
{
    m_Copy->SetShadingType(m_Copy->m_Representation == REPR_TEXTURED ? REPR_FLAT : REPR_TEXTURED);
    m_Doc.RePaint(2);
}

void DlgTextureMap::OnTransparency()
{
    // m_Transparency follows each step, since DoDataExchange writes it back to the slider.
    const int value = std::clamp(GetPos(IDC_TRANSPARENCY), 25, 200);
    m_Transparency = value;
    // Small moves are skipped while dragging: after 100 is applied, 105 does nothing and 110 does.
    // The two ends are taken at once, so the slider can reach them from nearby.
    if (value > 25 && value < 200 && std::abs(value - m_AppliedTransparency) < 10)
        return;
    m_AppliedTransparency = value;
    if (Photo3D()) {
        ApplyTransparency(value);
        m_Doc.Invalidate(0);
    }
}

// While a row is being renamed, A and M are letters of the name and must not start a pick.
void DlgTextureMap::OnKeyReleased(int code)
{
    if (m_RefPt.IsEditingRow() || !m_Current)
        return;
    if (code == 'A')
        m_RefPt.OnAdd();
    else if (code == 'M')
        m_RefPt.OnModify();
}

// Maps the photos if something changed since the last preview, then exchanges source and copy in
// one undo step. If the exchange fails, the dialog stays open.
void DlgTextureMap::OnOK()
{
    if (m_Modified)
        OnPreview();
    LeaveImageMode();
    const bool done = CmdFailure::Guard([&] {
        UndoScope step(m_Doc);
        // The source gets its own visibility back before it goes to the trash, so that undo brings
        // back the mesh as it was.
        m_Source->SetVisibilityMask(m_SourceMask);
        m_Doc.CompMoveInTrash(m_Source, 1);
        m_Doc.CompRemove(m_Copy, 0);
        m_Copy->SetVisible(false, nullptr);
        m_Doc.CompInsertUndo(m_Copy, 0, 3, 0);
        // The document has the copy now; without this, Close would discard the result.
        m_CopyOwned = false;
        step.Close();
    });
    if (!done)
        return;
    Stop();
}

// Runs its work once. Before Open has taken a source there is nothing to clear up, so it returns
// early.
void DlgTextureMap::Close()
{
    if (m_Closed)
        return;
    m_Closed = true;
    if (!m_Source)
        return;
    LeaveImageMode();
    // Shows what image mode hid and allows rotation again, in each view. The lists hold pointers
    // to the camera group too, so this has to come before the group is discarded.
    for (size_t i = 0; i < m_Views.size(); ++i)
        ApplyImageMode(i, false);
    // The photo belongs to the copy's mesh, so the pointer is dropped before the copy may go.
    m_Current = nullptr;
    // On cancel the copy is still owned here: it is thrown away and the source becomes visible
    // again as before. After OK both steps are left out.
    if (m_CopyOwned && m_Copy) {
        DComp* copy = m_Copy;
        MeshCommandSupport::Discard(m_Doc, copy);
        m_Copy = nullptr;
        m_Source->SetVisibilityMask(m_SourceMask);
    }
    EmptyDisplayGroup();
    DComp* group = m_DisplayGroup;
    MeshCommandSupport::Discard(m_Doc, group);
    m_DisplayGroup = nullptr;
    for (DPoint** marker : {&m_Marker3D, &m_ImageMarker}) {
        DComp* c = *marker;
        MeshCommandSupport::Discard(m_Doc, c);
        *marker = nullptr;
    }
    for (View& v : m_Views) {
        DComp* plane = v.plane;
        MeshCommandSupport::Discard(m_Doc, plane);
        v.plane = nullptr;
    }
    m_PhotoViews.clear();
    m_Doc.Invalidate(1);
}

namespace {

enum : int { ID_TEXTURE_MAPPING = 33060 };

void OnTextureMapping(WndChild& child)
{
    // The dialog deletes itself when it closes.
    DlgTextureMap::Start(*child.GetTree());
}

void OnUpdateTextureMapping(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(DlgTextureMap::Fits(*child.GetTree()));
}

// Constructing this object during static initialisation ties the command to its handler and to the
// test that enables it.
const CommandRegistration s_TextureMapping(ID_TEXTURE_MAPPING, &OnTextureMapping, &OnUpdateTextureMapping);

}  // namespace
