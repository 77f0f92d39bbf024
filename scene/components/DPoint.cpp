/*
 * Shows a single point as a square, a smoothed dot or a sphere, and covers its picking, property
 * text and project record. At load time it registers a creator for the point block and a wrapper
 * that turns a GPointComp into a component. Display works relative to the view's target and either
 * draws at once or hands the point to a batch. The coordinates live in the owned entity, which may
 * be null, so the methods test it or create one before use.
 */
#include "scene/components/DPoint.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/runtime/GCompSel.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DPointBatch.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

// Null for an entity of another type. The new component takes over the entity itself, not a copy.
DComp* Wrap(GComp* entity)
{
    GPointComp* point = dynamic_cast<GPointComp*>(entity);
    return point ? new DPoint(point) : nullptr;
}

DComp* Make()
{
    return new DPoint();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DPOINT, DCompKindInfo{&VtnAsComp<DPoint>, &VtnCompHasEntity<DPoint>, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_POINT, &Make), VtnRegisterEntityWrapper(&Wrap), true);

// A sphere of the given model radius about p, n slices and stacks.
void Sphere(const GPointDouble& p, double radius, int n, GLenum normals)
{
    // The radius is in model units, so callers that think in pixels divide by the view's scale
    // first. If no quadric can be made, nothing is drawn.
    GLUquadric* q = gluNewQuadric();
    if (!q)
        return;
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricNormals(q, normals);
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    gluSphere(q, radius, n, n);
    glPopMatrix();
    gluDeleteQuadric(q);
}

}  // namespace

// Reads the preferences at construction only; a point that exists keeps its look when they change,
// and a copy takes the look of its source.
void DPoint::SetDefaults()
{
    DAspect::SetColors(static_cast<unsigned long>(PrefGlobal.m_ColorPPoint));
    m_PointSize = static_cast<float>(PrefGlobal.m_SizePPoint);
    m_FrontSide = 0;
    m_Specular = 0.6f;
    m_Shininess = 0.8f;
}

// Serves as a marker by its address: passing this very variable as the view means that no
// particular view is asked for.
OpenGLScene* DPoint::AnyScene = nullptr;

// The picked position goes into this point's own entity, which is created first if missing because
// it is passed by reference.
int DPoint::GetPointFromClick(DCompTree& document, TableSimpleOf<GPointDouble>* points, int mode, OpenGLScene*& view)
{
    if (!m_Entity)
        m_Entity = new GPointComp();
    // The addresses are compared, not the values. The shared variable is reset so that the call
    // starts with null whatever it held before.
    if (&view == &AnyScene)
        view = nullptr;
    return static_cast<int>(document.GetPointFromClick(view, *m_Entity, points, mode, 0, nullptr, 0, nullptr));
}

DPoint::DPoint() : DEntityComp<GPointComp>(new GPointComp())
{
    SetDefaults();
}

DPoint::DPoint(const GPointDouble& point) : DEntityComp<GPointComp>(new GPointComp(point))
{
    SetDefaults();
}

DPoint::DPoint(GPointComp* entity) : DEntityComp<GPointComp>(entity)
{
    SetDefaults();
}

DPoint::DPoint(const DPoint& other) : DComp(other), DEntityComp<GPointComp>(other), m_PointStyle(other.m_PointStyle)
{
}

DPoint& DPoint::operator=(const DPoint& other)
{
    // Needed because the entity is deleted before the other's is copied; self-assignment would
    // copy a deleted object.
    if (this == &other)
        return *this;
    delete m_Entity;
    m_Entity = other.m_Entity ? new GPointComp(*other.m_Entity) : nullptr;
    DAspect::operator=(other);
    m_PointStyle = other.m_PointStyle;
    return *this;
}

DComp* DPoint::GetCopy() const
{
    return new DPoint(*this);
}

int DPoint::Display(short still, OpenGLScene* view)
{
    return Display(still, view, nullptr);
}

