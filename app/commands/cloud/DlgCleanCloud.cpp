/*
 * Splits the selected clouds by a polygon drawn in a view and extruded along the view direction.
 * Run repeats passes: PickPolygon collects the vertices, Validate cuts each cloud into an inside
 * and an outside preview, and PreviewLoop lets the user drag the two end faces before Apply keeps
 * the chosen parts. The dialog buttons act by posting keys to the pick loop that is running.
 * Working objects live in the document's temporary group until Finish records the outcome for undo
 * or Abandon drops it. During the preview the sources have no entity; the saved lists, parallel to
 * m_WorkClouds, hold what RestoreClouds gives back.
 */
#include "app/commands/cloud/DlgCleanCloud.h"

#include <algorithm>
#include <cmath>

#include "app/shell/PickLoop.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnTextFormat.h"
#include "scene/document/UndoScope.h"

namespace {

GVector3 AsVector(const GPointDouble& p) { return GVector3(p.x, p.y, p.z); }

const char16_t* const kSection = u"DlgCleanCloud";
constexpr unsigned kBeepDefault = 0xFFFFFFFF;
// Key codes shared by the dialog buttons and the event loops; a button press and the real key
// therefore take the same path.
constexpr int kKeyEnter = 13, kKeyEscape = 27, kKeySpace = 32, kKeyDelete = 46;
// Half the marker size: a press nearer than this grabs the marker.
constexpr double kGrabPixels = 6.0;

// Takes the component out of the document before deleting it, so the document keeps no dead
// pointer. Null is accepted. Callers must clear or overwrite their own pointer afterwards.
void Discard(DCompTree& doc, DComp* comp)
{
    if (!comp)
        return;
    doc.CompRemove(comp, 0);
    delete comp;
}

// Exchanges colours and point size only; the entities stay where they are, so the parts themselves
// do not change sides.
void SwapLook(DCloud& a, DCloud& b)
{
    const float ra = a.m_Red, ga = a.m_Green, ba = a.m_Blue, sa = a.m_PointSize;
    a.SetColors(b.m_Red, b.m_Green, b.m_Blue);
    a.m_PointSize = b.m_PointSize;
    b.SetColors(ra, ga, ba);
    b.m_PointSize = sa;
}

// Flips the mouse position into the window coordinates that WorldToWindow and WindowToWorld work
// with, so the two can be compared.
GPointDouble GlPoint(OpenGLScene& view, const PickEvent& e)
{
    return GPointDouble(view.FlipWindowPoint(GPointDouble(e.x, e.y, 0)));
}

// The upper bounds are exclusive: a width of 800 accepts x from 0 to 799. When the size cannot be
// had, the position is accepted.
bool InClient(OpenGLScene& view, const PickEvent& e)
{
    int w = 0, h = 0;
    if (!view.GetWindowSize(w, h))
        return true;
    return e.x >= 0 && e.y >= 0 && e.x < w && e.y < h;
}

}  // namespace

// Returns when the command has ended; the dialog lives on the stack, and its destructor clears up
// whatever a pass left behind.
void DlgCleanCloud::Open(DCompTree& doc)
{
    DlgCleanCloud dialog(doc);
    dialog.Run();
}

DlgCleanCloud::DlgCleanCloud(DCompTree& doc) : VtnDialog(IDD, "Clean / Separate cloud"), CmdNonMod(&doc)
{
    CIniFile ini{VtnString(kSection)};
    m_TypeAction = int(ini.Load(VtnString(u"m_TypeAction"), 0l, CIniFile::LoadProfile));
    // A stored value outside the three actions falls back to the first one, so the radio group
    // starts with a valid choice.
    if (m_TypeAction < DeleteInside || m_TypeAction > KeepBoth)
        m_TypeAction = DeleteInside;
    AddGroupBox(IDC_ACTION_GROUP, "");
    // The buttons must stay in the order of the action values, since DoDataExchange reaches the
    // whole group through this first one.
    AddRadio(IDC_DELETE_INSIDE, "Delete inside points", VtnStyleGroup, IDC_ACTION_GROUP);
    AddRadio(IDC_DELETE_OUTSIDE, "Delete outside points", 0, IDC_ACTION_GROUP);
    AddRadio(IDC_KEEP_BOTH, "Keep the two parts", 0, IDC_ACTION_GROUP);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDC_OK_CONTINUE, "OK Continue", VtnStyleSameRow);
    AddButton(IDC_REMOVE_LAST, "&Remove last point", VtnStyleSameRow);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
    OnClicked(IDC_DELETE_INSIDE, [this]() { m_TypeAction = DeleteInside; });
    OnClicked(IDC_DELETE_OUTSIDE, [this]() { m_TypeAction = DeleteOutside; });
    OnClicked(IDC_KEEP_BOTH, [this]() { m_TypeAction = KeepBoth; });
    OnClicked(IDC_REMOVE_LAST, [this]() { OnRemoveLastPoint(); });
    OnClicked(IDC_OK_CONTINUE, [this]() { OnOkContinue(); });
    for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i) {
        DCloud* c = doc.m_SelCloud.GetAt(i);
        if (!c || !c->m_Entity)
            continue;
        // The split cannot cut points held in the cloud file: such a cloud
        // is left as it is under every action (the user is told).
        if (c->m_Entity->m_OnDisk)
            m_DiskClouds.push_back(c);
        else if (c->m_Entity->GetNumber() != 0)
            m_WorkClouds.push_back(c);
    }
    // The two lists part ways later: m_WorkClouds is replaced by the results of each polygon,
    // while m_OrigClouds keeps the user's own clouds so that they can be restored or put in the
    // trash at the end.
    m_OrigClouds = m_WorkClouds;
}

