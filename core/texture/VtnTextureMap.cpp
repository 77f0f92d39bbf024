/*
 * Converts a photo projection between a camera definition and the matrix that projects points, and
 * updates both when the object moves. ComputeCamera builds matrix, principal point and lens from
 * the definition; AnglesFromCamera and CamDefFromCamera invert the matrix to get the definition
 * back. To project, a world point goes through ToFrame and is then divided by depth and passed
 * through the lens, or is turned into an azimuth and elevation. The stream record has no field
 * tags, so saving and loading must keep the same field order. A map owns its reference points and
 * lens and holds one counted reference to its texture.
 */
#include "core/texture/VtnTextureMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ReadWrite.h"
#include "core/texture/CalibrationResiduals.h"
#include "core/texture/LensDistortion.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureManager.h"

VTN_BLOCKPOOL_DEFINE(VtnTextureMap, 64)

namespace {

constexpr double Pi = std::numbers::pi;

bool InUnitSquare(double u, double v) { return u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0; }

// A value rounded through its printed form, as the distortion table shows it.
double RoundThrough(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::strtod(text, nullptr);
}

// The tolerance is relative to b: against 36 a difference of 0.0003 passes and one of 0.001 is a
// mismatch. With b equal to 0 only an exact match passes.
bool RelativeMismatch(double a, double b) { return std::fabs(a - b) > 0.00001 * std::fabs(b); }

Matrix3x3 RotX(double angle)
{
    Matrix3x3 r;
    r.InitRotOx(angle);
    return r;
}

}  // namespace

// --- Camera definition -----------------------------------------------------

VtnTextureMap::CamDef::CamDef()
{
    Reset();
    // Has to follow Reset, which sets the unit to radians.
    m_Unit = 2;
}

VtnTextureMap::CamDef::CamDef(const CamDef& other) : CamDef() { *this = other; }

VtnTextureMap::CamDef& VtnTextureMap::CamDef::operator=(const CamDef& other)
{
    if (this == &other)
        return *this;
    m_Origin = other.m_Origin;
    m_Convention = other.m_Convention;
    m_Unit = other.m_Unit;
    m_Omega = other.m_Omega;
    m_Phi = other.m_Phi;
    m_Kappa = other.m_Kappa;
    m_Focal = other.m_Focal;
    m_PixelSize = other.m_PixelSize;
    for (int i = 0; i < 3; ++i) {
        m_Sensor[i] = other.m_Sensor[i];
        m_Ppa[i] = other.m_Ppa[i];
    }
    m_Distortion = other.m_Distortion;
    return *this;
}

VtnTextureMap::CamDef::~CamDef() { m_Distortion.Clear(); }

void VtnTextureMap::CamDef::Reset()
{
    m_Origin = GPointDouble(0.0, 0.0, 0.0);
    m_Convention = 0;
    m_Unit = 0;
    m_Omega = m_Phi = m_Kappa = 0.0;
    m_Focal = 0.0f;
    m_PixelSize = 0.0f;
    for (int i = 0; i < 3; ++i)
        m_Sensor[i] = m_Ppa[i] = 0.0f;
    m_Distortion.Clear();
}

