/*
 * Computes an orthographic view and converts points between world and window. Rotate accumulates
 * turns in m_ModelView, while Project derives m_Projection and the depth scale from the view's
 * camera members. Both conversions use the product of the two matrices with the viewport size, so
 * SetViewport and then Project must run again after a resize or camera change, before points are
 * converted. The target is not part of the matrices; callers ask for it to be subtracted or added.
 */
#include "app/shell/SceneCamera.h"

#include <cmath>
#include <cstring>

#include "scene/document/OpenGLScene.h"

namespace {

void Identity(double* m)
{
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = m[5] = m[10] = m[15] = 1;
}

// r = a * b, column-major.
void Multiply(const double* a, const double* b, double* r)
{
    double t[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            t[c * 4 + row] = s;
        }
    // The product is built aside because r may be one of the factors, as in Rotate.
    std::memcpy(r, t, sizeof t);
}

void Transform(const double* m, const double in[4], double out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

// Gauss-Jordan elimination on the matrix with the identity beside it: the steps that turn the left
// half into the identity turn the right half into the inverse. On failure inv is not written.
bool Invert(const double* m, double* inv)
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        // The largest remaining entry of the column becomes the pivot, which avoids dividing by
        // zero or by a needlessly small number.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-300)
            return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k)
                std::swap(a[c][k], a[pivot][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inv[c * 4 + r] = a[r][c + 4];
    return true;
}

// A zero vector comes back unchanged; Rotate and Project test for that to detect an axis or side
// without direction.
GVector3 Normalised(GVector3 v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0 ? GVector3(v.x / n, v.y / n, v.z / n) : v;
}

GVector3 Cross(const GVector3& a, const GVector3& b)
{
    return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace

SceneCamera::SceneCamera()
{
    Identity(m_ModelView);
    Identity(m_Projection);
}

void SceneCamera::SetViewport(int width, int height)
{
    // At least 1, since the conversions divide by both sizes.
    m_Width = width > 0 ? width : 1;
    m_Height = height > 0 ? height : 1;
}

void SceneCamera::ResetRotation() { Identity(m_ModelView); }

void SceneCamera::Rotate(double angleDegrees, const GVector3& axis)
{
    const GVector3 a = Normalised(axis);
    if (a.x == 0 && a.y == 0 && a.z == 0)
        return;
    const double r = angleDegrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r), t = 1 - c;
    double m[16];
    Identity(m);
    // Axis-angle rotation stored by columns. For 90 degrees about z, c is 0 and s and t are 1, so
    // m[1] is 1 and m[4] is -1: x turns to y.
    m[0] = t * a.x * a.x + c;
    m[1] = t * a.x * a.y + s * a.z;
    m[2] = t * a.x * a.z - s * a.y;
    m[4] = t * a.x * a.y - s * a.z;
    m[5] = t * a.y * a.y + c;
    m[6] = t * a.y * a.z + s * a.x;
    m[8] = t * a.x * a.z + s * a.y;
    m[9] = t * a.y * a.z - s * a.x;
    m[10] = t * a.z * a.z + c;
    Multiply(m_ModelView, m, m_ModelView);
}

void SceneCamera::Project(OpenGLScene& view)
{
    const double w = m_Width, h = m_Height;
    double aspect, halfW, halfH;
    const double extent = view.m_Radius / view.m_Zoom;
    // The shorter side spans the extent on either side of the centre and the longer one gets more,
    // so the scale is equal both ways. For 800 x 600 and an extent of 3, halfW is 4, halfH is 3
    // and m_PixelsPerUnit is 100.
    if (w < h) {
        aspect = h / w;
        halfW = extent;
        halfH = aspect * extent;
    } else {
        aspect = w / h;
        halfW = aspect * extent;
        halfH = extent;
    }
    const double dx = view.m_Target.x - view.m_Center.x, dy = view.m_Target.y - view.m_Center.y,
                 dz = view.m_Target.z - view.m_Center.z;
    // The depth range runs this far before and behind the target plane. It grows with the target's
    // distance from the scene centre, so that moving the target away does not clip the scene.
    m_HalfDepth = (std::sqrt(dx * dx + dy * dy + dz * dz) + view.m_Radius) * 5 * std::sqrt(aspect * aspect + 1);
    const double d = m_HalfDepth;

    double ortho[16];
    Identity(ortho);
    ortho[0] = 1 / halfW;
    ortho[5] = 1 / halfH;
    ortho[10] = -1 / d;

    // Look from the origin toward -m_ViewDir with m_Up.
    const GVector3 f = Normalised(GVector3(-view.m_ViewDir.x, -view.m_ViewDir.y, -view.m_ViewDir.z));
    GVector3 s = Normalised(Cross(f, view.m_Up));
    // The fallback axis is z unless the view runs nearly along z, then y, so the cross product
    // cannot vanish for a unit direction.
    if (s.x == 0 && s.y == 0 && s.z == 0)  // up along the direction: any side vector
        s = Normalised(Cross(f, std::fabs(f.z) < 0.9 ? GVector3(0, 0, 1) : GVector3(0, 1, 0)));
    // Already of unit length, as s and f are perpendicular unit vectors.
    const GVector3 u = Cross(s, f);
    double look[16];
    Identity(look);
    look[0] = s.x, look[4] = s.y, look[8] = s.z;
    look[1] = u.x, look[5] = u.y, look[9] = u.z;
    look[2] = -f.x, look[6] = -f.y, look[10] = -f.z;
    Multiply(ortho, look, m_Projection);
    view.m_PixelsPerUnit = w / (2 * halfW);
}

GPointDouble SceneCamera::FlipWindowPoint(const GPointDouble& p) const
{
    // Mirrors rows as the conversions do: with height 600, row 0 becomes 599. A second call
    // restores the point.
    return GPointDouble(p.x, m_Height - 1 - p.y, -p.z);
}

GPointDouble SceneCamera::WorldToWindow(const OpenGLScene& view, const GPointDouble& point, int subtractTarget,
                                        int yUp, int rawDepth) const
{
    double p[4] = {point.x, point.y, point.z, 1};
    if (subtractTarget) {
        p[0] -= view.m_Target.x;
        p[1] -= view.m_Target.y;
        p[2] -= view.m_Target.z;
    }
    double mvp[16], clip[4];
    Multiply(m_Projection, m_ModelView, mvp);
    Transform(mvp, p, clip);
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    // The normalised range -1 to 1 maps to 0 to the viewport size. Depth becomes 0 to 1 when raw,
    // else world units through m_HalfDepth, which Project must have set for this projection.
    GPointDouble w((nx + 1) * m_Width / 2, (ny + 1) * m_Height / 2, rawDepth ? (nz + 1) / 2 : nz * m_HalfDepth);
    if (!yUp)
        w.y = m_Height - 1 - w.y;
    return w;
}

GPointDouble SceneCamera::WindowToWorld(const OpenGLScene& view, const GPointDouble& window, int addTarget, int yUp,
                                        int rawDepth) const
{
    const double y = yUp ? window.y : m_Height - 1 - window.y;
    // Undoes the mapping of WorldToWindow, so the same yUp and rawDepth must be passed for a round
    // trip.
    const double ndc[4] = {2 * window.x / m_Width - 1, 2 * y / m_Height - 1,
                           rawDepth ? 2 * window.z - 1 : window.z / m_HalfDepth, 1};
    double mvp[16], inv[16], p[4];
    Multiply(m_Projection, m_ModelView, mvp);
    // A matrix that cannot be inverted gives the origin, without the target even when addTarget is
    // set.
    if (!Invert(mvp, inv))
        return GPointDouble(0, 0, 0);
    Transform(inv, ndc, p);
    GPointDouble r(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    if (addTarget) {
        r.x += view.m_Target.x;
        r.y += view.m_Target.y;
        r.z += view.m_Target.z;
    }
    return r;
}

GVector3 SceneCamera::ViewDirection(const OpenGLScene& view) const
{
    // The model rotation turns the scene; the viewer's direction in model
    // coordinates is the inverse (transposed) rotation of m_ViewDir.
    const double* m = m_ModelView;
    const GVector3 d = view.m_ViewDir;
    // Each sum is a matrix column times m_ViewDir. The transpose equals the inverse only while
    // m_ModelView is a pure rotation, so no scaling may be put into it.
    return Normalised(GVector3(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
                               m[8] * d.x + m[9] * d.y + m[10] * d.z));
}
