// Per-vertex curvature tables: Gaussian curvature from the angle deficit,
// mean curvature from the edge dihedral angles, principal curvatures and
// radii derived from the two, with optional smoothing and clamping.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/WorkArray.h"

namespace {

constexpr float NoValue = 2e37f;
constexpr long double Pi = 3.141592653589793238L;

// Plain records, left unset when allocated and first written on the
// workers: on a large mesh most of the time went into the pages of records
// cleared one after another on the calling thread. They lie in huge-page
// work arrays: at a million vertices the records take about 240 MB, and
// faulting that in 4 KiB pages cost more than all the arithmetic.
struct VertexSums {
    long double area;
    long double angle;
    long double dihedralArea;
    long double dihedral;
    bool border;
};

struct TriangleData {
    double normal[3];    // unit, or null for a flat triangle
    double area;
    double angle[3];     // at each corner
    // The dihedral term of edge i (turning angle times the shared edge's
    // length), worked out ahead only where this triangle is the first of the
    // two met in table order; NaN where it is left to the serial pass.
    double dihedral[3];
};

// The per-call working data, one entry per vertex and per triangle by
// position, so that every pass is a walk over contiguous arrays.
class CurvatureWork {
public:
    explicit CurvatureWork(GPolyhedron& mesh) : m_Mesh(mesh) {}

    void Prepare(ThermProgress& progress);
    void Values(long method, long useMean, std::vector<float>& out) const;
    void SmoothUniform(std::vector<float>& values) const;
    void SmoothWeighted(std::vector<float>& values) const;
    void Accumulate(const std::vector<float>& values, bool byInverseLength, std::vector<double>& sum,
                    std::vector<double>& weight) const;

    unsigned long VertexCount() const { return m_VertexCount; }
    bool IsBorder(unsigned long i) const { return m_Vertices[i].border; }

private:
    unsigned long Position(const GVertex1* v) const { return v->m_Index; }