// If neither Finish nor Abandon has run, the clouds may still be without entities, so the command
// is abandoned first.
DlgCleanCloud::~DlgCleanCloud()
{
    if (!m_Ended)
        Abandon();
    DeleteParts();
    if (IsWindow())
        DestroyWindow();
}

// Puts the clouds into their working look as soon as the window is created, before the first point
// is asked for.
bool DlgCleanCloud::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    PrepareClouds();
    return true;
}

void DlgCleanCloud::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_DELETE_INSIDE, m_TypeAction); }

// The command's own loop is waiting for events, so a button cannot act directly and hands it a key
// instead. Without a PickLoop as the pick service, nothing happens.
void DlgCleanCloud::PostKey(int key)
{
    if (auto* loop = dynamic_cast<PickLoop*>(DCompTree::s_PickService))
        loop->PostKey(*m_Document, key);
}

// The choice is read and stored before the key goes out. Enter ends the polygon while picking and
// applies the cut in the preview.
void DlgCleanCloud::OnOK()
{
    UpdateData(true);
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_TypeAction"), m_TypeAction, CIniFile::SaveProfile | CIniFile::LoadProfile);
    PostKey(kKeyEnter);
}

void DlgCleanCloud::OnCancel() { PostKey(kKeyEscape); }

void DlgCleanCloud::StopCommand() { OnCancel(); }

// The same button swaps the highlight in the preview and takes back a point otherwise, following
// m_PreviewMode.
void DlgCleanCloud::OnRemoveLastPoint() { PostKey(m_PreviewMode ? kKeySpace : kKeyDelete); }

void DlgCleanCloud::OnOkContinue()
{
    UpdateData(true);
    // Must be set before Enter is posted, because Apply reads it to decide between another polygon
    // and the end.
    m_Continue = 1;
    PostKey(kKeyEnter);
}

// Saves entity and look of each cloud in work, then gives them all a common point size and shares
// out the number of points drawn while the view is not moving. Must run again whenever
// m_WorkClouds changes, as the saved lists are matched to it by index.
void DlgCleanCloud::PrepareClouds()
{
    m_PointSize = 0.0f;
    m_SavedAspects.clear();
    m_SavedEntities.clear();
    double total = 0.0, shownSum = 0.0;
    float sum = 0.0f;
    for (DCloud* c : m_WorkClouds) {
        m_SavedEntities.push_back(c->m_Entity);
        const double n = c->m_Entity ? double(c->m_Entity->GetNumber()) : 0.0;
        total += n;
        const double shown = std::min(n, double(c->m_NbStatic));
        if (c->m_PointSize < 1.0f)
            c->m_PointSize = 1.0f;
        // Sums the painted area: size squared times the points shown. A cloud cannot show more
        // points than it has, hence the minimum above.
        sum += c->m_PointSize * c->m_PointSize * float(shown);
        shownSum += shown;
    }
    // A small total is shown in full; a larger one gets the interactive limit, or what is already
    // shown if that is more.
    double budget = total < kDispNbPtCloudInteract ? total : std::max(double(kDispNbPtCloudInteract), shownSum);
    // Keeps the painted area about the same for the new number of points. With 4000 points below
    // the limit, 1000 of them shown at size 2, the sum is 4000, the budget 4000 and the size 1.
    m_PointSize = budget > 0.0 ? std::sqrt(float(sum / budget)) : 1.0f;
    m_HighlightSize = m_PointSize + float(kSizeHighlight - kSizeNormal);
    for (DCloud* c : m_WorkClouds) {
        // The ratio is worked out anew for each cloud from what is left. With a budget of 3000 and
        // clouds showing 1000 and 500, the first ratio is 2. If the first cloud has just 1200
        // points it takes 1200, and the second gets the ratio 1800 / 500 = 3.6, hence up to 1800.
        const float ratio = shownSum > 0.0 ? float(budget / shownSum) : 1.0f;
        // The copy must be taken before the colours and size below are overwritten, or
        // RestoreClouds would bring back the working look.
        m_SavedAspects.push_back(std::make_unique<DAspect>(*c));
        if (kColorInteract != 1)
            c->SetColors(kColorInteract);
        c->m_PointSize = m_PointSize;
        const unsigned long count = c->m_Entity ? c->m_Entity->GetNumber() : 0;
        const unsigned long still = c->m_NbStatic;
        const unsigned long n = std::min(count, static_cast<unsigned long>(std::floor(double(still) * ratio)));
        budget -= double(n);
        // A cloud may claim to show more points than it has, so the remainder is held at zero; the
        // next ratio then falls back to 1.
        shownSum = std::max(0.0, shownSum - double(still));
        if (n != still)
            c->ChangeNbPointStatic(n);
        if (c->m_SelectionState == 2)
            c->m_SelectionState = 1;  // still selected, not highlighted
        c->SetVisible(false, nullptr);
        if (c->m_Entity)
            c->m_Entity->OptimStructEnable(0);
        // Wire and textured are kept as they are; any other mode is replaced by wire while the
        // command runs.
        if (c->m_Representation != REPR_WIRE && c->m_Representation != REPR_TEXTURED)
            c->SetShadingType(REPR_WIRE);
    }
    m_Document->RePaint(2);
}

// Face 0 is the polygon itself and face 1 the copy that Validate adds. The cast to unsigned turns
// a negative index into a huge one, so it also gives null.
const GMultiLine* DlgCleanCloud::Face(int i) const
{
    if (!m_Faces || !m_Faces->m_Lines || unsigned(i) >= m_Faces->m_Lines->m_Count)
        return nullptr;
    return m_Faces->m_Lines->GetAt(unsigned(i));
}

