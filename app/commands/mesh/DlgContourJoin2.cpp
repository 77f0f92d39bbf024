/*
 * Joins two contours picked in the view by a computed surface, shown as a preview until OK puts
 * the result into the document. Restart runs the picks through ChooseContours and PickContour,
 * then UpdateJunction builds the engine and the preview; the controls later adjust or drop the
 * engine and call UpdateJunction again. m_Full keeps each contour as picked, while m_Contour holds
 * what is joined, perhaps a portion cut by MakePortion. The dialog can go while a pick waits, so
 * the picking methods test an alive token before touching members again. m_Ready holds back
 * recomputation during picks.
 */
#include "app/commands/mesh/DlgContourJoin2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/meshing/VtnJoinContour.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/Util1.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"DlgContour2";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Pixels around a click in which a polyline is taken.
constexpr double kClickPixels = 15.0;

// The texts with %d or %.3f are used as printf formats, so a changed text must keep its conversion
// and the type of its argument. The tooltips 781 to 785 must stay consecutive and in the order of
// the tangency choices, as OnInitDialog reaches them by 781 + c.
const CmdTextEntry kTexts[] = {
    {DlgContourJoin2::IdsMesh, "Mesh"},
    {DlgContourJoin2::IdsBridge, "Bridge"},
    {DlgContourJoin2::IdsClickContour, "Click the contour or hole border n\xC2\xB0%d."},
    {DlgContourJoin2::IdsAdjust, "You can adjust tension, change tangency condition, or make contour restriction by "
                                 "clicking on the button \"Portion\"."},
    {DlgContourJoin2::IdsBothClosedOrOpen, "Both contours must be closed or opened.\n"},
    {DlgContourJoin2::IdsClickExtremity, "Click the extremity n\xC2\xB0%d on the Magenta Contour."},
    {DlgContourJoin2::IdsClickBetween,
     "Click a point between the 2 extremities on the Magenta Contour, to select the portion."},
    {DlgContourJoin2::IdsValidate, "Click OK to valid the contour restriction or ESCape to cancel."},
    {DlgContourJoin2::IdsTension, "Adjust tension = %.3f"},
    {DlgContourJoin2::IdsSameContour, "You choose the same contour !!!\nPlease make two different restrictions of "
                                      "its contour\nor click restart to choose two other contours."},
    {781, "No tangency"},
    {782, "Tangent to the surface"},
    {783, "Tangent inside to multiline best plane"},
    {784, "Tangent outside to multiline best plane"},
    {785, "Tangent perpendicular to multiline best plane"},
    {786, "To make a restriction contour"},
};

// The loaded text itself is the format, so it may hold at most one %d; a result longer than 255
// bytes is cut.
std::string Format(int id, int n)
{
    char text[256];
    std::snprintf(text, sizeof text, DlgContourJoin2::Text(id).c_str(), n);
    return text;
}

// The tangency pictures: a contour (a thick bar) and the surface leaving it
// (none, along, inwards, outwards, across); grey when the choice does not
// apply, framed when chosen.
std::shared_ptr<const VtnImage> TangencyPicture(int choice, int state)
{
    // State 0 is a choice that does not apply, 1 one that does, 2 the chosen one.
    VtnImage::Pixels p;
    const long n = 28;
    p.Allocate(n, n);
    for (long y = 0; y < n; ++y)
        for (long x = 0; x < n; ++x) {
            uint8_t c = state == 2 ? 0xFF : 0xF0;
            bool ink = y >= 20 && y <= 22 && x >= 4 && x <= 23;  // the contour
            switch (choice) {
            // The surface line starts on the bar at x = 4, y = 20 and rises one pixel every three
            // columns.
            case 1: ink = ink || (y == 20 - (x - 4) / 3 && x >= 4); break;
            // Choices 2 and 3 lean to opposite sides: at y = 8 the line is at x = 10 for choice 2
            // and at x = 18 for choice 3.
            case 2: ink = ink || (x == 14 - (20 - y) / 3 && y >= 6 && y < 20); break;
            case 3: ink = ink || (x == 14 + (20 - y) / 3 && y >= 6 && y < 20); break;
            case 4: ink = ink || (x == 14 && y >= 6 && y < 20); break;
            default: break;
            }
            const bool frame = state == 2 && (x == 0 || y == 0 || x == n - 1 || y == n - 1);
            uint8_t* q = &p.rgb[3 * size_t(y * n + x)];
            if (ink || frame) {
                const uint8_t v = state == 0 ? 0xA8 : 0x20;
                q[0] = frame ? 0xD0 : v, q[1] = frame ? 0x30 : v, q[2] = frame ? 0x30 : v;
            } else {
                q[0] = q[1] = q[2] = c;
            }
        }
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(p));
    return image;
}

// Takes a component out of the tree, if it is in one, and deletes it. Deleting it while its parent
// still lists it would leave a dangling child. The caller's pointer is set to null, so a second
// call does nothing.
void Discard(DCompTree& doc, DComp*& comp)
{
    if (!comp)
        return;
    if (comp->m_Parent)
        doc.CompRemove(comp, 0);
    delete comp;
    comp = nullptr;
}

// A pointer to a derived class cannot bind to DComp*&, so a copy goes to Discard and the caller's
// own pointer is cleared here.
template <class T>
void DiscardAs(DCompTree& doc, T*& comp)
{
    DComp* c = comp;
    Discard(doc, c);
    comp = nullptr;
}

