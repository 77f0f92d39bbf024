/*
 * Draws one triangle mesh in its shading modes, and saves, loads, picks, measures and moves it.
 * Display sets the GL state and then draws either from display tables, built when first needed, or
 * from triangle fans walked straight through the mesh. A large mesh is first drawn from unordered
 * tables while a worker orders a second set, which a later Display swaps in. The tables, the
 * moving table, the normals and the fan order are caches of the mesh, so a change to its shape or
 * winding has to drop or transform them.
 */
#include "scene/components/DPolyhedron.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>

#include "core/mesh/TipsifyOrdering.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Thermometer.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureManager.h"
#include "core/texture/VtnTextureMap.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DPolyhedronOrderTables.h"
#include "scene/components/VtnGlTableDraw.h"
#include "scene/components/VtnViewScaleWindow.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"

namespace {

// Returns null for an entity of another class. The new component owns the mesh it is given and
// deletes it in its destructor.
DComp* Wrap(GComp* entity)
{
    GPolyhedron* mesh = dynamic_cast<GPolyhedron*>(entity);
    return mesh ? new DPolyhedron(mesh) : nullptr;
}

DComp* Make()
{
    return new DPolyhedron();
}

// The comma expression makes its calls from left to right during static initialisation; the
// constant just gives them a place to run. FB_MESH is also the block id SaveBin writes, which ties
// a saved mesh to Make.
const bool g_Registered = (VtnRegisterDCompKind(KIND_DPOLYHEDRON, DCompKindInfo{&VtnAsComp<DPolyhedron>, &VtnCompHasEntity<DPolyhedron>, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_MESH, &Make), VtnRegisterEntityWrapper(&Wrap), true);

// Above this count edges are drawn without lighting even in a still view; in a moving view they
// lose it at any count.
constexpr unsigned long kWireLightingLimit = 20000;
// Compared with >=, so 100000 triangles show no progress unless the caller asks for it, and 100001
// do.
constexpr unsigned long kProgressFrom = 100001;
// Meshes from this size get their first tables not yet ordered and the
// vertex-cache ordering on a worker, so that the first picture need not
// wait for it.
constexpr unsigned long kOrderLaterFrom = kProgressFrom;

// The component colour (or the selection colour) as four bytes with the
// component's opacity.
void ComponentColour(const DComp& c, bool selected, GLubyte rgba[4])
{
    float r = c.m_Red, g = c.m_Green, b = c.m_Blue;
    if (selected)
        DAspect::ConvertColorRef2RGB(r, g, b, PrefGlobal.m_ColorSelectedEntity);
    // The cast cuts off the fraction, so 0.5 gives 127. The colour parts have to lie between 0 and
    // 1 to fit a byte.
    rgba[0] = GLubyte(r * 255.0f);
    rgba[1] = GLubyte(g * 255.0f);
    rgba[2] = GLubyte(b * 255.0f);
    rgba[3] = c.m_Transparency;
}

void ShowError(unsigned int id)
{
    CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(id), VTN_MB_OK | VTN_MB_ICONERROR);
}

// Volume, area and their centroids of a closed or open mesh (the volume by
// the divergence theorem, meaningful for a closed mesh).
struct MeshMeasures {
    double volume = 0.0, area = 0.0;
    GPointDouble volumeCentroid, areaCentroid;
};

// Adds up one signed tetrahedron per triangle, from the origin to its three corners. The triangle
// (1,0,0), (0,1,0), (0,0,1) gives v6 = 1, so a volume of 1/6, and an area of half the square root
// of 3, about 0.866. The same corners in the opposite order give v6 = -1, so a closed mesh wound
// inwards has a negative volume.
MeshMeasures Measure(const GPolyhedron& mesh)
{
    MeshMeasures m;
    double vc[3] = {0, 0, 0}, ac[3] = {0, 0, 0};
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles[i];
        const GVertex1 *a = t->m_Vertex[0], *b = t->m_Vertex[1], *c = t->m_Vertex[2];
        const double ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
        const double wx = c->x - a->x, wy = c->y - a->y, wz = c->z - a->z;
        const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        const double area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
        const double cx = (a->x + b->x + c->x) / 3.0, cy = (a->y + b->y + c->y) / 3.0,
                     cz = (a->z + b->z + c->z) / 3.0;
        const double v6 = a->x * (b->y * c->z - b->z * c->y) - a->y * (b->x * c->z - b->z * c->x) +
                          a->z * (b->x * c->y - b->y * c->x);
        m.area += area;
        ac[0] += area * cx;
        ac[1] += area * cy;
        ac[2] += area * cz;
        m.volume += v6 / 6.0;
        // The tetrahedron (origin, a, b, c) has its centroid at 3/4 of the
        // triangle's centroid.
        vc[0] += v6 / 6.0 * cx * 0.75;
        vc[1] += v6 / 6.0 * cy * 0.75;
        vc[2] += v6 / 6.0 * cz * 0.75;
    }
    // An empty mesh has area and volume 0 and skips both divisions; its centroids keep their
    // initial value.
    if (m.area > 0.0)
        m.areaCentroid = GPointDouble(ac[0] / m.area, ac[1] / m.area, ac[2] / m.area);
    if (m.volume != 0.0)
        m.volumeCentroid = GPointDouble(vc[0] / m.volume, vc[1] / m.volume, vc[2] / m.volume);
    return m;
}

}  // namespace