// Gives a part its share of the points the source shows: a part with 2500 of 10000 points, from a
// source showing 1000, shows 250. The whole is read from the saved entity because the source has
// none during the preview.
void DlgCleanCloud::SetPreviewStill(DCloud* preview, const GCloud& part, size_t i)
{
    GCloud* entity = m_SavedEntities[i];
    const double whole = entity ? double(entity->GetNumber()) : 0.0;
    const double n = whole > 0.0 ? double(const_cast<GCloud&>(part).GetNumber()) / whole : 0.0;
    preview->ChangeNbPointStatic(static_cast<unsigned long>(n * double(m_WorkClouds[i]->m_NbStatic)));
}

// Turns the picked polygon into two faces, cuts the clouds and sets up the previews. False means
// that Finish has already run, after a failure or because a lone cloud was not divided, so the
// caller must not touch the clouds again.
bool DlgCleanCloud::Validate(const GMultiLine& polygon, const GVector3& dir)
{
    DCompTree& doc = *m_Document;
    // RunPass hands in m_Polygon itself; any other polygon is copied, and the copy then belongs to
    // m_Faces.
    if (&polygon != m_Polygon) {
        RemovePolygon();
        m_Polygon = new GMultiLine(polygon);
        auto* lines = new TableSimpleOf<GMultiLine>();
        lines->RecordNewElm_I(m_Polygon);
        m_Faces = new DSetMultiLine(lines);
        doc.CompInsert(m_Faces, 0, doc.m_GroupTemp, 0);
    }
    m_Dir = dir;
    m_Polygon->Close();
    GVector3 normal;
    GPointDouble origin(0, 0, 0);
    const long planar = m_Polygon->GetNormal(normal, origin);
    if (planar != 0) {
        if (planar == 2)
            origin = GPointDouble(0, 0, 0);
        m_Polygon->Projection(origin, dir, nullptr);
        // The projection may have moved vertex 0, and the markers have to follow it: their
        // positions later give the two depths between which the clouds are cut.
        for (DPoint* m : m_Markers)
            if (m && m->m_Entity && m_Polygon->GetNumber() > 0)
                static_cast<GPointDouble&>(*m->m_Entity) = *m_Polygon->GetVertex(0);
    }
    // The second face is copied after closing and projecting, so both start out identical. They
    // lie on each other until one is dragged.
    m_Faces->m_Lines->RecordNewElm_I(new GMultiLine(*m_Polygon));
    m_Faces->DeleteDisplayList();

    long product = 1;
    try {
        VtnCursor wait(VTN_WAIT_CURSOR);
        for (DCloud* c : m_WorkClouds) {
            // The parts are listed before the cut fills them, so that DeleteParts can find them if
            // BoxClean throws.
            m_OutsideParts.push_back(new GCloud());
            m_InsideParts.push_back(new GCloud());
            // One result of 0 makes the product 0 for good, so a nonzero product means that no
            // cloud returned 0.
            product *= c->m_Entity->BoxClean(*m_Polygon, dir, nullptr, nullptr, m_InsideParts.back(),
                                             m_OutsideParts.back());
        }
    } catch (const E_Exception& e) {
        Failure(e.m_Message, false);
        return false;
    }
    if (product != 0 && m_WorkClouds.size() == 1) {
        // The prism holds the whole cloud or none of it.
        VtnUi::MessageBeep(product == 1 ? kBeepDefault : MB_ICONASTERISK);
        Finish();
        return false;
    }

    if (IsWindow()) {
        // While picking, the OK button reads "Preview"; its own text comes back now that it
        // applies the cut.
        if (m_OkTextStored)
            SetItemText(IDOK, m_OkText);
        ShowItem(IDOK, true);
        ShowItem(IDC_OK_CONTINUE, true);
        SetItemText(IDC_REMOVE_LAST, "Swap Highlight");
        UpdateData(true);
    }
    if (doc.m_CurScene)
        doc.m_CurScene->m_RotationEnabled = true;
    for (size_t i = 0; i < m_WorkClouds.size(); ++i) {
        DCloud* c = m_WorkClouds[i];
        c->SetInvisible(false, nullptr);
        // The source is hidden and gives up its entity; from here until RestoreClouds the points
        // are reached through m_SavedEntities.
        c->m_Entity = nullptr;
        c->DeleteDisplayList();
        auto* outside = new DCloud(m_OutsideParts[i]);
        auto* inside = new DCloud(m_InsideParts[i]);
        m_OutsidePreviews.push_back(outside);
        m_InsidePreviews.push_back(inside);
        doc.CompInsert(outside, 0, doc.m_GroupTemp, 0);
        doc.CompInsert(inside, 0, doc.m_GroupTemp, 0);
        // The parts take over the whole look of the source first; colours, sizes and the numbers
        // of points shown are then set on top, so the order matters.
        static_cast<DAspect&>(*outside) = *c;
        static_cast<DAspect&>(*inside) = *c;
        // The colour setting 1 leaves the clouds their own colours and gives the inside a random
        // one, 2 gives the inside the reverse of the source colour, and any other value uses two
        // fixed colours.
        if (kColorInteract == 1)
            inside->SetRandomColor();
        else if (kColorInteract == 2)
            inside->SetColors(DAspect::ColorReverse(c->GetColor(0)));
        else {
            outside->SetColors(kColorInteract);
            inside->SetColors(kColorHighlight);
        }
        outside->m_PointSize = m_PointSize;
        inside->m_PointSize = m_HighlightSize;
        SetPreviewStill(outside, *m_OutsideParts[i], i);
        SetPreviewStill(inside, *m_InsideParts[i], i);
    }
    // The preview clouds hold the parts now, so DeleteParts must merely forget them; deleting them
    // there would free them twice.
    m_OwnsParts = 0;
    m_PreviewMode = 1;
    doc.Invalidate(0);
    return true;
}

