/*
 * Lets the user mark triangles of the selected meshes, then splits, trims or deletes the marked
 * part. The mark is low bit 0 of a triangle in the document's own meshes, and it is inverted: 0
 * means selected, 1 means not selected. Start borrows the meshes' looks and opens the window. From
 * then on mouse and key hooks gather points, and GPolyhedron's search functions turn them into
 * changed bits. OK first finishes a pending outline; with none pending it asks what to do with the
 * marked triangles, and Apply rebuilds the meshes in one undo scope. Every exit goes through
 * OnStop, which clears the bits and gives the looks back.
 */
#include "app/commands/mesh/DlgCleanSeparate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/commands/mesh/DlgCleanAlphaShape.h"
#include "app/commands/mesh/DlgCleanSeparateMeshChoice.h"
#include "app/commands/mesh/DlgCleanSize.h"
#include "app/files/DlgCleanCompound.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

// Names the section of the settings file for this dialog. The constructor loads from it and OnOK
// saves to it, so both must use the same name or the stored choices are lost.
const char16_t* const kSection = u"CleanSeparatePoly";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// The views' mouse flags.
constexpr unsigned kLeft = 1, kRight = 2, kMiddle = 16;

// Texts by id. The IdsPolyPart entry is a printf format filled in by Apply and must keep exactly
// one %d. Its two escaped bytes are the UTF-8 degree sign.
const CmdTextEntry kTexts[] = {
    {DlgCleanSeparate::IdsError, "ERROR ! an exception has interrupted the treatment."},
    {DlgCleanSeparate::IdsPolyPart, "Poly part n\xC2\xB0%d"},
    {721, "With a polygon"},
    {722, "With a freehand drawing contour"},
    {723, "Inside a circle (pencil)"},
    {724, "According to their size"},
    {725, "According to their radius"},
    {726, "Inside strictly"},
    {727, "Inside or crossing"},
    {728, "Outside strictly"},
    {729, "Outside or crossing"},
    {730, "Crossing only"},
    {731, "New selection"},
    {732, "Add to current selection"},
    {733, "Remove from current selection"},
    {734, "Triangle by triangle"},
    {735, "Click on the mesh to select the triangle (unselect if the triangle is already selected)"},
    {736, "Draw a polygon by clicking in the 3D scene. Double click or Return to close the polygon. Press Del to "
          "delete the last point."},
    {737, "Hold the left mouse button pressed in order to draw a polygon."},
    {738, "Hold the left mouse button pressed in order to select triangle which are in the circle."},
    {739, "Adjust the parameters in the dialog box in order to select the triangle with a criteria based on their "
          "size"},
    {740, "Adjust the parameters in the dialog box in order to select the triangle by their radius."},
    {757, "Along a polyline"},
    {758, "Draw a polyline by clicking in the 3D scene. Double click or Return to validate the polyline. Press Del "
          "to delete the last point."},
};

// The position in this list is the value of m_MethodType, so the order has to follow the method
// constants. kMethodComments runs parallel: index 4, the polyline, pairs text 757 with comment
// 758.
const int kMethodItems[] = {734, 721, 722, 723, 757, 724, 725};
const int kMethodComments[] = {735, 736, 737, 738, 758, 739, 740};
// Indexed by the visibility radio, in the order in which the constructor adds the buttons:
// through, visible, face, back. The value 7 for "face or back" is the union of 3 for the face and
// 5 for the back.
const unsigned long kVisibilityFlags[] = {6, 7, 3, 5};
// Indexed by the crossing combo, texts 726 to 730. The "or crossing" entries are the strict ones
// plus 0x10: 8 | 0x10 gives 0x18 for inside, 0x20 | 0x10 gives 0x30 for outside.
const unsigned long kCrossingFlags[] = {8, 0x18, 0x20, 0x30, 0x10};
// The controls that ChangeMethod shows for the polygon and freehand methods only; a new control of
// the visibility group has to be added here too.
const int kVisibilityControls[] = {DlgCleanSeparate::IDC_FACE_COLOUR, DlgCleanSeparate::IDC_VISIBLE,
                                   DlgCleanSeparate::IDC_VISIBLE_FACE, DlgCleanSeparate::IDC_VISIBLE_BACK,
                                   DlgCleanSeparate::IDC_THROUGH,       DlgCleanSeparate::IDC_GROUP_VISIBILITY,
                                   DlgCleanSeparate::IDC_CROSSING};
const int kPencilControls[] = {DlgCleanSeparate::IDC_PENCIL_SIZE, DlgCleanSeparate::IDC_PENCIL,
                               DlgCleanSeparate::IDC_PENCIL_LABEL, DlgCleanSeparate::IDC_GROUP_PENCIL};

// Unlike std::clamp, an out-of-range value gives the fallback and not the nearest bound: a stored
// method of 9 becomes Polygon, not 6. The test is made on the long, before the narrowing to int.
int Clamp(long value, int low, int high, int fallback)
{
    return value >= low && value <= high ? int(value) : fallback;
}

// The mode buttons' pictures: a dashed square, with a plus or a minus for
// adding and removing; the active one on a light face.
std::shared_ptr<const VtnImage> ModePicture(int mode, bool active)
{
    VtnImage::Pixels p;
    const long n = 24;
    p.Allocate(n, n);
    for (long y = 0; y < n; ++y)
        for (long x = 0; x < n; ++x) {
            uint8_t c[3] = {0xE0, 0xE0, 0xE0};
            if (active)
                c[0] = 0xFF, c[1] = 0xE8, c[2] = 0x90;
            // The remainder by 3 leaves a gap at every third pixel of the sides, the corners
            // included, which makes the dashes. The plus and minus are centred on x = 19, y = 6,
            // to the right of the square.
            const bool square = (x >= 3 && x <= 15 && (y == 6 || y == 18) && x % 3 != 0) ||
                                (y >= 6 && y <= 18 && (x == 3 || x == 15) && y % 3 != 0);
            const bool plus = mode == 1 && ((y == 6 && x >= 16 && x <= 22) || (x == 19 && y >= 3 && y <= 9));
            const bool minus = mode == 2 && y == 6 && x >= 16 && x <= 22;
            if (square || plus || minus)
                c[0] = c[1] = c[2] = 0x20;
            // Rows follow each other without padding, three bytes a pixel: x = 19, y = 6 starts at
            // byte 3 * (6 * 24 + 19) = 489.
            uint8_t* q = &p.rgb[3 * size_t(y * n + x)];
            q[0] = c[0], q[1] = c[1], q[2] = c[2];
        }
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(p));
    return image;
}