DPolyhedron::DPolyhedron() : DPolyhedron(nullptr) {}

// Takes the mesh over; null is allowed and gives a component that draws nothing. The name is set
// only when string 151 has text, so an empty string does not wipe the name the base gave.
DPolyhedron::DPolyhedron(GPolyhedron* mesh) : DEntityComp<GPolyhedron>(mesh)
{
    DAspect::SetColors(static_cast<unsigned long>(PrefGlobal.m_ColorTriangulation));
    const VtnString name = CVtnDCompApp::LoadString(151);
    if (name.m_Wide && name.m_Wide[0])
        SetName(name.m_Wide);
}

// The finished tables are copied along with the flag for the fan order. An ordering still running
// is not in the list: it stays with the other component, and the copy goes on with the tables it
// got.
DPolyhedron::DPolyhedron(const DPolyhedron& other)
    : DComp(other),
      DEntityComp<GPolyhedron>(other),
      m_DisplayTables(other.m_DisplayTables),
      m_TableOption(other.m_TableOption),
      m_FansSorted(other.m_FansSorted)
{
}

// The worker is ended before the mesh and the tables go. An exception leaving a destructor would
// end the program, hence the catch, and the null keeps the base class from seeing a deleted
// pointer.
DPolyhedron::~DPolyhedron()
{
    StopOrdering();
    try {
        delete m_Entity;
    } catch (...) {
    }
    m_Entity = nullptr;
}

DComp* DPolyhedron::GetCopy() const
{
    return new DPolyhedron(*this);
}

// Drops everything derived from the mesh, so call it after any change that transforming the tables
// cannot follow. The next drawing rebuilds what it needs.
int DPolyhedron::DeleteDisplayList()
{
    const int result = DComp::DeleteDisplayList();
    // Has to come before the tables are deleted: an ordering left running would later swap in
    // tables made from the old mesh.
    StopOrdering();
    m_ColorSignature = 0.0;
    m_DisplayTables.Delete();
    m_MovingTable.Clear();
    m_FansSorted = 0;
    m_TriangleNormalsValid = 0;
    m_VertexNormalsValid = 0;
    return result;
}

// Returns 0 when the box counts for the caller. Mode 0 accepts a hidden component, mode 1 a
// visible one and other modes accept both; min and max are requested from the mesh whichever code
// is returned.
int DPolyhedron::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (!m_Entity)
        return 1;
    m_Entity->GetBoundingBox(min, max, 0);
    if (mode == 0)
        return IsInvisible(view) ? 0 : 1;
    if (mode == 1)
        return IsVisible(view) ? 0 : 1;
    return 0;
}

// A hidden mesh is left as it is. Turning the triangles round makes the tables, normals and fans
// out of date, so all are dropped.
void DPolyhedron::Invert()
{
    if (!m_Entity || !IsVisible(nullptr))
        return;
    m_Entity->Invert(3);
    DeleteDisplayList();
}

void DPolyhedron::SetShadingType(RepresentationType mode)
{
    if (m_Representation != mode)
        m_Representation = mode;
}

// The point the display tables are relative to. The same value must be used when they are built,
// drawn and transformed, or the mesh would appear shifted. Without a mesh or a box it is the
// origin.
GPointDouble DPolyhedron::TableCentre() const
{
    GPointDouble min, max;
    if (!m_Entity || m_Entity->GetBoundingBox(min, max, 0) != 0)
        return GPointDouble(0.0, 0.0, 0.0);
    return GPointDouble((min.x + max.x) * 0.5, (min.y + max.y) * 0.5, (min.z + max.z) * 0.5);
}

bool DPolyhedron::IsInTemporaryGroup() const
{
    return m_Document && m_Parent == m_Document->m_GroupTemp;
}

// --- Drawing ---

