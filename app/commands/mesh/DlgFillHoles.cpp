/*
 * Runs the modeless hole filling dialog: control events update m_Values, and m_Job does the border
 * handling, the previews and the final filling. Start yields a dialog only when the job's Collect
 * succeeds; Open also makes it own itself and enters border picking. RunPicking is a nested loop
 * during which the dialog's handlers can still run, so while m_Picking is set OK and Cancel only
 * ask the loop to end, and the code after the loop applies or cancels. Preview and applying first
 * read the controls through UpdateData.
 */
#include "app/commands/mesh/DlgFillHoles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shell/PickLoop.h"
#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"

namespace {

// The position in this table is the value stored in m_Direction, 0 to 5, and has to match the
// order in which DeclareControls adds the radios. Index 5, the 3D choice, is tested by number in
// EnableDirectionControls.
const int kDirectionIds[] = {DlgFillHoles::IDC_DIR_X,      DlgFillHoles::IDC_DIR_Y,        DlgFillHoles::IDC_DIR_Z,
                             DlgFillHoles::IDC_DIR_SCREEN, DlgFillHoles::IDC_DIR_PER_HOLE, DlgFillHoles::IDC_DIR_3D};
// The controls of the 3D filling, disabled for the direction modes.
const int k3DControls[] = {DlgFillHoles::IDC_LIMIT_LENGTH, DlgFillHoles::IDC_LENGTH_SLIDER,
                           DlgFillHoles::IDC_WALL_BOOL,    DlgFillHoles::IDC_UNCONDITIONAL,
                           DlgFillHoles::IDC_WALL,         DlgFillHoles::IDC_LENGTH_LABEL};

}  // namespace

std::unique_ptr<DlgFillHoles> DlgFillHoles::Start(DCompTree& doc)
{
    auto job = std::make_unique<FillHolesJob>(doc);
    if (!job->Collect())
        return nullptr;
    auto dialog = std::make_unique<DlgFillHoles>(doc, std::move(job));
    dialog->Create();
    return dialog;
}

void DlgFillHoles::Open(DCompTree& doc)
{
    // Nobody owns the raw pointer until DeleteOnClose makes the dialog free itself. Nothing here
    // may use it once RunPicking has returned.
    DlgFillHoles* dialog = Start(doc).release();
    if (!dialog)
        return;
    dialog->DeleteOnClose();
    dialog->RunPicking();  // may delete the dialog
}

DlgFillHoles::DlgFillHoles(DCompTree& doc, std::unique_ptr<FillHolesJob> job)
    : CmdModelessDialog(IDD, "Fill holes / smooth borders", &doc), m_Job(std::move(job))
{
    m_Values.Load();
    DeclareControls();
    BindHandlers();
}

// Ended in this body, while m_Job and overrides such as OnStop still exist. In a base destructor
// m_Job would already be destroyed and virtual calls would no longer reach this class.
DlgFillHoles::~DlgFillHoles() { EndInDestructor(); }

void DlgFillHoles::DeclareControls()
{
    AddGroupBox(IDC_WHICH_GROUP, "Which free border to fill / smooth ?");
    AddRadio(IDC_SELECTED, "Only the selected contours", VtnStyleGroup, IDC_WHICH_GROUP);
    // A radio group is a run of radio buttons: the slider of the second
    // choice comes after the third.
    AddRadio(IDC_LIMIT_EDGES, "Limit edge number:", 0, IDC_WHICH_GROUP);
    AddRadio(IDC_ALL, "All free borders", 0, IDC_WHICH_GROUP);
    AddSlider(IDC_EDGE_SLIDER, 0, IDC_WHICH_GROUP);
    AddLabel(IDC_EDGE_LABEL, "NbEdges", VtnStyleSameRow, IDC_WHICH_GROUP);
    AddCheckBox(IDC_LIMIT_LENGTH, "Limit edge length:");
    AddSlider(IDC_LENGTH_SLIDER, VtnStyleSameRow);
    AddLabel(IDC_LENGTH_LABEL, "Length", VtnStyleSameRow);
    AddCheckBox(IDC_WALL_BOOL, "Enter a wall thickness:");
    AddEdit(IDC_WALL, VtnStyleSameRow);
    AddCheckBox(IDC_UNCONDITIONAL, "&Unconditional filling");
    AddCheckBox(IDC_ADD_POINTS, "Add new points inside hole");
    AddCheckBox(IDC_CURV_FILL, "Curvature filling");
    AddSlider(IDC_CURV_SLIDER, VtnStyleSameRow);
    AddPicture(IDC_SKETCH).Size(DlgFillHoleCurv::kWidth, DlgFillHoleCurv::kHeight);
    AddGroupBox(IDC_DIR_GROUP, "Meshing direction");
    AddRadio(IDC_DIR_X, "X Direction", VtnStyleGroup, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Y, "Y Direction", VtnStyleSameRow, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_Z, "Z Direction", VtnStyleSameRow, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_SCREEN, "Normal to screen", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_PER_HOLE, "Compute a direction per hole", 0, IDC_DIR_GROUP);
    AddRadio(IDC_DIR_3D, "3D ( No particular direction )", 0, IDC_DIR_GROUP);
    AddButton(IDC_PREVIEW, "Pre&View");
    AddButton(IDOK, "&OK", VtnStyleDefault | VtnStyleSameRow);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
}