// With value 1 this unselects everything, with 0 it selects everything, because a selected
// triangle has bit 0 cleared.
void SetAllBits(TableSimpleOf<GPolyhedron>& meshes, unsigned int value)
{
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        GPolyhedron* mesh = meshes.GetAt(i);
        for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k)
            mesh->m_Triangles.GetAt(k)->SetLowBit(0, value);
    }
}

// Gathers the meshes that can hide others in the "visible" selections. A hidden group is skipped
// with its whole content, and a component shown as wire hides nothing. The table holds pointers to
// meshes the document keeps, so nothing in it is to be deleted here.
void CollectOccluders(DGroup* group, TableSimpleOf<GPolyhedron>& out)
{
    for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
        DComp* c = group->m_Children.GetAt(i);
        if (!c->IsVisible(nullptr))
            continue;
        if (auto* g = dynamic_cast<DGroup*>(c)) {
            CollectOccluders(g, out);
        } else if (auto* p = dynamic_cast<DPolyhedron*>(c)) {
            if (p->m_Entity && p->m_Representation != REPR_WIRE)
                out.RecordNewElm_I(p->m_Entity);
        } else if (auto* s = dynamic_cast<DSurf*>(c)) {
            if (s->m_Entity && s->m_Representation != REPR_WIRE) {
                // A surface has no mesh of its own in the tree, so its polyhedra stand in for it;
                // empty slots of that table are passed over.
                const TableSimpleOf<GPolyhedron> polys = s->m_Entity->GetPolyTable(0);
                for (unsigned long k = 0; k < polys.m_Count; ++k)
                    if (polys.GetAt(k))
                        out.RecordNewElm_I(polys.GetAt(k));
            }
        }
    }
}

}  // namespace

std::string DlgCleanSeparate::Text(int id) { return CmdText::Load(id, kTexts); }

// Null means that no window was opened: either no mesh is selected or none of the selected ones
// has an entity. Otherwise the caller owns a running dialog.
std::unique_ptr<DlgCleanSeparate> DlgCleanSeparate::Command(DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count == 0)
        return nullptr;
    auto dialog = std::make_unique<DlgCleanSeparate>(doc);
    if (!dialog->Start())
        return nullptr;
    return dialog;
}

// Reads the stored choices, lays out the controls and sets the hooks, but touches no mesh; that is
// left to Start. The mode buttons have no caption because ShowModeButtons gives them pictures.
DlgCleanSeparate::DlgCleanSeparate(DCompTree& doc)
    : CmdModelessDialog(IDD, "Clean/Separate Mesh", &doc), m_Document(doc)
{
    CIniFile ini{VtnString(kSection)};
    m_MethodType = Clamp(ini.Load(VtnString(u"m_MethodType"), 1L, kFlags), 0, 6, Polygon);
    m_CrossInOut = Clamp(ini.Load(VtnString(u"m_CrossInOut"), 0L, kFlags), 0, 4, InsideStrictly);
    m_LastClick = VtnSteadyClock::NowMs();

    AddGroupBox(IDC_GROUP_MODE, "Selection mode");
    AddButton(IDC_NEW, "", 0, IDC_GROUP_MODE);
    AddButton(IDC_ADD, "", VtnStyleSameRow, IDC_GROUP_MODE);
    AddButton(IDC_REMOVE, "", VtnStyleSameRow, IDC_GROUP_MODE);
    AddComboBox(IDC_METHOD, VtnStyleDropDownList | VtnStyleGrow);
    AddGroupBox(IDC_GROUP_VISIBILITY, "Visibility with line / contour");
    // VtnStyleGroup opens the radio group. The four buttons that follow each other from here give
    // m_Visibility its values 0 to 3, so their order must match kVisibilityFlags.
    AddRadio(IDC_THROUGH, "Select Through", VtnStyleGroup, IDC_GROUP_VISIBILITY);
    AddRadio(IDC_VISIBLE, "Select visible (face or back)", 0, IDC_GROUP_VISIBILITY);
    AddRadio(IDC_VISIBLE_FACE, "Select visible show face", 0, IDC_GROUP_VISIBILITY);
    AddRadio(IDC_VISIBLE_BACK, "Select visible show back", 0, IDC_GROUP_VISIBILITY);
    AddLabel(IDC_FACE_COLOUR, "Face color", 0, IDC_GROUP_VISIBILITY);
    AddComboBox(IDC_CROSSING, VtnStyleDropDownList | VtnStyleGrow, IDC_GROUP_VISIBILITY);
    AddGroupBox(IDC_GROUP_PENCIL, "Pencil parameters");
    AddLabel(IDC_PENCIL_LABEL, "Pencil Size", 0, IDC_GROUP_PENCIL);
    AddSlider(IDC_PENCIL, VtnStyleSameRow | VtnStyleGrow, IDC_GROUP_PENCIL);
    AddLabel(IDC_PENCIL_SIZE, "32", VtnStyleSameRow, IDC_GROUP_PENCIL);
    AddGroupBox(IDC_GROUP_COMMENT, "Comments");
    AddLabel(IDC_COMMENT, "", VtnStyleGrow, IDC_GROUP_COMMENT).Size(330, 48);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    OnClicked(IDC_NEW, [this] { SetSelectMode(0); });
    OnClicked(IDC_ADD, [this] { SetSelectMode(1); });
    OnClicked(IDC_REMOVE, [this] { SetSelectMode(2); });
    OnSelChange(IDC_METHOD, [this] { ChangeMethod(); });
    OnScroll(IDC_PENCIL, [this] {
        UpdateData(true);
        SetPencilCursor();
    });

    // The document's mouse and key events reach the dialog through these hooks, since the drawing
    // is done in the 3D views and not in the dialog's window.
    AddHook(doc.m_LButtonDownKeys, 0, [this](CommandKey& k) { OnLeftDown(&k); });
    AddHook(doc.m_LButtonUpKeys, 0, [this](CommandKey& k) { OnLeftUp(&k); });
    AddHook(doc.m_MouseMoveKeys, 0, [this](CommandKey& k) { OnMouseMove(&k); });
    AddHook(doc.m_KeyDownKeys, 46, [this](CommandKey&) { OnDeleteKey(); });
    AddHook(doc.m_KeyDownKeys, 13, [this](CommandKey&) { OnEnterKey(); });
}