int DPolyhedron::Display(short still, OpenGLScene* view)
{
    const bool shown = IsVisible(view);
    // Selection state 3 and above draws the mesh even while it is hidden. Below that a hidden mesh
    // draws nothing, but OptimStruct is still called for it unless it is empty, has no document or
    // is in the temporary group.
    if (!shown && m_SelectionState < 3) {
        if (m_Entity && m_Entity->m_Triangles.GetCount() > 0 && m_Document && !IsInTemporaryGroup())
            m_Entity->OptimStruct(0, 1, nullptr);
        return 0;
    }
    if (!m_Entity || m_Entity->m_Triangles.GetCount() == 0)
        return 0;
    if (!shown)
        still = 0;  // drawn while hidden: as moving
    // Swaps in the worker's tables if they are ready and does not wait otherwise. It happens
    // before any drawing, so one picture never mixes the two sets.
    TakeOrderedTables(false);

    const bool transparent = m_Transparency != 255;
    // Blending and the depth mask are changed further down for a transparent mesh alone; they are
    // read here so that components drawn later find them as they were.
    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLint blendSrc = GL_ONE, blendDst = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &blendSrc);
    glGetIntegerv(GL_BLEND_DST, &blendDst);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

    // SetMaterial sees a front side of 0 for a transparent mesh. The real value is put back at
    // once, because the wire modes below negate it and other methods read it.
    const int8_t frontSide = m_FrontSide;
    if (transparent)
        m_FrontSide = 0;
    SetMaterial();
    m_FrontSide = frontSide;
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    GLubyte colour[4];
    ComponentColour(*this, m_SelectionState >= 2, colour);
    glColor4ubv(colour);
    if (transparent) {
        // Without depth writes a near transparent triangle does not hide those drawn after it, so
        // they can still blend.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    const unsigned long triangles = m_Entity->m_Triangles.GetCount();
    const float dpi = view ? view->m_DpiScale : 1.0f;
    int result = 0;
    switch (m_Representation) {
    case REPR_FLAT:
        DrawFlatFans(still, true, view);
        break;
    case REPR_WIRE:
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        glLineWidth(dpi * m_LineWidth);
        if (!still || triangles > kWireLightingLimit)
            glDisable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        DrawWireTables(still, view);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    case REPR_SMOOTH_WIRE: {
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the filled triangles slightly back in depth. The edges drawn next lie in the same
        // planes and would otherwise flicker through them.
        glPolygonOffset(1.0f, 1.0f);
        const int failed = DrawSmooth(still, view);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glLineWidth(m_LineWidth);
        if (!failed) {
            WireSetUp(still);
            // In a moving view the edges are left out from m_DispNbTriDyn triangles on, as they
            // cost a second pass over the whole mesh. A still view draws them at any size.
            if (triangles < static_cast<unsigned long>(PrefGlobal.m_DispNbTriDyn) || still) {
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                DrawSmooth(1, view);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            }
            // WireSetUp has negated the front side, so negating it again restores it: 1 became -1
            // and becomes 1. This belongs inside the success branch, since after a failure
            // WireSetUp has not run.
            if (m_FrontSide != 0)
                m_FrontSide = static_cast<int8_t>(-m_FrontSide);
        }
        result = failed ? 1 : 0;
        break;
    }
    case REPR_FLAT_WIRE:
        glShadeModel(GL_FLAT);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        DrawFlatFans(still, true, view);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glLineWidth(m_LineWidth);
        WireSetUp(still);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // Passing false for colourSelected keeps DrawFans from setting colours of its own, so the
        // edges keep the line colour of WireSetUp.
        DrawFlatFans(still, false, view);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (m_FrontSide != 0)
            m_FrontSide = static_cast<int8_t>(-m_FrontSide);
        break;
    case REPR_SMOOTH_ROTATION_WIRE:
    case REPR_FLAT_ROTATION_WIRE:
        // These two modes show edges while the view moves and filled triangles once it is still.
        if (!still) {
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glLineWidth(dpi * m_LineWidth);
            DrawWireTables(still, view);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        } else if (m_Representation == REPR_SMOOTH_ROTATION_WIRE) {
            glShadeModel(GL_SMOOTH);
            glEnable(GL_COLOR_MATERIAL);
            result = DrawSmooth(still, view);
        } else {
            glShadeModel(GL_SMOOTH);
            glEnable(GL_COLOR_MATERIAL);
            DrawFlatFans(still, true, view);
        }
        break;
    case REPR_TEXTURED:
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        DrawTextured(view);
        break;
    case REPR_INSPECTION:
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        result = DrawInspection(still, view);
        break;
    case REPR_SMOOTH_IMMEDIATE:
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        DrawSmoothFans(still, view);
        break;
    default:
        glShadeModel(GL_SMOOTH);
        glEnable(GL_COLOR_MATERIAL);
        result = DrawSmooth(still, view);
        break;
    }

    if (transparent) {
        glBlendFunc(GLenum(blendSrc), GLenum(blendDst));
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDepthMask(depthMask);
    }
    // A mesh drawn while hidden does not start the build of its picking structure.
    if (shown)
        StartSearchAfterPaint();
    return result;
}

void DPolyhedron::StartSearchAfterPaint()
{
    if (m_Entity && m_SelectionState == 0 && m_Document && !IsInTemporaryGroup() && !DCloud::NormalsBeingComputed()) {
        // The picking structure is built on the workers once this picture
        // is drawn, and once no cloud's lit points wait for their normals
        // (a large mesh's takes seconds): started earlier, it would hold the
        // workers that the display tables and the picture need. Every query
        // of the mesh waits for a build still running, or builds it.
        long building = 0;
        m_Entity->OptimStruct(1, 1, &building);
    }
}

// Sets material, colour and lighting for an edge pass. It leaves m_FrontSide negated when that is
// not 0, so the caller must negate it back after drawing. It reads the triangle count without a
// check, so the mesh must exist.
void DPolyhedron::WireSetUp(short still)
{
    if (m_FrontSide != 0) {
        m_FrontSide = static_cast<int8_t>(-m_FrontSide);
        SetMaterial();
    } else {
        glDisable(GL_COLOR_MATERIAL);
        glColor3f(0.0f, 0.0f, 1.0f);
    }
    if (!still || m_Entity->m_Triangles.GetCount() > kWireLightingLimit) {
        // With lighting off the current colour is used as it stands, so this grey replaces the
        // line colour chosen above.
        glDisable(GL_LIGHTING);
        glColor3f(0.5f, 0.5f, 0.5f);
    }
}