void DlgFillHoles::BindHandlers()
{
    auto discard = [this]() { m_Job->DiscardPreview(); };
    for (int id : {IDC_SELECTED, IDC_LIMIT_EDGES, IDC_ALL})
        OnClicked(id, [this]() {
            m_Job->DiscardPreview();
            const int checked = GetCheckedRadioButton(IDC_SELECTED);
            m_Values.m_WhichContour = checked == IDC_SELECTED ? 0 : checked == IDC_LIMIT_EDGES ? 1 : 2;
            // The mode is set up before picking starts, because RunPicking returns only when the
            // picking is over and may end the dialog with it.
            SetupMode();
            if (m_Values.m_WhichContour == 0)
                RunPicking();
        });
    OnScroll(IDC_EDGE_SLIDER, [this]() {
        m_Job->DiscardPreview();
        m_Values.m_EdgePos = GetPos(IDC_EDGE_SLIDER);
        UpdateEdgeLabel();
        m_Job->ShowEdgePreview(m_Values.m_EdgePos);
    });
    OnClicked(IDC_LIMIT_LENGTH, [this]() {
        m_Values.m_LimitLength = GetCheck(IDC_LIMIT_LENGTH) ? 1 : 0;
        ShowLengthControls();
    });
    OnScroll(IDC_LENGTH_SLIDER, [this]() {
        m_Job->DiscardPreview();
        m_Values.m_LengthPos = GetPos(IDC_LENGTH_SLIDER);
        UpdateLengthLabel();
    });
    OnClicked(IDC_WALL_BOOL, [this]() {
        m_Values.m_WallThicknessBool = GetCheck(IDC_WALL_BOOL) ? 1 : 0;
        ShowItem(IDC_WALL, m_Values.m_WallThicknessBool != 0);
    });
    OnChanged(IDC_WALL, discard);
    OnClicked(IDC_UNCONDITIONAL, discard);
    OnClicked(IDC_CURV_FILL, [this]() {
        m_Values.m_CurvFill = GetCheck(IDC_CURV_FILL) ? 1 : 0;
        ShowCurvatureControls();
    });
    OnScroll(IDC_CURV_SLIDER, [this]() {
        m_Job->DiscardPreview();
        m_Values.m_CurvPos = GetPos(IDC_CURV_SLIDER);
        // The slider counts in hundredths: its range of -200 to 400 gives tensions from -2 to 4,
        // and position 50 gives 0.5.
        m_Sketch.SetTension(static_cast<float>(m_Values.m_CurvPos) / 100.0f);
        m_Sketch.Paint();
    });
    // The index is captured by value, so each handler keeps its own direction number after the
    // loop has ended.
    for (int i = 0; i < 6; ++i)
        OnClicked(kDirectionIds[i], [this, i]() {
            m_Values.m_Direction = i;
            EnableDirectionControls();
            m_Job->DiscardPreview();
        });
    OnClicked(IDC_PREVIEW, [this]() { OnPreview(); });
}