// Works in three stages: complete and check the sensor sizes, build and invert the camera frame,
// then fit a lens to the distortion table. Missing sizes are written back into this definition,
// even if a later stage fails. The map's matrix and principal point and the two outputs are
// written only after all checks have passed.
long VtnTextureMap::CamDef::ComputeCamera(VtnTextureMap& map, GPointDouble& origin, GVector3& direction)
{
    // The lens goes first, so every return, failures included, leaves the map without the old one;
    // only a successful fit at the end sets a new one.
    delete map.m_Lens;
    map.m_Lens = nullptr;
    // Written as a negated comparison so that a NaN focal length is refused along with zero and
    // negative ones. The size tests below use the same form.
    if (!(m_Focal > 0.0f))
        return 1;
    double W, H;
    map.PhotoSize(W, H);

    float& width = m_Sensor[0];
    float& height = m_Sensor[1];
    // A known pixel size fixes both sides: 0.006 on a 6000 x 4000 photograph gives about 36 x 24.
    // A side that is already set must agree with this, otherwise the status is 2.
    if (m_PixelSize > 0.0f) {
        const double w = W * m_PixelSize, h = H * m_PixelSize;
        if (!(width > 0.0f))
            width = float(w);
        else if (RelativeMismatch(width, w))
            return 2;
        if (!(height > 0.0f))
            height = float(h);
        else if (RelativeMismatch(height, h))
            return 2;
    } else {
        const bool hasWidth = width > 0.0f, hasHeight = height > 0.0f;
        if (!hasWidth && !hasHeight)
            return 1;
        // One known side is enough because pixels are taken as square: a height of 24 over 4000
        // rows gives a pixel of 0.006, and 6000 columns then give a width of about 36.
        if (!hasWidth) {
            m_PixelSize = float(height / H);
            width = float(m_PixelSize * W);
        } else if (!hasHeight) {
            m_PixelSize = float(width / W);
            height = float(m_PixelSize * H);
        } else {
            // With both sides given, the pixel size must come out the same along each of them; 36
            // x 24 fits a 6000 x 4000 photograph, 36 x 36 does not.
            if (RelativeMismatch(width / W, height / H))
                return 2;
            m_PixelSize = float(width / W);
        }
    }

    if (m_Convention < 0 || m_Convention > 2)
        return 3;
    Matrix3x3 r;
    if (r.InitRot(m_Omega, m_Phi, m_Kappa, m_Unit, m_Convention) != 0)
        return 3;
    // Camera x and y run along the sensor, z along the focal length; the
    // image rows run downwards while the camera looks along its own -z.
    const double b = m_Convention == 2 ? -Pi / 2.0 : Pi;
    // The frame's columns are the width, height and focal axes, each scaled to its length. In the
    // inverse, x / z and y / z are therefore already fractions of the photograph. With width 36
    // and focal length 50, the frame point (0.25, 0, 1) lies 9 to the side at depth 50 and lands
    // at u = m_Cx + 0.25.
    Matrix3x4 frame(r.Transpose() * RotX(b) * Matrix3x3(width, 0, 0, 0, height, 0, 0, 0, m_Focal),
                    GVector3(m_Origin.x + map.m_Shift.x, m_Origin.y + map.m_Shift.y, m_Origin.z + map.m_Shift.z));
    Matrix3x4 camera;
    if (!camera.InitInverse(frame))
        return 3;
    map.m_CameraMatrix = camera;
    // The offset is turned into a fraction of the sensor and moved from its centre to its corner.
    // The y sign flips: offsets of 0.36 and 0.24 on a 36 x 24 sensor give 0.51 and 0.49.
    // CamDefFromCamera applies the reverse.
    map.m_Cx = m_Ppa[0] / width + 0.5;
    map.m_Cy = 0.5 - m_Ppa[1] / height;
    origin = m_Origin;
    // The third column is the viewing axis, still scaled by the focal length, hence the
    // normalising.
    direction = frame.R.getColomn(3);
    direction.SetNormed();

    // The distortion table becomes a kind 1 lens model in photograph widths.
    std::vector<std::pair<double, double>> samples;
    for (unsigned long i = 0; i < m_Distortion.GetNumber(); ++i) {
        const GVertex* v = m_Distortion.GetElm(i);
        // A sample at radius 0 says nothing about the curve, and CamDefFromCamera writes one as
        // its first row.
        if (v->x != 0.0)
            samples.emplace_back(v->x, v->y);
    }
    const int m = int(samples.size());
    // Too few samples is no error: the camera is complete by now and simply stays without a lens.
    if (m < 6)
        return 0;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    // The coefficient count grows with the samples, at least two samples to each: 6 samples give
    // 3, 15 give 7, and it stays at 7 from there on.
    const int k = m > 15 ? 7 : m / 2;
    const double aspect = (H / W) * (H / W);
    const double diagonal = width * std::sqrt(1.0 + aspect);
    std::vector<double> radius(m), gap(m), rows(std::size_t(m) * LensForwardRowSize);
    for (int i = 0; i < m; ++i) {
        radius[i] = samples[i].first / width;
        gap[i] = samples[i].second / width;
        double* row = &rows[std::size_t(i) * LensForwardRowSize];
        // Places the sample on the photograph's diagonal, where both normalised coordinates are
        // equal. On a 36 x 24 sensor the diagonal is about 43.27, so a radius of 21.63 becomes
        // (0.5, 0.5), the offset from the centre to a corner.
        row[0] = row[1] = samples[i].first / diagonal;
        row[2] = row[3] = samples[i].second / diagonal;
        row[4] = aspect;
    }
    double c[LensDistortion::MaxCoefficients] = {};
    RadialStartingCoefficients(radius.data(), gap.data(), m, k, c);
    const auto withCount = [&rows, k](int i, const double* p) {
        return LensForwardResidual(&rows[std::size_t(i) * LensForwardRowSize], p, k);
    };
    const double before = ResidualSum(k, c, m, withCount);
    double fitted[LensDistortion::MaxCoefficients];
    std::copy(c, c + k, fitted);
    LeastSquaresFit(k, fitted, m, withCount);
    // The fit is kept only if it strictly lowers the residual sum of the starting coefficients. A
    // NaN sum fails this comparison too, so a fit that diverged leaves no lens behind.
    if (ResidualSum(k, fitted, m, withCount) < before) {
        auto* lens = new LensDistortion;
        lens->m_Kind = 1;
        lens->m_Count = uint8_t(k);
        std::copy(fitted, fitted + k, lens->m_K);
        lens->m_Aspect = aspect;
        map.m_Lens = lens;
    }
    return 0;
}