// Makes the display tables if there are none and returns whether some exist. Tables already there
// are kept whatever m_TableOption says now. Exceptions pass through to the caller, which has to
// choose another way to draw.
bool DPolyhedron::BuildTables(bool alwaysProgress)
{
    if (m_DisplayTables.m_Count > 0)
        return true;
    VtnCursor wait(u"Cursor_wait");
    std::unique_ptr<Thermometer> progress;
    if (alwaysProgress || m_Entity->m_Triangles.GetCount() >= kProgressFrom) {
        VtnMainApp* app = CVtnDCompApp::Get().m_MainApp;
        progress = std::make_unique<Thermometer>(100u, VtnString(), nullptr,
                                                 app ? app->m_ProgressCallback : nullptr, false);
    }
    GPointDouble centre = TableCentre();
    // Up to 100000 triangles the tables are built in their final order here and no worker is
    // involved.
    if (m_Entity->m_Triangles.GetCount() < kOrderLaterFrom) {
        m_Entity->Tipsify(m_DisplayTables, 0.0f, m_TableOption, nullptr, progress.get(), nullptr, &centre);
        return m_DisplayTables.m_Count > 0;
    }
    std::unique_ptr<TipsifyOrdering> ordering;
    TipsifyOrdering::First(*m_Entity, m_DisplayTables, 0.0f, m_TableOption, progress.get(), nullptr, &centre,
                           ordering);
    // First may hand back no ordering; the first tables then stay in use.
    if (ordering && m_DisplayTables.m_Count > 0)
        StartOrdering(std::move(ordering));
    return m_DisplayTables.m_Count > 0;
}

// The job is shared by the task and this component, which reads the result from it. Both members
// must be set before TakeOrderedTables, as that method starts from them.
void DPolyhedron::StartOrdering(std::unique_ptr<TipsifyOrdering> ordering)
{
    auto job = std::make_shared<DPolyhedronOrderJob>();
    auto task = std::make_unique<DPolyhedronOrderTables>(std::move(ordering), job);
    if (task->Submit(0) != 0)
        task->Run();  // no worker: ordered here, taken at once below
    m_OrderJob = std::move(job);
    m_OrderTask = std::move(task);
    TakeOrderedTables(false);
}

// Moves the worker's result into m_DisplayTables. With wait false it returns at once while the job
// runs; with true it blocks until the job ends. Without a job it does nothing.
void DPolyhedron::TakeOrderedTables(bool wait)
{
    if (!m_OrderJob || (!wait && !m_OrderJob->finished.load(std::memory_order_acquire)))
        return;
    // The finished flag can be set while the task is still returning, so the task is waited for
    // before it is destroyed.
    m_OrderTask->Wait(-1, 0);
    // If the job ended without an ordering, the first tables stay. Otherwise they are deleted
    // before the swap, which leaves the job holding empty tables.
    if (m_OrderJob->ordered) {
        m_DisplayTables.Delete();
        VtnGlSet::Swap(m_DisplayTables, m_OrderJob->tables);
        // Colours from a colour scale were given to the first tables.
        m_ColorSignature = 0.0;
    }
    m_OrderJob->tables.Delete();
    m_OrderTask.reset();
    m_OrderJob.reset();
}

// Unlike TakeOrderedTables this throws the result away. The stop flag is set before the wait so
// that the worker can end early; the task and job are released only after it has ended.
void DPolyhedron::StopOrdering()
{
    if (!m_OrderJob)
        return;
    m_OrderJob->stop.store(true);
    m_OrderTask->Wait(-1, 0);
    m_OrderJob->tables.Delete();
    m_OrderTask.reset();
    m_OrderJob.reset();
}

void DPolyhedron::DrawTablesTranslated(OpenGLScene* view, bool colours, bool texture, bool points)
{
    // The tables are relative to the mesh centre and the scene to the view's target, so the shift
    // is the difference: a centre at x = 1005 and a target at x = 1000 give 5.
    GPointDouble offset = TableCentre();
    if (view)
        offset = GPointDouble(offset.x - view->m_Target.x, offset.y - view->m_Target.y, offset.z - view->m_Target.z);
    glPushMatrix();
    glTranslated(offset.x, offset.y, offset.z);
    try {
        VtnGlTableDraw::Draw(m_DisplayTables, colours, texture, points, false);
    } catch (...) {
        // Popped here too, since a matrix left on the stack would shift all that is drawn
        // afterwards.
        glPopMatrix();
        throw;
    }
    glPopMatrix();
}

// Returns 0 when drawn and 1 when the tables failed. A transparent mesh goes through the fans,
// which can be sorted along the view direction, while tables have one fixed order.
int DPolyhedron::DrawSmooth(short still, OpenGLScene* view)
{
    if (m_Transparency != 255) {
        DrawSmoothFans(still, view);
        return 0;
    }
    // A selected mesh without tables is drawn flat, so selecting it does not start a long table
    // build.
    if (m_SelectionState >= 2 && m_DisplayTables.m_Count == 0) {
        DrawFlatFans(still, true, view);
        return 0;
    }
    try {
        BuildTables(false);
        DrawTablesTranslated(view, false, false, false);
    } catch (...) {
        // Changing to flat shading, which needs no tables, keeps the next picture from failing
        // again and showing the same message.
        m_Representation = REPR_FLAT;
        ShowError(443);
        return 1;
    }
    return 0;
}

