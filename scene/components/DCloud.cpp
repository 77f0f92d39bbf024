/*
 * Draws a point cloud with OpenGL from a thinned float copy of its points, and loads, saves, picks
 * and transforms the cloud behind it. Display picks a drawing routine by representation; the
 * routine may call Prepare, which fills the point, colour and value buffers through TryPrepare,
 * and DrawBatches then sends them with a stride that suits the still or moving budget. Normals for
 * lit points come from a background job that reads the cloud, so code that changes the cloud calls
 * StopWorker first and DeleteDisplayList afterwards. An optional attached mesh, owned by the
 * component, can be drawn in place of the points or along with them.
 */
#include "scene/components/DCloud.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/ReadWrite.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloudDisplayListCreate.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/VtnViewScaleWindow.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"

namespace {

// Registry callback: components that are not clouds, and clouds with no entity yet, are passed
// over without an error.
void SearchStructures(DComp* comp, bool enable)
{
    DCloud* c = dynamic_cast<DCloud*>(comp);
    if (!c || !c->m_Entity)
        return;
    if (enable)
        c->m_Entity->OptimStructEnable(0);
    else
        c->m_Entity->OptimStructDisable();
}

// Returns null for an entity that is not a GCloud, so the caller can tell that this wrapper does
// not apply.
DComp* Wrap(GComp* entity)
{
    GCloud* cloud = dynamic_cast<GCloud*>(entity);
    if (!cloud)
        return nullptr;
    DCloud* comp = new DCloud(cloud);
    comp->SetRandomColor();
    return comp;
}

// Starts with a null entity, unlike the default constructor, which builds a cloud and its normal
// table; ReadRecord creates the GCloud when the record is loaded.
DComp* Make()
{
    return new DCloud(nullptr);
}

// The comma expression runs the three registrations while this constant is initialised at
// start-up; the value true itself carries no information.
const bool g_Registered =
    (VtnRegisterDCompKind(KIND_DCLOUD, DCompKindInfo{&VtnAsComp<DCloud>, &VtnCompHasEntity<DCloud>, nullptr, &SearchStructures}),
     VtnRegisterDCompCreator(FB_CLOUD, &Make), VtnRegisterEntityWrapper(&Wrap), true);

// 65536 is the most points a 16-bit index can address (0 to 65535), so larger draws are split into
// batches of this size.
constexpr unsigned long kBatch = 65536;
uint16_t g_Index0123[kBatch];
// kBatch - 1 down to 0: a batch of n points drawn backwards starts n from
// the end.
uint16_t g_Index3210[kBatch];
std::once_flag g_IndexOnce;

// Builds a wide string by way of the narrow vsnprintf: format characters from 128 up become '?',
// and the result is cut at 1023 characters. The arguments must match the format's conversions in
// type and order, which the compiler does not check here.
VtnString Format(const char16_t* format, ...)
{
    std::string narrow;
    for (const char16_t* p = format; p && *p; ++p)
        narrow += char(*p < 128 ? *p : '?');
    va_list args;
    va_start(args, format);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, narrow.c_str(), args);
    va_end(args);
    std::u16string wide;
    // The cast to unsigned char keeps bytes from 128 up from being sign-extended into values such
    // as 0xFFE9.
    for (const char* p = buffer; *p; ++p)
        wide += char16_t(static_cast<unsigned char>(*p));
    return VtnString(wide.c_str());
}

bool Empty(GCloud* cloud)
{
    return !cloud || cloud->GetNumber() == 0;
}

}  // namespace

// A negative value means no limit; otherwise TryPrepare fails for counts above it, which exercises
// the halving in Prepare without exhausting memory.
long DCloud::s_PrepareLimitForTest = -1;
// Number of normals jobs held by clouds: PrepareNormals adds one after a successful submit and
// DropJob takes it back, so the two must stay paired.
int DCloud::s_NormalsRunning = 0;

// Has to run before DrawBatches, which reads both index tables; Display sees to that. Repeated
// calls cost almost nothing because the tables are filled once per process.
void DCloud::InitArray0123()
{
    std::call_once(g_IndexOnce, [] {
        // The counter is wider than the table entries on purpose: a uint16_t could never reach
        // 65536 and the loop would not end.
        for (unsigned long i = 0; i < kBatch; ++i) {
            g_Index0123[i] = static_cast<uint16_t>(i);
            g_Index3210[i] = static_cast<uint16_t>(kBatch - 1 - i);
        }
    });
}

DCloud::DCloud(GCloud* cloud) : DEntityComp<GCloud>(cloud)
{
    m_FrontSide = 0;
    // Negative preferences are raised to 0 before the cast; -1 would otherwise turn into a budget
    // of 4294967295 points.
    m_NbStatic = static_cast<uint32_t>(std::max<int32_t>(PrefGlobal.m_DispNbPtCloudStatic, 0));
    m_NbMoving = static_cast<uint32_t>(std::max<int32_t>(PrefGlobal.m_DispNbPtCloudDyn, 0));
    m_PointSize = static_cast<float>(PrefGlobal.m_SizeSetOfPoints);
}