// --- Projection ------------------------------------------------------------

VtnTextureMap::VtnTextureMap()
    : m_ProjectionType(ProjectionPerspective), m_Texture(nullptr), m_Lens(nullptr), m_Cx(0.5), m_Cy(0.5),
      m_OcclusionMode(2)
{
}

// Delegating to the default constructor first means the object counts as constructed, so the
// destructor still runs if this body throws.
VtnTextureMap::VtnTextureMap(const VtnString& imagePath, VtnTextureManager* manager, ProjectionType type)
    : VtnTextureMap()
{
    m_ProjectionType = type;
    if (manager) {
        const VtnString signature = FileSignature(imagePath);
        if (VtnString::Length(signature.m_Wide) == 0)
            return;
        TableSimpleOf<VtnTexture> shared;
        manager->GetTxFromSignature(signature, &shared);
        // An equal signature alone is not enough: the same picture under another path gets its own
        // texture, because m_SourceFile must match as well.
        for (unsigned long i = 0; i < shared.m_Count && !m_Texture; ++i)
            if (shared.GetAt(i)->m_SourceFile == imagePath)
                m_Texture = shared.GetAt(i);
        if (m_Texture) {
            m_Texture->IncrementRefCnt();
            return;
        }
        m_Texture = new VtnTexture(imagePath, true, manager);
        // The reference belongs to this map and is given back in the destructor. AddTexture takes
        // none, so the count has to be raised here.
        m_Texture->IncrementRefCnt();
        manager->AddTexture(m_Texture);
    } else {
        m_Texture = new VtnTexture(imagePath, false, nullptr);
        m_Texture->IncrementRefCnt();
    }
}

VtnTextureMap::VtnTextureMap(const VtnTextureMap& other) : VtnTextureMap() { *this = other; }