// Never builds tables. Without them all triangles are drawn as fans, with still passed as 1, so no
// triangle is skipped.
void DPolyhedron::DrawWireTables(short, OpenGLScene* view)
{
    if (m_DisplayTables.m_Count == 0) {
        DrawFlatFans(1, false, view);
        return;
    }
    DrawTablesTranslated(view, false, false, false);
}

void DPolyhedron::DrawTextured(OpenGLScene* view)
{
    try {
        if (m_DisplayTables.m_Count == 0) {
            const uint8_t option = m_TableOption;
            // Option 1 is set for this build alone; the component's own option returns after it.
            m_TableOption = 1;
            BuildTables(true);
            m_TableOption = option;
        }
    } catch (const E_Exception&) {
        return;
    }
    // White leaves texels and vertex colours unchanged where they are multiplied by the current
    // colour. A selected mesh uses the selection colour instead.
    GLubyte colour[4] = {255, 255, 255, m_Transparency};
    if (m_SelectionState >= 2)
        ComponentColour(*this, true, colour);
    glColor4ubv(colour);
    // A texture goes before vertex colours, which are used only when the mesh has no texture map
    // and no texture.
    const bool textured = m_Entity->m_TextureMaps.m_Count > 0 || m_Entity->m_Texture;
    const bool colours = !textured && (m_Entity->m_Type & GPolyhedron::TypeColours);
    DrawTablesTranslated(view, colours, textured, false);
}

// Colours the mesh by its gradient values and draws the scale beside it. A mesh of another type
// than 1 or 3, a selected one or one with an empty range (max below min) is drawn smooth instead.
int DPolyhedron::DrawInspection(short still, OpenGLScene* view)
{
    float min = 0.0f, max = 0.0f;
    const short kind = m_Entity->m_Type;
    m_Entity->GetGradientRange(min, max);
    if (!(kind == 1 || kind == 3) || m_SelectionState > 1 || max < min)
        return DrawSmooth(still, view);
    if (!m_ColorScale) {
        m_ColorScale = new ColorGradient();
        m_ColorScale->InitGradient(min, max);
    }
    const uint8_t option = m_TableOption;
    m_TableOption = 1;
    try {
        BuildTables(false);
    } catch (const E_Exception&) {
        m_TableOption = option;
        return DrawSmooth(still, view);
    }
    m_TableOption = option;
    // The signature stands for the state of the scale, so the tables are recoloured only when it
    // has changed. New ordered tables come without these colours, which is why TakeOrderedTables
    // resets the stored value.
    const double sig = m_ColorScale->GetSignature(0);
    if (sig != m_ColorSignature) {
        VtnGlTableDraw::ApplyGradient(m_DisplayTables, m_ColorScale);
        m_ColorSignature = sig;
    }
    // The histogram has a signature of its own, because filling it visits every vertex and need
    // not follow each change of colours.
    const double sig1 = m_ColorScale->GetSignature(1);
    if (sig1 != m_HistogramSignature || !m_ColorScale->m_Histo) {
        VtnCursor wait(u"Cursor_wait");
        VtnViewScaleWindow::AllocHistogram(*m_ColorScale, view);
        for (unsigned long i = 0; i < m_Entity->m_Vertices.GetCount(); ++i)
            m_ColorScale->DistributionAdd(m_Entity->m_Vertices[i]->color.GetValue(min, max));
        m_ColorScale->DistributionFilter(8);
        m_HistogramSignature = sig1;
    }
    // A large mesh in a moving view is drawn as points from the same tables; a still view shows
    // its triangles.
    const bool points =
        !still && m_Entity->m_Triangles.GetCount() >= static_cast<unsigned long>(PrefGlobal.m_DispNbTriDyn);
    DrawTablesTranslated(view, true, false, points);
    m_ColorScale->DrawGl(view);
    return 0;
}

void DPolyhedron::DrawFlatFans(short still, bool colourSelected, OpenGLScene* view)
{
    DrawFans(still, colourSelected, false, view);
}

void DPolyhedron::DrawSmoothFans(short still, OpenGLScene* view)
{
    DrawFans(still, true, true, view);
}