// Makes an empty cloud with its normal table. If the table raises an E_Exception, the user is told
// and the component is still constructed.
DCloud::DCloud() : DCloud(new GCloud())
{
    try {
        m_Entity->NormalTableCreate(static_cast<float>(PrefGlobal.m_CloudNormalParam));
    } catch (const E_Exception& e) {
        CVtnDCompApp::MessageBox(VtnString(e.m_WideMessage), VTN_MB_OK | VTN_MB_ICONERROR);
    }
}

// The mesh is cloned because each component deletes its own in the destructor; sharing the pointer
// would free it twice.
DCloud::DCloud(const DCloud& other)
    : DComp(other),
      DEntityComp<GCloud>(other),
      m_AttachedMesh(other.m_AttachedMesh ? new DPolyhedron(*other.m_AttachedMesh) : nullptr)
{
    m_NbStatic = other.m_NbStatic;
    m_NbMoving = other.m_NbMoving;
}

DCloud::~DCloud()
{
    // Must come first: it waits for the worker that reads the cloud, and it also reaches into the
    // attached mesh, which therefore has to be alive still.
    DeleteDisplayList();
    delete m_AttachedMesh;
    m_AttachedMesh = nullptr;
}

DComp* DCloud::GetCopy() const
{
    return new DCloud(*this);
}

// In the four shaded representations the mesh, if there is one, receives the colour; the cloud's
// own colour is then left as it was.
void DCloud::SetColors(unsigned long color)
{
    if (m_AttachedMesh && (m_Representation == REPR_SMOOTH || m_Representation == REPR_FLAT ||
                           m_Representation == REPR_SMOOTH_ROTATION_WIRE || m_Representation == REPR_FLAT_ROTATION_WIRE))
        m_AttachedMesh->SetColors(color);
    else
        DComp::SetColors(color);
}

void DCloud::SetColors(float red, float green, float blue)
{
    if (m_AttachedMesh && (m_Representation == REPR_SMOOTH || m_Representation == REPR_FLAT ||
                           m_Representation == REPR_SMOOTH_ROTATION_WIRE || m_Representation == REPR_FLAT_ROTATION_WIRE))
        m_AttachedMesh->SetColors(red, green, blue);
    else
        DComp::SetColors(red, green, blue);
}

// Bit 1 of flags asks to leave out a hidden cloud, bit 2 an unselected one. The value returned for
// those has a bit set above the 24 colour bits, so it equals no 0x00BBGGRR colour.
unsigned long DCloud::GetColor(unsigned int flags)
{
    if (((flags & 1) && GetVisibilityMask() == 0) || ((flags & 2) && m_SelectionState == 0))
        return 0x1FFFFFF;
    if (m_AttachedMesh && (m_Representation == REPR_SMOOTH || m_Representation == REPR_FLAT ||
                           m_Representation == REPR_SMOOTH_ROTATION_WIRE || m_Representation == REPR_FLAT_ROTATION_WIRE))
        return m_AttachedMesh->GetColor(0);
    return DAspect::ConvertRGB2ColorRef(m_Red, m_Green, m_Blue);
}

// --- Budgets and preparation ---

void DCloud::ChangeNbPointStatic(unsigned long count)
{
    if (Empty(m_Entity))
        return;
    const unsigned long n = m_Entity->GetNumber();
    count = std::min(std::max(count, 1ul), n);
    // A larger count needs points the buffers do not hold. A smaller one can still be drawn from
    // them with a wider stride, so they are kept for now.
    if (count > m_NbPrepared)
        DeleteDisplayList();
    // Avoids a division by zero in the ratio below.
    if (m_NbMoving == 0)
        m_NbMoving = 1;
    // The moving budget keeps its proportion to the still one, held between 2 and 10, with a floor
    // of 10000 points but never above the still budget. With budgets of 1000000 and 100000 the
    // ratio is 10: a new count of 50000 gives 5000, raised to 10000, while a count of 4000 ends
    // with 4000 for both.
    const float ratio = std::clamp(float(m_NbStatic) / float(m_NbMoving), 2.0f, 10.0f);
    m_NbStatic = static_cast<uint32_t>(count);
    unsigned long moving = static_cast<unsigned long>(float(m_NbStatic) / ratio);
    if (moving < 10000)
        moving = 10000;
    if (moving > m_NbStatic)
        moving = m_NbStatic;
    m_NbMoving = static_cast<uint32_t>(moving);
}

// One buffer serves both budgets, hence the larger of the two, capped by the cloud's size; 0 when
// there is no entity.
unsigned long DCloud::WantedPrepared()
{
    const unsigned long n = m_Entity ? m_Entity->GetNumber() : 0;
    return std::min<unsigned long>(std::max(m_NbStatic, m_NbMoving), n);
}

// Needs an entity. The result is at least 1, so callers can divide by it.
unsigned long DCloud::Budget(bool still)
{
    const unsigned long n = m_Entity->GetNumber();
    return std::max(1ul, std::min<unsigned long>(still ? m_NbStatic : m_NbMoving, n));
}