    GPolyhedron& m_Mesh;
    unsigned long m_VertexCount = 0;
    RawWorkArray<VertexSums> m_Vertices;
    RawWorkArray<TriangleData> m_Triangles;
};

// Edge i of a triangle: corner i to corner i + 1.
GVector3 Edge(const GTriangle1& t, int i)
{
    return *t.m_Vertex[(i + 1) % 3] - *t.m_Vertex[i];
}

GVector3 Normal(const TriangleData& d)
{
    return GVector3(d.normal[0], d.normal[1], d.normal[2]);
}

// The turning angle across edge e of t, whose neighbour n has the edge back,
// times the shared edge's length, as the accumulation adds it.
double DihedralTerm(const GTriangle1& t, const TriangleData& d, int e, const GTriangle1& n, const TriangleData& nd,
                    long back)
{
    const GVector3 shared = back >= 0 ? Edge(n, static_cast<int>(back)) : -Edge(t, e);
    const double sharedLength = std::sqrt(shared.SquareNorm());
    const GVector3 dn = Normal(d), nn = Normal(nd);
    const double c = dn * nn;
    const double sn = sharedLength > 0.0 ? ((dn ^ nn) * shared) / sharedLength : 0.0;
    return (c != 0.0 || sn != 0.0) ? std::atan2(sn, c) * sharedLength : 0.0;
}

void CurvatureWork::Prepare(ThermProgress& progress)
{
    const unsigned long nv = m_Mesh.m_Vertices.GetCount();
    const unsigned long nt = m_Mesh.m_Triangles.GetCount();
    m_VertexCount = nv;
    m_Vertices.resize(nv);
    m_Triangles.resize(nt);
    VtnParallelSlices(nv, [&](size_t first, size_t last) {
        std::fill(m_Vertices.data() + first, m_Vertices.data() + last, VertexSums{0.0L, 0.0L, 0.0L, 0.0L, false});
    });
    progress.Progress(10, 5);

    // What each triangle gives, worked out side by side on the workers; the
    // sums over the vertices follow in table order on this thread, so that
    // they come out the same whatever the number of workers.
    auto corner = [](const GVector3& a, double la, const GVector3& b, double lb) -> double {
        if (la <= 0.0 || lb <= 0.0)
            return 0.0;
        const double c = (a * b) / (la * lb);
        return std::acos(c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c));
    };
    VtnParallelSlices(nt, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            const GTriangle1& t = *m_Mesh.m_Triangles.GetAt(i);
            TriangleData& d = m_Triangles[i];
            GVector3 edge[3];
            double length[3];
            for (int e = 0; e < 3; ++e) {
                edge[e] = Edge(t, e);
                length[e] = std::sqrt(edge[e].SquareNorm());
            }
            GVector3 normal = edge[0] ^ edge[1];
            const double twice = std::sqrt(normal.SquareNorm());
            d.area = 0.5 * twice;
            if (twice > 0.0)
                normal /= twice;
            d.normal[0] = normal.x;
            d.normal[1] = normal.y;
            d.normal[2] = normal.z;
            const double a0 = corner(edge[0], length[0], -edge[2], length[2]);
            const double a1 = corner(-edge[0], length[0], edge[1], length[1]);
            d.angle[0] = a0;
            d.angle[1] = a1;
            d.angle[2] = static_cast<double>(Pi) - a0 - a1;
        }
    });
    progress.Progress(30, 5);

    // The dihedral terms need both triangles' data: a second parallel pass.
    const double notYet = std::nan("");
    VtnParallelSlices(nt, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            const GTriangle1& t = *m_Mesh.m_Triangles.GetAt(i);
            TriangleData& d = m_Triangles[i];
            for (int e = 0; e < 3; ++e) {
                d.dihedral[e] = notYet;
                const GTriangle1* n = t.m_Neighbour[e];
                if (!n || n->m_Index <= i || n->m_Index >= nt)
                    continue;
                const long back = n->GetNeighbourIndex(&t);
                d.dihedral[e] = DihedralTerm(t, d, e, *n, m_Triangles[n->m_Index], back);
            }
        }
    });

    // The sums, in one walk: the area and angle sums take each triangle in
    // table order, the dihedral sums each edge once, done by the first of
    // its two triangles met; each sum sees its terms in the same order as
    // with a walk of its own.
    WorkArray<unsigned char> done(nt * 3, 0);
    for (unsigned long i = 0; i < nt; ++i) {
        const GTriangle1& t = *m_Mesh.m_Triangles.GetAt(i);
        const TriangleData& d = m_Triangles[i];
        for (int k = 0; k < 3; ++k) {
            VertexSums& s = m_Vertices[Position(t.m_Vertex[k])];
            s.area += d.area;
            s.angle += d.angle[k];
        }
        for (int e = 0; e < 3; ++e) {
            const GTriangle1* n = t.m_Neighbour[e];
            if (!n) {
                m_Vertices[Position(t.m_Vertex[e])].border = true;
                m_Vertices[Position(t.m_Vertex[(e + 1) % 3])].border = true;
                continue;
            }
            if (done[i * 3 + e])
                continue;
            const long back = n->GetNeighbourIndex(&t);
            const TriangleData& nd = m_Triangles[n->m_Index];
            const double s = d.area + nd.area;
            const double term = std::isnan(d.dihedral[e]) ? DihedralTerm(t, d, e, *n, nd, back) : d.dihedral[e];
            const long double add = term;
            const GVertex1* four[4] = {t.m_Vertex[e], t.m_Vertex[(e + 1) % 3], t.m_Vertex[(e + 2) % 3],
                                       back >= 0 ? n->m_Vertex[(back + 2) % 3] : nullptr};
            for (const GVertex1* v : four) {
                if (!v)
                    continue;
                VertexSums& vs = m_Vertices[Position(v)];
                vs.dihedral += add;
                vs.dihedralArea += s;
            }
            done[i * 3 + e] = 1;
            if (back >= 0)
                done[n->m_Index * 3 + back] = 1;
        }
    }
    progress.Progress(60, 5);
}