// Changes which part stands out, not which is inside. The flag is kept because Apply passes the
// highlight colour on to one of the parts.
void DlgCleanCloud::SwapHighlight()
{
    m_Swapped = m_Swapped ? 0 : 1;
    for (size_t i = 0; i < m_OutsidePreviews.size() && i < m_InsidePreviews.size(); ++i)
        SwapLook(*m_OutsidePreviews[i], *m_InsidePreviews[i]);
    m_Document->RePaint(2);
}

// Shifts one face and its marker together and redraws the edges. The clouds are not cut here; that
// waits for SplitBetweenFaces when the mouse button is released, so dragging stays light.
void DlgCleanCloud::MoveFace(int face, const GVector3& move)
{
    GMultiLine* line = const_cast<GMultiLine*>(Face(face));
    DPoint* marker = m_Markers[face & 1];
    if (!line)
        return;
    *line += move;
    if (marker)
        *marker += move;
    m_Faces->DeleteDisplayList();
    if (marker)
        marker->DeleteDisplayList();
    RebuildEdges();
    m_Document->Invalidate(0);
}

// Joins the matching vertices of the two faces with one segment each, so faces of 5 vertices give
// 5 segments. The former edges are replaced as a whole; with one face missing nothing changes.
void DlgCleanCloud::RebuildEdges()
{
    const GMultiLine* a = Face(0);
    const GMultiLine* b = Face(1);
    if (!a || !b)
        return;
    auto* lines = new TableSimpleOf<GMultiLine>();
    const unsigned long n = std::min(a->GetNumber(), b->GetNumber());
    for (unsigned long k = 0; k < n; ++k) {
        auto* segment = new GMultiLine();
        segment->InsertLast(GPointDouble(*a->GetVertex(k)), -1.0f);
        segment->InsertLast(GPointDouble(*b->GetVertex(k)), -1.0f);
        lines->RecordNewElm_I(segment);
    }
    Discard(*m_Document, m_Edges);
    m_Edges = new DSetMultiLine(lines);
    m_Document->CompInsert(m_Edges, 0, m_Document->m_GroupTemp, 0);
}

// Cuts again between the depths of the two markers and refills the existing previews. Missing
// faces or markers count as success with nothing done; false means that Failure has already ended
// the command.
bool DlgCleanCloud::SplitBetweenFaces()
{
    const GMultiLine* face = Face(0);
    if (!face || !m_Markers[0] || !m_Markers[1] || !m_Markers[0]->m_Entity || !m_Markers[1]->m_Entity)
        return true;
    const GPointDouble lower(*m_Markers[0]->m_Entity), upper(*m_Markers[1]->m_Entity);
    try {
        VtnCursor wait(VTN_WAIT_CURSOR);
        for (size_t i = 0; i < m_WorkClouds.size() && i < m_InsidePreviews.size(); ++i) {
            GCloud* inside = m_InsidePreviews[i]->m_Entity;
            GCloud* outside = m_OutsidePreviews[i]->m_Entity;
            // The parts are emptied and filled from the saved, whole entity. Cutting the previews
            // themselves would lose points that a wider range should take in again.
            inside->Empty();
            outside->Empty();
            m_SavedEntities[i]->BoxClean(*face, m_Dir, &lower, &upper, inside, outside);
            for (DCloud* p : {m_InsidePreviews[i], m_OutsidePreviews[i]}) {
                p->DeleteDisplayList();
                SetPreviewStill(p, *p->m_Entity, i);
            }
        }
    } catch (const E_Exception& e) {
        Failure(e.m_Message, true);
        return false;
    }
    m_Document->Invalidate(0);
    return true;
}

bool DlgCleanCloud::IsOriginal(const DCloud* cloud) const
{
    return std::find(m_OrigClouds.begin(), m_OrigClouds.end(), cloud) != m_OrigClouds.end();
}

// A source is merely hidden, since Finish still has to move it to the trash for undo.
void DlgCleanCloud::DropCloud(DCloud* cloud)
{
    if (IsOriginal(cloud))
        cloud->SetInvisible(false, nullptr);
    else
        Discard(*m_Document, cloud);  // a result of an earlier polygon
}