VtnTextureMap& VtnTextureMap::operator=(const VtnTextureMap& other)
{
    if (this == &other)
        return *this;
    // The two tables are brought to equal length first and then copied point by point, so existing
    // point objects are reused and the maps never share one.
    while (m_RefPoints.m_Count > other.m_RefPoints.m_Count) {
        delete m_RefPoints.GetAt(m_RefPoints.m_Count - 1);
        m_RefPoints.RemoveElm(m_RefPoints.m_Count - 1, 1);
    }
    while (m_RefPoints.m_Count < other.m_RefPoints.m_Count)
        m_RefPoints.RecordNewElm_I(new VtnTexRefPoint);
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i)
        *m_RefPoints.GetAt(i) = *other.m_RefPoints.GetAt(i);
    if (other.m_Texture) {
        // The new reference is taken before the old one is dropped, so a texture held by both maps
        // does not lose a count in between.
        other.m_Texture->IncrementRefCnt();
        if (m_Texture)
            m_Texture->DecrementRefCnt();
        m_Texture = other.m_Texture;
    }
    m_CameraMatrix = other.m_CameraMatrix;
    m_Shift = other.m_Shift;
    m_ProjectionType = other.m_ProjectionType;
    m_OcclusionMode = other.m_OcclusionMode;
    m_Cx = other.m_Cx;
    m_Cy = other.m_Cy;
    if (other.m_Lens) {
        if (!m_Lens)
            m_Lens = new LensDistortion;
        *m_Lens = *other.m_Lens;
    } else {
        delete m_Lens;
        m_Lens = nullptr;
    }
    m_CamDef = other.m_CamDef;
    return *this;
}

VtnTextureMap::~VtnTextureMap()
{
    DeleteRefPoints();
    if (m_Texture)
        m_Texture->DecrementRefCnt();
    delete m_Lens;
}

void VtnTextureMap::DeleteRefPoints() { m_RefPoints.DeleteAll(); }

// Each side falls back to 1 separately, which keeps the divisions by W and H in this file away
// from zero.
void VtnTextureMap::PhotoSize(double& width, double& height) const
{
    width = m_Texture && m_Texture->m_Width > 0 ? m_Texture->m_Width : 1.0;
    height = m_Texture && m_Texture->m_Height > 0 ? m_Texture->m_Height : 1.0;
}

GPointDouble VtnTextureMap::ToFrame(const GPointDouble& p) const { return m_CameraMatrix * (p + m_Shift); }

// u and v are written in every case, also when the result is false; PixelError relies on that.
bool VtnTextureMap::PerspectiveImage(const GPointDouble& q, double& u, double& v) const
{
    const double x = q.x / q.z, y = q.y / q.z;
    u = x + m_Cx;
    v = y + m_Cy;
    if (!m_Lens)
        return true;
    const double undistortedU = u, undistortedV = v;
    double dx = x, dy = y;
    m_Lens->Apply(x, y, dx, dy);
    u = dx + m_Cx;
    v = dy + m_Cy;
    // A point that is inside before distortion is accepted even if the lens moves it out. Only one
    // that starts outside and ends inside is checked for folding.
    if (InUnitSquare(undistortedU, undistortedV))
        return true;
    if (!InUnitSquare(u, v))
        return false;
    // The polynomial may fold points from far outside back into the
    // picture: such a point moves further than the picture's centre does.
    double cx = 0.5, cy = 0.5;
    // Here x and y are offsets from the principal point, so (0.5, 0.5) stands for a corner of a
    // centred photograph, and its displacement is the largest one accepted for such a point.
    m_Lens->Apply(0.5, 0.5, cx, cy);
    const double reference = std::hypot(cx - 0.5, cy - 0.5);
    return std::hypot(dx - x, dy - y) < reference;
}

bool VtnTextureMap::ProjectPtToImage(const GPointDouble& p, double* out, signed char azimuthMode) const
{
    const GPointDouble q = ToFrame(p);
    if (m_ProjectionType == ProjectionSpherical) {
        GVector3 d(q.x, q.y, q.z);
        const double length = d.Norm();
        if (length > 0.0)
            d /= length;
        // The mode decides where the azimuth jumps. Mode 0 gives -Pi to Pi and u from 0 to 1, mode
        // 1 gives -2 Pi to 0 and u from 0.5 to 1.5, mode -1 gives 0 to 2 Pi and u from -0.5 to
        // 0.5. Direction +y has azimuth Pi / 2 in mode 0 and so u = 0.25; in mode 1 it is -3 Pi /
        // 2 and u = 1.25, one full turn further.
        double a = 0.0;
        if (azimuthMode == 0)
            a = std::atan2(d.y, d.x);
        else if (azimuthMode == 1)
            a = std::atan2(-d.y, -d.x) - Pi;
        else if (azimuthMode == -1)
            a = std::atan2(-d.y, -d.x) + Pi;
        if (out) {
            out[0] = a / (-2.0 * Pi) + 0.5;
            // The clamp keeps rounding in the normalised direction from pushing asin outside its
            // domain.
            out[1] = std::asin(std::clamp(-d.z, -1.0, 1.0)) / Pi - 0.5;
        }
        return true;
    }
    double u, v;
    if (!PerspectiveImage(q, u, v))
        return false;
    if (out) {
        out[0] = u;
        out[1] = v;
    }
    return InUnitSquare(u, v);
}

