// Read-only questions asked of a polyline or of a table of them: nearest
// vertex, nearest point, and ordering by a size measure.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

constexpr double NoHit = 1e200;

inline double Dot(const GVector3& a, double x, double y, double z)
{
    return a.x * x + a.y * y + a.z * z;
}

// Squared distance from v to the line through p along the unit vector u.
inline double SquareDistToRay(const GPointDouble& v, const GPointDouble& p, const GVector3& u)
{
    const double dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
    const double cx = u.y * dz - u.z * dy, cy = u.z * dx - u.x * dz, cz = u.x * dy - u.y * dx;
    return cx * cx + cy * cy + cz * cz;
}

inline double SquareDist(const GPointDouble& a, const GPointDouble& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

long GMultiLine::GetClosestPoint(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist) const
{
    double best = NoHit;
    long result = -1;
    if (dir == nullptr) {
        for (unsigned long i = 0; i < m_Count; ++i) {
            const double d = SquareDist(*GetElm(i), p);
            if (d < best) {
                best = d;
                result = static_cast<long>(i);
            }
        }
    } else {
        GVector3 u = *dir;
        const double len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        if (len > 0.0)
            u = GVector3(u.x / len, u.y / len, u.z / len);
        const double limit = maxDist * maxDist;
        for (unsigned long i = 0; i < m_Count; ++i) {
            const GVertex& v = *GetElm(i);
            const double f = SquareDistToRay(v, p, u);
            if (maxDist == 0.0) {
                if (f < best) {
                    best = f;
                    result = static_cast<long>(i);
                }
                continue;
            }
            if (f > limit)
                continue;
            if (result < 0) {
                best = f;
                result = static_cast<long>(i);
                continue;
            }
            // The foot of v on the ray, compared with the best vertex itself:
            // a vertex earlier along dir wins.
            const double t = Dot(u, v.x - p.x, v.y - p.y, v.z - p.z);
            const GVertex& b = *GetElm(static_cast<unsigned long>(result));
            const double qx = p.x + u.x * t, qy = p.y + u.y * t, qz = p.z + u.z * t;
            if (Dot(*dir, qx - b.x, qy - b.y, qz - b.z) < 0.0) {
                best = f;
                result = static_cast<long>(i);
            }
        }
    }
    if (dist != nullptr)
        *dist = best;
    return result;
}

long GMultiLine::GetClosestProjPoint(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist,
                                     GPointDouble* proj) const
{
    double best = NoHit;
    long result = GetClosestPoint(p, dir, maxDist, &best);
    GPointDouble bestPoint;
    if (result >= 0)
        bestPoint = *GetElm(static_cast<unsigned long>(result));
    if (m_Count >= 2 && dir == nullptr) {
        for (unsigned long i = 0; i + 1 < m_Count; ++i) {
            GPointDouble foot;
            const double t = Util1::ProjPtLine(foot, p, *GetElm(i), *GetElm(i + 1), 2);
            if (!(t >= 0.0 && t <= 1.0))
                continue;
            const GVertex& a = *GetElm(i);
            const GVertex& b = *GetElm(i + 1);
            foot.Init(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
            const double d = SquareDist(foot, p);
            if (d < best) {
                best = d;
                bestPoint = foot;
                result = static_cast<long>(i);
            }
        }
    } else if (m_Count >= 2) {
        GPointDouble pp;
        Util1::ProjPtPlane(pp, *dir, p);
        const double limit = maxDist * maxDist;
        GPointDouble a2;
        Util1::ProjPtPlane(a2, *dir, *GetElm(0));
        for (unsigned long i = 0; i + 1 < m_Count; ++i) {
            GPointDouble b2;
            Util1::ProjPtPlane(b2, *dir, *GetElm(i + 1));
            GPointDouble foot;
            const double t = Util1::ProjPtLine(foot, pp, a2, b2, 2);
            const GPointDouble segStart = a2;
            a2 = b2;
            if (!(t >= 0.0 && t <= 1.0))
                continue;
            foot.Init(segStart.x + (b2.x - segStart.x) * t, segStart.y + (b2.y - segStart.y) * t,
                      segStart.z + (b2.z - segStart.z) * t);
            const double s = SquareDist(foot, pp);
            const GVertex& va = *GetElm(i);
            const GVertex& vb = *GetElm(i + 1);
            const GPointDouble q(va.x * (1.0 - t) + vb.x * t, va.y * (1.0 - t) + vb.y * t,
                                 va.z * (1.0 - t) + vb.z * t);
            bool take;
            if (maxDist == 0.0)
                take = s < best;
            else
                take = s <= limit &&
                       (result < 0 || Dot(*dir, q.x - bestPoint.x, q.y - bestPoint.y, q.z - bestPoint.z) < 0.0);
            if (take) {
                best = s;
                bestPoint = q;
                result = static_cast<long>(i);
            }
        }
    }
    if (dist != nullptr)
        *dist = best;
    if (proj != nullptr && result >= 0)
        *proj = bestPoint;
    return result;
}

GMultiLine* GMultiLine::GetClosestProjPoint(const TableSimpleOf<GMultiLine>& lines, const GPointDouble& p,
                                            const GVector3* dir, double maxDist, double* dist, GPointDouble* proj,
                                            long* segment)
{
    GMultiLine* bestLine = nullptr;
    double best = NoHit;
    GPointDouble bestPoint;
    long bestSegment = -1;
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        GMultiLine* line = lines.GetAt(i);
        if (line == nullptr)
            continue;
        double d = NoHit;
        GPointDouble q;
        const long r = line->GetClosestProjPoint(p, dir, maxDist, &d, &q);
        if (r < 0)
            continue;
        bool take;
        if (bestLine == nullptr)
            take = true;
        else if (maxDist == 0.0 || dir == nullptr)
            take = d < best;
        else
            take = Dot(*dir, q.x - bestPoint.x, q.y - bestPoint.y, q.z - bestPoint.z) < 0.0;
        if (take) {
            bestLine = line;
            best = d;
            bestPoint = q;
            bestSegment = r;
        }
    }
    if (dist != nullptr)
        *dist = best;
    if (proj != nullptr && lines.m_Count > 0)
        *proj = bestPoint;
    if (segment != nullptr)
        *segment = bestSegment;
    return bestLine;
}

void GMultiLine::SortByNumber(TableSimpleOf<GMultiLine>* lines, short measure)
{
    if (lines == nullptr || lines->m_Count == 0)
        return;
    struct Keyed {
        float key;
        GMultiLine* line;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines->m_Count);
    for (unsigned long i = 0; i < lines->m_Count; ++i) {
        GMultiLine* line = lines->GetAt(i);
        double key = 0.0;
        const unsigned long n = line != nullptr ? line->m_Count : 0;
        switch (measure) {
        case 0:
            key = static_cast<double>(n);
            break;
        case 1:
        case 2:
            for (unsigned long k = 0; k + 1 < n; ++k) {
                const GVertex& a = *line->GetElm(k);
                const GVertex& b = *line->GetElm(k + 1);
                const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
                key += measure == 1 ? dx * dx + dy * dy : std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            break;
        case 3:
            if (line != nullptr && line->IsClosed() && n > 0) {
                const GVertex& o = *line->GetElm(0);
                for (unsigned long k = 0; k + 1 < n; ++k) {
                    const GVertex& a = *line->GetElm(k);
                    const GVertex& b = *line->GetElm(k + 1);
                    key += (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
                }
                key *= 0.5;
            }
            break;
        default:
            return;
        }
        keyed.push_back({static_cast<float>(key), line});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    for (unsigned long i = 0; i < lines->m_Count; ++i)
        (*lines)[i] = keyed[i].line;
}