// The components a contour may be picked on: visible polylines and meshes
// outside the temporary group and the recycle bin.
void Candidates(DCompTree& doc, DGroup* group, TableSimpleOf<DMultiLine>& lines, TableSimpleOf<DPolyhedron>& meshes)
{
    // Walks the groups recursively; a hidden group is skipped with its whole content. Leaving out
    // the temporary group keeps the dialog's own contour displays and preview from being picked.
    for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
        DComp* c = group->m_Children.GetAt(i);
        if (!c->IsVisible(nullptr) || c == doc.m_GroupTemp || c == doc.m_GroupTrash)
            continue;
        if (auto* g = dynamic_cast<DGroup*>(c))
            Candidates(doc, g, lines, meshes);
        else if (auto* l = dynamic_cast<DMultiLine*>(c)) {
            // A polyline needs two points to have a segment that can be clicked.
            if (l->m_Entity && l->m_Entity->GetNumber() > 1)
                lines.RecordNewElm_I(l);
        } else if (auto* m = dynamic_cast<DPolyhedron*>(c)) {
            if (m->m_Entity && m->m_Entity->m_Triangles.GetCount() > 0)
                meshes.RecordNewElm_I(m);
        }
    }
}

}  // namespace

std::string DlgContourJoin2::Text(int id) { return CmdText::Load(id, kTexts); }

// Combines the two choices into one word, each contour having its own bits: choice 1 on the first
// and 4 on the second give 1 | 128 = 129. Choice 0 sets no bit, and an index outside 0 to 4 is
// clamped.
unsigned long DlgContourJoin2::TangencyMask(int first, int second)
{
    static const unsigned long codes[2][5] = {{0, 1, 4, 16, 64}, {0, 2, 8, 32, 128}};
    return codes[0][std::clamp(first, 0, 4)] | codes[1][std::clamp(second, 0, 4)];
}

// Scales a point count by a slider position p, with a factor that grows with the square of p so
// that small moves stay fine. A base of 20 gives 25 at p = 500, 16 at p = -500 and 40 at p = 1000.
// Results are kept from 4 when shrinking and up to 999 when growing; p = 0 returns the base
// unchanged.
int DlgContourJoin2::ScaledNumber(int base, int p)
{
    if (p == 0)
        return base;
    const double x = double(p) * double(p) / 1000000.0 + 1.0;
    if (p < 0)
        return std::max(int(double(base) / x), 4);
    return std::min(int(x * double(base)), 999);
}

// Compares the vertex counts, then looks for the first two vertices of a anywhere in b. A loop
// that starts at another vertex or runs the other way round is therefore still recognized. The
// accuracy must already be squared.
bool DlgContourJoin2::SameContour(const GMultiLine& a, const GMultiLine& b, double squaredAccuracy)
{
    if (a.GetNumber() != b.GetNumber() || a.GetNumber() < 2)
        return false;
    for (unsigned long i = 0; i < 2; ++i) {
        bool found = false;
        for (unsigned long k = 0; k < b.GetNumber() && !found; ++k)
            found = GPointDouble::DistSquare(*a.GetElm(i), *b.GetElm(k)) < squaredAccuracy;
        if (!found)
            return false;
    }
    return true;
}

// Copies the stretch of contour between vertices i1 and i2 that contains segment ib, where segment
// i runs from vertex i to i + 1. The extremities may come in either order. On a refused index
// portion keeps its old content.
bool DlgContourJoin2::ExtractPortion(const GMultiLine& contour, unsigned long i1, unsigned long i2, unsigned long ib,
                                     GMultiLine& portion)
{
    const unsigned long n = contour.GetNumber();
    // Index n is past the last vertex: refused like any index above it.
    if (i1 >= n || i2 >= n || ib >= n)
        return false;
    if (i1 > i2)
        std::swap(i1, i2);
    portion.Clear();
    auto add = [&](unsigned long i) { portion.InsertLast(GPointDouble(*contour.GetElm(i)), -1.0f); };
    // An open contour has one stretch between two vertices, so ib decides only on a closed one.
    // The test stops before i2 because the segment starting at i2 already lies on the other side.
    if (!contour.IsClosed() || (i1 <= ib && ib < i2)) {
        for (unsigned long i = i1; i <= i2; ++i)
            add(i);
        return true;
    }
    // A closed contour's last vertex repeats its first: the walk round skips it.
    const unsigned long loop = GPointDouble::DistSquare(*contour.GetElm(0), *contour.GetElm(n - 1)) == 0.0 ? n - 1 : n;
    for (unsigned long i = i2; i < loop; ++i)
        add(i);
    for (unsigned long i = 0; i <= i1; ++i)
        add(i);
    return true;
}

// Opens the window and takes the user through the picks before returning; null means that the
// command ended during them. The caller owns the dialog until it hands it over, so DeleteOnClose
// is not set here.
std::unique_ptr<DlgContourJoin2> DlgContourJoin2::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgContourJoin2>(doc);
    dialog->Create();
    dialog->ShowWindow(true);
    const CmdAliveToken alive = dialog->AliveToken();
    dialog->Restart();
    if (!alive || dialog->Stopped())
        return nullptr;
    return dialog;
}