// The stored origin in world coordinates. Buffered points are offsets from it, and Display
// translates by it, so the two must use the same value.
GPointDouble DCloud::Origin() const
{
    return m_Entity->m_Header.StoredToWorld(GPointDouble(0.0, 0.0, 0.0));
}

// Ends a running computation and throws its result away; normals already taken over stay. On
// return the cloud may be changed, since no worker reads it any longer. Blocks until the worker
// has ended.
void DCloud::StopWorker()
{
    if (m_Job)
        m_Job->Stop();
    if (m_Worker) {
        // The worker reads the cloud: nothing changes before it has ended.
        m_Worker->Wait(-1, 0);
        m_Worker.reset();
    }
    // The job is shared with the worker object through a shared_ptr and may outlive this
    // component's hold on it; whoever still has it finds a null document from here on.
    if (m_Job)
        m_Job->document.store(nullptr);
    DropJob();
}

// The null check keeps the running count right when this is called with no job held.
void DCloud::DropJob()
{
    if (m_Job)
        --s_NormalsRunning;
    m_Job.reset();
}

// Moves a finished job's normals into the component and returns at once if there is none. It is
// polled from Display and PrepareNormals, so m_Normals is only changed on the thread that draws,
// not by the worker.
void DCloud::TakeFinishedNormals()
{
    // The acquire load keeps the reads of the job's normals below from being moved ahead of the
    // test of this flag.
    if (!m_Job || !m_Job->finished.load(std::memory_order_acquire))
        return;
    if (m_Worker) {
        m_Worker->Wait(-1, 0);
        m_Worker.reset();
    }
    m_Normals.swap(m_Job->normals);
    m_NormalsReady = true;
    m_Job->document.store(nullptr);
    DropJob();
}

// One entry point for the state of the normals. Mode 0 drops them and stops the job, mode 1 only
// asks, mode 2 starts a job if needed. The result is 0 for none, 1 for ready, 2 for being computed
// and 3 for a failure or an unknown mode. A finished job is taken over first, so the answer is up
// to date.
short DCloud::PrepareNormals(short mode, unsigned long count, float step)
{
    TakeFinishedNormals();
    switch (mode) {
    case 0:
        StopWorker();
        m_Normals.clear();
        m_Normals.shrink_to_fit();
        m_NormalsReady = false;
        return 0;
    case 1:
        return m_NormalsReady ? 1 : (m_Job ? 2 : 0);
    case 2: {
        if (m_NormalsReady)
            return 1;
        if (m_Job)
            return 2;
        if (!m_Entity)
            return 3;
        try {
            auto job = std::make_shared<DCloudNormalsJob>();
            job->document.store(m_Document);
            auto worker = std::make_unique<DCloudDisplayListCreate>(*m_Entity, count, step, job);
            if (worker->Submit(0) != 0)
                return 3;
            // The members are set only after Submit has succeeded; an earlier failure or exception
            // leaves the component without a job and the running count unchanged.
            m_Job = std::move(job);
            ++s_NormalsRunning;
            m_Worker = std::move(worker);
        } catch (const std::bad_alloc&) {
            return 3;
        } catch (const E_Exception&) {
            return 3;
        }
        return 2;
    }
    default:
        return 3;
    }
}