DlgCleanSeparate::~DlgCleanSeparate()
{
    // Must come first: within this body a virtual call still reaches this class's OnStop and its
    // members are alive. From the base class's destructor neither would hold.
    EndInDestructor();
    delete m_SizeDialog;
    delete m_AlphaDialog;
}

// Fills m_Components, m_Meshes and m_SavedAspects in step, so that one index means the same mesh
// in all three; Apply and RestoreAspects rely on it. Returns false, with no look changed and no
// window made, when no selected component has an entity.
bool DlgCleanSeparate::Start()
{
    // Works on a copy of the selection table, so the loops below do not depend on the document's
    // table staying as it is.
    const TableSimpleOf<DPolyhedron> selected(m_Document.m_SelPoly);
    bool sameColour = true;
    if (selected.m_Count > 0) {
        const DPolyhedron* first = selected.GetAt(0);
        m_FaceColour = DAspect::ConvertRGB2ColorRef(first->m_Red, first->m_Green, first->m_Blue);
        m_InvertedColour = DAspect::ColorReverse(m_FaceColour);
        // One differing colour is enough to repaint all meshes in the first one's colour, so that
        // the face colour shown in the dialog holds for each of them.
        for (unsigned long i = 1; i < selected.m_Count; ++i) {
            const DPolyhedron* c = selected.GetAt(i);
            if (DAspect::ConvertRGB2ColorRef(c->m_Red, c->m_Green, c->m_Blue) != m_FaceColour)
                sameColour = false;
        }
    }
    for (unsigned long i = 0; i < selected.m_Count; ++i) {
        DPolyhedron* c = selected.GetAt(i);
        if (!c->m_Entity)
            continue;
        m_Components.RecordNewElm_I(c);
        m_Meshes.RecordNewElm_I(c->m_Entity);
        // The look has to be saved before the colour and representation are changed below, or
        // RestoreAspects would bring back the temporary one.
        m_SavedAspects.push_back(static_cast<const DAspect&>(*c));
        if (!sameColour)
            c->SetColors(m_FaceColour);
        c->m_Representation = REPR_FLAT_WIRE;
        c->m_SelectionState = 1;
    }
    if (m_Meshes.m_Count == 0)
        return false;
    // Tells OnStop that there are marks and looks to undo. It is set before the window is created,
    // so an early end restores them as well.
    m_Started = true;
    m_Document.Invalidate(0);
    Create(nullptr);
    ShowWindow(true);
    // Runs after the selected meshes were switched to flat faces with edges, so a visible one that
    // was shown as wire before counts as an occluder too.
    CollectOccluders(m_Document.m_Root, m_Occluders);
    ShowModeButtons();
    // Brings controls, cursor and comment in line with the stored method. It needs the window, as
    // without one it returns after clearing the input.
    ChangeMethod();
    return true;
}

bool DlgCleanSeparate::OnInitDialog()
{
    for (int item : kMethodItems)
        AddString(IDC_METHOD, Text(item));
    // Adds the entries in the order of kCrossingFlags: text 726 gets index 0, text 730 index 4.
    for (int item = 726; item <= 730; ++item)
        AddString(IDC_CROSSING, Text(item));
    SetRange(IDC_PENCIL, 0, 100);
    VtnDialog::OnInitDialog();
    SetItemToolTip(IDC_NEW, Text(731));
    SetItemToolTip(IDC_ADD, Text(732));
    SetItemToolTip(IDC_REMOVE, Text(733));
    // The label shows the first mesh's colour as its background.
    SetItemFaceColour(IDC_FACE_COLOUR, m_FaceColour & 0xFFFFFFu);
    SetItemTextColour(IDC_FACE_COLOUR, m_InvertedColour & 0xFFFFFFu);
    ShowModeButtons();
    return true;
}

void DlgCleanSeparate::DoDataExchange(VtnDataExchange& dx)
{
    dx.ComboIndex(IDC_METHOD, m_MethodType);
    dx.ComboIndex(IDC_CROSSING, m_CrossInOut);
    dx.Radio(IDC_THROUGH, m_Visibility);
    dx.Slider(IDC_PENCIL, m_PencilPos);
    // The three values index the tables above, so what comes back from the controls is limited at
    // once; an index of -1 would become 0.
    if (dx.IsSaving()) {
        m_MethodType = std::clamp(m_MethodType, 0, 6);
        m_CrossInOut = std::clamp(m_CrossInOut, 0, 4);
        m_Visibility = std::clamp(m_Visibility, 0, 3);
    }
}

// Mode 0 starts a new selection, 1 adds, 2 removes. Only the mode is set here: the old selection
// is dropped when the next selection is made, not when the button is pressed.
void DlgCleanSeparate::SetSelectMode(int mode)
{
    m_SelectMode = mode;
    ShowModeButtons();
}

void DlgCleanSeparate::ShowModeButtons()
{
    if (!IsWindow())
        return;
    const int ids[3] = {IDC_NEW, IDC_ADD, IDC_REMOVE};
    for (int k = 0; k < 3; ++k)
        SetBitmap(ids[k], ModePicture(k, m_SelectMode == k));
}