// Settles each cloud according to the chosen action and makes the survivors the new clouds in
// work. True asks for another polygon; false means that Finish has run.
bool DlgCleanCloud::Apply()
{
    DCompTree& doc = *m_Document;
    // The sources need their entities and looks back first, because the point counts and the name,
    // colours and size of the results are taken from them below.
    RestoreClouds();
    UpdateData(true);
    // The clouds in work are about to be replaced by the results, whose
    // entities and looks are their own: what was saved for the clouds in
    // work must not be given to the results.
    m_SavedEntities.clear();
    m_SavedAspects.clear();
    std::vector<DCloud*> results;
    size_t i = 0;
    for (; i < m_WorkClouds.size() && i < m_OutsidePreviews.size() && i < m_InsidePreviews.size(); ++i) {
        DCloud* c = m_WorkClouds[i];
        DCloud* outside = m_OutsidePreviews[i];
        DCloud* inside = m_InsidePreviews[i];
        // The numbers of points shown are noted before the shading type changes and set again
        // after it.
        const unsigned long stillOutside = outside->m_NbStatic, stillInside = inside->m_NbStatic;
        for (DCloud* p : {outside, inside}) {
            p->m_PointSize = c->m_PointSize;
            p->SetShadingType(c->m_Representation);
        }
        outside->ChangeNbPointStatic(stillOutside);
        inside->ChangeNbPointStatic(stillInside);
        const unsigned long nInside = inside->m_Entity->GetNumber();
        const unsigned long nOutside = outside->m_Entity->GetNumber();
        const unsigned long n = c->m_Entity ? c->m_Entity->GetNumber() : nInside + nOutside;
        // For a cloud of 1000 points, 0 inside means none and 1000 means all; 300 is a real cut.
        // In the first two cases the source itself is kept or dropped whole, so an untouched cloud
        // is not replaced by a copy.
        const bool none = nInside == 0, all = nInside == n;
        auto takeOver = [&](DCloud* part) {
            part->SetName(c->m_Name.m_Wide);
            part->SetColors(c->m_Red, c->m_Green, c->m_Blue);
        };
        switch (m_TypeAction) {
        // With 300 of 1000 points inside, the outside part with 700 takes the name and colours of
        // the source and replaces it. With all points inside, nothing replaces the source.
        case DeleteInside:
            if (none) {
                results.push_back(c);
                Discard(doc, outside);
                Discard(doc, inside);
            } else if (all) {
                DropCloud(c);
                Discard(doc, outside);
                Discard(doc, inside);
            } else {
                Discard(doc, inside);
                takeOver(outside);
                results.push_back(outside);
                DropCloud(c);
            }
            break;
        case DeleteOutside:
            // The outside part is not needed in any of the three cases, so it goes first.
            Discard(doc, outside);
            if (none) {
                DropCloud(c);
                Discard(doc, inside);
            } else if (all) {
                results.push_back(c);
                Discard(doc, inside);
            } else {
                takeOver(inside);
                results.push_back(inside);
                DropCloud(c);
            }
            break;
        default:
            if (none || all) {
                results.push_back(c);
                Discard(doc, outside);
                Discard(doc, inside);
            } else {
                DCloud* look = m_Swapped ? outside : inside;
                // The highlight colour is read before takeOver, which may overwrite it when the
                // highlighted part is also the bigger one.
                const float r = look->m_Red, g = look->m_Green, b = look->m_Blue;
                // The bigger part carries on the name and colours of the source; the other becomes
                // "SubCloud" plus that name, in the highlight colour. With equal counts the inside
                // part counts as the bigger.
                DCloud* bigger = nOutside > nInside ? outside : inside;
                DCloud* other = bigger == outside ? inside : outside;
                takeOver(bigger);
                other->SetName(VtnFormatText(VtnString(u"SubCloud %s"), c->m_Name).m_Wide);
                other->SetColors(r, g, b);
                results.push_back(inside);
                results.push_back(outside);
                DropCloud(c);
            }
            break;
        }
    }
    // Clouds the previews did not reach stay as they are.
    for (; i < m_WorkClouds.size(); ++i)
        results.push_back(m_WorkClouds[i]);
    m_WorkClouds.swap(results);
    // Each preview handled above was either kept as a result or deleted, so the lists are just
    // emptied.
    m_OutsidePreviews.clear();
    m_InsidePreviews.clear();
    m_OutsideParts.clear();
    m_InsideParts.clear();
    // The results still sit in the temporary group, so they are passed as the ones to keep while
    // markers, faces and edges go.
    DeleteTemporary(m_WorkClouds);
    m_Swapped = 0;
    if (m_Continue) {
        // The results need saved lists and a working look of their own before the next polygon is
        // drawn.
        PrepareClouds();
        m_Continue = 0;
        return true;
    }
    Finish();
    return false;
}

// Empties the temporary group except for the components in keep, then clears the members that
// pointed into it.
void DlgCleanCloud::DeleteTemporary(const std::vector<DCloud*>& keep)
{
    DCompTree& doc = *m_Document;
    DGroup* temp = doc.m_GroupTemp;
    if (!temp)
        return;
    // Runs backwards because discarding shortens the table; the second test covers a removal that
    // takes out more than one child.
    for (unsigned long k = temp->m_Children.m_Count; k-- > 0;) {
        if (k >= temp->m_Children.m_Count)
            continue;
        DComp* child = temp->m_Children.GetAt(k);
        if (std::find(keep.begin(), keep.end(), child) == keep.end())
            Discard(doc, child);
    }
    m_Markers[0] = m_Markers[1] = nullptr;
    m_Faces = nullptr;
    m_Edges = nullptr;
    m_Polygon = nullptr;
}

// Ends the command and records its outcome: results of completed polygons are inserted, the
// sources they replace go to the trash, and an unapplied preview is deleted. After Escape on the
// first polygon both lists end up empty and the clouds stay as they were.
void DlgCleanCloud::Finish()
{
    DCompTree& doc = *m_Document;
    RestoreClouds();
    DeleteParts();
    UndoScope step(doc);
    // Clouds in work that are also sources are unchanged; what stays in work
    // is new, what stays among the sources was replaced.
    for (size_t k = m_WorkClouds.size(); k-- > 0;) {
        auto it = std::find(m_OrigClouds.begin(), m_OrigClouds.end(), m_WorkClouds[k]);
        if (it == m_OrigClouds.end())
            continue;
        m_OrigClouds.erase(it);
        m_WorkClouds.erase(m_WorkClouds.begin() + long(k));
    }
    // The results go into the group of the replaced sources if these all share one parent;
    // otherwise no group is given.
    DGroup* group = m_OrigClouds.empty() ? nullptr : m_OrigClouds.front()->m_Parent;
    for (DCloud* c : m_OrigClouds)
        if (c->m_Parent != group)
            group = nullptr;
    for (DCloud* c : m_WorkClouds) {
        if (group)
            doc.CompInsertUndo(c, 0, group, 0, 0);
        else
            doc.CompInsertUndo(c, 0, 0, 1);
    }
    for (DCloud* c : m_OrigClouds)
        doc.CompMoveInTrash(c, 1);
    step.Close();
    m_WorkClouds.clear();
    m_OrigClouds.clear();
    m_OutsidePreviews.clear();
    m_InsidePreviews.clear();
    // Must follow the insertion above: whatever is still in the temporary group is deleted now,
    // including previews that were not applied.
    DeleteTemporary({});
    for (unsigned long k = 0; k < doc.m_Scenes.m_Count; ++k)
        doc.m_Scenes.GetAt(k)->m_RotationEnabled = true;
    doc.RePaint(3);
    // Keeps the destructor and Run from abandoning what has just been recorded.
    m_Ended = true;
    if (IsWindow())
        DestroyWindow();
}