DlgContourJoin2::DlgContourJoin2(DCompTree& doc)
    : CmdModelessDialog(IDD, "Join 2 contours by surface", &doc), m_Doc(doc)
{
    m_Accuracy2 = Util1::AbsoluteAccuracyGetSquare();
    // Kept from the last OK, which saves it.
    CIniFile ini{VtnString(kSection)};
    // Any saved value other than 1 is read as 0, which keeps the radio index within its two
    // buttons.
    m_ChainOpt = ini.Load(VtnString(u"m_ChainOpt"), 0L, kFlags) == 1 ? 1 : 0;
    m_Instructions = Format(IdsClickContour, 1);

    AddGroupBox(IDC_GROUP_INSTRUCTIONS, "Instructions :");
    AddLabel(IDC_INSTRUCTIONS, "", VtnStyleGrow, IDC_GROUP_INSTRUCTIONS).Size(380, 48);
    AddGroupBox(IDC_GROUP_FIRST, "1st Contour : Tangency departure / Portion");
    // The five tangency buttons of a contour have consecutive ids, and this loop, the handlers and
    // the drawing all compute id = first + choice.
    for (int c = 0; c < 5; ++c)
        AddButton(IDC_TANGENCY1 + c, "", c ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_FIRST);
    AddButton(IDC_PORTION1, "Portion", VtnStyleSameRow, IDC_GROUP_FIRST);
    AddGroupBox(IDC_GROUP_SECOND, "2nd Contour : Tangency departure / Portion");
    for (int c = 0; c < 5; ++c)
        AddButton(IDC_TANGENCY2 + c, "", c ? unsigned(VtnStyleSameRow) : 0u, IDC_GROUP_SECOND);
    AddButton(IDC_PORTION2, "Portion", VtnStyleSameRow, IDC_GROUP_SECOND);
    AddGroupBox(IDC_GROUP_OPTIONS, "Options :");
    AddLabel(IDC_TENSION_TEXT, "Adjust tension = 0.000", 0, IDC_GROUP_OPTIONS);
    AddSlider(IDC_TENSION, VtnStyleSameRow | VtnStyleGrow, IDC_GROUP_OPTIONS);
    AddCheckBox(IDC_REORGANIZATION, "Triangle reorganization", 0, IDC_GROUP_OPTIONS);
    AddCheckBox(IDC_MODIFY_NUMBER, "Modify number of point\nbetween contours", 0, IDC_GROUP_OPTIONS);
    AddSlider(IDC_NUMBER_SLIDER, VtnStyleSameRow | VtnStyleGrow, IDC_GROUP_OPTIONS);
    // The number is shown only; it changes through the slider beside it.
    AddEdit(IDC_NUMBER, VtnStyleSameRow | VtnStyleDisabled, IDC_GROUP_OPTIONS);
    AddLabel(IDC_NUMBER_LABEL, "points", VtnStyleSameRow, IDC_GROUP_OPTIONS);
    AddGroupBox(IDC_GROUP_MERGING, "Merging option");
    AddRadio(IDC_JUNCTION_ONLY, "Build junction only", VtnStyleGroup, IDC_GROUP_MERGING);
    AddRadio(IDC_SEW_ALL, "Sew all the parts", VtnStyleSameRow, IDC_GROUP_MERGING);
    AddButton(IDC_RESTART, "Restart");
    AddButton(IDOK, "OK", VtnStyleSameRow | VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    OnClicked(IDC_RESTART, [this] { OnRestart(); });
    OnClicked(IDC_PORTION1, [this] { OnPortion(0); });
    OnClicked(IDC_PORTION2, [this] { OnPortion(1); });
    for (int c = 0; c < 5; ++c) {
        OnClicked(IDC_TANGENCY1 + c, [this, c] { OnTangency(0, c); });
        OnClicked(IDC_TANGENCY2 + c, [this, c] { OnTangency(1, c); });
    }
    OnClicked(IDC_REORGANIZATION, [this] { OnReorganization(); });
    OnClicked(IDC_MODIFY_NUMBER, [this] { OnModifyNumber(); });
    // The layer reports settled positions: the text follows, then the
    // junction is computed again.
    OnScroll(IDC_TENSION, [this] {
        ShowTension();
        OnTensionReleased();
    });
    OnScroll(IDC_NUMBER_SLIDER, [this] {
        ShowNumber();
        OnNumberReleased();
    });
}

DlgContourJoin2::~DlgContourJoin2() { EndInDestructor(); }

void DlgContourJoin2::OnStop() { FreeAll(); }

// Drops everything that belongs to the current pair of contours, for both a restart and the end of
// the command. The displays, contour copies and engine are the dialog's own and are destroyed;
// m_Mesh and m_Picked point into the document and are only cleared.
void DlgContourJoin2::FreeAll()
{
    ClearPortionDisplays();
    DeletePreview();
    for (int k = 0; k < 2; ++k) {
        DiscardAs(m_Doc, m_Display[k]);
        m_Contour[k].reset();
        m_Full[k].reset();
        m_Mesh[k] = nullptr;
        m_Picked[k] = nullptr;
    }
    m_Engine.reset();
    m_Doc.Invalidate(0);
}

bool DlgContourJoin2::OnInitDialog()
{
    // Tension is held in thousandths, so 732 means 0.732. The number slider has its neutral
    // position in the middle, at 0, and gives the p of ScaledNumber.
    SetRange(IDC_TENSION, 0, 3000);
    SetRange(IDC_NUMBER_SLIDER, -1000, 1000);
    VtnDialog::OnInitDialog();
    SetItemTextColour(IDC_INSTRUCTIONS, 0x0000FF);
    SetItemBold(IDC_INSTRUCTIONS, true);
    for (int k = 0; k < 2; ++k) {
        const int first = k ? IDC_TANGENCY2 : IDC_TANGENCY1;
        for (int c = 0; c < 5; ++c)
            SetItemToolTip(first + c, Text(781 + c));
    }
    SetItemToolTip(IDC_PORTION1, Text(786));
    SetItemToolTip(IDC_PORTION2, Text(786));
    return true;
}

void DlgContourJoin2::DoDataExchange(VtnDataExchange& dx)
{
    dx.Slider(IDC_TENSION, m_Tension);
    dx.Text(IDC_TENSION_TEXT, m_TensionText);
    dx.Check(IDC_REORGANIZATION, m_Reorganization);
    dx.Check(IDC_MODIFY_NUMBER, m_ModifyNumber);
    dx.Text(IDC_NUMBER, m_NbPointsOnCurve);
    dx.Slider(IDC_NUMBER_SLIDER, m_NumberFactor);
    dx.Text(IDC_INSTRUCTIONS, m_Instructions);
    // The value is the index within the group: 0 builds the junction only, 1 sews the parts, as
    // ApplyJunction tests.
    dx.Radio(IDC_JUNCTION_ONLY, m_ChainOpt);
}

// The text is kept in the member too, since a later UpdateData(false) writes the member back to
// the label.
void DlgContourJoin2::SetInstructions(const std::string& text)
{
    m_Instructions = text;
    if (IsWindow())
        SetItemText(IDC_INSTRUCTIONS, text);
}

// The tangency buttons and the tension slider stay enabled during picks; their handlers look at
// m_Ready instead.
void DlgContourJoin2::EnableReady(bool enable)
{
    for (int id : {int(IDC_PORTION1), int(IDC_PORTION2), int(IDOK), int(IDC_MODIFY_NUMBER)})
        EnableItem(id, enable);
}

void DlgContourJoin2::DrawTangencyImages()
{
    if (!IsWindow())
        return;
    for (int k = 0; k < 2; ++k) {
        const int first = k ? IDC_TANGENCY2 : IDC_TANGENCY1;
        const bool onMesh = m_Mesh[k] != nullptr;
        const bool closed = m_Contour[k] && m_Contour[k]->IsClosed() == 1;
        for (int c = 0; c < 5; ++c) {
            // These conditions must agree with the refusals in OnTangency: choice 1 needs a mesh
            // to be tangent to, and choices 2 and 3 need a closed contour.
            const bool applies = c == 0 || c == 4 || (c == 1 && onMesh) || ((c == 2 || c == 3) && closed);
            SetBitmap(first + c, TangencyPicture(c, m_Tangency[k] == c ? 2 : applies ? 1 : 0));
        }
    }
}

// Puts the parameters back to their defaults, has the contours picked and shows the first
// junction. Triangle reorganization and the merging option keep their settings. No engine may be
// left from an earlier pair, because UpdateJunction would reuse it with the old contours;
// OnRestart calls FreeAll first for that reason.
int DlgContourJoin2::Restart()
{
    const CmdAliveToken alive = AliveToken();
    m_Tension = 732;
    char text[64];
    std::snprintf(text, sizeof text, Text(IdsTension).c_str(), 0.732);
    m_TensionText = text;
    m_Tangency[0] = m_Tangency[1] = 0;
    m_Mesh[0] = m_Mesh[1] = nullptr;
    m_NumberFactor = m_NbPointsOnCurve = m_NbPointsBase = m_ModifyNumber = 0;
    UpdateData(false);
    for (int id : {IDC_NUMBER_SLIDER, IDC_NUMBER_LABEL, IDC_NUMBER})
        ShowItem(id, false);
    EnableReady(false);
    m_Doc.SelectionClear();
    // Cleared before the picks so that a slider moved meanwhile only stores its value.
    m_Ready = false;
    DrawTangencyImages();
    const int r = ChooseContours();
    // After End no member or control is touched, as the dialog may already be gone.
    if (!alive || Stopped() || r == End)
        return End;
    DrawTangencyImages();
    m_Ready = true;
    UpdateJunction();
    m_Doc.Invalidate(0);
    EnableReady(true);
    return Done;
}

void DlgContourJoin2::OnRestart()
{
    FreeAll();
    Restart();
}

// Picks contour 1 and then contour 2, going back to the first when the second pick asks to start
// over. It also settles the two cases that need a portion: the same contour picked twice, and one
// closed contour with one open.
int DlgContourJoin2::ChooseContours()
{
    const CmdAliveToken alive = AliveToken();
    for (;;) {
        SetInstructions(Format(IdsClickContour, 1));
        int r;
        // There is no earlier step to return to from the first pick, so StartOver simply asks
        // again.
        do
            r = PickContour(0, nullptr, m_PickPoint[0]);
        while (r == Retry || r == StartOver);
        if (r == End || !alive)
            return End;
        SetInstructions(Format(IdsClickContour, 2));
        do
            r = PickContour(1, &m_PickPoint[0], m_PickPoint[1]);
        while (r == Retry);
        if (r == End || !alive)
            return End;
        if (r == StartOver)
            continue;
        if (r == Same) {
            VtnUi::MessageBox(Text(IdsSameContour), MB_OK | MB_ICONWARNING);
            // Two portions of one contour can still be joined. OnPortion cuts the first and, when
            // the other is closed, the second as well.
            OnPortion(0);
            return alive && !Stopped() ? Done : End;
        }
        break;
    }
    const bool closed0 = m_Contour[0]->IsClosed() == 1, closed1 = m_Contour[1]->IsClosed() == 1;
    if (closed0 != closed1) {
        // The closed contour is the one to cut: a portion of it is open and so matches the other.
        const int r = MakePortion(closed0 ? 0 : 1);
        if (r == End || !alive)
            return End;
        ClearPortionDisplays();
    }
    SetInstructions(Text(IdsAdjust));
    return Done;
}

// Waits for a click and turns it into contour k: a polyline near the click, or the border of the
// clicked mesh that lies closest. Retry asks for another click, Same reports that the second
// contour equals the first, and End means that the command is over. start is the point picked for
// the first contour, handed on to the pick; picked receives the point found on the contour.
int DlgContourJoin2::PickContour(int k, const GPointDouble* start, GPointDouble& picked)
{
    m_Contour[k].reset();
    OpenGLScene* view = nullptr;
    GPointDouble point;
    TableSimpleOf<GPointDouble> previous;
    GPointDouble from = start ? *start : GPointDouble();
    // The table holds the address of the local from, which therefore has to live until the pick
    // returns.
    if (start)
        previous.RecordNewElm_I(&from);
    const CmdAliveToken alive = AliveToken();
    const long code = m_Doc.GetPointFromClick(view, point, start ? &previous : nullptr, 0, 0, nullptr, 0, nullptr);
    if (!alive || Stopped())
        return End;
    if (code == 4)
        return StartOver;
    if (code == 2 || code == 3)
        return Retry;
    // The remaining codes, 1 among them, end the whole command here, whereas PickOnContour treats
    // 1 as giving up just the portion.
    if (code != 0) {
        Stop();
        return End;
    }
    if (!view)
        view = m_Doc.m_CurScene;
    const GVector3 d = view ? view->GetViewDirection() : GVector3(0, 0, -1);
    // Turns the click radius into model units: at 3 pixels per unit, 15 pixels are 5 units, and
    // best starts at 25 because distances are compared squared. Without a usable scale the radius
    // is 1 unit.
    const double tolerance = view && view->m_PixelsPerUnit > 0.0 ? kClickPixels / view->m_PixelsPerUnit : 1.0;
    TableSimpleOf<DMultiLine> lines;
    TableSimpleOf<DPolyhedron> meshes;
    Candidates(m_Doc, m_Doc.m_Root, lines, meshes);
    // A polyline within the click radius first, else the mesh under the click.
    DMultiLine* bestLine = nullptr;
    double best = tolerance * tolerance;
    GPointDouble onLine;
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        double dist = 1e200;
        GPointDouble proj;
        if (lines.GetAt(i)->m_Entity->GetClosestProjPoint(point, &d, 0.0, &dist, &proj) >= 0 && dist < best) {
            best = dist;
            bestLine = lines.GetAt(i);
            onLine = proj;
        }
    }
    // The contour is a copy, so cutting a portion later leaves the user's polyline as it is.
    if (bestLine) {
        m_Contour[k] = std::make_unique<GMultiLine>(*bestLine->m_Entity);
        m_Mesh[k] = nullptr;
        m_Picked[k] = bestLine;
        picked = onLine;
    } else {
        TableSimpleOf<GPolyhedron> polys;
        for (unsigned long i = 0; i < meshes.m_Count; ++i)
            polys.RecordNewElm_I(meshes.GetAt(i)->m_Entity);
        GPointDouble hit;
        GTriangle1* t = nullptr;
        if (polys.m_Count == 0 || GPolyhedron::GetProjPoint(polys, point, &d, hit, t, nullptr, 0, nullptr) != 0 || !t) {
            VtnUi::MessageBeep(MB_ICONINFORMATION);
            return Retry;
        }
        // The hit names only the geometry; the component owning it is looked up because
        // ApplyJunction needs it for the trash and the aspect.
        DPolyhedron* owner = nullptr;
        for (unsigned long i = 0; i < meshes.m_Count && !owner; ++i)
            if (meshes.GetAt(i)->m_Entity == t->m_Poly)
                owner = meshes.GetAt(i);
        // A mesh without a free border, or a failure of the search, leads back to another click
        // instead of ending the command.
        try {
            GPointDouble proj;
            long segment = -1;
            std::unique_ptr<GMultiLine> loop(t->m_Poly->ContourClosest(hit, nullptr, 0.0, nullptr, &proj, &segment));
            if (!loop)
                return Retry;  // no free border
            m_Contour[k] = std::move(loop);
            picked = proj;
        } catch (...) {
            return Retry;
        }
        m_Mesh[k] = t->m_Poly;
        m_Picked[k] = owner;
    }
    // Kept uncut: MakePortion takes its portions from this copy, so a second portion may reach
    // beyond the first.
    m_Full[k] = std::make_unique<GMultiLine>(*m_Contour[k]);
    ShowContour(k);
    if (k == 1 && m_Contour[0] && SameContour(*m_Contour[0], *m_Contour[1], m_Accuracy2))
        return Same;
    return Done;
}