// Joins one value from each table with the mode's flag. Through, inside strictly and adding give 6
// | 8 | 0x80 = 0x8E. A new selection uses the adding flag too, because the caller has unselected
// everything beforehand.
unsigned long DlgCleanSeparate::OutlineFlags() const
{
    return kVisibilityFlags[std::clamp(m_Visibility, 0, 3)] | kCrossingFlags[std::clamp(m_CrossInOut, 0, 4)] |
           (m_SelectMode == 2 ? 0x40ul : 0x80ul);
}

unsigned long DlgCleanSeparate::SelectedCount() const
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
        const GPolyhedron* mesh = m_Meshes.GetAt(i);
        // A set bit counts 0 and a cleared bit 1, as cleared means selected.
        for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k)
            n += mesh->m_Triangles.GetAt(k)->GetLowBit(0) ? 0 : 1;
    }
    return n;
}

// Resets the input and adapts the dialog to the current method. Besides the method combo, a
// finished outline calls it as well, to be ready for the next one; any points still pending are
// lost.
void DlgCleanSeparate::ChangeMethod()
{
    ClearInput();
    if (!IsWindow())
        return;
    UpdateData(true);
    const bool outline = m_MethodType == Polygon || m_MethodType == Freehand;
    for (int id : kVisibilityControls)
        ShowItem(id, outline);
    for (int id : kPencilControls)
        ShowItem(id, m_MethodType == Pencil);
    EnableItem(IDC_NEW, m_MethodType != Pencil);
    if (m_MethodType == Pencil) {
        // The pencil only adds or removes.
        if (m_SelectMode == 0)
            SetSelectMode(1);
        SetPencilCursor();
    } else if (m_MethodType <= Polyline) {
        m_Cursor = std::make_unique<VtnCursor>(u"Cursor_pointing");
    } else {
        // Only the radius method is cleared here: OpenSizeSelection does it itself, and only when
        // it really opens its dialog.
        if (m_SelectMode == 0 && m_MethodType == ByRadius)
            SetAllBits(m_Meshes, 1);
        if (m_MethodType == BySize)
            OpenSizeSelection();
        else
            OpenContourRestrictions();
    }
    SetItemText(IDC_COMMENT, Text(kMethodComments[m_MethodType]));
}

void DlgCleanSeparate::SetPencilCursor()
{
    const int p = m_PencilPos;
    // Four equal steps of the slider: 0 to 24 give 8, 25 to 49 give 16, 50 to 74 give 24, the rest
    // 32. Position 60 gives 24, and 24 / 8 - 1 = 2 picks CIRCLE24 below.
    const int size = p < 25 ? 8 : p < 50 ? 16 : p < 75 ? 24 : 32;
    if (IsWindow())
        SetItemText(IDC_PENCIL_SIZE, std::to_string(size));
    // Called on each scroll, so an unchanged size keeps its cursor. The second test matters after
    // ClearInput, which drops the cursor but leaves m_CursorSize as it was.
    if (size == m_CursorSize && m_Cursor)
        return;
    // Destroys the old cursor before the new one is made. A plain assignment would build the new
    // one first and run the old one's destructor last.
    m_Cursor.reset();
    const char16_t* names[] = {u"CIRCLE8", u"CIRCLE16", u"CIRCLE24", u"CIRCLE32"};
    m_Cursor = std::make_unique<VtnCursor>(names[size / 8 - 1]);
    m_CursorSize = size;
}

// Drops everything an unfinished drawing has left behind. It may be called at any time, also with
// nothing drawn or no window.
void DlgCleanSeparate::ClearInput()
{
    // Drawing an outline switches the view's rotation off from the second point on, so it is given
    // back here, before the pointer to that view is forgotten.
    if (m_PickView)
        m_PickView->m_RotationEnabled = true;
    m_PickView = nullptr;
    if (m_OutlineDisplay) {
        // The display is taken out of the document before it is deleted, otherwise the tree would
        // keep a pointer to freed memory.
        m_Document.CompRemove(m_OutlineDisplay, 0);
        delete m_OutlineDisplay;
        m_OutlineDisplay = nullptr;
        m_Document.Invalidate(0);
    }
    m_Cursor.reset();
    m_Outline.Clear();
    m_Freehand.Clear();
}

// At most one size dialog exists at a time; asked again, it returns the open one and leaves the
// marks alone. In mode 0 the old selection is cleared only on a real opening.
DlgCleanSize* DlgCleanSeparate::OpenSizeSelection()
{
    if (m_SizeDialog)
        return m_SizeDialog;
    if (m_SelectMode == 0)
        SetAllBits(m_Meshes, 1);
    m_SizeDialog = new DlgCleanSize(m_Document, this);
    m_SizeDialog->Create();
    return m_SizeDialog;
}

DlgCleanAlphaShape* DlgCleanSeparate::OpenContourRestrictions()
{
    if (m_AlphaDialog)
        return m_AlphaDialog;
    // The dialog stays owned by the unique_ptr until Start has succeeded, so a refusal destroys it
    // and leaves m_AlphaDialog null. Only then does it take over its own deletion, and the pointer
    // kept here just refers to it.
    auto dialog = std::make_unique<DlgCleanAlphaShape>(m_Document, this);
    if (!dialog->Start(nullptr))
        return nullptr;
    dialog->DeleteOnClose();
    m_AlphaDialog = dialog.release();
    return m_AlphaDialog;
}

GPointDouble DlgCleanSeparate::MousePoint(int x, int y)
{
    return m_Document.Get3DCoorFromMouse(GPointDouble(x, y, 0), 1, 0, 0);
}

// The direction comes from the view in which the drawing began, and from the current one only when
// none is fixed. False means that there is no view at all, and view is then left unset.
bool DlgCleanSeparate::Sight(double view[3])
{
    OpenGLScene* v = m_PickView ? m_PickView : m_Document.m_CurScene;
    if (!v)
        return false;
    const GVector3 d = v->GetViewDirection();
    view[0] = d.x, view[1] = d.y, view[2] = d.z;
    return true;
}