bool DlgFillHoles::OnInitDialog()
{
    const auto& sizes = m_Job->Sizes();
    // The slider position is an index into Sizes: four entries give the range 0 to 3. With fewer
    // than two there is nothing to choose between, so the radio is disabled and a loaded choice of
    // 1 becomes 2 before the members go to the controls.
    if (sizes.size() > 1) {
        SetRange(IDC_EDGE_SLIDER, 0, static_cast<int>(sizes.size()) - 1);
    } else {
        EnableItem(IDC_LIMIT_EDGES, false);
        if (m_Values.m_WhichContour == 1)
            m_Values.m_WhichContour = 2;
    }
    SetRange(IDC_LENGTH_SLIDER, 0, 100);
    SetRange(IDC_CURV_SLIDER, -200, 400);
    // Comes after the ranges, so that the positions are placed within them, and before the label
    // updates, which read the sliders back.
    VtnDialog::OnInitDialog();  // the members to the controls
    SetupMode();
    ShowLengthControls();
    ShowItem(IDC_WALL, m_Values.m_WallThicknessBool != 0);
    EnableDirectionControls();
    UpdateLengthLabel();
    // Paint does nothing while unlinked, so the link and the tension are set before
    // ShowCurvatureControls, which paints when curvature filling is on.
    m_Sketch.Link(this, IDC_SKETCH);
    m_Sketch.SetTension(static_cast<float>(m_Values.m_CurvPos) / 100.0f);
    ShowCurvatureControls();
    return true;
}

void DlgFillHoles::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_SELECTED, m_Values.m_WhichContour);
    dx.Radio(IDC_DIR_X, m_Values.m_Direction);
    dx.Check(IDC_LIMIT_LENGTH, m_Values.m_LimitLength);
    dx.Check(IDC_WALL_BOOL, m_Values.m_WallThicknessBool);
    dx.Text(IDC_WALL, m_Values.m_WallThickness);
    dx.Check(IDC_UNCONDITIONAL, m_Values.m_Unconditionnal);
    dx.Check(IDC_ADD_POINTS, m_Values.m_AddPt);
    dx.Check(IDC_CURV_FILL, m_Values.m_CurvFill);
    dx.Slider(IDC_EDGE_SLIDER, m_Values.m_EdgePos);
    dx.Slider(IDC_LENGTH_SLIDER, m_Values.m_LengthPos);
    dx.Slider(IDC_CURV_SLIDER, m_Values.m_CurvPos);
    // Both values select a case by number, so one read outside its run, such as -1, is brought to
    // the nearest valid choice.
    if (dx.IsSaving()) {
        m_Values.m_WhichContour = std::clamp(m_Values.m_WhichContour, 0, 2);
        m_Values.m_Direction = std::clamp(m_Values.m_Direction, 0, 5);
    }
}

void DlgFillHoles::SetupMode()
{
    // Leaving the contour choice ends a running pick loop with the same key as OK. RunPicking then
    // applies nothing, because it finds that the choice is no longer 0, and the dialog stays open.
    if (m_Values.m_WhichContour != 0) {
        EndPicking(13);
        m_Job->ClearPicked();
    }
    const bool edges = m_Values.m_WhichContour == 1;
    ShowItem(IDC_EDGE_SLIDER, edges);
    ShowItem(IDC_EDGE_LABEL, edges);
    if (edges) {
        UpdateEdgeLabel();
        m_Job->ShowEdgePreview(GetPos(IDC_EDGE_SLIDER));
    } else {
        // -1 stands for no slider position and takes the edge preview away, as in OnStop.
        m_Job->ShowEdgePreview(-1);
    }
}

void DlgFillHoles::ShowLengthControls()
{
    ShowItem(IDC_LENGTH_SLIDER, m_Values.m_LimitLength != 0);
    ShowItem(IDC_LENGTH_LABEL, m_Values.m_LimitLength != 0);
}

void DlgFillHoles::EnableDirectionControls()
{
    for (int id : k3DControls)
        EnableItem(id, m_Values.m_Direction == 5);
}

void DlgFillHoles::ShowCurvatureControls()
{
    ShowItem(IDC_CURV_SLIDER, m_Values.m_CurvFill != 0);
    ShowItem(IDC_SKETCH, m_Values.m_CurvFill != 0);
    if (m_Values.m_CurvFill)
        m_Sketch.Paint();
}

void DlgFillHoles::UpdateEdgeLabel()
{
    const auto& sizes = m_Job->Sizes();
    if (sizes.empty())
        return;
    // The empty list has been ruled out above because std::clamp needs an upper bound no lower
    // than 0. With sizes 5, 9 and 13, position 1 shows 8 edges.
    const int pos = std::clamp(GetPos(IDC_EDGE_SLIDER), 0, static_cast<int>(sizes.size()) - 1);
    // A closed loop of n points repeats its first: n - 1 edges.
    SetItemText(IDC_EDGE_LABEL, std::to_string(sizes[static_cast<size_t>(pos)] - 1));
}