// Shows contour k in the temporary group, reusing its display when there is one. The display has
// its own copy of the line, so m_Contour can be replaced without leaving it with a dead pointer.
void DlgContourJoin2::ShowContour(int k)
{
    if (!m_Contour[k])
        return;
    if (m_Display[k]) {
        *m_Display[k]->m_Entity = *m_Contour[k];
        if (!m_Display[k]->m_Parent)
            m_Doc.m_GroupTemp->Insert(m_Display[k], 0);
        m_Doc.Invalidate(0);
        return;
    }
    m_Display[k] = new DMultiLine(new GMultiLine(*m_Contour[k]));
    m_Display[k]->m_LineWidth = 3.0f;
    m_Doc.m_GroupTemp->Insert(m_Display[k], 0);
    m_Doc.DisplayImmediately(*m_Display[k], false);
}

// The portion preview may exist without a parent, since it is inserted only once it has points;
// Discard handles both states.
void DlgContourJoin2::ClearPortionDisplays()
{
    DiscardAs(m_Doc, m_PortionPreview);
    DiscardAs(m_Doc, m_Magenta);
    DiscardAs(m_Doc, m_Marker[0]);
    DiscardAs(m_Doc, m_Marker[1]);
}

void DlgContourJoin2::DeletePreview() { DiscardAs(m_Doc, m_Preview); }