// Fills the buffers with d points spread evenly over the cloud. Needs a non-empty cloud and d of
// at least 1. On false the buffers may be partly filled and Prepare has to clear them.
bool DCloud::TryPrepare(unsigned long d)
{
    if (s_PrepareLimitForTest >= 0 && d > static_cast<unsigned long>(s_PrepareLimitForTest))
        return false;
    const unsigned long n = m_Entity->GetNumber();
    const short kind = m_Entity->GetType();
    try {
        m_Points.assign(size_t(d) * 3, 0.0f);
        // Types from 2 up carry colours, types 1 and 3 carry scalar values; only the buffers that
        // the type can fill are allocated.
        if (kind >= 2)
            m_Colors.assign(size_t(d) * 3, 0);
        if (kind == 1 || kind == 3)
            m_Values.assign(size_t(d), 0.0f);
    } catch (const std::bad_alloc&) {
        m_Points = {};
        m_Colors = {};
        m_Values = {};
        return false;
    }
    // A colour signature of 0 means the buffer holds the cloud's own colours; DrawScale replaces
    // it with the scale's signature when it writes mapped colours there.
    m_ColorSignature = 0.0;
    m_HistogramSignature = 0.0;
    float min = 0.0f, max = 0.0f;
    m_Entity->GetGradientRange(min, max);
    const GPointDouble o = Origin();
    const float step = float(double(n) / double(d));
    for (unsigned long i = 0; i < d; ++i) {
        // With n = 1000 and d = 300 the step is 3.33, so i = 10 reads point 33. The cap at n - 1
        // catches float rounding at the end of the range.
        const unsigned long k = std::min<unsigned long>(static_cast<unsigned long>(float(i) * step), n - 1);
        const GPointDoubleCol p = m_Entity->GetPoint(k);
        // The subtraction is done in double and only the small offset is narrowed; large world
        // coordinates narrowed directly would lose their fine digits.
        m_Points[3 * i] = float(p.x - o.x);
        m_Points[3 * i + 1] = float(p.y - o.y);
        m_Points[3 * i + 2] = float(p.z - o.z);
        if (!m_Colors.empty() && kind >= 2)
            p.color.GetRGB(&m_Colors[3 * i]);
        if (!m_Values.empty())
            m_Values[i] = p.color.GetValue(min, max);
    }
    // The worker gets the same count and step as the loop above, so that its normals line up with
    // the buffered points.
    if (m_Representation == REPR_SMOOTH || m_Representation == REPR_FLAT)
        if (PrepareNormals(2, d, step) == 3)
            return false;
    // A cloud with values alone still needs a colour buffer, because DrawScale writes the mapped
    // colours into it. The non-zero signature marks the zeros as not being the cloud's own
    // colours.
    if (kind == 1) {
        try {
            m_Colors.assign(size_t(d) * 3, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_ColorSignature = 1.0;
        m_HistogramSignature = 1.0;
    }
    // Set last, so the buffers count as prepared only when each step before has succeeded.
    m_NbPrepared = static_cast<uint32_t>(d);
    m_PointsPrepared = true;
    return true;
}

// Brings the buffers to the wanted count, and starts the normals when a lit representation lacks
// them. After a failure the still budget is halved and the attempt repeated, for example 1000000,
// 500000, 250000, and the lower budget stays in force. The user is warned once, after the loop,
// rather than at each step.
void DCloud::Prepare()
{
    bool reduced = false;
    for (;;) {
        const unsigned long d = WantedPrepared();
        // A matching count is not enough for lit points: with no normals ready or under way, the
        // whole preparation is repeated to start the job.
        if (m_PointsPrepared && m_NbPrepared == d) {
            if (PrepareNormals(1, 0, 0.0f) != 0 ||
                !(m_Representation == REPR_SMOOTH || m_Representation == REPR_FLAT))
                break;
        }
        VtnCursor wait(u"Cursor_wait");
        // The old buffers are released before new ones are requested, so both sets are never held
        // in memory together.
        m_Points = {};
        m_Colors = {};
        m_Values = {};
        m_PointsPrepared = false;
        m_NbPrepared = 0;
        PrepareNormals(0, 0, 0.0f);
        if (d > 0 && TryPrepare(d))
            break;
        PrepareNormals(0, 0, 0.0f);
        m_Points = {};
        m_Colors = {};
        m_Values = {};
        reduced = true;
        if (d <= 1 || m_NbStatic <= 1) {
            // Not even one point can be held: the cloud draws unprepared.
            if (!m_ReducedWarningShown) {
                m_ReducedWarningShown = true;
                CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(589), VTN_MB_OK | VTN_MB_ICONWARNING);
            }
            return;
        }
        m_NbStatic = std::max<uint32_t>(m_NbStatic / 2, 1);
        // Without this the larger moving budget would keep WantedPrepared at the same count, and
        // the retry would ask for as much memory as before.
        if (m_NbMoving > m_NbStatic)
            m_NbMoving = m_NbStatic;
    }
    if (reduced)
        CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(589), VTN_MB_OK | VTN_MB_ICONWARNING);
}

// Drops what was derived from the cloud, mesh lists included, and waits for a running worker. The
// entity and the budgets stay, so the next paint can prepare afresh.
int DCloud::DeleteDisplayList()
{
    DComp::DeleteDisplayList();
    PrepareNormals(0, 0, 0.0f);
    m_Points = {};
    m_Colors = {};
    m_Values = {};
    m_PointsPrepared = false;
    m_ColorSignature = 0.0;
    if (m_AttachedMesh)
        m_AttachedMesh->DeleteDisplayList();
    m_NbPrepared = 0;
    return 0;
}

// --- Drawing ---

int DCloud::DrawAttached(RepresentationType repr, short still, OpenGLScene* view)
{
    // The mesh takes over the cloud's selection state on each draw, so it need not be kept in step
    // elsewhere.
    m_AttachedMesh->m_Representation = repr;
    m_AttachedMesh->m_SelectionState = m_SelectionState;
    m_AttachedMesh->m_FrontSide = 0;
    return m_AttachedMesh->Display(still, view);
}