// Walks the triangle table and draws each run of linked neighbours as one fan. A moving view skips
// ahead between fans to stay near its triangle budget. Sorting and normals are brought up to date
// first, as both steps change what the walk reads.
void DPolyhedron::DrawFans(short still, bool colourSelected, bool smooth, OpenGLScene* view)
{
    if (!m_Entity || m_Entity->m_Triangles.GetCount() == 0)
        return;
    GLubyte own[4], selected[4];
    ComponentColour(*this, false, own);
    ComponentColour(*this, true, selected);
    glEnable(GL_COLOR_MATERIAL);
    glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
    // Flat normals are signed bytes, whose rounding leaves their length slightly off 1, so GL has
    // to normalise them for correct lighting.
    if (smooth)
        glDisable(GL_NORMALIZE);
    else
        glEnable(GL_NORMALIZE);
    GPointDouble offset(0.0, 0.0, 0.0);
    if (view)
        offset = GPointDouble(-view->m_Target.x, -view->m_Target.y, -view->m_Target.z);
    try {
        bool sortTried = false, sortFailed = false;
        // Blending depends on the drawing order and the view direction can differ in each picture,
        // so a transparent mesh is sorted every time. Other meshes are sorted once and keep that
        // order while m_FansSorted is set.
        if (view && m_Transparency != 255) {
            const GVector3 d = view->GetViewDirection();
            double dir[3] = {d.x, d.y, d.z};
            sortTried = true;
            if (m_Entity->SortTriangleFan(dir, 1) == 0)
                m_FansSorted = 1;
            else
                sortFailed = true;
        }
        if (!m_FansSorted && !sortTried) {
            if (m_Entity->SortTriangleFan(nullptr, 0) == 0)
                m_FansSorted = 1;
            else
                sortFailed = true;
        }
        // The flags tell which normals are current: the call with 6 serves both kinds, 5 the
        // vertex normals and 0 the triangle normals, so that just what is out of date is computed.
        if (smooth) {
            if (!m_TriangleNormalsValid) {
                m_Entity->NormalCompressedUpdate(6);
                m_TriangleNormalsValid = 1;
                m_VertexNormalsValid = 1;
            } else if (!m_VertexNormalsValid) {
                m_Entity->NormalCompressedUpdate(5);
                m_VertexNormalsValid = 1;
            }
        } else if (!m_TriangleNormalsValid) {
            m_Entity->NormalCompressedUpdate(0);
            m_TriangleNormalsValid = 1;
        }

        const TableIndexOf<GTriangle1>& table = m_Entity->m_Triangles;
        const unsigned long T = table.GetCount();
        unsigned long budget = T;
        // At least 1, since a budget of 0 would make r zero, and r is a divisor below.
        if (!still)
            budget = static_cast<unsigned long>(std::max<int32_t>(PrefGlobal.m_DispNbTriDyn, 1));
        const float r = float(budget) / float(T);
        // An opaque mesh over the budget keeps the triangles its moving
        // frames draw (chosen by the walk below, once) in client arrays.
        const bool moving = !still && !smooth && m_Transparency == 255 && budget < T;
        const GPointDouble centre = moving ? TableCentre() : GPointDouble(0.0, 0.0, 0.0);
        // The moving table stores its vertices relative to the centre, so the centre is added to
        // the view offset again.
        const GPointDouble movingOffset(centre.x + offset.x, centre.y + offset.y, centre.z + offset.z);
        // The colours are set anew for each picture, since the selection can change while the
        // chosen triangles stay the same.
        auto drawMoving = [&] {
            if (colourSelected)
                m_MovingTable.Colour(own, selected);
            m_MovingTable.Draw(movingOffset, colourSelected);
        };
        // From the second moving picture on the stored triangles are drawn without a walk.
        // DeleteDisplayList and operator*= empty the table.
        if (moving && !m_MovingTable.IsEmpty()) {
            drawMoving();
            glDisable(GL_NORMALIZE);
            return;
        }
        // A fan that has begun is finished even past the budget, so an eighth is added: a budget
        // of 800 reserves room for 900.
        if (moving)
            m_MovingTable.Reserve(budget + budget / 8);
        bool resort = false;
        // -1 matches neither 0 nor 1, so the first triangle sets its colour.
        int selectedNow = -1;
        unsigned long drawn = 0;
        auto vertex = [&](const GVertex1* v) {
            if (smooth) {
                GVector3 n;
                v->NormalCompressedGet(n);
                const double nd[3] = {n.x, n.y, n.z};
                glNormal3dv(nd);
            }
            // The offset is added before narrowing to float. Near 1000000 a float has steps of
            // 0.0625, which would show as jagged surfaces far from the origin.
            glVertex3f(float(v->x + offset.x), float(v->y + offset.y), float(v->z + offset.z));
        };
        // Runs before the last vertex of each triangle. Under flat shading GL takes a fan
        // triangle's colour from that vertex, so each triangle gets its own normal and selection
        // colour.
        auto triangleStart = [&](const GTriangle1* t) {
            const int sel = (colourSelected && (t->LoadFlags() & 1u)) ? 1 : 0;
            if (colourSelected && sel != selectedNow) {
                glColor4ubv(sel ? selected : own);
                selectedNow = sel;
            }
            if (!smooth)
                glNormal3bv(reinterpret_cast<const GLbyte*>(t->m_Normal));
        };
        if (!colourSelected)
            selectedNow = 0;
        unsigned long i = 0;
        while (i < T) {
            // Skips forward when the share drawn is above r. With 1000 triangles and a budget of
            // 250, r is 0.25; after a first fan of 8, 8/9 is above it, so the walk goes on at
            // 8/0.25 = 32. In a still view r is 1 and nothing is skipped.
            if (r < float(drawn) / float(i + 1)) {
                const unsigned long j = static_cast<unsigned long>(float(drawn) / r);
                if (j >= T)
                    break;
                i = std::max(i, j);
            }
            const GTriangle1* t = table[i];
            if (moving) {
                m_MovingTable.Add(*t, centre);
            } else {
                glBegin(GL_TRIANGLE_FAN);
                triangleStart(t);
                vertex(t->m_Vertex[0]);
                vertex(t->m_Vertex[1]);
                vertex(t->m_Vertex[2]);
            }
            ++drawn;
            for (;;) {
                // The fan goes on while the next triangle is linked back to this one and also
                // follows it in the table. A neighbour further on in a flat drawing shows that the
                // table is no longer in fan order, which asks for a new sort.
                const GTriangle1* n = t->m_Neighbour[2];
                if (!n || n->m_Neighbour[0] != t)
                    break;
                if (n->m_Index != i + 1) {
                    if (!smooth && n->m_Index > i + 1)
                        resort = true;
                    break;
                }
                ++i;
                t = n;
                if (moving) {
                    m_MovingTable.Add(*t, centre);
                } else {
                    triangleStart(t);
                    vertex(t->m_Vertex[2]);
                }
                ++drawn;
            }
            if (!moving)
                glEnd();
            ++i;
        }
        if (moving)
            drawMoving();
        // Sorted after the walk, as the sort rearranges the table being read; the next picture
        // gains from it. After a failed sort it is not tried again here.
        if (resort && !sortFailed) {
            m_FansSorted = 0;
            if (m_Entity->SortTriangleFan(nullptr, 0) == 0)
                m_FansSorted = 1;
        }
    } catch (...) {
        glDisable(GL_NORMALIZE);
        SetInvisible(false, nullptr);
        ShowError(445);
        return;
    }
    glDisable(GL_NORMALIZE);
}