// Gives the clouds in work their entities and looks back by index. Apply empties the saved lists
// once it has used them, and the size test then makes later calls do nothing. The saved values are
// copied, not consumed, so a repeated call has the same effect.
void DlgCleanCloud::RestoreClouds()
{
    if (m_WorkClouds.size() != m_SavedAspects.size() || m_WorkClouds.size() != m_SavedEntities.size())
        return;
    for (size_t i = 0; i < m_WorkClouds.size(); ++i) {
        DCloud* c = m_WorkClouds[i];
        c->m_Entity = m_SavedEntities[i];
        static_cast<DAspect&>(*c) = *m_SavedAspects[i];
        c->DeleteDisplayList();
        // A cloud already in the trash gets its data back but is not shown.
        if (!m_Document->IsInTrash(c))
            c->SetVisible(false, nullptr);
    }
}

// Deletes the parts only while no preview cloud holds them; the lists are emptied in either case.
void DlgCleanCloud::DeleteParts()
{
    if (m_OwnsParts) {
        for (GCloud* c : m_OutsideParts)
            delete c;
        for (GCloud* c : m_InsideParts)
            delete c;
    }
    m_OutsideParts.clear();
    m_InsideParts.clear();
}

// Ends the command through Finish, so results of earlier polygons are still recorded. Pass restore
// as true once the previews exist, so that the clouds are whole again before the message appears.
void DlgCleanCloud::Failure(const char* text, bool restore)
{
    VtnUi::MessageBeep(MB_ICONASTERISK);
    if (restore)
        RestoreClouds();
    VtnUi::MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    Finish();
}

void DlgCleanCloud::Abandon()
{
    // Nothing is recorded; the clouds get their entities and looks back, the
    // sources hidden by earlier polygons show again and the results of those
    // polygons (never recorded) go with the temporary objects.
    RestoreClouds();
    for (DCloud* c : m_OrigClouds)
        if (!m_Document->IsInTrash(c))
            c->SetVisible(false, nullptr);
    DeleteParts();
    m_OutsidePreviews.clear();
    m_InsidePreviews.clear();
    std::vector<DCloud*> keep;
    for (DCloud* c : m_OrigClouds)
        keep.push_back(c);
    // The sources are named as the ones to keep, so that none of them is deleted with the
    // temporary objects.
    DeleteTemporary(keep);
    for (unsigned long k = 0; k < m_Document->m_Scenes.m_Count; ++k)
        m_Document->m_Scenes.GetAt(k)->m_RotationEnabled = true;
    // The list may hold results deleted a moment ago, so it must not be used again.
    m_WorkClouds.clear();
    m_Ended = true;
    m_Document->Invalidate(0);
}

// --- The interaction ---

void DlgCleanCloud::Run()
{
    // If the window cannot be created, the destructor does the abandoning.
    if (!IsWindow() && !Create())
        return;
    ShowWindow(true);
    if (!m_DiskClouds.empty()) {
        VtnString names;
        for (size_t k = 0; k < m_DiskClouds.size(); ++k)
            names = k ? names + u", " + m_DiskClouds[k]->m_Name : m_DiskClouds[k]->m_Name;
        VtnUi::MessageBox(
            VtnFormatText(VtnString(u"The points of %s are kept in the cloud file and cannot be cut: left unchanged."),
                          names)
                .ToUtf8(),
            MB_OK | MB_ICONINFORMATION);
    }
    for (;;) {
        // Next starts another polygon. End means that Finish has already run, so only Abandon
        // still needs work here.
        const Pass pass = RunPass();
        if (pass == Pass::Next)
            continue;
        if (pass == Pass::Abandon && !m_Ended)
            Abandon();
        break;
    }
    // Keys posted by the buttons but not yet read would otherwise reach the next loop that runs.
    if (auto* loop = dynamic_cast<PickLoop*>(DCompTree::s_PickService))
        loop->ClearPosted();
    if (IsWindow())
        DestroyWindow();
}

void DlgCleanCloud::ShowValidationButtons(bool polygonReady)
{
    if (!IsWindow())
        return;
    if (polygonReady) {
        // The text is stored once; on a later call the button may already read "Preview", and that
        // would be stored as its own text.
        if (!m_OkTextStored) {
            m_OkText = GetItemText(IDOK);
            m_OkTextStored = true;
        }
        SetItemText(IDOK, "Preview");
    }
    ShowItem(IDOK, polygonReady);
    ShowItem(IDC_OK_CONTINUE, polygonReady);
}

void DlgCleanCloud::RemoveMarkers()
{
    for (DPoint*& m : m_Markers) {
        Discard(*m_Document, m);
        m = nullptr;
    }
}

void DlgCleanCloud::RemovePolygon()
{
    Discard(*m_Document, m_Edges);
    m_Edges = nullptr;
    Discard(*m_Document, m_Faces);
    m_Faces = nullptr;
    // The polygon belongs to the table inside m_Faces and went with it, so the pointer is merely
    // cleared.
    m_Polygon = nullptr;
}