bool VtnTextureMap::ProjectTriToImage(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c) const
{
    // Tests corners only, and stops at the first one outside. A spherical projection accepts every
    // point, so there the answer is always true.
    return ProjectPtToImage(a, nullptr, 0) && ProjectPtToImage(b, nullptr, 0) && ProjectPtToImage(c, nullptr, 0);
}

double VtnTextureMap::PixelError() const
{
    if (m_RefPoints.m_Count == 0)
        return 0.0;
    double W, H;
    PhotoSize(W, H);
    double sum = 0.0;
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
        const VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
        double u, v;
        PerspectiveImage(ToFrame(r.Scene()), u, v);
        // Each axis is scaled to pixels before summing: an error of 0.001 in u on a 6000 pixel
        // wide photograph counts as 6 pixels.
        sum += (u - r.u) * (u - r.u) * W * W + (v - r.v) * (v - r.v) * H * H;
    }
    const double e = std::sqrt(sum / m_RefPoints.m_Count);
    // A point at depth 0 can make the sum infinite or NaN; the huge finite value keeps comparisons
    // between errors meaningful.
    return std::isfinite(e) ? e : 1e38;
}

// --- Camera definition from the camera ------------------------------------

void VtnTextureMap::AnglesFromCamera(double scales[3])
{
    Matrix3x4 frame;
    if (!frame.InitInverse(m_CameraMatrix))
        return;
    // The camera works on P + m_Shift, so the centre in world coordinates is the frame's origin
    // less the shift.
    m_CamDef.m_Origin = GPointDouble(frame.t.x - m_Shift.x, frame.t.y - m_Shift.y, frame.t.z - m_Shift.z);
    Matrix3x3 axes = frame.R;
    for (unsigned char c = 1; c <= 3; ++c) {
        GVector3 axis = axes.getColomn(c);
        scales[c - 1] = axis.Norm();
        if (scales[c - 1] > 0.0)
            axis /= scales[c - 1];
        axes.setColomn(axis, c);
    }
    // Cancels the half turn ComputeCamera inserts for conventions 0 and 1, as two half turns about
    // x make a full one. The angles are read in order 0 and radians, then converted to the
    // definition's convention and unit.
    const Matrix3x3 rotation = (axes * RotX(Pi)).Transpose();
    double angles[2][3] = {};
    if (rotation.AngleGet(0, angles[0][0], angles[0][1], angles[0][2], nullptr) != 0)
        return;
    short orders[2] = {0, m_CamDef.m_Convention};
    short units[2] = {0, m_CamDef.m_Unit};
    if (Matrix3x3::AnglePhotogrammetric(orders, units, angles) != 0)
        return;
    m_CamDef.m_Omega = angles[1][0];
    m_CamDef.m_Phi = angles[1][1];
    m_CamDef.m_Kappa = angles[1][2];
}