// --- Properties, file, picking, moves ---

namespace {

// The arguments must match the conversions in the loaded text, so callers cast to int or double.
// The format must not be null, and a result longer than 1023 characters is cut.
VtnString Format(const char16_t* format, ...)
{
    // The string table's texts use printf conversions; they are formatted
    // in narrow characters (the numbers) and widened back.
    std::string narrow;
    for (const char16_t* p = format; *p; ++p)
        narrow += char(*p < 128 ? *p : '?');
    va_list args;
    va_start(args, format);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, narrow.c_str(), args);
    va_end(args);
    std::u16string wide;
    for (const char* p = buffer; *p; ++p)
        wide += char16_t(static_cast<unsigned char>(*p));
    return VtnString(wide.c_str());
}

}  // namespace

VtnString DPolyhedron::GetProperty(int)
{
    if (!m_Entity)
        return CVtnDCompApp::LoadString(197);
    VtnString text = Format(CVtnDCompApp::LoadString(232).m_Wide, int(m_Entity->m_Vertices.GetCount()),
                            int(m_Entity->m_Triangles.GetCount()));
    text += VtnString(u"\r\n\t");
    try {
        // Everything from here to the end of the block may throw; the text is then closed with
        // string 233 in place of the measures.
        const long pieces = m_Entity->GetNumberOfPieces();
        // The pointer frees the table but not the contours it lists, which are deleted one by one
        // after counting.
        std::unique_ptr<TableSimpleOf<GMultiLine>> contours(m_Entity->ContourPolyhedron());
        const long nbContours = contours ? long(contours->m_Count) : 0;
        if (contours)
            for (unsigned long i = 0; i < contours->m_Count; ++i)
                delete (*contours)[i];
        // Collected apart from text and added at the end, so an exception leaves no half-written
        // measures in the result.
        VtnString block = Format(CVtnDCompApp::LoadString(234).m_Wide, int(pieces), int(nbContours));
        const MeshMeasures m = Measure(*m_Entity);
        // Without an open contour the mesh is closed, and only then do volume and volume centroid
        // mean anything. A negative volume gets string 332 added.
        if (nbContours == 0) {
            block += VtnString(u"\r\n\t");
            block += Format(CVtnDCompApp::LoadString(333).m_Wide, double(float(m.volume)));
            if (m.volume < 0.0)
                block += CVtnDCompApp::LoadString(332);
            block += VtnString(u"\r\n\t");
            block += Format(CVtnDCompApp::LoadString(636).m_Wide, m.volumeCentroid.x, m.volumeCentroid.y,
                            m.volumeCentroid.z);
        }
        block += VtnString(u"\r\n\t");
        block += Format(CVtnDCompApp::LoadString(447).m_Wide, double(float(m.area)));
        GPointDouble c = m.areaCentroid;
        GPointDouble min, max;
        const bool hasBox = m_Entity->GetBoundingBox(min, max, 0) == 0;
        c = VtnToActiveCoorSys(m_Document, c);
        min = VtnToActiveCoorSys(m_Document, min);
        max = VtnToActiveCoorSys(m_Document, max);
        block += VtnString(u"\r\n\t");
        block += Format(CVtnDCompApp::LoadString(637).m_Wide, c.x, c.y, c.z);
        if (hasBox) {
            block += VtnString(u"\r\n\t");
            block += Format(CVtnDCompApp::LoadString(311).m_Wide, min.x, min.y, min.z, max.x, max.y, max.z,
                            max.x - min.x, max.y - min.y, max.z - min.z);
        }
        text += block;
    } catch (...) {
        text += CVtnDCompApp::LoadString(233);
    }
    return text;
}