void DlgCleanCloud::AddByPlaneRule(const GPointDouble& point)
{
    // Every vertex stays on one plane across the view, the nearest to the
    // viewer of the points picked.
    GPointDouble p = point + m_Off;
    // The depth is measured along m_Off. With m_Off (0,0,2), a plane at z = 5 and m_DMax 10, a
    // lifted point at z = 10 gives 20 and pulls the plane up to z = 10; one at z = 3 gives 6 and
    // is itself moved to z = 5.
    const float d = float(m_Off * AsVector(p));
    GPointDouble& first = *m_Markers[0]->m_Entity;
    const double offSquare = m_Off * m_Off;
    if (d > m_DMax) {
        m_DMax = d;
        first = first + m_Off * ((m_Off * (p - first)) / offSquare);
        static_cast<GPointDouble&>(*m_Markers[1]->m_Entity) = first;
        for (DPoint* m : m_Markers)
            m->DeleteDisplayList();
        // The vertices already placed move to the new plane before the new one is added, so the
        // polygon stays flat.
        if (m_Polygon)
            m_Polygon->Projection(p, m_Off, nullptr);
    } else {
        p = p + m_Off * (-(m_Off * (p - first)) / offSquare);
    }
    if (m_Polygon) {
        m_Polygon->InsertLast(p, 0.0f);
        if (m_Faces)
            m_Faces->DeleteDisplayList();
    }
}

// One round from the first click to the applied or ended cut. Validate and the preview depend on
// the view in which the polygon was picked.
DlgCleanCloud::Pass DlgCleanCloud::RunPass()
{
    OpenGLScene* view = nullptr;
    const Pass picked = PickPolygon(view);
    if (picked != Pass::Next)
        return picked;
    if (!Validate(*m_Polygon, view->GetViewDirection()))
        return Pass::End;
    if (view)
        view->m_RotationEnabled = true;
    return PreviewLoop(view);
}

// Runs through three steps: first point, second point, further points. Taking back a point can
// lead to the step before. Next is returned when the polygon is ended, and view then names the
// scene it was drawn in.
DlgCleanCloud::Pass DlgCleanCloud::PickPolygon(OpenGLScene*& view)
{
    DCompTree& doc = *m_Document;
    enum { First, Second, Further } step = First;
    for (;;) {
        if (step == First) {
            ShowValidationButtons(false);
            GPointDouble p;
            view = nullptr;
            const long code = doc.GetPointFromClick(view, p, nullptr, 0, 0, nullptr, 0, nullptr);
            // There is no point to take back yet, so the request gets a beep and the wait goes on.
            if (code == 4) {
                VtnUi::MessageBeep(MB_ICONASTERISK);
                continue;
            }
            if (code == 5)
                return Pass::Abandon;
            if (code != 0 || !view) {
                Finish();
                return Pass::End;
            }
            // The offset follows the view direction with a hundredth of the view scale as its
            // length: a scale of 50 gives 0.5 for a direction of length 1. Points are lifted by
            // it, and it also serves as the normal of the drawing plane.
            m_Off = view->GetViewDirection() * (view->GetViewScale() / 100.0);
            p = p + m_Off;
            m_DMax = float(m_Off * AsVector(p));
            m_Markers[0] = new DPoint(p);
            m_Markers[0]->SetColors(kMarkerColour);
            m_Markers[0]->m_PointSize = kMarkerSize;
            m_Markers[0]->m_PointStyle = 1;
            doc.CompInsert(m_Markers[0], 0, doc.m_GroupTemp, 0);
            doc.DisplayImmediately(*m_Markers[0], false);
            // The second marker starts on the first; in the preview each of them carries one face.
            m_Markers[1] = dynamic_cast<DPoint*>(m_Markers[0]->GetCopy());
            doc.CompInsert(m_Markers[1], 0, doc.m_GroupTemp, 0);
            // The plane direction is fixed by the first click and not worked out again, so the
            // view must not turn while points are picked.
            view->m_RotationEnabled = false;
            step = Second;
        }
        GPointDouble first(*m_Markers[0]->m_Entity);
        if (step == Second) {
            TableSimpleOf<GPointDouble> rubber;
            rubber.RecordNewElm_I(&first);
            GPointDouble q;
            OpenGLScene* v = view;
            const long code = doc.GetPointFromClick(v, q, &rubber, 0, 0, nullptr, 0, nullptr);
            // Taking back the sole point removes both markers, allows rotation again and starts
            // over, possibly in another view.
            if (code == 4) {
                RemoveMarkers();
                view->m_RotationEnabled = true;
                step = First;
                continue;
            }
            if (code == 5)
                return Pass::Abandon;
            if (code != 0) {
                Finish();
                return Pass::End;
            }
            m_Polygon = new GMultiLine();
            m_Polygon->InsertLast(first, 0.0f);
            auto* lines = new TableSimpleOf<GMultiLine>();
            lines->RecordNewElm_I(m_Polygon);
            m_Faces = new DSetMultiLine(lines);
            doc.CompInsert(m_Faces, 0, doc.m_GroupTemp, 0);
            AddByPlaneRule(q);
            step = Further;
        }
        // Further points, the polygon holding two or more.
        ShowValidationButtons(m_Polygon->GetNumber() >= 3);
        doc.Invalidate(0);
        // Read again on each turn, because AddByPlaneRule may have projected the polygon onto a
        // nearer plane.
        first = *m_Polygon->GetVertex(0);
        GPointDouble last(*m_Polygon->GetVertex(m_Polygon->GetNumber() - 1));
        TableSimpleOf<GPointDouble> rubber;
        // The rubber band runs from both ends of the open polygon to the mouse, so the closed
        // shape can be judged before clicking.
        rubber.RecordNewElm_I(&first);
        rubber.RecordNewElm_I(&last);
        GPointDouble q;
        OpenGLScene* v = view;
        const long code = doc.GetPointFromClick(v, q, &rubber, 0, 0, nullptr, 0, nullptr);
        if (code == 0 || code == 6 || code == 7) {
            AddByPlaneRule(q);
            continue;
        }
        if (code == 2 || code == 3)
            return Pass::Next;
        if (code == 4) {
            // With two vertices, taking one back leaves a single point, which is the state of the
            // second step: the polygon goes and the marker stays.
            if (m_Polygon->GetNumber() < 3) {
                RemovePolygon();
                step = Second;
            } else {
                m_Polygon->RemoveLast();
                m_Faces->DeleteDisplayList();
            }
            continue;
        }
        if (code == 5)
            return Pass::Abandon;
        Finish();
        return Pass::End;
    }
}