void DlgFillHoles::UpdateLengthLabel()
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", m_Job->LimitLength(GetPos(IDC_LENGTH_SLIDER)));
    SetItemText(IDC_LENGTH_LABEL, text);
}

void DlgFillHoles::OnPreview()
{
    // Brings fields without a handler of their own, such as the wall thickness, into m_Values; if
    // the exchange fails, nothing is computed.
    if (!UpdateData(true))
        return;
    if (m_Job->Compute(m_Values))
        m_Job->ShowPreview();
}

void DlgFillHoles::RunPicking()
{
    // The m_Picking test stops a second loop from nesting in the first when the contour radio is
    // clicked again during picking.
    if (m_Picking || Stopped() || !IsWindow() || m_Values.m_WhichContour != 0 || !m_Job->PickingAllowed())
        return;
    // The end of the picking may end the dialog: last thing here.
    BusyScope busy(*this);
    m_Picking = true;
    long code;
    for (;;) {
        OpenGLScene* view = nullptr;  // any view
        GPointDouble point;
        // Code 0 is a picked point and keeps the loop going; any other code ends it. Stopped is
        // tested as well, since the dialog may have been stopped while the call was waiting.
        code = m_Document->GetPointFromClick(view, point, nullptr, 0, 0, nullptr, 0, nullptr);
        if (code != 0 || Stopped())
            break;
        OnBorderClicked(view, point);
    }
    // Drops a key posted by EndPicking that the loop did not consume, so that it cannot end a
    // later picking.
    if (auto* loop = dynamic_cast<PickLoop*>(DCompTree::s_PickService))
        loop->ClearPosted();
    if (!Stopped()) {
        if (code == 2) {
            // Validation: applied when the user is still picking borders.
            if (UpdateData(true) && m_Values.m_WhichContour == 0) {
                m_Job->Apply(m_Values);
                Stop();
            }
        } else {
            Cancel();
        }
    }
    // Stop or Cancel may already have run, so this write relies on the object lasting as long as
    // busy is in scope.
    m_Picking = false;
}

void DlgFillHoles::OnBorderClicked(OpenGLScene* view, const GPointDouble& point)
{
    if (!view) {
        VtnUi::MessageBeep(0);
        return;
    }
    // Five pixels at the clicked point, in the view's own mapping.
    const GPointDouble w = view->WorldToWindow(point, 1, 1, 0);
    const GPointDouble a = view->WindowToWorld(w, 1, 1, 0);
    const GPointDouble b = view->WindowToWorld(GPointDouble(w.x + 5.0, w.y, w.z), 1, 1, 0);
    const double tolerance = std::sqrt(GPointDouble::DistSquare(a, b));
    if (m_Job->PickBorder(point, view->GetViewDirection(), tolerance) == FillHolesJob::PickNone)
        VtnUi::MessageBeep(0);
}

void DlgFillHoles::EndPicking(int key)
{
    // Only requests the end: RunPicking goes on with its closing steps once its pending call
    // returns. The key, 13 for OK or 27 for Cancel, reaches the loop only when the service is a
    // PickLoop; otherwise a flag on the document is raised and the key is not passed on.
    if (!m_Picking)
        return;
    if (auto* loop = dynamic_cast<PickLoop*>(DCompTree::s_PickService))
        loop->PostKey(*m_Document, key);
    else
        m_Document->m_StopPicking = 1;
}

void DlgFillHoles::OnOK()
{
    // During picking the values are not applied here, since RunPicking is still active further up
    // the call stack and does it after its loop. Applying here too would run the job twice.
    if (m_Picking) {
        EndPicking(13);
        return;
    }
    if (!UpdateData(true))
        return;
    m_Job->Apply(m_Values);
    Stop();
}

void DlgFillHoles::OnCancel()
{
    if (m_Picking) {
        EndPicking(27);
        return;
    }
    Cancel();
}

void DlgFillHoles::Cancel()
{
    // The filling preview is discarded here because OnStop clears only the edge preview and the
    // picked borders.
    m_Job->DiscardPreview();
    Stop();
}

void DlgFillHoles::StopCommand()
{
    OnCancel();
}

void DlgFillHoles::OnStop()
{
    m_Job->ShowEdgePreview(-1);
    m_Job->ClearPicked();
}