// Paints the cloud and returns 0 or the mesh's own result. A cloud that is hidden, with a
// selection state of at most 2, or empty gives its buffers and search structure back instead.
int DCloud::Display(short still, OpenGLScene* view)
{
    if ((!IsVisible(view) && m_SelectionState <= 2) || Empty(m_Entity)) {
        if (!Empty(m_Entity))
            m_Entity->OptimStructDisable();
        DeleteDisplayList();
        return 0;
    }
    InitArray0123();
    TakeFinishedNormals();
    m_LastDraw = DrawRecord();
    if (!IsVisible(view))
        still = 0;  // drawn while hidden: the moving budget
    if (m_SelectionState < 2)
        glColor3f(m_Red, m_Green, m_Blue);
    else
        SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
    glEnable(GL_DEPTH_TEST);

    int r = m_Representation;
    // While the view moves, lit points without normals fall back to plain ones rather than being
    // lit one at a time from the cloud.
    if (!still && !m_NormalsReady && (r == 0 || r == 1))
        r = 2;
    int result = 0;
    // The attached mesh draws itself with its own offset.
    if (m_AttachedMesh) {
        // At rest, 5 and 6 show the mesh alone; while moving they pass on and draw points. 3 and 4
        // draw the mesh and then the points over it, which is why the colour is set again below.
        if ((r == 5 || r == 6) && still)
            return DrawAttached(r == 5 ? REPR_SMOOTH : REPR_FLAT, still, view);
        if (r == 0 || r == 1)
            return DrawAttached(RepresentationType(r), still, view);
        if (r == 3 || r == 4)
            DrawAttached(r == 3 ? REPR_SMOOTH : REPR_FLAT, still, view);
        if (m_SelectionState < 2)
            glColor3f(m_Red, m_Green, m_Blue);
        else
            SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
    }

    GPointDouble offset = Origin();
    // The view's target is subtracted in double, so the translation given to OpenGL stays small
    // even far from the world origin.
    if (view)
        offset = GPointDouble(offset.x - view->m_Target.x, offset.y - view->m_Target.y, offset.z - view->m_Target.z);
    glPushMatrix();
    glTranslated(offset.x, offset.y, offset.z);
    try {
        const float dpi = view ? view->m_DpiScale : 1.0f;
        if (r == 0 || r == 1) {
            glPointSize((view ? view->m_DpiScale : 1.4f) * m_PointSize);
            SetMaterial();
            glEnable(GL_LIGHTING);
            DrawLit(still, view);
            glDisable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
            glPointSize(dpi * m_PointSize);
            if (r == 7)
                DrawOwnColours(still, view);
            else if (r == 8)
                DrawScale(still, view);
            else
                DrawPlain(still, view);
        }
    } catch (...) {
        // Exceptions from drawing end here so that glPopMatrix below still balances the push; a
        // throw past it would leave the matrix stack one level deep.
        result = 0;
    }
    glPopMatrix();
    // The search structure waits for the normals workers: its build would
    // hold the workers that the lit points need, and the normal table a
    // worker builds on the cloud decides whether it is needed at all. The
    // repaint that shows the normals enables it.
    if (IsVisible(view) && m_SelectionState == 0 && m_Document && m_Parent != m_Document->m_GroupTemp &&
        !NormalsBeingComputed()) {
        try {
            // The search structure only speeds up later work, so a failure to build it does not
            // affect the paint.
            m_Entity->OptimStructEnable(0);
        } catch (...) {
        }
    }
    return result;
}

bool DCloud::DrawsPreparedPointsOnly(const OpenGLScene* view) const
{
    if (Empty(m_Entity) || !IsVisible(view))
        return false;
    const int r = m_Representation;
    // Lit and plain points only; they are drawn prepared at rest, and the
    // prepared count is the one a paint asks for.
    return (r == 0 || r == 1 || r == 2) && !m_AttachedMesh && m_SelectionState == 0 && m_PointsPrepared &&
           m_NbPrepared == std::min<unsigned long>(std::max(m_NbStatic, m_NbMoving), m_Entity->GetNumber());
}

// Draws with the order of the points reversed. Only DrawBatches looks at the flag; points sent one
// by one keep their forward order. The flag is cleared on a throw too, or later ordinary paints
// would run backwards.
int DCloud::DisplayBackwards(short still, OpenGLScene* view)
{
    m_Backwards = true;
    try {
        const int result = Display(still, view);
        m_Backwards = false;
        return result;
    } catch (...) {
        m_Backwards = false;
        throw;
    }
}

