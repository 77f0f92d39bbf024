/*
 * Discretises, draws, picks and transforms the surface-like CAD objects. DisplayListGet is the
 * centre of it: it fetches the object's cached meshes and lines at m_Deviation and refreshes
 * m_DisplayTables when needed; Display draws from the result, and the pick methods call it just to
 * bring the cache up to date. BuildTables fills the tables together with m_TablesCentre, and the
 * two are valid only as a pair. Moves go to the object and then empty the tables, to be rebuilt
 * when the component is next drawn or picked.
 */
#include "scene/components/VtnDT_Surface.h"

#include <GL/gl.h>

#include <optional>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnGlSetDraw.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Surface*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Surface* c = dynamic_cast<const VtnDT_Surface*>(comp);
    return c && c->m_Object;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_SURFACE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}), true);

// Together 0xE00. A pick mask of 0x180, the edge and wire bits, shares nothing with it and is
// turned away; 0x200 alone lets any surface component through to its object's own test.
constexpr unsigned long kSurfaceKinds = 0x200 | 0x400 | 0x800;

}  // namespace

VtnDT_Surface::VtnDT_Surface()
{
    VtnDT_Surface::InitGraphicParam();
}

VtnDT_Surface::VtnDT_Surface(GTopology* object)
{
    VtnDT_Surface::InitGraphicParam();
    m_Object = object;
}

VtnDT_Surface::VtnDT_Surface(const VtnDT_Surface& other) : DComp(other) {}

VtnDT_Surface::~VtnDT_Surface()
{
    m_DisplayTables.Delete();
    // Unlike in VtnDT_Curve, no parent is looked at: the component must be the sole owner of its
    // object.
    delete m_Object;
}

void VtnDT_Surface::InitGraphicParam()
{
    SetColors(PrefGlobal.m_ColorCADSurface);
    m_PointSize = static_cast<float>(PrefGlobal.m_CADPointSize);
    m_LineWidth = static_cast<float>(PrefGlobal.m_CADLineWidth);
    m_Deviation = static_cast<float>(PrefGlobal.m_DefaultCADSurfaceDeviation);
    VtnCAD_Func::LoadPtrFunctionsGlobal();
}