// True only when a drawing is tied to a view and that view has lost the focus; with no view fixed
// yet it is false, so a first click is accepted.
bool DlgCleanSeparate::FocusElsewhere() const { return m_PickView && !m_PickView->ViewHasFocus(); }

void DlgCleanSeparate::Beep() { VtnUi::MessageBeep(MB_ICONINFORMATION); }

// Shows the error, or the general text when it is null or empty, and ends the command. A dialog
// set to delete itself on closing may be gone afterwards, so callers return without touching
// members.
void DlgCleanSeparate::Fail(const char* error)
{
    VtnUi::MessageBox(error && error[0] ? error : Text(IdsError), MB_OK | MB_ICONERROR);
    Stop();
}

// Creates the outline's display at the first point and afterwards only refreshes its copy of the
// points.
void DlgCleanSeparate::ShowOutline()
{
    if (!m_OutlineDisplay) {
        m_OutlineDisplay = new DMultiLine(new GMultiLine(m_Outline));
        m_OutlineDisplay->m_LineWidth = 1.0f;
        m_OutlineDisplay->SetColors(0x10000FFul);
        m_Document.m_GroupTemp->Insert(m_OutlineDisplay, 0);
    } else {
        *m_OutlineDisplay->m_Entity = m_Outline;
    }
    // Drawn in front of the meshes: projected onto a plane before the view's
    // reference point.
    OpenGLScene* v = m_PickView ? m_PickView : m_Document.m_CurScene;
    if (!v)
        return;
    const GVector3 d = v->GetViewDirection();
    const double s = v->GetViewScale();
    // The plane has the view direction as its normal. With d = (0, 0, 1), a target at z = 0 and a
    // scale of 5, the point (2, 3, -4) is shown at (2, 3, 5).
    const GPointDouble o(v->m_Target.x + d.x * s, v->m_Target.y + d.y * s, v->m_Target.z + d.z * s);
    GMultiLine& shown = *m_OutlineDisplay->m_Entity;
    for (unsigned long i = 0; i < shown.GetNumber(); ++i) {
        GVertex* p = shown.GetElm(i);
        GPointDouble q;
        // Only the displayed copy is moved; m_Outline keeps the real points for the selection. A
        // point whose projection fails stays where it is.
        if (Util1::ProjPtPlane(q, o, d, GPointDouble(*p)) == 0)
            p->x = q.x, p->y = q.y, p->z = q.z;
    }
    v->RestoreImage();
    v->DrawComponentNow(*m_OutlineDisplay, true);
}

// Result 0 means that the selection changed, 1 that nothing was touched, 2 or more an error that
// ends the command. The line passed in is emptied in each case.
long DlgCleanSeparate::SelectAlongPolyline(GMultiLine& line)
{
    // The visibility and crossing controls are hidden for this method, so fixed values are used: 7
    // | 0x18 = 0x1F, visible triangles inside or crossing, plus 0x40 to remove or 0x80 to add.
    const unsigned long flags = m_SelectMode == 2 ? 0x5F : 0x9F;
    if (m_SelectMode == 0)
        SetAllBits(m_Meshes, 1);
    double view[3];
    char error[256] = {0};
    const long result = Sight(view) ? GPolyhedron::GetTriInPolygonRT(m_Meshes, &m_Occluders, line, 0.0f, view,
                                                                     nullptr, nullptr, flags, error)
                                    : 2;
    line.Clear();
    if (result == 0)
        m_Document.Invalidate(0);
    else if (result == 1)
        Beep();
    else {
        Fail(error);
        return result;
    }
    ChangeMethod();
    return result;
}

// Serves the polygon and the freehand contour. A usable closed contour is first replaced by its
// outer envelope as seen along the view, which can consist of several curves; each is then
// searched in turn. Results are coded as in SelectAlongPolyline.
long DlgCleanSeparate::SelectInOutline(GMultiLine& line)
{
    if (IsWindow())
        UpdateData(true);
    const unsigned long flags = OutlineFlags();
    // Clears once, ahead of the loop over the envelope's curves. Done inside it, only the
    // triangles of the last curve would stay selected.
    if (m_SelectMode == 0)
        SetAllBits(m_Meshes, 1);
    double view[3];
    char error[256] = {0};
    if (!Sight(view)) {
        Fail(nullptr);
        return 2;
    }
    TableSimpleOf<GMultiLine> outlines;
    std::unique_ptr<TableSimpleOf<GMultiLine>> owned;
    GMultiLine copy(line);
    long result = 1;
    // Fewer than three points enclose nothing, and "Crossing only" needs just the drawn line, so
    // in both cases the line is used as it is, unclosed.
    if (line.GetNumber() < 3 || m_CrossInOut == CrossingOnly) {
        outlines.RecordNewElm_I(&copy);
    } else {
        if (!copy.IsClosed())
            copy.Close();
        TableSimpleOf<GMultiLine> in;
        in.RecordNewElm_I(&copy);
        const GVector3 dir(view[0], view[1], view[2]);
        const GPointDouble first(*copy.GetElm(0));
        try {
            // A throw and a null table are treated alike: result 3 skips the loop below and ends
            // in Fail.
            owned.reset(GMultiLine::ContourExtern(in, &dir, &first, 0, nullptr, error));
        } catch (...) {
            owned.reset();
        }
        if (!owned)
            result = 3;
        else
            outlines = *owned;
    }
    // An empty envelope selects nothing.
    bool any = false;
    for (unsigned long i = 0; i < outlines.m_Count && result != 3; ++i) {
        const long r = GPolyhedron::GetTriInPolygonRT(m_Meshes, &m_Occluders, *outlines.GetAt(i), 0.0f, view,
                                                      nullptr, nullptr, flags, error);
        if (r >= 2) {
            result = r;
            break;
        }
        // One curve that hits is enough: results 0 then 1 still give 0. An error of 2 or more
        // stops the loop and wins over earlier hits.
        any = any || r == 0;
        result = any ? 0 : 1;
    }
    // The envelope's curves are destroyed only now, since the loop above works on the table filled
    // from them.
    if (owned)
        GMultiLine::DestroyTable(owned.release(), 1);
    line.Clear();
    if (result == 0)
        m_Document.Invalidate(0);
    else if (result == 1)
        Beep();
    else {
        Fail(error);
        return result;
    }
    ChangeMethod();
    return result;
}