// Sends every h-th prepared point. The stride is a whole number, so the count can exceed the
// budget: 1000000 prepared points with a budget of 300000 give h = 3 and 333333 points. Colours
// and normals may be asked for only if their buffers hold m_NbPrepared triples.
void DCloud::DrawBatches(unsigned long budget, bool colours, bool normals)
{
    const unsigned long d = m_NbPrepared;
    const unsigned long h = std::max(1ul, d / std::max(1ul, budget));
    const unsigned long drawn = d / h;
    m_LastDraw.drawn = drawn;
    m_LastDraw.stride = h;
    glEnableClientState(GL_VERTEX_ARRAY);
    if (colours)
        glEnableClientState(GL_COLOR_ARRAY);
    if (normals)
        glEnableClientState(GL_NORMAL_ARRAY);
    // Rounded up: 150000 points make batches of 65536, 65536 and 18928. Backwards, the short batch
    // goes first.
    const unsigned long batches = (drawn + kBatch - 1) / kBatch;
    for (unsigned long b = 0; b < batches; ++b) {
        const unsigned long first = (m_Backwards ? batches - 1 - b : b) * kBatch;
        const unsigned long count = std::min(kBatch, drawn - first);
        // The pointer moves to the batch's first point, because the 16-bit indices restart at 0 in
        // each batch. Strides are in bytes: 12 for three floats, and below 3 for three colour
        // bytes and 6 for three shorts.
        glVertexPointer(3, GL_FLOAT, GLsizei(h * 12), m_Points.data() + size_t(first) * h * 3);
        if (colours)
            glColorPointer(3, GL_UNSIGNED_BYTE, GLsizei(h * 3), m_Colors.data() + size_t(first) * h * 3);
        if (normals)
            glNormalPointer(GL_SHORT, GLsizei(h * 6), m_Normals.data() + size_t(first) * h * 3);
        // Backwards, a batch of 3 starts at entry 65533 of the table, which reads 2, 1, 0.
        glDrawElements(GL_POINTS, GLsizei(count), GL_UNSIGNED_SHORT,
                       m_Backwards ? g_Index3210 + (kBatch - count) : g_Index0123);
        m_LastDraw.batches.push_back(count);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    if (colours)
        glDisableClientState(GL_COLOR_ARRAY);
    if (normals)
        glDisableClientState(GL_NORMAL_ARRAY);
}

// Reads points straight from the cloud, one call per point, for use when no buffers exist. It
// allocates no point buffer, but is slow for large budgets.
void DCloud::DrawUnprepared(unsigned long budget, bool lit, const GVector3& viewDir)
{
    const unsigned long n = m_Entity->GetNumber();
    const GPointDouble o = Origin();
    m_LastDraw.drawn = 0;
    glBegin(GL_POINTS);
    for (unsigned long i = 0; i < budget; ++i) {
        const unsigned long k =
            std::min<unsigned long>(static_cast<unsigned long>(double(i) * double(n) / double(budget)), n - 1);
        GPointDoubleCol p;
        if (lit) {
            short state = 0;
            GVector3 normal;
            GPointDouble pos;
            p = m_Entity->GetPoint(k, false, state, normal, pos);
            // Points whose state is below 2 are left out of a lit draw, so the drawn count can end
            // below the budget.
            if (state < 2)
                continue;
            // Normals are turned to the side of the view direction, as DrawLit does for prepared
            // ones. A zero direction turns none.
            if (normal.x * viewDir.x + normal.y * viewDir.y + normal.z * viewDir.z < 0.0)
                normal = GVector3(-normal.x, -normal.y, -normal.z);
            const double nd[3] = {normal.x, normal.y, normal.z};
            glNormal3dv(nd);
        } else {
            p = m_Entity->GetPoint(k);
        }
        glVertex3f(float(p.x - o.x), float(p.y - o.y), float(p.z - o.z));
        ++m_LastDraw.drawn;
    }
    glEnd();
}

void DCloud::DrawPlain(short still, OpenGLScene*)
{
    // Only a still, unselected paint pays for preparation; a moving one uses whatever buffers are
    // there.
    if (still && m_SelectionState == 0)
        Prepare();
    if (m_PointsPrepared) {
        DrawBatches(Budget(still), false, false);
        return;
    }
    // A selected cloud without buffers gets the moving budget even at rest, because its points are
    // sent one at a time.
    DrawUnprepared(Budget(m_SelectionState != 0 ? false : bool(still)), false, GVector3(0.0, 0.0, 0.0));
}

void DCloud::DrawOwnColours(short still, OpenGLScene* view)
{
    if (m_Entity->GetType() < 2) {
        DrawPlain(still, view);
        return;
    }
    // A non-zero signature means DrawScale has overwritten the colour buffer. Discarding it makes
    // Prepare read the cloud's own colours again.
    if (m_ColorSignature != 0.0)
        DeleteDisplayList();
    Prepare();
    // In higher selection states the points are drawn plain, so that the selection colour set by
    // Display shows.
    if (m_PointsPrepared && !m_Colors.empty() && m_SelectionState <= 1)
        DrawBatches(Budget(still), true, false);
    else
        DrawPlain(still, view);
}

// Colours the points by their values through the colour scale, then draws the scale itself. Two
// signatures avoid needless work: one for the mapped colours, one for the histogram. Without
// values, colours or a scale it draws plain points.
void DCloud::DrawScale(short still, OpenGLScene* view)
{
    Prepare();
    if (!(m_PointsPrepared && !m_Colors.empty() && !m_Values.empty() && m_SelectionState <= 1 && m_ColorScale)) {
        DrawPlain(still, view);
        return;
    }
    const double sig = m_ColorScale->GetSignature(0);
    if (sig != m_ColorSignature) {
        VtnCursor wait(u"Cursor_wait");
        m_ColorScale->GetRGBfromVals(m_Values.data(), m_NbPrepared, m_Colors.data());
        m_ColorSignature = sig;
    }
    const double sig1 = m_ColorScale->GetSignature(1);
    // The histogram is also rebuilt when the scale holds none, even if the signature matches.
    if (sig1 != m_HistogramSignature || !m_ColorScale->m_Histo) {
        VtnCursor wait(u"Cursor_wait");
        VtnViewScaleWindow::AllocHistogram(*m_ColorScale, view);
        float min = 0.0f, max = 0.0f;
        m_Entity->GetGradientRange(min, max);
        const unsigned long n = m_Entity->GetNumber();
        // The distribution counts the whole cloud, not just the prepared points, so it does not
        // depend on the budgets. The smoothing has to wait until the last value is in.
        for (unsigned long i = 0; i < n; ++i)
            m_ColorScale->DistributionAdd(m_Entity->GetPoint(i).color.GetValue(min, max));
        m_ColorScale->DistributionFilter(8);
        m_HistogramSignature = sig1;
    }
    DrawBatches(Budget(still), true, false);
    m_ColorScale->DrawGl(view);
}

void DCloud::DrawLit(short still, OpenGLScene* view)
{
    // Prepare is skipped while a job runs or normals are ready; calling it with a changed budget
    // would discard them.
    if (still && m_SelectionState == 0 && PrepareNormals(1, 0, 0.0f) == 0)
        Prepare();
    const unsigned long budget = Budget(still && (m_SelectionState == 0 || m_PointsPrepared));
    GVector3 dir(0.0, 0.0, 0.0);
    if (view)
        dir = view->GetViewDirection();
    if (!m_PointsPrepared) {
        DrawUnprepared(budget, true, dir);
        return;
    }
    // The size check guards the pointer arithmetic below: each prepared point needs three shorts.
    // Until the normals arrive the points are drawn unlit.
    const bool normals = m_NormalsReady && m_Normals.size() >= size_t(m_NbPrepared) * 3;
    if (normals) {
        // Must be the same stride as in DrawBatches, so that the normals turned here are those of
        // the points drawn.
        const unsigned long h = std::max(1ul, m_NbPrepared / budget);
        const double sx = dir.x * 32767.0, sy = dir.y * 32767.0, sz = dir.z * 32767.0;
        // The casts need direction components between -1 and 1; 0.5 becomes 16383.
        const int16_t dx = int16_t(sx), dy = int16_t(sy), dz = int16_t(sz);
        for (unsigned long i = 0; i < m_NbPrepared; i += h) {
            int16_t* nrm = &m_Normals[3 * i];
            const long dot = long(nrm[0]) * dx + long(nrm[1]) * dy + long(nrm[2]) * dz;
            if (dot < 0) {
                // The buffer is changed in place. That does no harm to later paints, since the
                // sign is tested again for each new direction.
                nrm[0] = int16_t(-nrm[0]);
                nrm[1] = int16_t(-nrm[1]);
                nrm[2] = int16_t(-nrm[2]);
            }
        }
        // Half the cloud's colour is emitted regardless of the light, so points facing away from
        // it do not turn black.
        const GLfloat emission[4] = {m_Red / 2.0f, m_Green / 2.0f, m_Blue / 2.0f, 0.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    } else {
        glDisable(GL_LIGHTING);
        glPointSize((view ? view->m_DpiScale : 1.0f) * m_PointSize);
    }
    DrawBatches(budget, false, normals);
}

// --- The rest of the component contract ---

int DCloud::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (Empty(m_Entity))
        return 1;
    if (mode == 0 && !IsInvisible(view))
        return 1;
    if (mode == 1 && !IsVisible(nullptr))
        return 1;
    min = m_Entity->m_Header.GetLowerPoint();
    max = m_Entity->m_Header.GetUpperPoint();
    return 0;
}

// Hidden and empty clouds keep their flag. Dropping the normals makes the next still, lit paint
// start a new job.
void DCloud::Invert()
{
    if (!IsVisible(nullptr) || Empty(m_Entity))
        return;
    m_NormalsInverted = m_NormalsInverted ? 0 : 1;
    DeleteDisplayList();
}

// Prepared points are kept, as they serve the other representations too; Prepare starts the
// normals if the new one needs them.
void DCloud::SetShadingType(RepresentationType mode)
{
    if (m_Representation != mode)
        m_Representation = mode;
}

void DCloud::SetCloudDensity(float size)
{
    if (!m_Entity || m_Entity->NormalTableGetSize() == size)
        return;
    // The worker reads the cloud, so it has to end before the normal table is replaced; normals
    // derived from the old table go afterwards.
    StopWorker();
    m_Entity->NormalTableCreate(size);
    DeleteDisplayList();
}

VtnString DCloud::GetProperty(int)
{
    if (!m_Entity)
        return CVtnDCompApp::LoadString(231);
    GPointDouble lo = m_Entity->m_Header.GetLowerPoint(), hi = m_Entity->m_Header.GetUpperPoint();
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // Taken before the corners are converted to the active coordinate system, whereas the last
    // three differences in the text are taken after it.
    const double largest = std::max({dx, dy, dz});
    lo = VtnToActiveCoorSys(m_Document, lo);
    hi = VtnToActiveCoorSys(m_Document, hi);
    // The argument order is fixed by the format in string 230: count, largest side, lower corner,
    // upper corner, extents.
    return Format(CVtnDCompApp::LoadString(230).m_Wide, int(m_Entity->GetNumber()), largest, lo.x, lo.y, lo.z, hi.x,
                  hi.y, hi.z, hi.x - lo.x, hi.y - lo.y, hi.z - lo.z);
}

// Writes version 3: the version and inversion bytes, the common part, the cloud, a mesh flag and,
// if set, the mesh. ReadRecord reads in the same order, so the two must change together. Returns 0
// on success.
int DCloud::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (!m_Entity)
        return 1;
    StopWorker();
    FileBlocWrite block(file, FB_CLOUD);
    const uint8_t head[2] = {3, m_NormalsInverted};
    if (std::fwrite(head, 1, 2, file) != 2) {
        block.Close();
        return 1;
    }
    int result = SaveBinCommon(file, 0, progress);
    if (result == 0) {
        ReadWrite stream = ReadWrite::OnFile(file);
        char error[256] = {0};
        result = int(m_Entity->SaveInExternalFile(stream, progress, error));
    }
    if (result == 0) {
        // A mesh component without an entity is saved as no mesh.
        const uint8_t hasMesh = (m_AttachedMesh && m_AttachedMesh->m_Entity) ? 1 : 0;
        if (std::fwrite(&hasMesh, 1, 1, file) != 1)
            result = 1;
        else if (hasMesh)
            result = m_AttachedMesh->SaveBin(file, 0, progress);
    }
    // The block is closed after a failed write as well, and a failing close makes the save fail.
    if (block.Close() != 0)
        return 1;
    return result;
}