void CurvatureWork::Values(long method, long useMean, std::vector<float>& out) const
{
    if (method < 1 || method > 6)
        throw E_InconsistentValue();
    const unsigned long nv = VertexCount();
    out.assign(nv, NoValue);
    VtnParallelSlices(nv, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            const VertexSums& s = m_Vertices[i];
            // A vertex used by no triangle has no surface to measure.
            if (s.border || s.area <= 0.0L || s.dihedralArea <= 0.0L)
                continue;
            // The corner angles of a flat fan add up to 2 pi only within
            // rounding; a deficit of that size is no curvature.
            long double deficit = 2.0L * Pi - s.angle;
            if (std::fabs(deficit) < 1e-12L)
                deficit = 0.0L;
            const long double k = deficit * 3.0L / s.area;
            const long double h = s.dihedral * 0.5L * 3.0L / s.dihedralArea;
            long double v = 0.0L;
            switch (method) {
            case 1:
                v = k;
                break;
            case 2:
                v = h;
                break;
            case 3:
            case 6: {
                const long double disc = std::fabs(h * h - k);
                if (disc == 0.0L) {
                    if (!useMean)
                        continue;
                    v = h;
                } else {
                    const long double r = std::sqrt(disc);
                    v = std::fabs(h - r) < std::fabs(h + r) ? h - r : h + r;
                }
                break;
            }
            case 4:
            case 5: {
                const long double disc = h * h - k;
                if (disc <= 0.0L) {
                    if (!useMean)
                        continue;
                    v = h;
                } else {
                    const long double r = std::sqrt(disc);
                    v = std::fabs(h + r) > std::fabs(h - r) ? h + r : h - r;
                }
                break;
            }
            default:
                continue;
            }
            out[i] = static_cast<float>(v);
        }
    });
}

// Every triangle adds to each corner the values of its two other corners,
// weighted by 1 or by the inverse length of the edge joining them; no-value
// entries are skipped.
void CurvatureWork::Accumulate(const std::vector<float>& values, bool byInverseLength, std::vector<double>& sum,
                               std::vector<double>& weight) const
{
    const unsigned long nv = VertexCount();
    sum.assign(nv, 0.0);
    weight.assign(nv, 0.0);
    const unsigned long nt = m_Mesh.m_Triangles.GetCount();
    for (unsigned long i = 0; i < nt; ++i) {
        const GTriangle1& t = *m_Mesh.m_Triangles.GetAt(i);
        double inverse[3] = {1.0, 1.0, 1.0};
        if (byInverseLength)
            for (int e = 0; e < 3; ++e) {
                const double length = std::sqrt(Edge(t, e).SquareNorm());
                inverse[e] = length > 0.0 ? 1.0 / length : 0.0;
            }
        for (int k = 0; k < 3; ++k) {
            const unsigned long at = Position(t.m_Vertex[k]);
            // Corner k + 1 is joined by edge k, corner k + 2 by edge k + 2.
            const int others[2] = {(k + 1) % 3, (k + 2) % 3};
            const int edges[2] = {k, (k + 2) % 3};
            for (int o = 0; o < 2; ++o) {
                const float v = values[Position(t.m_Vertex[others[o]])];
                if (v == NoValue)
                    continue;
                const double w = inverse[edges[o]];
                sum[at] += v * w;
                weight[at] += w;
            }
        }
    }
}

void CurvatureWork::SmoothUniform(std::vector<float>& values) const
{
    std::vector<double> sum, count;
    Accumulate(values, false, sum, count);
    for (unsigned long i = 0; i < VertexCount(); ++i) {
        if (values[i] != NoValue) {
            sum[i] += 2.0 * values[i];
            count[i] += 2.0;
        }
        values[i] = count[i] > 0.0 ? static_cast<float>(sum[i] / count[i]) : NoValue;
    }
}

void CurvatureWork::SmoothWeighted(std::vector<float>& values) const
{
    std::vector<double> sum, weight;
    Accumulate(values, true, sum, weight);
    for (unsigned long i = 0; i < VertexCount(); ++i) {
        if (m_Vertices[i].border || weight[i] == 0.0 || values[i] == NoValue)
            continue;
        values[i] = static_cast<float>((sum[i] / weight[i] + 2.0 * values[i]) / 3.0);
    }
}

long Clamp(std::vector<float>& values, const float* minimum, const float* maximum)
{
    const float lo = minimum ? *minimum : -1e30f;
    const float hi = maximum ? *maximum : 1e30f;
    long changed = 0;
    for (float& v : values) {
        if (v == NoValue)
            continue;
        if (v < lo) {
            v = lo;
            ++changed;
        } else if (v > hi) {
            v = hi;
            ++changed;
        }
    }
    return changed;
}