// --- The view hooks ---

void DlgCleanSeparate::OnLeftDown(CommandKey* key)
{
    DlgCleanSeparate* d = this;
    // With the right or middle button also down the click belongs to the view, not to the drawing.
    if (key->m_Key & (kRight | kMiddle))
        return;
    switch (d->m_MethodType) {
    case Polygon:
    case Polyline:
        // The first press fixes the view for the whole outline. The point itself is added on
        // release, in OnLeftUp.
        if (!d->m_PickView)
            d->m_PickView = d->m_Document.m_CurScene;
        break;
    case Freehand:
        // Each press starts a fresh contour, and m_LastPoint becomes the start of its first
        // segment.
        d->m_Freehand.Clear();
        if (d->m_PickView && d->FocusElsewhere())
            return;
        if (!d->m_PickView)
            d->m_PickView = d->m_Document.m_CurScene;
        d->m_LastPoint = d->MousePoint(key->m_X, key->m_Y);
        break;
    case Pencil:
        d->m_LastPoint = d->MousePoint(key->m_X, key->m_Y);
        break;
    default:
        break;
    }
}

// Draws or selects while the mouse moves. The freehand contour only collects points here and the
// polygon methods only show rubber lines, while the pencil changes the selection on each move.
void DlgCleanSeparate::OnMouseMove(CommandKey* key)
{
    DlgCleanSeparate* d = this;
    if (d->IsWindow())
        d->UpdateData(true);
    const int method = d->m_MethodType;
    if (method < Polygon || method > Polyline)
        return;
    const unsigned flags = key->m_Key;
    auto noDrop = [d] {
        if (VtnMainApp* app = CVtnDCompApp::Get().m_MainApp)
            app->SetCursorByName(u"NO_DROP");
        (void)d;
    };
    if (method == Freehand) {
        if (d->m_PickView && d->FocusElsewhere()) {
            noDrop();
            return;
        }
        // A move without the left button discards the contour, so a drag whose release was not
        // seen cannot be carried on later.
        if (!(flags & kLeft) || (flags & (kRight | kMiddle))) {
            d->m_Freehand.Clear();
            return;
        }
        const GPointDouble p = d->MousePoint(key->m_X, key->m_Y);
        d->m_Freehand.Insert(d->m_LastPoint, p, 0.0f);
        if (OpenGLScene* v = d->m_Document.m_CurScene)
            v->DrawRubberSegment(d->m_LastPoint, p, kRubberColour);
        d->m_LastPoint = p;
        return;
    }
    if (method == Pencil) {
        if (!(flags & kLeft) || (flags & (kRight | kMiddle)))
            return;
        const GPointDouble p = d->MousePoint(key->m_X, key->m_Y);
        // The radius is measured in the scene: the distance between the points under the cursor
        // and half a cursor width to its right, 16 pixels for size 32. The brush thus covers what
        // its circle shows at the current zoom.
        const GPointDouble q = d->MousePoint(key->m_X + d->m_CursorSize / 2, key->m_Y);
        const double radius = std::sqrt(GPointDouble::DistSquare(p, q));
        GMultiLine stroke;
        stroke.InsertLast(d->m_LastPoint, -1.0f);
        stroke.InsertLast(p, -1.0f);
        double view[3];
        char error[256] = {0};
        const long r = d->Sight(view) ? GPolyhedron::GetTriInPolygonRT(d->m_Meshes, &d->m_Occluders, stroke,
                                                                       float(radius), view, nullptr, nullptr,
                                                                       d->m_SelectMode == 2 ? 0x5F : 0x9F, error)
                                      : 2;
        // Result 1, nothing touched, passes without a beep, as it can come with each move of a
        // stroke.
        if (r == 0) {
            d->m_Document.Invalidate(0);
            d->m_LastPoint = p;
        } else if (r >= 2) {
            d->Fail(error);
        }
        return;
    }
    // Polygon and polyline: the rubber lines to the cursor.
    if (d->FocusElsewhere()) {
        noDrop();
        return;
    }
    if ((flags & (kLeft | kRight | kMiddle)) || d->m_Outline.GetNumber() == 0 || !d->m_PickView)
        return;
    OpenGLScene* v = d->m_PickView;
    v->Activate();
    v->RestoreImage();
    const GPointDouble p = d->MousePoint(key->m_X, key->m_Y);
    v->DrawRubberSegment(d->m_LastPoint, p, kRubberColour);
    // With a single point the view may still be turned; from the second on turning is blocked,
    // because the outline is evaluated along one direction.
    v->m_RotationEnabled = d->m_Outline.GetNumber() == 1;
    // Previews the closing side back to the first point. It is left out for "Crossing only" and
    // for a polyline, which stay open.
    if (method == Polygon && d->m_CrossInOut != CrossingOnly)
        v->DrawRubberSegment(p, GPointDouble(*d->m_Outline.GetElm(0)), kRubberColour);
}

