/*
 * Places a local frame in world space, draws its three axes, and saves, reads and moves it. Two
 * maps are kept, world to local with the axes as rows and local to world with the origin as
 * translation; reading, moving and transforming go through the two Init methods, which keep the
 * maps inverse to each other. The document points at no more than one active frame, through which
 * VtnToActiveCoorSys converts points. Showing a frame hides the one active before, and hiding or
 * destroying the active frame clears the pointer.
 */
#include "scene/components/DCoorSys.h"

#include <GL/gl.h>

#include <cmath>

#include "core/runtime/ReadWrite.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DCoorSys*>(comp);
}

DComp* Make()
{
    return new DCoorSys();
}

// The comma expression makes both registrations when the code is loaded; FB_COOR_SYS is also the
// tag under which SaveBin opens its block.
const bool g_Registered = (VtnRegisterDCompKind(KIND_DCOORSYS, DCompKindInfo{&As, nullptr, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_COOR_SYS, &Make), true);

GVector3 Cross(const GVector3& a, const GVector3& b)
{
    return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double Norm(const GVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

GVector3 Unit(int i)
{
    return GVector3(i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0);
}

// Counts rows from 0, while InitLine counts them from 1, hence the i + 1 in Init.
GVector3 Row(const Matrix3x3& m, int i)
{
    if (i == 0)
        return GVector3(m.m00, m.m01, m.m02);
    if (i == 1)
        return GVector3(m.m10, m.m11, m.m12);
    return GVector3(m.m20, m.m21, m.m22);
}

bool WriteDoubles(FILE* file, const double* v, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned char b[8];
        StoreLittleEndian<double>(b, v[i]);
        if (std::fwrite(b, 1, 8, file) != 8)
            return false;
    }
    return true;
}

}  // namespace

GPointDouble VtnToActiveCoorSys(const DCompTree* document, const GPointDouble& world)
{
    if (!document || !document->m_ActiveCoorSys)
        return world;
    return document->m_ActiveCoorSys->ToLocal(world);
}

DCoorSys::DCoorSys()
{
    SetDefaultAspect();
}

DCoorSys::DCoorSys(const DCoorSys& other)
    : DComp(other),
      m_AutoActivate(other.m_AutoActivate),
      m_ShowArrows(other.m_ShowArrows),
      m_AxisColors{other.m_AxisColors[0], other.m_AxisColors[1], other.m_AxisColors[2]},
      m_AxisLength(other.m_AxisLength),
      m_WorldToLocal(other.m_WorldToLocal),
      m_LocalToWorld(other.m_LocalToWorld)
{
}

// A pointer left behind would be followed by the next VtnToActiveCoorSys.
DCoorSys::~DCoorSys()
{
    if (m_Document && m_Document->m_ActiveCoorSys == this)
        m_Document->m_ActiveCoorSys = nullptr;
}

void DCoorSys::SetDefaultAspect()
{
    m_LineWidth = 2.0f;
    m_AxisColors[0] = 0x000000FF;
    m_AxisColors[1] = 0x00009000;
    m_AxisColors[2] = 0x00FF0000;
    m_AxisLength = 1.0f;
    m_StippleFactor = 1;
    m_StipplePattern = 0x0F0F;
    m_AutoActivate = 1;
    m_ShowArrows = 0;
}

// Moves the origin and leaves the axes. The translation is -R * origin so that the origin maps to
// zero: with X' = (0, 1, 0), Y' = (-1, 0, 0) and origin (10, 0, 0) it is (0, 10, 0), and world
// (10, 5, 0) becomes local (5, 0, 0).
void DCoorSys::Init(const GPointDouble& origin)
{
    m_LocalToWorld.t = GVector3(origin.x, origin.y, origin.z);
    const GVector3 ro = m_WorldToLocal.R * GVector3(origin.x, origin.y, origin.z);
    m_WorldToLocal.t = GVector3(-ro.x, -ro.y, -ro.z);
}

// Builds a right-handed frame from two axes and their indices, 0 to 2. The first keeps its
// direction; the second is made perpendicular to it. Equal or out of range indices leave the axes
// as they were and move only the origin.
void DCoorSys::Init(const GPointDouble& origin, GVector3 axis1, int index1, GVector3 axis2, int index2)
{
    if (index1 >= 0 && index1 <= 2 && index2 >= 0 && index2 <= 2 && index1 != index2) {
        const double n1 = Norm(axis1);
        // An axis that is already of unit length is kept bit for bit, so that
        // a system read back writes the same axes again.
        if (std::fabs(n1 - 1.0) > 1e-15)
            axis1 = n1 > 0.0 ? GVector3(axis1.x / n1, axis1.y / n1, axis1.z / n1) : Unit(index1);
        const int k = 3 - index1 - index2;
        GVector3 axes[3];
        axes[index1] = axis1;
        axes[index2] = axis2;
        // Axis k = axis (k+1) x axis (k+2), cyclically.
        GVector3 ak = Cross(axes[(k + 1) % 3], axes[(k + 2) % 3]);
        const double nk = Norm(ak);
        Matrix3x3 r;
        // A zero second axis, or one parallel to the first, fixes no plane, so it is dropped and
        // InitLandmarkZ supplies the perpendiculars. With index1 0, rows 0, 1 and 2 come from rows
        // 2, 0 and 1 of z.
        if (nk <= 1e-12) {
            Matrix3x3 z;
            z.InitLandmarkZ(axis1);
            // Rows of z: its X, Y, Z; Z is axis1. Permute so that axis1 is
            // row index1, keeping the cyclic order (right-handed).
            for (int i = 0; i < 3; ++i)
                r.InitLine(Row(z, (i - index1 + 2 + 3) % 3), static_cast<unsigned char>(i + 1));
        } else {
            axes[k] = GVector3(ak.x / nk, ak.y / nk, ak.z / nk);
            // Squares the second axis up: X (1, 0, 0) with a given Y (1, 1, 0) yields Z (0, 0, 1)
            // and then Y = Z x X = (0, 1, 0). One that already agrees to 1e-15 is kept unchanged.
            GVector3 a2 = Cross(axes[(index2 + 1) % 3], axes[(index2 + 2) % 3]);
            const double n2 = Norm(a2);
            a2 = GVector3(a2.x / n2, a2.y / n2, a2.z / n2);
            const GVector3& given = axis2;
            const double d = std::fabs(a2.x - given.x) + std::fabs(a2.y - given.y) + std::fabs(a2.z - given.z);
            if (d > 1e-15)
                axes[index2] = a2;
            for (int i = 0; i < 3; ++i)
                r.InitLine(axes[i], static_cast<unsigned char>(i + 1));
        }
        // Both rotations must be set before the origin, whose Init multiplies by the new one.
        m_WorldToLocal.R = r;
        m_LocalToWorld.R.InitInverse(r);
    }
    Init(origin);
}

GPointDouble DCoorSys::Origin() const
{
    return GPointDouble(m_LocalToWorld.t.x, m_LocalToWorld.t.y, m_LocalToWorld.t.z);
}

GVector3 DCoorSys::Axis(int i) const
{
    return Row(m_WorldToLocal.R, i);
}

DComp* DCoorSys::GetCopy() const
{
    return new DCoorSys(*this);
}

int DCoorSys::Display(short, OpenGLScene* view)
{
    if (!IsVisible(view) && m_SelectionState < 3)
        return 0;
    double L = 1.0;
    if (view) {
        L = view->m_Radius / (view->m_Zoom * 10.0);
        // Drawing can change the document: a visible frame that activates itself but is not the
        // active one takes over here, which hides the one active until then.
        if (m_AutoActivate && IsVisible(view) && (!m_Document || m_Document->m_ActiveCoorSys != this))
            SetVisible(false, nullptr);
    }
    L *= m_AxisLength;
    GPointDouble o = Origin();
    if (view)
        o = GPointDouble(o.x - view->m_Target.x, o.y - view->m_Target.y, o.z - view->m_Target.z);
    // The axes are drawn as the polyline component draws a stippled line.
    glDisable(GL_LIGHTING);
    glLineWidth((view ? view->m_DpiScale : 1.0f) * m_LineWidth);
    const bool stippled = m_StipplePattern != 0xFFFF;
    if (stippled) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(m_StippleFactor, m_StipplePattern);
    }
    for (int i = 0; i < 3; ++i) {
        const GVector3 a = Axis(i);
        if (m_SelectionState >= 2)
            SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
        else
            SetColorsGl(m_AxisColors[i]);
        glBegin(GL_LINES);
        glVertex3d(o.x, o.y, o.z);
        glVertex3d(o.x + L * a.x, o.y + L * a.y, o.z + L * a.z);
        glEnd();
    }
    if (stippled)
        glDisable(GL_LINE_STIPPLE);
    if (view) {
        // Labels are given in world coordinates, unlike the lines, which are drawn relative to the
        // view's target.
        const GPointDouble w = Origin();
        for (int i = 0; i < 3; ++i) {
            const GVector3 a = Axis(i);
            const char16_t label[3] = {char16_t(u'X' + i), u'\'', 0};
            view->DrawText3D(GPointDouble(w.x + 1.1 * L * a.x, w.y + 1.1 * L * a.y, w.z + 1.1 * L * a.z),
                             VtnString(label), 0, 0);
        }
    }
    return 0;
}