// Waits for a click and finds the nearest place on the uncut contour k. With vertex set, index is
// a vertex and point its position; otherwise index is a segment and point the projection onto it.
// The distance is not tested, so a click far from the line still takes the nearest place.
int DlgContourJoin2::PickOnContour(int k, bool vertex, unsigned long& index, GPointDouble& point)
{
    OpenGLScene* view = nullptr;
    GPointDouble click;
    const CmdAliveToken alive = AliveToken();
    const long code = m_Doc.GetPointFromClick(view, click, nullptr, 0, 0, nullptr, 0, nullptr);
    if (!alive || Stopped())
        return End;
    if (code == 1)
        return Cancelled;
    if (code == 4)
        return StartOver;
    // The same result as for a click that finds nothing; MakePortion's last step reads Retry as
    // the wish to validate.
    if (code == 2)
        return Retry;
    if (code != 0) {
        Stop();
        return End;
    }
    if (!view)
        view = m_Doc.m_CurScene;
    const GVector3 d = view ? view->GetViewDirection() : GVector3(0, 0, -1);
    double dist = 1e200;
    if (vertex) {
        const long i = m_Full[k]->GetClosestPoint(click, &d, 0.0, &dist);
        if (i < 0)
            return Retry;
        index = static_cast<unsigned long>(i);
        point = GPointDouble(*m_Full[k]->GetElm(index));
    } else {
        const long s = m_Full[k]->GetClosestProjPoint(click, &d, 0.0, &dist, &point);
        if (s < 0)
            return Retry;
        index = static_cast<unsigned long>(s);
    }
    return Done;
}