// A hidden point is still drawn when its selection state is 3 or more. From state 2 on, the
// selection colour replaces its own in the points and the batch.
int DPoint::Display(short, OpenGLScene* view, DPointBatch* batch)
{
    if ((!IsVisible(view) && m_SelectionState < 3) || !m_Entity)
        return 0;
    try {
        if (m_SelectionState < 2)
            glColor3f(m_Red, m_Green, m_Blue);
        else
            SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
        glEnable(GL_DEPTH_TEST);
        GPointDouble p(m_Entity->x, m_Entity->y, m_Entity->z);
        // The target is subtracted in double before rounding to float. Near 1000000 floats are
        // 0.0625 apart, so 1000000.123 would lose its decimals, while 0.123 relative to a target
        // at 1000000 keeps them.
        if (view)
            p = GPointDouble(p.x - view->m_Target.x, p.y - view->m_Target.y, p.z - view->m_Target.z);
        p = GPointDouble(float(p.x), float(p.y), float(p.z));
        const float dpi = view ? view->m_DpiScale : 1.0f;
        int style = m_PointStyle;
        // Without a view the sphere has no scale to keep: a square point.
        if (style == 2 && !view)
            style = 0;
        if (style == 0) {
            glDisable(GL_POINT_SMOOTH);
            glDisable(GL_BLEND);
        } else if (style == 1) {
            // Above 12 pixels the dot becomes an unlit sphere whose size on screen does not depend
            // on the zoom. A size of 20 at dpi scale 1 gives R = 10 pixels, which at 50 pixels per
            // unit is a radius of 0.2 units with 10 slices. It returns here, so it does not reach
            // the batch.
            if (view && m_PointSize * dpi > 12.0f) {
                const double R = m_PointSize * dpi / 2.0;
                glDisable(GL_LIGHTING);
                Sphere(p, R / view->m_PixelsPerUnit, int(std::clamp(R, 4.0, 50.0)), GLU_NONE);
                return 0;
            }
            glEnable(GL_POINT_SMOOTH);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else if (style == 2) {
            SetMaterial();
            glEnable(GL_LIGHTING);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_SMOOTH);
            glEnable(GL_COLOR_MATERIAL);
            // In this style the point size is a diameter in model units, so the sphere grows with
            // the zoom. Its radius in pixels sets the slices: size 4 at 10 pixels per unit gives
            // 20, within the limits 4 and 50.
            const double n = std::clamp(double(m_PointSize) * view->m_PixelsPerUnit / 2.0, 4.0, 50.0);
            Sphere(p, m_PointSize / 2.0, int(n), GLU_SMOOTH);
            glDisable(GL_BLEND);
            return 0;
        }
        glPointSize(dpi * m_PointSize);
        glDisable(GL_LIGHTING);
        // The batch receives colour, size and smoothing as values, because the GL state set above
        // is not kept after this call.
        if (batch) {
            float rgb[3] = {m_Red, m_Green, m_Blue};
            if (m_SelectionState >= 2) {
                const unsigned long c = PrefGlobal.m_ColorSelectedEntity;
                // The colour has red in its lowest byte: 0x0000FF becomes (1, 0, 0).
                rgb[0] = float(c & 0xFF) / 255.0f, rgb[1] = float((c >> 8) & 0xFF) / 255.0f;
                rgb[2] = float((c >> 16) & 0xFF) / 255.0f;
            }
            batch->Add(float(p.x), float(p.y), float(p.z), rgb, dpi * m_PointSize, style == 1);
        } else {
            glBegin(GL_POINTS);
            glVertex3f(float(p.x), float(p.y), float(p.z));
            glEnd();
        }
        // Switched off again so that whatever is drawn next does not inherit smoothing or
        // blending.
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_BLEND);
    } catch (...) {
        return 1;
    }
    return 0;
}

// The box of a point has no extent: both corners are the point itself. On a return of 1 they are
// left untouched.
int DPoint::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (!m_Entity || (mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    min = max = GPointDouble(m_Entity->x, m_Entity->y, m_Entity->z);
    return 0;
}

// Gives the coordinates in the active coordinate system, not the stored ones.
VtnString DPoint::GetProperty(int)
{
    if (!m_Entity)
        return CVtnDCompApp::LoadString(229);
    const GPointDouble p = VtnToActiveCoorSys(m_Document, GPointDouble(m_Entity->x, m_Entity->y, m_Entity->z));
    std::string narrow;
    const VtnString format = CVtnDCompApp::LoadString(228);
    // The format is narrowed for snprintf, with characters outside ASCII turned into question
    // marks. It is applied to three doubles, so its conversions must suit those; text beyond 511
    // characters is cut.
    for (const char16_t* c = format.m_Wide; c && *c; ++c)
        narrow += char(*c < 128 ? *c : '?');
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, narrow.c_str(), p.x, p.y, p.z);
    std::u16string wide;
    for (const char* c = buffer; *c; ++c)
        wide += char16_t(static_cast<unsigned char>(*c));
    return VtnString(wide.c_str());
}

int DPoint::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (!m_Entity)
        return 1;
    FileBlocWrite block(file, FB_POINT);
    const uint8_t version = 2;
    if (std::fwrite(&version, 1, 1, file) != 1) {
        block.Close();
        return 1;
    }
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0) {
        block.Close();
        return common;
    }
    // Three 8-byte coordinates and a 2-byte style make 26 bytes, packed by hand so that neither
    // padding nor the machine's byte order affects the file.
    unsigned char b[26];
    StoreLittleEndian<double>(b, m_Entity->x);
    StoreLittleEndian<double>(b + 8, m_Entity->y);
    StoreLittleEndian<double>(b + 16, m_Entity->z);
    StoreLittleEndian<int16_t>(b + 24, m_PointStyle);
    const bool ok = std::fwrite(b, 1, sizeof b, file) == sizeof b;
    // Close stands first so that the block is closed even when the write failed.
    return block.Close() == 0 && ok ? 0 : 1;
}

int DPoint::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return 2;
    if (version != 1 && version != 2)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    // Read into locals first, so a record that ends within the coordinates leaves the entity as it
    // was.
    double x, y, z;
    if (!FileBlocRead::ReadValue(file, x) || !FileBlocRead::ReadValue(file, y) || !FileBlocRead::ReadValue(file, z))
        return 2;
    if (!m_Entity)
        m_Entity = new GPointComp();
    m_Entity->x = x;
    m_Entity->y = y;
    m_Entity->z = z;
    // Version 1 records have no style; the point then keeps the one it has.
    if (version == 2 && !FileBlocRead::ReadValue(file, m_PointStyle))
        return 2;
    return 0;
}

// Returns 0 without testing the geometry unless the point meets the visibility and selection
// criteria and the mask asks for points.
int DPoint::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!m_Entity || !GetCrit(visKind, selKind, 0) || !(kindMask & KIND_POINT))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(polygon, mode, kindMask));
}

int DPoint::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_POINT))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

void DPoint::operator+=(const GVector3& translation)
{
    if (m_Entity)
        *m_Entity += translation;
    DeleteDisplayList();
}

// The stored coordinates themselves change, so drawing, box and saving need no separate matrix.
void DPoint::operator*=(const Matrix3x4& transform)
{
    if (m_Entity)
        *m_Entity *= transform;
    DeleteDisplayList();
}