// The box is the origin alone, as the length of the axes depends on the view. A return of 1 leaves
// min and max unwritten.
int DCoorSys::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if ((mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    min = max = Origin();
    return 0;
}

void DCoorSys::SetVisible(bool undo, const OpenGLScene*)
{
    if (m_Document) {
        DCoorSys* active = m_Document->m_ActiveCoorSys;
        // The other frame is hidden even when this one does not activate itself, which then leaves
        // no active frame.
        if (active && active != this)
            active->SetInvisible(undo, nullptr);
        if (m_AutoActivate)
            m_Document->m_ActiveCoorSys = this;
    }
    DComp::SetVisible(undo, nullptr);
}

void DCoorSys::SetInvisible(bool undo, const OpenGLScene*)
{
    if (m_Document && m_Document->m_ActiveCoorSys == this)
        m_Document->m_ActiveCoorSys = nullptr;
    DComp::SetInvisible(undo, nullptr);
}

int DCoorSys::SaveBin(FILE* file, int, Thermometer* progress)
{
    FileBlocWrite block(file, FB_COOR_SYS);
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
    // Only X and Y are stored; ReadBin has Init rebuild Z from them.
    const GPointDouble o = Origin();
    const GVector3 x = Axis(0), y = Axis(1);
    const double values[9] = {o.x, o.y, o.z, x.x, x.y, x.z, y.x, y.y, y.z};
    bool ok = WriteDoubles(file, values, 9);
    for (int i = 0; ok && i < 3; ++i) {
        unsigned char b[4];
        StoreLittleEndian<uint32_t>(b, m_AxisColors[i]);
        ok = std::fwrite(b, 1, 4, file) == 4;
    }
    // Close comes first in the condition so that the block is closed after a failed write too.
    return block.Close() == 0 && ok ? 0 : 1;
}

int DCoorSys::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return 2;
    if (version != 1)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    double v[9];
    for (double& d : v)
        if (!FileBlocRead::ReadValue(file, d))
            return 2;
    for (uint32_t& c : m_AxisColors)
        if (!FileBlocRead::ReadValue(file, c))
            return 1;
    Init(GPointDouble(v[0], v[1], v[2]), GVector3(v[3], v[4], v[5]), 0, GVector3(v[6], v[7], v[8]), 1);
    // A frame being read does not displace another active one: it is hidden instead, and becomes
    // active only if it is visible and no other frame is.
    if (m_Document) {
        if (m_Document->m_ActiveCoorSys && m_Document->m_ActiveCoorSys != this)
            DComp::SetInvisible(false, nullptr);
        else if (IsVisible(nullptr))
            m_Document->m_ActiveCoorSys = this;
    }
    return 0;
}

void DCoorSys::operator+=(const GVector3& translation)
{
    const GPointDouble o = Origin();
    Init(GPointDouble(o.x + translation.x, o.y + translation.y, o.z + translation.z));
}

// Only X and Y are transformed; Init brings them back to unit length and right angles, so scaling
// or shear can move the origin but does not stretch the frame, and Z stays X x Y even under a
// mirror.
void DCoorSys::operator*=(const Matrix3x4& transform)
{
    const GPointDouble o = transform * Origin();
    const GVector3 x = transform.R * Axis(0), y = transform.R * Axis(1);
    Init(o, x, 0, y, 1);
}