// Lets the user cut a portion out of contour k in three nested steps: first extremity, second
// extremity, then a point between them that tells which side is meant. StartOver goes back one
// step, a cancel leaves m_Contour[k] as it was, and only a validated portion replaces it.
int DlgContourJoin2::MakePortion(int k)
{
    if (!m_Full[k])
        return Cancelled;
    const CmdAliveToken alive = AliveToken();
    // Cancel is disabled too, so that these buttons cannot start another action while the clicks
    // are awaited.
    for (int id : {int(IDC_PORTION1), int(IDC_PORTION2), int(IDOK), int(IDCANCEL)})
        EnableItem(id, false);
    ClearPortionDisplays();
    m_Magenta = new DMultiLine(new GMultiLine(*m_Full[k]));
    m_Magenta->SetColors(0xFF00FFul);
    m_Magenta->m_LineWidth = 5.0f;
    m_Doc.m_GroupTemp->Insert(m_Magenta, 0);
    m_Doc.DisplayImmediately(*m_Magenta, false);
    // The normal displays are hidden so that the magenta line and the portion are not covered;
    // finish shows them again.
    for (DMultiLine* shown : m_Display)
        if (shown)
            shown->SetInvisible(false, nullptr);
    if (m_Preview)
        m_Preview->m_Transparency = 125;
    // Undoes the temporary look and enables the buttons before handing on the result. The End
    // paths return without it, because the dialog may no longer exist.
    auto finish = [&](int result) -> int {
        if (!alive || Stopped())
            return End;
        for (DMultiLine* shown : m_Display)
            if (shown)
                shown->SetVisible(false, nullptr);
        if (m_Preview)
            m_Preview->m_Transparency = 255;
        for (int id : {int(IDC_PORTION1), int(IDC_PORTION2), int(IDOK), int(IDCANCEL)})
            EnableItem(id, true);
        m_Doc.Invalidate(0);
        return result;
    };
    const std::string prefix = Text(IdsBothClosedOrOpen);
    unsigned long i1 = 0, i2 = 0;
    GPointDouble p1, p2;
    for (;;) {
        // Extremity 1.
        DiscardAs(m_Doc, m_Marker[0]);
        m_Doc.Invalidate(0);
        SetInstructions(prefix + Format(IdsClickExtremity, 1));
        int r;
        while ((r = PickOnContour(k, true, i1, p1)) == Retry || r == StartOver)
            ;
        if (r == End)
            return End;
        if (r == Cancelled)
            return finish(Cancelled);
        m_Marker[0] = new DPoint(p1);
        m_Marker[0]->SetColors(255ul);
        m_Marker[0]->m_PointSize = 15.0f;
        m_Doc.m_GroupTemp->Insert(m_Marker[0], 0);
        m_Doc.DisplayImmediately(*m_Marker[0], false);
        bool backToFirst = false;
        for (;;) {
            // Extremity 2.
            DiscardAs(m_Doc, m_Marker[1]);
            DiscardAs(m_Doc, m_PortionPreview);
            m_Doc.Invalidate(0);
            SetInstructions(prefix + Format(IdsClickExtremity, 2));
            // A second extremity on the first would leave no stretch between them, so the click is
            // asked again.
            do
                r = PickOnContour(k, true, i2, p2);
            while (r == Retry || (r == Done && GPointDouble::DistSquare(p1, p2) < m_Accuracy2));
            if (r == End)
                return End;
            if (r == Cancelled)
                return finish(Cancelled);
            // The two flags carry the step back out of the nested loops: this one leaves the
            // second step and lets the outer loop ask for extremity 1 anew.
            if (r == StartOver) {
                backToFirst = true;
                break;
            }
            m_Marker[1] = new DPoint(p2);
            m_Marker[1]->SetColors(255ul);
            m_Marker[1]->m_PointSize = 15.0f;
            m_Doc.m_GroupTemp->Insert(m_Marker[1], 0);
            m_Doc.DisplayImmediately(*m_Marker[1], false);
            // The point between.
            SetInstructions(Text(IdsClickBetween));
            m_PortionPreview = new DMultiLine(new GMultiLine());
            m_PortionPreview->SetColors(0xFF0000ul);
            m_PortionPreview->m_LineWidth = 10.0f;
            bool backToSecond = false;
            // Each accepted click replaces the portion shown, so the user can switch sides until
            // it is validated.
            for (;;) {
                unsigned long ib = 0;
                GPointDouble pb;
                r = PickOnContour(k, false, ib, pb);
                if (r == End)
                    return End;
                if (r == Cancelled)
                    return finish(Cancelled);
                if (r == StartOver) {
                    m_PortionPreview->m_Entity->Clear();
                    backToSecond = true;
                    break;
                }
                if (r == Retry) {
                    // Return validates a portion of two points or more.
                    if (m_PortionPreview->m_Entity->GetNumber() >= 2) {
                        m_Contour[k] = std::make_unique<GMultiLine>(*m_PortionPreview->m_Entity);
                        ShowContour(k);
                        return finish(Done);
                    }
                    continue;
                }
                // A point on an extremity does not tell which of the two sides is meant.
                if (GPointDouble::DistSquare(pb, p1) < m_Accuracy2 || GPointDouble::DistSquare(pb, p2) < m_Accuracy2)
                    continue;
                if (ExtractPortion(*m_Full[k], i1, i2, ib, *m_PortionPreview->m_Entity)) {
                    if (!m_PortionPreview->m_Parent)
                        m_Doc.m_GroupTemp->Insert(m_PortionPreview, 0);
                    m_Doc.DisplayImmediately(*m_PortionPreview, false);
                    m_Doc.Invalidate(0);
                    SetInstructions(Text(IdsValidate));
                }
            }
            if (backToSecond)
                continue;
        }
        if (backToFirst)
            continue;
    }
}