void DlgCleanSeparate::OnLeftUp(CommandKey* key)
{
    DlgCleanSeparate* d = this;
    if (key->m_Key & (kRight | kMiddle))
        return;
    switch (d->m_MethodType) {
    case ByTriangle: {
        const GPointDouble p = d->MousePoint(key->m_X, key->m_Y);
        double view[3];
        if (!d->Sight(view))
            return;
        const GVector3 dir(view[0], view[1], view[2]);
        GPointDouble hit;
        GTriangle1* t = nullptr;
        char error[256] = {0};
        const long r = GPolyhedron::GetProjPoint(d->m_Meshes, p, &dir, hit, t, error, 0, nullptr);
        if (r == 0 && t) {
            // Flips the mark, 1 to 0 selecting and 0 to 1 unselecting, whatever the selection mode
            // is.
            t->SetLowBit(0, t->GetLowBit(0) ^ 1u);
            d->m_Document.Invalidate(0);
        } else if (r == 1 || !t) {
            d->Beep();
        } else {
            d->Fail(error);
        }
        return;
    }
    case Polygon:
    case Polyline: {
        if (d->FocusElsewhere())
            return;
        const GPointDouble p = d->MousePoint(key->m_X, key->m_Y);
        const int64_t now = VtnSteadyClock::NowMs();
        if (d->m_Outline.GetNumber() == 0) {
            d->m_Outline.InsertLast(p, -1.0f);
            d->m_LastPoint = p;
            d->m_LastClick = now;
            d->ShowOutline();
            return;
        }
        const double accuracy = Util1::AbsoluteAccuracyGet();
        // Compares squares to spare the root. A release farther than the accuracy from the last
        // point adds a point; one at the same place is left to the double-click test below.
        if (GPointDouble::DistSquare(p, d->m_LastPoint) > accuracy * accuracy) {
            d->m_Outline.InsertLast(p, -1.0f);
            d->m_LastPoint = p;
            d->ShowOutline();
            d->m_LastClick = now;
            return;
        }
        // A double click at a new place adds the point at its first release and ends the outline
        // at its second, so the last point is not stored twice. A slower second click only
        // restarts the time.
        if (now - d->m_LastClick < kDoubleClickMs) {
            if (d->m_MethodType == Polyline)
                d->SelectAlongPolyline(d->m_Outline);
            else
                d->SelectInOutline(d->m_Outline);
            return;
        }
        d->m_LastClick = now;
        return;
    }
    case Freehand:
        // A plain click without a drag has collected no segment and is ignored.
        if (!d->FocusElsewhere() && d->m_Freehand.GetNumber() >= 2)
            d->SelectInOutline(d->m_Freehand);
        return;
    default:
        return;
    }
}

void DlgCleanSeparate::OnDeleteKey()
{
    DlgCleanSeparate* d = this;
    if (d->m_MethodType != Polygon && d->m_MethodType != Polyline)
        return;
    if (d->m_Outline.GetNumber() == 0) {
        d->Beep();
        return;
    }
    d->m_Outline.RemoveLast();
    if (d->m_Outline.GetNumber() > 0) {
        // The last point has to step back as well, since the rubber line starts from it and the
        // double-click test compares with it.
        d->m_LastPoint = GPointDouble(*d->m_Outline.GetElm(d->m_Outline.GetNumber() - 1));
        // The scene is drawn anew before the shortened outline, so that the removed side
        // disappears from the picture.
        if (OpenGLScene* v = d->m_PickView ? d->m_PickView : d->m_Document.m_CurScene)
            v->DrawScene();
        d->ShowOutline();
    } else if (d->m_OutlineDisplay) {
        d->m_Document.CompRemove(d->m_OutlineDisplay, 0);
        delete d->m_OutlineDisplay;
        d->m_OutlineDisplay = nullptr;
        d->m_Document.Invalidate(0);
    }
}

// Ends the outline like a double click. Without a point it beeps for the two outline methods and
// does nothing for the others.
void DlgCleanSeparate::OnEnterKey()
{
    DlgCleanSeparate* d = this;
    const bool outline = d->m_Outline.GetNumber() > 0;
    if (d->m_MethodType == Polygon && outline)
        d->SelectInOutline(d->m_Outline);
    else if (d->m_MethodType == Polyline && outline)
        d->SelectAlongPolyline(d->m_Outline);
    else if (d->m_MethodType == Polygon || d->m_MethodType == Polyline)
        d->Beep();
}

// --- The end of the command ---

void DlgCleanSeparate::OnOK()
{
    if (!UpdateData(true))
        return;
    // With points pending, OK only completes the outline and the dialog stays open; a second OK
    // goes on to the choice.
    if (m_Outline.GetNumber() > 0) {
        if (m_MethodType == Polygon)
            SelectInOutline(m_Outline);
        else if (m_MethodType == Polyline)
            SelectAlongPolyline(m_Outline);
        return;
    }
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_CrossInOut"), m_CrossInOut, kFlags);
    // Only the methods drawn in the view are stored, so the next start does not open a child
    // dialog by itself.
    if (m_MethodType >= Polygon && m_MethodType <= Polyline)
        ini.Save(VtnString(u"m_MethodType"), m_MethodType, kFlags);
    if (SelectedCount() == 0) {
        Stop();
        return;
    }
    m_Choice = NoChoice;
    // The command can end while the modal dialog runs. The token is a local, so it can be asked
    // afterwards, and m_Choice is read only if this object still exists.
    const CmdAliveToken alive = AliveToken();
    DlgCleanSeparateMeshChoice choice(this);
    choice.DoModal();
    if (!alive)
        return;
    if (m_Choice == NoChoice) {
        Stop();
        return;
    }
    Apply(m_Choice);
    Stop();
}