// Handles the events of the preview until one of them ends it. The handler just notes in "then"
// what is to follow; the work is done after the loop has returned, so the clouds and the window
// are not torn down inside an event.
DlgCleanCloud::Pass DlgCleanCloud::PreviewLoop(OpenGLScene* view)
{
    DCompTree& doc = *m_Document;
    auto* loop = dynamic_cast<PickLoop*>(DCompTree::s_PickService);
    if (!loop)
        return Pass::Abandon;
    enum class Then { Apply, Finish, Abandon, End } then = Then::Abandon;
    bool navigating = false;
    int grabbed = -1;
    GPointDouble start;
    // Also releases the mouse; each way out of a drag has to pass here, or the view would keep the
    // capture.
    auto endDrag = [&]() {
        grabbed = -1;
        loop->CaptureMouse(view, false);
    };
    const bool stopped = loop->RunCommandLoop(doc, [&](const PickEvent& e) -> PickLoop::Answer {
        using A = PickLoop::Answer;
        switch (e.type) {
        case PickEvent::Quit:
            endDrag();
            then = Then::Abandon;
            return A::Stop;
        case PickEvent::WindowGone:
            if (e.view != view)
                return A::PassOn;
            endDrag();
            then = Then::Abandon;
            return A::Stop;
        case PickEvent::KeyDown:
            // Applying or ending with a face in the hand would use a cut that does not match the
            // faces, so keys are refused until the button is released.
            if (grabbed >= 0) {
                VtnUi::MessageBeep(MB_ICONASTERISK);
                return A::Take;
            }
            if (e.key == kKeyEnter) {
                then = Then::Apply;
                return A::Stop;
            }
            if (e.key == kKeyEscape) {
                then = Then::Finish;
                return A::Stop;
            }
            if (e.key == kKeySpace) {
                SwapHighlight();
                return A::Take;
            }
            return A::PassOn;
        case PickEvent::RightDown:
        case PickEvent::MiddleDown:
            if (grabbed >= 0) {
                VtnUi::MessageBeep(MB_ICONASTERISK);
                return A::Take;
            }
            // Remembers that the view is being moved, so that left clicks and mouse moves go to it
            // and not to the markers.
            navigating = true;
            return A::PassOn;
        case PickEvent::RightUp:
        case PickEvent::MiddleUp:
            if (grabbed >= 0)
                return A::Take;
            navigating = false;
            return A::PassOn;
        case PickEvent::RightDoubleClick:
            if (grabbed >= 0) {
                VtnUi::MessageBeep(MB_ICONASTERISK);
                return A::Take;
            }
            then = Then::Apply;
            return A::Stop;
        case PickEvent::LeftDown: {
            if (!e.view || e.view != doc.m_CurScene || !e.viewHasFocus || navigating)
                return A::PassOn;
            if (!InClient(*e.view, e)) {
                VtnUi::MessageBeep(MB_ICONASTERISK);
                return A::Take;
            }
            const GPointDouble mouse = GlPoint(*e.view, e);
            // The nearer marker within 6 pixels wins: distances of 4 and 5 pick the first. The
            // test is strict, so when both markers coincide, as they do at the start, marker 0 is
            // taken and face 0 moves.
            double best = kGrabPixels;
            for (int k = 0; k < 2; ++k) {
                if (!m_Markers[k] || !m_Markers[k]->m_Entity)
                    continue;
                const GPointDouble w(e.view->WorldToWindow(*m_Markers[k]->m_Entity, 1, 1, 0));
                const double d = std::hypot(w.x - mouse.x, w.y - mouse.y);
                if (d < best) {
                    best = d;
                    grabbed = k;
                }
            }
            if (grabbed >= 0) {
                view = e.view;
                // World position under the mouse, from which the next move is measured.
                start = GPointDouble(e.view->WindowToWorld(mouse, 1, 1, 0));
                loop->CaptureMouse(view, true);
            }
            return A::Take;
        }
        case PickEvent::MouseMove:
            if (grabbed < 0)
                return navigating ? A::PassOn : A::Take;
            if (e.view == view && InClient(*view, e)) {
                const GPointDouble w(view->WindowToWorld(GlPoint(*view, e), 1, 1, 0));
                // Keeps just the part of the movement along the view direction: with m_Dir
                // (0,0,1), a move of (2,1,3) shifts the face by (0,0,3). This needs m_Dir to have
                // length 1.
                MoveFace(grabbed, m_Dir * (m_Dir * (w - start)));
                // Each event moves the face by the step since the last one. Outside the window
                // start is left alone, so the face catches up when the mouse returns.
                start = w;
            }
            return A::Take;
        case PickEvent::LeftUp:
            if (grabbed < 0 || !e.viewHasFocus)
                return A::Take;
            endDrag();
            // On failure the command has already been finished, so the loop has to stop without a
            // second Finish.
            if (!SplitBetweenFaces()) {
                then = Then::End;
                return A::Stop;
            }
            return A::Take;
        default:
            return A::PassOn;
        }
    });
    // The loop ended without a decision from the handler, which counts as giving up.
    if (!stopped)
        then = Then::Abandon;
    switch (then) {
    case Then::Apply:
        return Apply() ? Pass::Next : Pass::End;
    // Escape drops this preview but keeps and records the results of earlier polygons, unlike
    // Abandon, which drops those too.
    case Then::Finish:
        Finish();
        return Pass::End;
    case Then::End:
        return Pass::End;
    default:
        return Pass::Abandon;
    }
}