// Writes the version byte, the common part and the mesh, in the order ReadRecord reads them; a
// change to one needs the same change in the other. Returns 0 on success.
int DPolyhedron::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (!m_Entity)
        return 1;
    FileBlocWrite block(file, FB_MESH);
    const uint8_t version = 1;
    if (std::fwrite(&version, 1, 1, file) != 1) {
        block.Close();
        return 1;
    }
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0) {
        block.Close();
        return common;
    }
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    const long mesh = m_Entity->SaveInExternalFile(stream, progress, error);
    // The block is closed before the mesh result is returned, so it is ended on this path as on
    // the early ones.
    if (block.Close() != 0)
        return 1;
    return int(mesh);
}

// The mesh is read into a local first, so a failed read keeps the old mesh and its tables.
int DPolyhedron::ReadBin(FILE* file, int, Thermometer* progress)
{
    GPolyhedron* mesh = nullptr;
    const int result = ReadRecord(file, progress, mesh);
    if (result != 0)
        return result;
    // Comes before the delete, so that an ordering made from the old mesh has ended while that
    // mesh still exists.
    DeleteDisplayList();
    delete m_Entity;
    m_Entity = mesh;
    AttachDetachedRead();
    return 0;
}

// Reads without touching the display tables or the document's textures. AttachDetachedRead has to
// follow once the component has its document.
int DPolyhedron::ReadBinDetached(FILE* file, Thermometer* progress)
{
    GPolyhedron* mesh = nullptr;
    const int result = ReadRecord(file, progress, mesh);
    if (result != 0)
        return result;
    delete m_Entity;
    m_Entity = mesh;
    return 0;
}

// Returns 2 when the version byte is missing, 3 for another version, the common part's own code,
// or 1 when the mesh cannot be loaded. The mesh pointer is set in the last step alone.
int DPolyhedron::ReadRecord(FILE* file, Thermometer* progress, GPolyhedron*& mesh)
{
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return 2;
    if (version != 1)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    mesh = GPolyhedron::LoadFromExternalFile(stream, progress, error);
    return mesh ? 0 : 1;
}

void DPolyhedron::AttachDetachedRead()
{
    // The textures the mesh read join the document's manager.
    VtnTextureManager* manager = m_Document ? m_Document->m_TextureMgr : nullptr;
    if (!manager || !m_Entity)
        return;
    auto attach = [manager](VtnTexture* t) {
        // A texture that has a manager is passed over, so one shared by several maps is added
        // once.
        if (t && !t->m_Manager) {
            t->m_Manager = manager;
            manager->AddTexture(t);
        }
    };
    for (unsigned long i = 0; i < m_Entity->m_TextureMaps.m_Count; ++i)
        if (VtnTextureMap* map = m_Entity->m_TextureMaps[i])
            attach(map->m_Texture);
    attach(m_Entity->m_Texture);
}

// Returns null when there is no mesh or the criteria do not fit. The new group refers to this
// component's own mesh, not to a copy.
GGroup* DPolyhedron::GetGComp(int visKind, int selKind, int)
{
    if (!m_Entity || !GetCrit(visKind, selKind, 1))
        return nullptr;
    GGroup* group = new GGroup(0);
    group->m_Children.RecordNewElm(m_Entity);
    return group;
}

int DPolyhedron::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!m_Entity || !GetCrit(visKind, selKind, 0) || !(kindMask & KIND_MESH))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(polygon, mode, kindMask));
}

int DPolyhedron::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_MESH))
        return 0;
    // Set before the query, which receives it with the pick: 1 when the mesh is shown as edges, 0
    // for other modes.
    pick.m_Mode = m_Representation == REPR_WIRE ? 1 : 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

// The tables need no change: they are relative to the centre, which is asked for again at each
// drawing and moves with the mesh.
void DPolyhedron::operator+=(const GVector3& translation)
{
    if (m_Entity)
        *m_Entity += translation;
}

void DPolyhedron::operator*=(const Matrix3x4& transform)
{
    if (!m_Entity)
        return;
    // The ordered tables are transformed with the others.
    TakeOrderedTables(true);
    // The old centre must be taken before the mesh is transformed and the new one after its box
    // has been brought up to date, since the table matrix needs both.
    const GPointDouble c0 = TableCentre();
    *m_Entity *= transform;
    // Its triangles are copies of the old shape; the next moving picture fills it again.
    m_MovingTable.Clear();
    GPointDouble min, max;
    m_Entity->GetBoundingBox(min, max, 1);
    const GPointDouble c1 = TableCentre();
    if (m_DisplayTables.m_Count == 0)
        return;
    // Tables stay relative to the new centre: T(-c1) . M . T(c0).
    const Matrix3x4 m =
        Matrix3x4(GVector3(-c1.x, -c1.y, -c1.z)) * transform * Matrix3x4(GVector3(c0.x, c0.y, c0.z));
    // For a mesh from x = 2 to 4 scaled by 2, c0 is 3 and c1 is 6. The vertex at 4 is stored as 1;
    // adding 3, doubling and taking off 6 gives 2, which is its new place 8 relative to 6.
    m_DisplayTables *= m;
}