long VtnDT_Surface::BuildTables(TableSimpleOf<GPolyhedron>& meshes, Thermometer* progress, char* error)
{
    m_DisplayTables.Delete();
    GPointDouble a, b;
    m_TablesCentre = GPointDouble(0.0, 0.0, 0.0);
    // The origin stays the centre when there is no mesh or its box fails. A box from (0, 0, 0) to
    // (10, 4, 2) gives (5, 2, 1).
    if (meshes.m_Count && meshes.GetAt(0)->GetBoundingBox(a, b, 0) == 0)
        m_TablesCentre = GPointDouble((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
    const long result = GPolyhedron::Tipsify(meshes, m_DisplayTables, 0.0f, 0, nullptr, progress, error, &m_TablesCentre);
    // No half-built tables are kept: a count of 0 is how Display sees that they are missing.
    if (result != 0)
        m_DisplayTables.Delete();
    return result;
}

void VtnDT_Surface::DisplayListGet(TableSimpleOf<GPolyhedron>& meshes, TableSimpleOf<GMultiLine>& freeEdges,
                                   TableSimpleOf<GMultiLine>& sharedEdges, TableSimpleOf<GMultiLine>& uIso,
                                   TableSimpleOf<GMultiLine>& vIso, Thermometer* progress)
{
    if (!m_Object)
        return;
    try {
        // Must be read before DiscretGet, since that call can change the cached value.
        const bool recompute = m_Object->m_CachedDeflection != m_Deviation;
        short result = 0;
        {
            // A changed deviation recomputes the discretisation: that takes time.
            std::optional<VtnCursor> wait;
            if (recompute)
                wait.emplace(VTN_WAIT_CURSOR);
            result = m_Object->DiscretGet(nullptr, &freeEdges, &sharedEdges, &uIso, &vIso, &meshes, m_Deviation, 0.0f,
                                          0.0f, static_cast<short>(PrefGlobal.m_NbCADUIso),
                                          static_cast<short>(PrefGlobal.m_NbCADVIso), 1, progress);
        }
        // With a cached deflection of 0.5 and a deviation of 0.25, a result of 0 rebuilds the
        // tables. With both at 0.25, a result of 1 rebuilds them only if they are empty, for
        // instance after a move.
        if (meshes.m_Count && ((recompute && result == 0) || (result == 1 && m_DisplayTables.m_Count == 0))) {
            char error[256] = {0};
            BuildTables(meshes, progress, error);
        }
    } catch (...) {
    }
}

int VtnDT_Surface::Display(short still, OpenGLScene* view)
{
    if (!m_Object || !view)
        return 1;
    const bool shown = IsVisible(view);
    if (!shown && m_SelectionState <= 2)
        return 0;
    if (!shown)
        still = 0;
    const int r = m_Representation;
    const bool rotation = r == REPR_SMOOTH_ROTATION_WIRE || r == REPR_FLAT_ROTATION_WIRE;
    // In the rotation modes still picks one half: 0 draws the lines, any other value the faces. A
    // hidden but selected component had still forced to 0 above and so shows lines in these modes.
    bool lines = r == REPR_WIRE || r == REPR_SMOOTH_WIRE || r == REPR_FLAT_WIRE || (rotation && still == 0);
    const bool isoLines = r != REPR_FLAT_WIRE;
    const bool faces = r != REPR_WIRE && (!rotation || still != 0);
    TableSimpleOf<GPolyhedron> meshes;
    TableSimpleOf<GMultiLine> freeEdges, sharedEdges, uIso, vIso;
    DisplayListGet(meshes, freeEdges, sharedEdges, uIso, vIso, nullptr);
    if (m_SelectionState == 0 && m_Parent && m_Document && m_Parent != m_Document->m_GroupTemp)
        for (unsigned long i = 0; i < meshes.m_Count; ++i)
            meshes.GetAt(i)->OptimStruct(1, 0, nullptr);
    // Without meshes the lines are all there is to show, so they are drawn in every
    // representation, iso-lines included.
    const bool all = meshes.m_Count == 0;
    if (all || lines) {
        VtnCadDrawLines(*this, freeEdges, PrefGlobal.m_ColorSurfFree, m_LineWidth, still, view);
        VtnCadDrawLines(*this, sharedEdges, PrefGlobal.m_ColorSurfUnFree, m_LineWidth, still, view);
        if (all || isoLines) {
            VtnCadDrawLines(*this, uIso, PrefGlobal.m_ColorSurfUIso, 1.0f, still, view);
            VtnCadDrawLines(*this, vIso, PrefGlobal.m_ColorSurfVIso, 1.0f, still, view);
        }
        glDisable(GL_LINE_STIPPLE);
        // Pushes filled polygons slightly back in depth so that they do not cover lines lying on
        // the same surface. It stays on for the faces below, which is why both later exits switch
        // it off.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    }
    if (faces && meshes.m_Count) {
        // DisplayListGet does not report a failed build, so the tables can still be empty here.
        if (m_DisplayTables.m_Count == 0) {
            char error[256] = {0};
            if (BuildTables(meshes, nullptr, error) != 0) {
                if (error[0])
                    CVtnDCompApp::MessageBox(VtnString(error), VTN_MB_ICONERROR);
                // Switching to wire keeps the next Display from trying the same build and showing
                // the message again.
                m_Representation = REPR_WIRE;
                glDisable(GL_POLYGON_OFFSET_FILL);
                return 0;
            }
        }
        VtnDrawGlSet(m_DisplayTables, m_TablesCentre, *this, view);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return 0;
}

int VtnDT_Surface::DeleteDisplayList()
{
    try {
        DComp::DeleteDisplayList();
        // Only the tables go; the object's cached discretisation is not freed here, unlike in
        // VtnDT_Curve.
        m_DisplayTables.Delete();
    } catch (...) {
    }
    return 0;
}

int VtnDT_Surface::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (!m_Object || (mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    return VtnCAD_Lib::GShape_BoundingBoxGet(m_Object, min, max, 0);
}

void VtnDT_Surface::Invert()
{
    if (!m_Object || !IsVisible(nullptr))
        return;
    // Object and tables are turned together, so the tables need no rebuild.
    VtnCAD_Lib::GTopology_Invert(m_Object);
    m_DisplayTables.Invert();
}

int VtnDT_Surface::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!GetCrit(visKind, selKind, includeTemp) || !m_Object || !(static_cast<unsigned long>(pick.m_KindMask) & kSurfaceKinds))
        return 0;
    // A wire display picks in mode 1, anything else in mode 0.
    pick.m_Mode = m_Representation == REPR_WIRE ? 1 : 0;
    TableSimpleOf<GPolyhedron> meshes;
    TableSimpleOf<GMultiLine> a, b, c, d;
    DisplayListGet(meshes, a, b, c, d, nullptr);
    return static_cast<int>(m_Object->IsSelected(pick));
}

int VtnDT_Surface::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!GetCrit(visKind, selKind, 0) || !m_Object || !(kindMask & kSurfaceKinds))
        return 0;
    TableSimpleOf<GPolyhedron> meshes;
    TableSimpleOf<GMultiLine> a, b, c, d;
    DisplayListGet(meshes, a, b, c, d, nullptr);
    return static_cast<int>(m_Object->IsSelected(polygon, mode, kindMask));
}

void VtnDT_Surface::operator+=(const GVector3& translation)
{
    if (m_Object)
        *m_Object += translation;
    DeleteDisplayList();
}

void VtnDT_Surface::operator*=(const Matrix3x4& transform)
{
    if (m_Object)
        *m_Object *= transform;
    DeleteDisplayList();
}