int DCloud::ReadBin(FILE* file, int, Thermometer* progress)
{
    return ReadRecord(file, progress, false);
}

// Reads without touching the display lists or handing the document to the mesh; AttachDetachedRead
// does the latter afterwards.
int DCloud::ReadBinDetached(FILE* file, Thermometer* progress)
{
    return ReadRecord(file, progress, true);
}

void DCloud::AttachDetachedRead()
{
    if (m_AttachedMesh) {
        m_AttachedMesh->m_Document = m_Document;
        m_AttachedMesh->AttachDetachedRead();
    }
}

// Reads versions 1 to 3: the inversion byte exists from 2 on, the mesh flag from 3 on. Returns 0
// on success, 2 for a short read or a wrong block type, 3 for an unknown version, 1 if the cloud
// fails to load, or the code of the common or mesh part.
int DCloud::ReadRecord(FILE* file, Thermometer* progress, bool detached)
{
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return 2;
    if (version < 1 || version > 3)
        return 3;
    uint8_t inverted = 0;
    if (version >= 2 && std::fread(&inverted, 1, 1, file) != 1)
        return 2;
    m_NormalsInverted = inverted;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    if (!detached)
        DeleteDisplayList();
    if (!m_Entity)
        m_Entity = new GCloud();
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    if (m_Entity->LoadFromExternalFile(stream, progress, error, true) != 0)
        return 1;
    // An earlier mesh goes before the version test, so a record without one does not leave the old
    // mesh attached.
    delete m_AttachedMesh;
    m_AttachedMesh = nullptr;
    if (version < 3)
        return 0;
    uint8_t hasMesh = 0;
    if (std::fread(&hasMesh, 1, 1, file) != 1)
        return 2;
    if (!hasMesh)
        return 0;
    FileBlocType type;
    FileBlocRead header(file, type);
    if (type != FB_MESH)
        return 2;
    // Stored in the member before it is read, so the destructor frees it even if the read fails.
    m_AttachedMesh = new DPolyhedron();
    if (detached)
        return m_AttachedMesh->ReadBinDetached(file, progress);
    m_AttachedMesh->m_Document = m_Document;
    return m_AttachedMesh->ReadBin(file, 0, progress);
}

// Picks by polygon; 0 when the cloud has no entity, fails the visibility and selection criteria,
// or clouds are not among the wanted kinds.
int DCloud::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!m_Entity || !GetCrit(visKind, selKind, 0) || !(kindMask & KIND_CLOUD))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(polygon, mode, kindMask));
}

int DCloud::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_CLOUD))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

// The worker ends before the coordinates change, and the buffers go after. The mesh gets the same
// translation, or it would drift away from its points.
void DCloud::operator+=(const GVector3& translation)
{
    StopWorker();
    if (m_Entity)
        *m_Entity += translation;
    DeleteDisplayList();
    if (m_AttachedMesh)
        *m_AttachedMesh += translation;
}

void DCloud::operator*=(const Matrix3x4& transform)
{
    // Same order as for a translation: stop the reader, change the cloud, drop the derived data,
    // then move the mesh.
    StopWorker();
    if (m_Entity)
        *m_Entity *= transform;
    DeleteDisplayList();
    if (m_AttachedMesh)
        *m_AttachedMesh *= transform;
}