// Cuts each mesh according to the choice and replaces the changed ones. Returns false without
// touching anything when no triangle is selected. A mesh that fails is reported and left in place,
// and the loop goes on with the next.
bool DlgCleanSeparate::Apply(int choice)
{
    if (SelectedCount() == 0)
        return false;
    VtnCursor wait(VTN_WAIT_CURSOR);
    // Comes before the cutting because the new parts copy their look from the source, which must
    // have its own colours back by then.
    RestoreAspects();
    DlgCleanCompound compound;
    bool asked = false;
    // Opened around the whole loop, so that the changes to all the meshes form a single undo step.
    UndoScope step(m_Document);
    for (unsigned long i = 0; i < m_Meshes.m_Count && i < m_Components.m_Count; ++i) {
        GPolyhedron* mesh = m_Meshes.GetAt(i);
        DPolyhedron* source = m_Components.GetAt(i);
        TableSimpleOf<GTriangle1> removed;
        for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k) {
            GTriangle1* t = mesh->m_Triangles.GetAt(k);
            const bool selected = t->GetLowBit(0) == 0;
            // Keeping the selection removes the unselected triangles; the other choices take out
            // the selected ones. With KeepSelected, a selected triangle compares true with true
            // and stays.
            if (selected != (choice == KeepSelected))
                removed.RecordNewElm_I(t);
            // The mark is reset as soon as it has been read, before the mesh is cut.
            t->SetLowBit(0, 1);
        }
        if (removed.m_Count == 0)
            continue;
        // When every triangle goes, there is nothing to cut: a separation leaves the mesh as it
        // is, the other choices put the whole component in the trash.
        if (removed.m_Count == mesh->m_Triangles.GetCount()) {
            if (choice != Separate)
                m_Document.CompMoveInTrash(source, 0);
            continue;
        }
        TableSimpleOf<GPolyhedron>* pieces = nullptr;
        try {
            char error[256] = {0};
            long pieceCount = 0;
            CmdThermometer progress;
            pieces = mesh->RemoveTriangles(removed, choice == Separate ? 1 : 0, &progress, error, &pieceCount);
            if (!pieces) {
                VtnUi::MessageBox(error[0] ? error : Text(IdsError), MB_OK | MB_ICONERROR);
                continue;
            }
            if (pieces->m_Count >= 2 && choice != Separate) {
                // The question is put once, at the first mesh that falls into several pieces; the
                // answer then holds for the remaining ones.
                if (!asked) {
                    compound.DoModal();
                    asked = true;
                }
                if (compound.m_Compound == 2) {
                    // Runs from the end so that a removal does not shift the pieces still to be
                    // looked at. With pieces of 500, 12 and 3 triangles and a limit of 10, the
                    // last one is dropped and the other two are merged below.
                    for (unsigned long k = pieces->m_Count; k-- > 0;)
                        if (long(pieces->GetAt(k)->m_Triangles.GetCount()) < compound.m_NbTri) {
                            delete pieces->GetAt(k);
                            pieces->TableSimple::RemoveElm(k, 1);
                        }
                }
                if (compound.m_Compound != 0 && pieces->m_Count > 0) {
                    auto* merged = new GPolyhedron();
                    merged->AddCompound(*pieces, 0, nullptr);
                    for (unsigned long k = 0; k < pieces->m_Count; ++k)
                        delete pieces->GetAt(k);
                    pieces->Clear();
                    pieces->RecordNewElm_I(merged);
                }
            }
            for (unsigned long k = 0; k < pieces->m_Count; ++k) {
                // The component takes over the piece. Its slot is emptied, not removed, so that
                // the count stays right for the tests below and the final clean-up does not delete
                // the piece again.
                auto* comp = new DPolyhedron(pieces->GetAt(k));
                (*pieces)[k] = nullptr;
                static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*source);
                comp->CopyVisibilityMaskFrom(source);
                // A single result takes the source's place under its name. With several, the first
                // keeps the source's colour, the others get random ones, and the names are
                // numbered from 1.
                if (pieces->m_Count == 1) {
                    comp->SetName(source->GetName().m_Wide);
                    m_Document.CompInsertUndo(comp, 0, source->m_Parent, 0, 0);
                } else {
                    if (k > 0)
                        comp->SetRandomColor();
                    char name[128];
                    std::snprintf(name, sizeof name, Text(IdsPolyPart).c_str(), int(k + 1));
                    comp->SetName(VtnString::FromUtf8(name).m_Wide);
                    m_Document.CompInsertUndo(comp, 0, source->m_Parent, 2, 0);
                }
            }
            // The source goes last, since its name, look and parent are used above. If each piece
            // was dropped as too small, the source stays.
            if (pieces->m_Count > 0)
                m_Document.CompMoveInTrash(source, 1);
        } catch (...) {
            CmdFailure::ShowCurrent();
        }
        // Reached after success and after an exception alike. Pieces given to a component are null
        // by now, so only the leftover ones are deleted.
        if (pieces) {
            for (unsigned long k = 0; k < pieces->m_Count; ++k)
                delete pieces->GetAt(k);
            delete pieces;
        }
    }
    step.Close();
    m_Document.RePaint(3);
    return true;
}

void DlgCleanSeparate::ClearSelection() { SetAllBits(m_Meshes, 1); }

// Puts back the looks saved by Start and sets each selection state by whether the component is
// still in the document's selection. The saved table is emptied, so the second call, from OnStop
// after Apply, changes no component.
void DlgCleanSeparate::RestoreAspects()
{
    for (unsigned long i = 0; i < m_Components.m_Count && i < m_SavedAspects.size(); ++i) {
        DPolyhedron* c = m_Components.GetAt(i);
        static_cast<DAspect&>(*c) = m_SavedAspects[i];
        c->m_SelectionState = m_Document.m_SelPoly.IsPresent(c) ? 2 : 0;
    }
    m_SavedAspects.clear();
    m_Document.Invalidate(0);
}

// Every way out: no facet stays selected, the components get their looks
// back, the outline and the child dialogs go.
void DlgCleanSeparate::OnStop()
{
    ClearInput();
    if (m_SizeDialog)
        m_SizeDialog->Stop();
    if (m_AlphaDialog)
        m_AlphaDialog->Stop();
    // If Start found no mesh, nothing was marked or saved. The marks have to go because they sit
    // in the document's meshes and would outlive the dialog.
    if (m_Started) {
        ClearSelection();
        RestoreAspects();
    }
}

namespace {

void OnCleanSeparate(WndChild& child)
{
    if (auto dialog = DlgCleanSeparate::Command(*child.GetTree())) {
        // The dialog is told to delete itself before the unique_ptr lets go, so it has an owner at
        // every moment.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

// Tests the same count as Command, so the menu entry is greyed when the command would refuse for
// lack of a selection.
void OnUpdateCleanSeparate(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

// The constructor of this static object ties the command number to its two handlers at program
// start; nothing else here refers to it.
const CommandRegistration s_CleanSeparate(32821, &OnCleanSeparate, &OnUpdateCleanSeparate);

}  // namespace