// Curvature to radius. In a table a vertex without value (or at zero
// curvature) takes the maximum when one is given; in the vertices only the
// radii are clamped.
void ToRadius(std::vector<float>& values, const float* minimum, const float* maximum, bool intoTable)
{
    for (float& v : values) {
        if (v == NoValue) {
            if (intoTable && maximum)
                v = *maximum;
            continue;
        }
        if (v == 0.0f) {
            v = maximum ? *maximum : NoValue;
            continue;
        }
        v = 1.0f / v;
        if (minimum && v < *minimum)
            v = *minimum;
        if (maximum && v > *maximum)
            v = *maximum;
    }
}

void CopyError(char* error, const char* text)
{
    if (!error)
        return;
    std::strncpy(error, text, E_Exception::MessageSize - 1);
    error[E_Exception::MessageSize - 1] = '\0';
}

// Runs one stage; an exception becomes the stage's code with its text.
template <class F>
long Stage(long code, char* error, F&& f)
{
    try {
        f();
        return 0;
    } catch (E_Exception& e) {
        CopyError(error, e.m_Message);
    } catch (...) {
        CopyError(error, E_OperatingSystem().m_Message);
    }
    return code;
}

}  // namespace

long GPolyhedron::CurvatureGetTable(long count, long* methods, TableCluster** tables, long* smoothing,
                                    float** minimums, float** maximums, long** clampedCounts, long* useMean,
                                    Thermometer* progress, char* error)
{
    if (count < 1)
        return 0;
    ThermProgress main(progress, VtnString(""), 100);
    CurvatureWork work(*this);
    long result = Stage(1, error, [&] {
        std::unique_ptr<Thermometer> sub;
        if (progress)
            sub = std::make_unique<Thermometer>(0.6f, 1, progress);
        ThermProgress stage(sub.get(), VtnString("Computing curvature"), 100);
        work.Prepare(stage);
    });

    const unsigned long nv = work.VertexCount();
    std::vector<float> values;
    for (long i = 0; i < count && result == 0; ++i) {
        std::unique_ptr<Thermometer> sub;
        if (progress)
            sub = std::make_unique<Thermometer>(0.095f, 0, progress);
        ThermProgress stage(sub.get(), VtnString(""), 5);
        TableCluster* table = tables ? tables[i] : nullptr;
        if (table && table->GetCount() < nv) {
            CopyError(error, "The curvature table holds fewer values than the mesh has vertices");
            result = 8;
            break;
        }
        const long method = methods[i];
        const float* lo = minimums ? minimums[i] : nullptr;
        const float* hi = maximums ? maximums[i] : nullptr;
        result = Stage(2, error, [&] {
            work.Values(method, useMean ? useMean[i] : 0, values);
            stage.Progress(1, 1);
        });
        if (result)
            break;
        result = Stage(3, error, [&] {
            if (smoothing && smoothing[i] == 1)
                work.SmoothUniform(values);
            else if (smoothing && smoothing[i] == 2)
                work.SmoothWeighted(values);
            stage.Progress(2, 1);
        });
        if (result)
            break;
        result = Stage(4, error, [&] {
            if (method >= 1 && method <= 4 && (lo || hi)) {
                const long changed = Clamp(values, lo, hi);
                if (clampedCounts && clampedCounts[i])
                    *clampedCounts[i] = changed;
            } else if (method == 5 || method == 6) {
                ToRadius(values, lo, hi, table != nullptr);
            }
            stage.Progress(3, 1);
        });
        if (result)
            break;
        if (table) {
            result = Stage(2, error, [&] {
                VtnParallelSlices(nv, [&](size_t first, size_t last) {
                    for (size_t k = first; k < last; ++k)
                        *static_cast<float*>(table->GetElm(k)) = values[k];
                });
            });
        } else {
            result = Stage(5, error, [&] {
                float vmin = 3.4028235e38f;
                float vmax = -3.4028235e38f;
                for (unsigned long k = 0; k < nv; ++k) {
                    const float v = values[k];
                    m_Vertices.GetAt(k)->color.SetValue(v);
                    if (v == NoValue)
                        continue;
                    if (v < vmin)
                        vmin = v;
                    if (v > vmax)
                        vmax = v;
                }
                m_GradientMin = vmin;
                m_GradientMax = vmax;
                SetType(1);
            });
        }
    }

    // The per-call data lives in arrays of this call, so no element link is
    // borrowed and nothing is left to free on the mesh.
    const long freed = Stage(6, error, [&] { main.Progress(99, 4); });
    return result ? result : freed;
}