// Cuts a portion of contour k and computes the junction from it. Since the portion is open, a
// closed partner must be cut as well before the two can be joined.
void DlgContourJoin2::OnPortion(int k)
{
    const CmdAliveToken alive = AliveToken();
    m_Ready = false;
    int r = MakePortion(k);
    if (!alive || r == End)
        return;
    ClearPortionDisplays();
    if (r == Done) {
        const int other = 1 - k;
        int s = Done;
        if (m_Contour[other] && m_Contour[other]->IsClosed() == 1) {
            s = MakePortion(other);
            if (!alive || s == End)
                return;
            ClearPortionDisplays();
        }
        if (s == Done) {
            // The engine was built with the uncut contours, so it is dropped and UpdateJunction
            // makes a new one.
            m_Engine.reset();
            UpdateJunction();
        }
    }
    DrawTangencyImages();
    m_Ready = true;
    SetInstructions(Text(IdsAdjust));
    EnableReady(true);
}

// Computes the junction and shows it as the preview. The engine is built from the members only
// when none exists; otherwise it is reused with what the handlers have set on it. A handler that
// changes a contour or the tension must therefore reset m_Engine before calling this.
void DlgContourJoin2::UpdateJunction()
{
    // The old preview goes first, so after a failure no outdated surface is left for OK to insert.
    DeletePreview();
    if (!m_Contour[0] || !m_Contour[1])
        return;
    // The wait cursor lasts as long as this local object, until the method returns.
    VtnCursor wait(VTN_WAIT_CURSOR);
    // A failure of the core is shown; the dialog stays with no preview.
    CmdFailure::Guard([&] {
        if (!m_Engine) {
            GMultiLine* contours[2] = {m_Contour[0].get(), m_Contour[1].get()};
            GPolyhedron* meshes[2] = {m_Mesh[0], m_Mesh[1]};
            m_Engine = std::make_unique<VtnJoinContour>(contours, meshes,
                                                        TangencyMask(m_Tangency[0], m_Tangency[1]),
                                                        float(m_Tension) / 1000.0f, m_Reorganization ? 1 : -1,
                                                        static_cast<unsigned long>(std::max(m_NbPointsOnCurve, 0)));
        }
        if (GPolyhedron* junction = m_Engine->GetJunction()) {
            m_Preview = new DPolyhedron(junction);
            m_Doc.m_GroupTemp->Insert(m_Preview, 0);
        }
    });
}

// Refuses a choice that does not apply, with the conditions used to grey its picture. Choices 0
// and 4 are stored even while contours are being picked and reach the engine when it is built.
void DlgContourJoin2::OnTangency(int k, int choice)
{
    const bool onMesh = m_Mesh[k] != nullptr;
    const bool closed = m_Contour[k] && m_Contour[k]->IsClosed() == 1;
    if (choice == 1 && !(m_Ready && onMesh))
        return;
    if ((choice == 2 || choice == 3) && !(m_Ready && closed))
        return;
    m_Tangency[k] = choice;
    DrawTangencyImages();
    if (m_Ready && m_Engine) {
        UpdateData(true);
        // The engine takes new tangency flags as it stands, so unlike the tension they need no
        // rebuild.
        m_Engine->SetTangencyCondition(TangencyMask(m_Tangency[0], m_Tangency[1]));
        UpdateJunction();
    }
    m_Doc.Invalidate(0);
}

// Only stores and shows the value; a position of 1500 reads 1.500. The recomputation is left to
// OnTensionReleased.
void DlgContourJoin2::ShowTension()
{
    m_Tension = GetPos(IDC_TENSION);
    char text[64];
    std::snprintf(text, sizeof text, Text(IdsTension).c_str(), double(m_Tension) / 1000.0);
    m_TensionText = text;
    SetItemText(IDC_TENSION_TEXT, m_TensionText);
}

void DlgContourJoin2::OnTensionReleased()
{
    if (!m_Ready)
        return;
    // The engine takes the tension at construction: a new one.
    m_Engine.reset();
    UpdateJunction();
    m_Doc.Invalidate(0);
}

void DlgContourJoin2::OnReorganization()
{
    UpdateData(true);
    if (!m_Ready || !m_Engine)
        return;
    // The same two values as in the engine's construction in UpdateJunction; they must stay alike,
    // or a rebuild would change the result.
    m_Engine->SetLevelNeighbor(m_Reorganization ? 1 : -1);
    UpdateJunction();
    m_Doc.Invalidate(0);
}