void VtnTextureMap::CamDefFromCamera()
{
    // The zeros matter: when the camera cannot be inverted they stay, and the lateral test below
    // ends the method.
    double s[3] = {0.0, 0.0, 0.0};
    AnglesFromCamera(s);
    if (m_ProjectionType != ProjectionPerspective || m_RefPoints.m_Count == 0)
        return;
    double W, H;
    PhotoSize(W, H);
    // A 36 x 24 sensor for scenes in millimetres, a thousandth of it for
    // scenes in metres.
    constexpr double fullFrame = 43.2666153055679;
    GPointDouble lo = m_RefPoints.GetAt(0)->Scene(), hi = lo;
    for (unsigned long i = 1; i < m_RefPoints.m_Count; ++i) {
        const GPointDouble p = m_RefPoints.GetAt(i)->Scene();
        lo = GPointDouble(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = GPointDouble(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const double lateral = std::sqrt(s[0] * s[0] + s[1] * s[1]);
    if (!(lateral > 0.0))
        return;
    // The camera fixes only the ratios of the axis lengths, so k picks a size by setting the
    // sensor diagonal. Lengths of 0.9, 0.6 and 1.25 have a lateral size of 1.0817; for points
    // extending over more than about 130 units k is 40, giving a 36 x 24 sensor and a focal length
    // of 50.
    const double k = ((hi - lo).Norm() > 3.0 * fullFrame ? fullFrame : fullFrame / 1000.0) / lateral;
    const double width = std::fabs(k * s[0]);
    const double height = std::fabs(k * s[1]);
    m_CamDef.m_Sensor[0] = float(width);
    m_CamDef.m_Sensor[1] = float(height);
    m_CamDef.m_Sensor[2] = 0.0f;
    m_CamDef.m_Focal = float(std::fabs(k * s[2]));
    m_CamDef.m_PixelSize = float(width / W);
    m_CamDef.m_Ppa[0] = float((m_Cx - 0.5) * width);
    m_CamDef.m_Ppa[1] = float((0.5 - m_Cy) * height);
    m_CamDef.m_Ppa[2] = 0.0f;
    if (!m_Lens)
        return;
    const unsigned long n = m_RefPoints.m_Count;
    // The radii run from 0 to about 0.707 widths in n steps of a rounded length. Ten points and a
    // width of 36 give 2.5456, rounded to 2.5, so the rows stand at 0, 2.5 and so on up to 25.
    const double step = RoundThrough("%.2g", 0.70710677 / double(n) * width) / width;
    m_CamDef.m_Distortion.Clear();
    for (unsigned long i = 0; i <= n; ++i) {
        const double r = double(i) * step;
        double x = r, y = 0.0;
        m_Lens->Apply(r, 0.0, x, y);
        const double distortion = RoundThrough("%.4g", (x - r) * width);
        m_CamDef.m_Distortion.InsertLast(GPointDouble(r * width, distortion, 0.0), -1.0f);
    }
}

// --- Moving with the object -------------------------------------------------

void VtnTextureMap::operator+=(const GVector3& t)
{
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
        VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
        r.x += t.x;
        r.y += t.y;
        r.z += t.z;
    }
    // The moved point P + t must reach the same frame position as P did, so the camera first takes
    // t off again. Translations commute, so the shift needs no special handling here.
    m_CameraMatrix = m_CameraMatrix * Matrix3x4(-t);
    Matrix3x4 frame;
    if (frame.InitInverse(m_CameraMatrix))
        m_CamDef.m_Origin = GPointDouble(frame.t.x - m_Shift.x, frame.t.y - m_Shift.y, frame.t.z - m_Shift.z);
}

void VtnTextureMap::operator*=(const Matrix3x4& transform)
{
    // A flattening leaves no way back to the old points: the projection
    // stays as it was.
    Matrix3x4 inverse;
    if (!inverse.InitInverse(transform))
        return;
    for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
        VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
        const GPointDouble p = transform * r.Scene();
        r.x = p.x;
        r.y = p.y;
        r.z = p.z;
    }
    // The camera's world frame follows the object; the shift stays as it is.
    m_CameraMatrix = m_CameraMatrix * Matrix3x4(m_Shift) * inverse * Matrix3x4(-m_Shift);
    // Every unit code other than 0 and 1 becomes grads before the angles are converted into that
    // unit.
    if (m_CamDef.m_Unit != 0 && m_CamDef.m_Unit != 1)
        m_CamDef.m_Unit = 2;
    double scales[3];
    // Refreshes origin and angles of the definition; the axis lengths are not used, so sensor
    // sizes and focal length stay as they were.
    AnglesFromCamera(scales);
}

// --- Stream record -----------------------------------------------------------

namespace {

constexpr uint8_t RecordVersion = 2;
constexpr uint8_t LensVersion = 1;

void WriteName(ReadWrite& stream, const VtnString& text)
{
    const long failed = text.NeedWide() ? stream.WriteString(text.m_Wide ? text.m_Wide : u"")
                                        : stream.WriteString(text.m_Char ? text.m_Char : "");
    if (failed)
        throw E_PrematureEOF();
}

void WritePoint(ReadWrite& stream, double x, double y, double z)
{
    const double v[3] = {x, y, z};
    stream.WriteAll(v, sizeof v);
}

void ReadPoint(ReadWrite& stream, double& x, double& y, double& z)
{
    double v[3];
    stream.ReadAll(v, sizeof v);
    x = v[0];
    y = v[1];
    z = v[2];
}

// The twelve doubles of a matrix: the linear part row by row, then t.
void MatrixFields(Matrix3x4& m, double* f[12])
{
    double* fields[12] = {&m.R.m00, &m.R.m01, &m.R.m02, &m.R.m10, &m.R.m11, &m.R.m12,
                          &m.R.m20, &m.R.m21, &m.R.m22, &m.t.x,   &m.t.y,   &m.t.z};
    std::copy(fields, fields + 12, f);
}

}  // namespace

// Each optional part is preceded by a byte, 1 when it follows and 0 when not. A change to the
// fields needs a new RecordVersion and a matching branch in LoadFromExternalFile.
long VtnTextureMap::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error, short embed)
{
    try {
        if (error)
            error[0] = 0;
        stream.WriteValue<uint8_t>(RecordVersion);
        stream.WriteValue<uint8_t>(m_Texture ? 1 : 0);
        if (m_Texture) {
            const long status = m_Texture->BinSave(stream, progress, error, embed);
            if (status != 0)
                return status;
        }
        stream.WriteValue<uint32_t>(uint32_t(m_RefPoints.m_Count));
        for (unsigned long i = 0; i < m_RefPoints.m_Count; ++i) {
            const VtnTexRefPoint& r = *m_RefPoints.GetAt(i);
            WritePoint(stream, r.x, r.y, r.z);
            WritePoint(stream, r.u, r.v, r.w);
            WritePoint(stream, r.m_Direction.x, r.m_Direction.y, r.m_Direction.z);
            WriteName(stream, r.m_Name);
        }
        Matrix3x4 camera = m_CameraMatrix;
        double* f[12];
        MatrixFields(camera, f);
        for (double* d : f)
            stream.WriteValue<double>(*d);
        stream.WriteValue<double>(m_Cx);
        stream.WriteValue<double>(m_Cy);
        WritePoint(stream, m_Shift.x, m_Shift.y, m_Shift.z);
        stream.WriteValue<int16_t>(m_OcclusionMode);
        stream.WriteValue<int32_t>(m_ProjectionType);
        stream.WriteValue<uint8_t>(m_Lens ? 1 : 0);
        if (m_Lens) {
            stream.WriteValue<uint8_t>(LensVersion);
            stream.WriteValue<double>(m_Lens->m_CentreX);
            stream.WriteValue<double>(m_Lens->m_CentreY);
            stream.WriteAll(m_Lens->m_K, sizeof m_Lens->m_K);
            stream.WriteValue<double>(m_Lens->m_Aspect);
            stream.WriteValue<uint8_t>(m_Lens->m_Count);
            stream.WriteValue<uint8_t>(m_Lens->m_Kind);
        }
        const CamDef& d = m_CamDef;
        WritePoint(stream, d.m_Origin.x, d.m_Origin.y, d.m_Origin.z);
        stream.WriteValue<int16_t>(d.m_Convention);
        stream.WriteValue<int16_t>(d.m_Unit);
        WritePoint(stream, d.m_Omega, d.m_Phi, d.m_Kappa);
        stream.WriteValue<float>(d.m_Focal);
        stream.WriteValue<float>(d.m_PixelSize);
        stream.WriteAll(d.m_Sensor, sizeof d.m_Sensor);
        stream.WriteAll(d.m_Ppa, sizeof d.m_Ppa);
        return m_CamDef.m_Distortion.SaveInExternalFile(stream, progress, error);
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

VtnTextureMap* VtnTextureMap::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    VtnTextureMap* map = nullptr;
    try {
        if (error)
            error[0] = 0;
        const uint8_t version = stream.ReadValue<uint8_t>();
        if (version != 1 && version != 2)
            throw E_VersionFormat();
        map = new VtnTextureMap;
        if (stream.ReadValue<uint8_t>() != 0) {
            // The texture reader receives the error buffer itself, so a null result is passed on
            // without throwing.
            map->m_Texture = VtnTexture::LoadFromExternalFile(stream, progress, error);
            if (!map->m_Texture) {
                delete map;
                return nullptr;
            }
            map->m_Texture->IncrementRefCnt();
        }
        // Points are read one by one: a damaged count runs into the end of
        // the stream instead of allocating for it.
        const uint32_t count = stream.ReadValue<uint32_t>();
        for (uint32_t i = 0; i < count; ++i) {
            auto* r = new VtnTexRefPoint;
            // Recorded before its fields are read, so that the map already owns the point if the
            // stream ends midway and the handler deletes the map.
            map->m_RefPoints.RecordNewElm_I(r);
            ReadPoint(stream, r->x, r->y, r->z);
            ReadPoint(stream, r->u, r->v, r->w);
            ReadPoint(stream, r->m_Direction.x, r->m_Direction.y, r->m_Direction.z);
            if (stream.ReadString(r->m_Name, nullptr) != 0)
                throw E_PrematureEOF();
        }
        double* f[12];
        MatrixFields(map->m_CameraMatrix, f);
        for (double* d : f)
            *d = stream.ReadValue<double>();
        map->m_Cx = stream.ReadValue<double>();
        map->m_Cy = stream.ReadValue<double>();
        ReadPoint(stream, map->m_Shift.x, map->m_Shift.y, map->m_Shift.z);
        map->m_OcclusionMode = stream.ReadValue<int16_t>();
        map->m_ProjectionType = ProjectionType(stream.ReadValue<int32_t>());
        if (stream.ReadValue<uint8_t>() != 0) {
            if (stream.ReadValue<uint8_t>() != LensVersion)
                throw E_VersionFormat();
            auto* lens = new LensDistortion;
            // Attached at once for the same reason: a later throw frees the lens together with the
            // map.
            map->m_Lens = lens;
            lens->m_CentreX = stream.ReadValue<double>();
            lens->m_CentreY = stream.ReadValue<double>();
            stream.ReadAll(lens->m_K, sizeof lens->m_K);
            lens->m_Aspect = stream.ReadValue<double>();
            lens->m_Count = stream.ReadValue<uint8_t>();
            lens->m_Kind = stream.ReadValue<uint8_t>();
            // m_Count comes from the stream and may be up to 255, so it is checked against the
            // coefficient limit before the map is handed out.
            if (lens->m_Count > LensDistortion::MaxCoefficients)
                throw E_UnknownFormat();
        }
        // Version 1 records end before the camera definition, which then keeps its constructor
        // values: zeros and grads.
        if (version == 2) {
            CamDef& d = map->m_CamDef;
            ReadPoint(stream, d.m_Origin.x, d.m_Origin.y, d.m_Origin.z);
            d.m_Convention = stream.ReadValue<int16_t>();
            d.m_Unit = stream.ReadValue<int16_t>();
            ReadPoint(stream, d.m_Omega, d.m_Phi, d.m_Kappa);
            d.m_Focal = stream.ReadValue<float>();
            d.m_PixelSize = stream.ReadValue<float>();
            stream.ReadAll(d.m_Sensor, sizeof d.m_Sensor);
            stream.ReadAll(d.m_Ppa, sizeof d.m_Ppa);
            if (d.m_Distortion.LoadFromExternalFile2(stream, progress, error) != 0) {
                delete map;
                return nullptr;
            }
        }
        return map;
    } catch (...) {
        delete map;
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}