// Ticking the box starts from the engine's current number of points and shows the slider without
// recomputing, as nothing has changed yet. Clearing it gives the engine 0 again, the value Restart
// begins with, and hides the controls.
void DlgContourJoin2::OnModifyNumber()
{
    UpdateData(true);
    if (m_ModifyNumber) {
        m_NbPointsOnCurve = m_NbPointsBase = m_Engine ? int(m_Engine->GetPointsOnCurve()) : 0;
        UpdateData(false);
        for (int id : {IDC_NUMBER_SLIDER, IDC_NUMBER_LABEL, IDC_NUMBER})
            ShowItem(id, true);
        EnableItem(IDC_NUMBER, false);
        return;
    }
    if (m_Ready && m_Engine) {
        m_NbPointsOnCurve = 0;
        m_Engine->SetNumberPointOnCurve(0);
        UpdateJunction();
        m_Doc.Invalidate(0);
    }
    for (int id : {IDC_NUMBER_SLIDER, IDC_NUMBER_LABEL, IDC_NUMBER})
        ShowItem(id, false);
}

void DlgContourJoin2::ShowNumber()
{
    m_NumberFactor = GetPos(IDC_NUMBER_SLIDER);
    // At the neutral position the number already reached is kept.
    if (m_NumberFactor != 0)
        m_NbPointsOnCurve = ScaledNumber(m_NbPointsBase, m_NumberFactor);
    SetItemText(IDC_NUMBER, std::to_string(m_NbPointsOnCurve));
}

// The slider returns to the middle and the number reached becomes the new base, so moves build on
// each other: from 20, two full moves to the right give 40 and then 80.
void DlgContourJoin2::OnNumberReleased()
{
    m_NumberFactor = 0;
    SetPos(IDC_NUMBER_SLIDER, 0);
    m_NbPointsBase = m_NbPointsOnCurve;
    SetItemText(IDC_NUMBER, std::to_string(m_NbPointsOnCurve));
    if (!m_Ready || !m_Engine)
        return;
    m_Engine->SetNumberPointOnCurve(m_NbPointsOnCurve);
    UpdateJunction();
    m_Doc.Invalidate(0);
}

// Puts the result into the document, either sewn with the picked meshes or as a separate bridge.
// True lets OnOK close the dialog, also when there is no preview and so nothing to insert; false
// means that the fusion failed.
bool DlgContourJoin2::ApplyJunction()
{
    if (!m_Preview || !m_Preview->m_Entity)
        return true;
    UpdateData(true);
    const bool onMesh = m_Mesh[0] || m_Mesh[1];
    // Without a mesh on either side there is nothing to sew to, so the junction is inserted alone
    // whatever the option says.
    if (m_ChainOpt == 1 && onMesh) {
        TableSimpleOf<GPolyhedron> parts;
        if (m_Mesh[0])
            parts.RecordNewElm_I(m_Mesh[0]);
        parts.RecordNewElm_I(m_Preview->m_Entity);
        // When both contours lie on one mesh, that mesh must go into the fusion only once.
        if (m_Mesh[1] && m_Mesh[1] != m_Mesh[0])
            parts.RecordNewElm_I(m_Mesh[1]);
        // The fusion first: its failure (a cancel included) leaves the
        // document as it was and the dialog open.
        std::unique_ptr<TableSimpleOf<GPolyhedron>> merged;
        const bool fused = CmdFailure::Guard([&] {
            long status = 0;
            CmdThermometer progress;
            merged.reset(GPolyhedron::Fusion(parts, 0, nullptr, status, &progress, nullptr, 0.0f, 0.0f));
        });
        if (!fused || !merged)
            return false;
        DComp* aspect = m_Picked[0] ? m_Picked[0] : m_Picked[1];
        // The parts table points to the preview's geometry, so the preview can go only after the
        // fusion.
        DeletePreview();
        // Groups the moves to the trash and the insertions below, so that one undo brings back the
        // source meshes and removes the result.
        UndoScope step(m_Doc);
        // Only picked meshes are replaced by the sewn result; a picked polyline has no m_Mesh and
        // stays where it is.
        if (m_Picked[0] && m_Mesh[0])
            m_Doc.CompMoveInTrash(m_Picked[0], 0);
        if (m_Picked[1] && m_Mesh[1] && m_Picked[1] != m_Picked[0])
            m_Doc.CompMoveInTrash(m_Picked[1], 0);
        for (unsigned long i = 0; i < merged->m_Count; ++i) {
            auto* comp = new DPolyhedron(merged->GetAt(i));
            if (aspect)
                static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*aspect);
            comp->SetName(VtnString::FromUtf8((Text(IdsMesh) + " ").c_str()).m_Wide);
            comp->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
            m_Doc.CompInsertUndo(comp, 0, 0, 0);
        }
    } else {
        DPolyhedron* bridge = m_Preview;
        // The preview itself becomes the result. Clearing the member keeps FreeAll, which runs
        // when the dialog stops, from deleting it.
        m_Preview = nullptr;
        bridge->SetName(VtnString::FromUtf8((Text(IdsBridge) + " ").c_str()).m_Wide);
        bridge->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
        m_Doc.CompInsertUndo(bridge, 0, 0, 0);
    }
    m_Picked[0] = m_Picked[1] = nullptr;
    m_Doc.Invalidate(0);
    return true;
}

// Control values that cannot be read keep the dialog open. The merging option is saved before the
// junction is applied, so it is remembered even when the fusion fails.
void DlgContourJoin2::OnOK()
{
    if (!UpdateData(true))
        return;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_ChainOpt"), m_ChainOpt, kFlags);
    if (!ApplyJunction())
        return;  // shown; the dialog stays
    Stop();
}

namespace {

void OnJoinTwoContours(WndChild& child)
{
    if (auto dialog = DlgContourJoin2::Start(*child.GetTree())) {
        // From here the dialog deletes itself on closing, and release gives up the pointer's
        // ownership so that it is not deleted twice.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateJoinTwoContours(WndChild&, VtnCmdUI& ui) { ui.Enable(true); }

// Constructing this static object ties command 33000 to its two handlers; nothing else here refers
// to it.
const CommandRegistration s_JoinTwoContours(33000, &OnJoinTwoContours, &OnUpdateJoinTwoContours);

}  // namespace
