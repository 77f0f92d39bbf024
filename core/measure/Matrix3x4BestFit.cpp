#include "core/measure/Matrix3x4BestFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GComp.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnSteadyClock.h"

namespace {

// Cells holding more points than this match through their representative.
constexpr unsigned long CrowdedCell = 32;

// Below this many points an entity is sampled by index, not by the walk.
constexpr uint32_t WalkMinPoints = 10000;
constexpr int MaxIterations = 800;
constexpr float RunningFactor = 3.3333333f;

void DeletePoints(TableSimpleOf<GPointDouble>& t)
{
    for (unsigned long i = 0; i < t.m_Count; ++i)
        delete t[i];
    t.Empty();
}

GPointDouble Mean(const std::vector<GPointDouble*>& points)
{
    double x = 0, y = 0, z = 0;
    for (const GPointDouble* p : points) {
        x += p->x;
        y += p->y;
        z += p->z;
    }
    const double n = double(points.size());
    return GPointDouble(x / n, y / n, z / n);
}

GVector3 Rotate(const Matrix3x3& r, const GVector3& v)
{
    return r * v;
}

}  // namespace

// ---------------------------------------------------------------- Entity

Matrix3x4BestFit::Entity::Entity(GComp* entity, Matrix3x4* matrix, Matrix3x4* inverse, long index, Context* context)
    : m_Entity(entity), m_Matrix(matrix), m_Inverse(inverse), m_Index(index), m_Context(context)
{
}

Matrix3x4BestFit::Entity::~Entity()
{
    for (PointGroup* g : m_Groups)
        delete g;
}

void Matrix3x4BestFit::Entity::Bind()
{
    m_Mesh = nullptr;
    m_Search = nullptr;
    m_SampleCloud = nullptr;
    m_Polyline = nullptr;
    if (auto* surf = dynamic_cast<GSurf*>(m_Entity)) {
        m_Kind = 1;
        m_Mesh = static_cast<GPolyhedron*>(surf->m_Attachment);
    } else if (auto* mesh = dynamic_cast<GPolyhedron*>(m_Entity)) {
        m_Kind = 1;
        m_Mesh = mesh;
    } else if (auto* line = dynamic_cast<GMultiLine*>(m_Entity)) {
        m_Kind = 2;
        m_Polyline = line;
        m_SampleCloud = static_cast<GCloud*>(line->m_Attachment);
    } else if (auto* cloud = dynamic_cast<GCloud*>(m_Entity)) {
        m_Kind = 0;
        m_SampleCloud = cloud;
    } else {
        m_Kind = -1;
    }
    if (m_Mesh) {
        if (auto* data = static_cast<MeshData*>(m_Mesh->m_Attachment)) {
            m_Search = data->m_Search;
            m_SampleCloud = data->m_SampleCloud;
        }
    }
    if (m_SampleCloud) {
        m_Octree = m_SampleCloud->NormalTableGet();
        m_Walk = m_Octree ? 1 : 0;
        m_PointCount = static_cast<uint32_t>(m_SampleCloud->GetNumber());
    } else {
        m_Octree = nullptr;
        m_Walk = 0;
        m_PointCount = 0;
    }
}

void Matrix3x4BestFit::Entity::ResetWalk()
{
    if (m_Octree)
        m_Octree->ResetWalk();
}

void Matrix3x4BestFit::Entity::RefreshInverse()
{
    m_Inverse->InitInverse(*m_Matrix);
}

long Matrix3x4BestFit::Entity::GetSample(long& i, GVector3*& normal, GVector3& buffer, GPointDoubleCol& point)
{
    normal = nullptr;
    if (m_Walk && m_Octree) {
        GVector3 n(0, 0, 0);
        GPointSimple* p = m_Octree->NextPoint(0, n);
        if (!p) {
            i = long(m_PointCount);
            return 1;
        }
        point = GPointDoubleCol(m_SampleCloud->m_Header.StoredToWorld(GPointDouble(p->x, p->y, p->z)), ColorValue());
        if (n.SquareNorm() > 0) {
            buffer = n;
            normal = &buffer;
        }
    } else {
        short state = 0;
        GVector3 n;
        GPointDouble pos;
        point = m_SampleCloud->GetPoint(static_cast<unsigned long>(i), false, state, n, pos);
        if (state >= 2) {
            buffer = n;
            normal = &buffer;
        }
    }
    if (m_Mesh && m_Search) {
        long region = 0;
        double squared = 0;
        GTriangle1* t = m_Search->FindNearest(point, 0.0f, &region, &squared, m_Context->m_Distance);
        if (t) {
            buffer = t->GetNormal(1);
            normal = &buffer;
        }
    }
    if (normal) {
        buffer = Rotate(m_Matrix->R, buffer);
        buffer.SetNormed();
    }
    const ColorValue c = point.color;
    point = GPointDoubleCol(*m_Matrix * static_cast<const GPointDouble&>(point), c);
    return 0;
}

long Matrix3x4BestFit::Entity::FindMatch(const Context* context, const GPointDouble& sample, long sourceKind,
                                         const GVector3* normal, GPointDouble** match)
{
    if (match)
        *match = nullptr;
    const double d2 = context->m_Distance2;
    const GPointDouble q = *m_Inverse * sample;
    // The source normal in this entity's own frame.
    GVector3 n;
    if (normal) {
        n = Rotate(m_Inverse->R, *normal);
        n.SetNormed();
    }
    GPointDouble found;
    if (m_Kind == 0 || m_Kind == 2) {
        GCloud* cloud = m_SampleCloud;
        CloudOctree* octree = cloud ? cloud->NormalTableGet() : nullptr;
        if (!octree || !octree->m_Root)
            return 0;
        const GPointDouble qs = cloud->m_Header.WorldToStored(q);
        GPointDouble centre;
        double edge = 0;
        int level = 0;
        unsigned index = 0;
        CloudOctree::Node* leaf =
            octree->FindLeaf(nullptr, GPointSimple(qs), centre, edge, level, index, nullptr);
        if (!leaf || leaf->kind != VoxOcUtil3D::ListLeaf || leaf->TableB().m_Count == 0)
            return 0;
        if (m_Kind == 2) {
            double dist = 0;
            GPointDouble p;
            const long k = m_Polyline->GetClosestProjPoint(q, nullptr, 1e300, &dist, &p);
            if (k == -1 || (k == 0 && p.x == q.x && p.y == q.y && p.z == q.z))
                return 0;
            if (GPointDouble::DistSquare(q, p) > d2)
                return 0;
            found = p;
        } else {
            GVector3 m;
            if (octree->CellNormalGet(leaf, centre, edge, 0, m) != 0)
                return 0;
            const GPointSimple* rs = CloudOctree::Representative(leaf);
            const GPointDouble r = cloud->m_Header.StoredToWorld(GPointDouble(rs->x, rs->y, rs->z));
            // The plane goes through the cell's point nearest q, not its
            // representative: across a cell of a curved surface the
            // tangent plane at one point drifts off the surface by the
            // curvature times the squared distance, and every sample far
            // from the representative would pull the fit the same way. A
            // crowded cell is small beside the surface's bends and its
            // representative (the point nearest its mean) carries less of
            // the scanner's noise than any one point: it keeps it.
            TableSimple& held = leaf->TableB();
            const GPointSimple* near = rs;
            double best = 1e300;
            for (unsigned long i = 0; held.m_Count <= CrowdedCell && i < held.m_Count; ++i) {
                const auto* p = static_cast<const GPointSimple*>(held.m_Slots[held.m_Start + i]);
                const double dx = p->x - qs.x, dy = p->y - qs.y, dz = p->z - qs.z;
                const double d = dx * dx + dy * dy + dz * dz;
                if (d < best)
                    best = d, near = p;
            }
            const GPointDouble nr = cloud->m_Header.StoredToWorld(GPointDouble(near->x, near->y, near->z));
            const double off = (q - nr) * m;
            const GPointDouble e(q.x - m.x * off, q.y - m.y * off, q.z - m.z * off);
            if (GPointDouble::DistSquare(e, r) > d2)
                return 0;
            if (normal) {
                if (std::fabs(m * n) < 0.7)
                    return 0;
            } else {
                const GPointDouble es = cloud->m_Header.WorldToStored(e);
                const double h = edge * 0.5;
                if (std::fabs(es.x - centre.x) > h || std::fabs(es.y - centre.y) > h || std::fabs(es.z - centre.z) > h)
                    return 0;
            }
            if (GPointDouble::DistSquare(e, q) > d2)
                return 0;
            found = e;
        }
    } else if (m_Kind == 1) {
        if (!m_Search)
            return 0;
        long region = 0;
        double squared = 0;
        GTriangle1* t = m_Search->FindNearest(q, 0.0f, &region, &squared, context->m_Distance);
        if (!t || region != -1 || squared > d2)
            return 0;
        const GVector3 m = t->GetNormal(1);
        if (normal) {
            const double c = m * n;
            if (std::fabs(c) < 0.7 || (sourceKind == 1 && context->m_Attraction == 0 && c < 0))
                return 0;
        }
        const GPointDouble& v = *t->m_Vertex[0];
        const double off = (v - q) * m + context->m_ProbeRadius;
        found = GPointDouble(q.x + m.x * off, q.y + m.y * off, q.z + m.z * off);
    } else {
        return 0;
    }
    if (match)
        *match = new GPointDouble(*m_Matrix * found);
    return 1;
}

// ---------------------------------------------------------------- Context

Matrix3x4BestFit::Context::Context(const Context& o)
    : m_Entities(o.m_Entities), m_Matrices(o.m_Matrices), m_Distance(o.m_Distance), m_ProbeRadius(o.m_ProbeRadius),
      m_Type(o.m_Type), m_TargetsOut(o.m_TargetsOut), m_SourcesOut(o.m_SourcesOut), m_StepIndex(o.m_StepIndex),
      m_TimeMode(o.m_TimeMode), m_Progress(o.m_Progress), m_Attraction(o.m_Attraction), m_Distance2(o.m_Distance2),
      m_Records(o.m_Records), m_Inverses(o.m_Inverses), m_Clusters(o.m_Clusters), m_OwnsRecords(false)
{
    const size_t n = m_Entities.size();
    for (float* row : o.m_Rows) {
        float* copy = new float[n];
        std::copy(row, row + n, copy);
        m_Rows.push_back(copy);
    }
}

Matrix3x4BestFit::Context::~Context()
{
    for (float* row : m_Rows)
        delete[] row;
    if (!m_OwnsRecords)
        return;
    for (Cluster* c : m_Clusters)
        delete c;
    for (Entity* e : m_Records)
        delete e;
}

// ---------------------------------------------------------------- Cluster

Matrix3x4BestFit::Cluster::Cluster(Entity* record, Context* context)
    : m_Context(context), m_Position(long(context->m_Clusters.size())), m_SampleCount(record->m_SampledCount)
{
    m_Indices.push_back(record->m_Index);
    m_Records.push_back(record);
    if (record->m_Row)
        m_Row.assign(record->m_Row, record->m_Row + context->m_Entities.size());
    m_Groups.swap(record->m_Groups);
    context->m_Clusters.push_back(this);
    record->m_Cluster = this;
}

Matrix3x4BestFit::Cluster::~Cluster()
{
    for (PointGroup* g : m_Groups)
        delete g;
}

bool Matrix3x4BestFit::Cluster::Holds(long entityIndex) const
{
    return std::find(m_Indices.begin(), m_Indices.end(), entityIndex) != m_Indices.end();
}

void Matrix3x4BestFit::Cluster::ApplyMotion(Cluster& a, Cluster& b, Matrix3x4 m)
{
    Cluster* moving = &a;
    if (a.HoldsReference()) {
        Matrix3x4 inv;
        inv.InitInverse(m);
        m = inv;
        moving = &b;
    }
    for (Entity* e : moving->m_Records) {
        *e->m_Matrix = m * *e->m_Matrix;
        e->RefreshInverse();
    }
}

void Matrix3x4BestFit::Cluster::RestoreSaved(Cluster& a, Cluster& b)
{
    Cluster& moving = a.HoldsReference() ? b : a;
    for (Entity* e : moving.m_Records) {
        *e->m_Matrix = e->m_Saved;
        e->RefreshInverse();
    }
}

void Matrix3x4BestFit::Cluster::PreAlign(Cluster& other)
{
    TableSimpleOf<GPointDouble> targets, sources;
    std::vector<Entity*>& records = m_Context->m_Records;
    for (size_t gi = other.m_Groups.size(); gi-- > 0;) {
        const PointGroup& g = *other.m_Groups[gi];
        double x = 0, y = 0, z = 0;
        int count = 0;
        for (size_t k = 0; k < g.m_Matches.size(); ++k) {
            if (!Holds(g.m_MatchEntities[k]))
                continue;
            const GPointDouble p = *records[g.m_MatchEntities[k]]->m_Matrix * static_cast<const GPointDouble&>(g.m_Matches[k]);
            x += p.x;
            y += p.y;
            z += p.z;
            ++count;
        }
        if (count == 0)
            continue;
        targets.RecordNewElm_I(new GPointDouble(x / count, y / count, z / count));
        sources.RecordNewElm_I(
            new GPointDouble(*records[g.m_SampleEntity]->m_Matrix * static_cast<const GPointDouble&>(g.m_Sample)));
    }
    if (targets.m_Count > 0) {
        Matrix3x4 m;
        m.InitBestAlign(targets, sources, 0);
        ApplyMotion(other, *this, m);
    }
    DeletePoints(targets);
    DeletePoints(sources);
}

Matrix3x4BestFit::Cluster* Matrix3x4BestFit::Cluster::Merge(Cluster& other)
{
    Cluster& k = m_Position < other.m_Position ? *this : other;
    Cluster& q = m_Position < other.m_Position ? other : *this;
    auto onCluster = [](const PointGroup& g, const Cluster& c) {
        for (long e : g.m_MatchEntities)
            if (c.Holds(e))
                return true;
        return false;
    };
    // 1. K's matches on Q go; groups left empty go.
    for (size_t gi = k.m_Groups.size(); gi-- > 0;) {
        PointGroup* g = k.m_Groups[gi];
        for (size_t m = g->m_Matches.size(); m-- > 0;)
            if (q.Holds(g->m_MatchEntities[m])) {
                g->m_Matches.erase(g->m_Matches.begin() + long(m));
                g->m_MatchEntities.erase(g->m_MatchEntities.begin() + long(m));
            }
        if (g->m_Matches.empty()) {
            delete g;
            k.m_Groups.erase(k.m_Groups.begin() + long(gi));
            --k.m_SampleCount;
        }
    }
    // 2. Q's groups that see K go whole.
    for (size_t gi = q.m_Groups.size(); gi-- > 0;) {
        if (onCluster(*q.m_Groups[gi], k)) {
            delete q.m_Groups[gi];
            q.m_Groups.erase(q.m_Groups.begin() + long(gi));
            --q.m_SampleCount;
        }
    }
    // 3. K takes Q's groups and entities.
    k.m_Groups.insert(k.m_Groups.end(), q.m_Groups.begin(), q.m_Groups.end());
    q.m_Groups.clear();
    k.m_SampleCount += q.m_SampleCount;
    // 4. Q leaves the table.
    std::vector<Cluster*>& table = m_Context->m_Clusters;
    const long qPos = q.m_Position;
    table.erase(table.begin() + qPos);
    for (size_t i = size_t(qPos); i < table.size(); ++i)
        table[i]->m_Position = long(i);
    for (size_t i = 0; i < q.m_Indices.size(); ++i) {
        k.m_Indices.push_back(q.m_Indices[i]);
        k.m_Records.push_back(q.m_Records[i]);
        q.m_Records[i]->m_Cluster = &k;
    }
    // 5. Other clusters' rows.
    for (Cluster* b : table) {
        if (b == &k || b->m_Row.empty())
            continue;
        if (size_t(qPos) < b->m_Row.size()) {
            if (b->m_Row[size_t(qPos)] != 0.0f && size_t(k.m_Position) < b->m_Row.size()) {
                long g = 0;
                for (const PointGroup* pg : b->m_Groups)
                    if (onCluster(*pg, k))
                        ++g;
                float& entry = b->m_Row[size_t(k.m_Position)];
                if (g == 0 && entry == 0.0f)
                    entry = 0.0001f;
                else if (b->m_SampleCount > 0)
                    entry = float(g) / float(b->m_SampleCount);
            }
            b->m_Row.erase(b->m_Row.begin() + qPos);
        }
    }
    // 6. K's row.
    if (!k.m_Row.empty()) {
        if (size_t(qPos) < k.m_Row.size())
            k.m_Row.erase(k.m_Row.begin() + qPos);
        for (size_t j = 0; j < k.m_Row.size() && j < table.size(); ++j) {
            long count = 0;
            for (const PointGroup* pg : k.m_Groups)
                for (long e : pg->m_MatchEntities)
                    if (table[j]->Holds(e))
                        ++count;
            const float before = k.m_Row[j];
            float value = k.m_SampleCount > 0 ? float(count) / float(k.m_SampleCount) : 0.0f;
            if (&k == table[j])
                value = 0.0f;
            if (before != 0.0f && value == 0.0f && table[j] != &k)
                value = 0.0001f;
            k.m_Row[j] = value;
        }
    }
    q.m_Indices.clear();
    q.m_Records.clear();
    delete &q;
    return &k;
}

// ---------------------------------------------------------------- FitClusters

long Matrix3x4BestFit::FitClusters(Context* context, Cluster* a, Cluster* b, int budgetMs, Thermometer* parent)
{
    Context ctx(*context);
    const long S0 = context->m_StepIndex != 0 ? 3000 : 400;
    long S = S0;
    TableSimpleOf<GPointDouble> localT, localP;
    TableSimpleOf<GPointDouble>& T = context->m_TargetsOut ? *context->m_TargetsOut : localT;
    TableSimpleOf<GPointDouble>& P = context->m_SourcesOut ? *context->m_SourcesOut : localP;

    // The box of A, fixed for the call.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (Entity* x : a->m_Records) {
        if (!x->m_SampleCloud)
            continue;
        const GPointDouble l = x->m_SampleCloud->m_Header.GetLowerPoint();
        const GPointDouble u = x->m_SampleCloud->m_Header.GetUpperPoint();
        for (const GPointDouble& c : {*x->m_Matrix * l, *x->m_Matrix * u}) {
            lo[0] = std::min(lo[0], c.x), hi[0] = std::max(hi[0], c.x);
            lo[1] = std::min(lo[1], c.y), hi[1] = std::max(hi[1], c.y);
            lo[2] = std::min(lo[2], c.z), hi[2] = std::max(hi[2], c.z);
        }
    }
    if (lo[0] > hi[0])
        return 0;
    const GPointDouble C((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
    GPointDouble corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = GPointDouble((i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2]);
    const GPointDouble P0[3] = {C, GPointDouble(C.x + 1, C.y, C.z), GPointDouble(C.x, C.y + 1, C.z)};
    GPointDouble Tc[3];
    GVector3 dc[3];
    double dl[3] = {0, 0, 0};
    int state = 1;
    float g = 1.0f;
    float R = 0, B = 0;
    long bestIteration = -1, lastRestartBest = -1;
    bool reset = true;
    const int64_t start = VtnSteadyClock::NowMs();
    int k = 0;
    ThermProgress progress(parent, VtnString("Computing best fit..."), 13);
    const double accuracy = Util1::AbsoluteAccuracyGet();
    auto moving = [&]() -> Cluster& { return a->HoldsReference() ? *b : *a; };

    for (long iteration = 0; iteration < MaxIterations;) {
        DeletePoints(T);
        DeletePoints(P);
        float sum = 0, sum2 = 0, mean = 0, rms = 0;
        bool exhaustive = true;
        for (size_t xi = 0; xi < a->m_Records.size(); ++xi) {
            Entity* X = a->m_Records[xi];
            if (!X->m_SampleCloud || X->m_PointCount == 0)
                continue;
            long stride = std::max<long>(1, long(X->m_PointCount) / S);
            bool complete = false;
            if (X->m_PointCount < WalkMinPoints)
                X->m_Walk = 0;
            if (X->m_Walk)
                X->ResetWalk();
            else
                complete = stride == 1;
            const bool useNormal = long(X->m_PointCount) >= S0;
            std::vector<GPointDouble*> matches;
            for (long s = 0; s < long(X->m_PointCount); s += stride) {
                GVector3* normal = nullptr;
                GVector3 buffer;
                GPointDoubleCol sample;
                if (X->GetSample(s, normal, buffer, sample) != 0) {
                    complete = true;
                    break;
                }
                bool skip = false;
                for (size_t yi = 0; yi < xi && !skip && X->m_Row; ++yi) {
                    Entity* Y = a->m_Records[yi];
                    if (X->m_Row[Y->m_Index] != 0.0f && Y->FindMatch(&ctx, sample, X->m_Kind, normal, nullptr))
                        skip = true;
                }
                if (skip)
                    continue;
                matches.clear();
                for (size_t yi = b->m_Records.size(); yi-- > 0;) {
                    Entity* Y = b->m_Records[yi];
                    if (X->m_Row && !(X->m_Row[Y->m_Index] > 0.0f))
                        continue;
                    GPointDouble* m = nullptr;
                    if (Y->FindMatch(&ctx, sample, X->m_Kind, useNormal ? normal : nullptr, &m))
                        matches.push_back(m);
                }
                if (matches.empty())
                    continue;
                GPointDouble* target = matches[0];
                if (matches.size() > 1) {
                    target = new GPointDouble(Mean(matches));
                    for (GPointDouble* m : matches)
                        delete m;
                }
                T.RecordNewElm_I(target);
                P.RecordNewElm_I(new GPointDouble(sample));
                const float e2 = float(GPointDouble::DistSquare(*target, sample));
                sum2 += e2;
                sum += std::sqrt(e2);
            }
            if (!complete)
                exhaustive = false;
        }
        const long W = long(T.m_Count);
        if (W == 0 && bestIteration == -1)
            break;
        auto saveAll = [&]() {
            for (Entity* e : moving().m_Records)
                e->m_Saved = *e->m_Matrix;
        };
        if (reset) {
            R = float(W) * RunningFactor * 0.5f;
            B = float(W);
            bestIteration = iteration;
            saveAll();
            reset = false;
        } else {
            R = R * 0.7f + float(W);
            if (B <= float(W)) {
                B = float(W);
                bestIteration = iteration;
                saveAll();
            }
        }
        if (W == 0 || (R / RunningFactor - 1.0f) * 0.8f > float(W)) {
            Cluster::RestoreSaved(*a, *b);
            g = 0.01f;
            const long restartAt = bestIteration;
            iteration = bestIteration - 1;
            reset = true;
            if (restartAt == lastRestartBest) {
                if (exhaustive)
                    break;
                S *= 2;
            } else {
                lastRestartBest = restartAt;
            }
            // A restart spends time too: without this check a fit that keeps
            // restarting would never end on its budget.
            if (VtnSteadyClock::NowMs() - start > budgetMs)
                break;
            iteration += context->m_StepIndex != 0 ? 801 : 1;
            continue;
        }
        Matrix3x4 M;
        M.InitBestAlign(T, P, context->m_Type == 2 ? 1 : 0);
        float E = 1.0f;
        if (state == 1) {
            state = 2;
        } else if (state == 2) {
            for (int i = 0; i < 3; ++i) {
                Tc[i] = M * P0[i];
                dc[i] = Tc[i] - P0[i];
                dl[i] = dc[i].Norm();
            }
            state = 0;
        } else {
            GPointDouble U[3];
            GVector3 ev[3];
            bool ok = true;
            double aMin = 1e300;
            for (int i = 0; i < 3; ++i) {
                U[i] = M * Tc[i];
                ev[i] = U[i] - Tc[i];
                const double el = ev[i].Norm();
                const double dot = ev[i] * dc[i];
                if (!(dot > 0) || !(dl[i] > 0) || el / dl[i] > 1) {
                    ok = false;
                    continue;
                }
                const double ci = dot / (el * dl[i]);
                aMin = std::min(aMin, el * ci / dl[i]);
            }
            bool extrapolated = false;
            if (ok && aMin < 1) {
                float e = float(g / (1 - aMin));
                if (g != 1.0f)
                    g = std::min(1.0f, g * 1.3f);
                if (e >= 1.0f) {
                    e = std::min(e, 100.0f);
                    GPointDouble to[3];
                    for (int i = 0; i < 3; ++i)
                        to[i] = Tc[i] + ev[i] * double(e);
                    M.InitAlign(to[0], to[1], to[2], Tc[0], Tc[1], Tc[2]);
                    state = 1;
                    E = e;
                    extrapolated = true;
                }
            }
            if (!extrapolated) {
                for (int i = 0; i < 3; ++i) {
                    Tc[i] = U[i];
                    dc[i] = ev[i];
                    dl[i] = ev[i].Norm();
                }
            }
        }
        double motion = 0;
        for (const GPointDouble& c : corners)
            motion = std::max(motion, GPointDouble::Distance(M * c, c));
        if (T.m_Count > 0) {
            mean = sum / float(T.m_Count);
            rms = std::sqrt(sum2 / float(T.m_Count));
        }
        if (a->m_Records.size() == 1) {
            Entity* x = a->m_Records[0];
            if (x->m_Rms)
                *x->m_Rms = rms;
            if (x->m_Mean)
                *x->m_Mean = mean;
        }
        Cluster::ApplyMotion(*a, *b, M);
        int64_t elapsed = VtnSteadyClock::NowMs() - start;
        if (elapsed == 0)
            elapsed = 1;
        if (elapsed > budgetMs)
            break;
        long steps = long(int64_t(budgetMs) * (k + 1) / elapsed) - k + 1;
        if (steps <= 0)
            steps = 1;
        ++k;
        progress.RecalculateRatio(unsigned(steps));
        progress.Progress(1, 2);
        if (E == 1.0f) {
            if (!exhaustive) {
                if (mean / 5 > motion || mean < accuracy) {
                    S *= 2;
                    reset = true;
                    state = 1;
                }
            } else if (motion < mean / 50 || motion < accuracy / double(steps) || mean < accuracy) {
                break;
            }
        }
        iteration += context->m_StepIndex != 0 ? 801 : 1;
    }
    DeletePoints(T);
    DeletePoints(P);
    return 0;
}

// ---------------------------------------------------------------- PropagateMotion

void Matrix3x4BestFit::PropagateMotion(std::vector<Matrix3x4*>& matrices, long& start, long& fixed, Matrix3x4 motion,
                                       std::vector<Matrix3x4*>& inverses, const std::vector<float*>& rows)
{
    const long n = long(matrices.size());
    auto edge = [&](long i, long j) {
        if (i >= long(rows.size()) || !rows[size_t(i)])
            return false;
        const float v = rows[size_t(i)][j];
        return fixed >= 0 ? v != 0.0f : v < 0.0f;
    };
    auto refresh = [&](long i) {
        if (fixed >= 0)
            inverses[size_t(i)]->InitInverse(*matrices[size_t(i)]);
    };
    for (int round = 0; round < 2; ++round) {
        std::vector<char> visited(size_t(n), 0);
        std::vector<long> order{start};
        visited[size_t(start)] = 1;
        bool reversed = false;
        for (size_t head = 0; head < order.size() && !reversed; ++head) {
            const long i = order[head];
            for (long j = 0; j < n; ++j) {
                if (j == fixed || visited[size_t(j)] || !edge(i, j))
                    continue;
                if (fixed >= 0 && j == 0 && round == 0) {
                    // Entity 0's side stays: undo, then move the other side.
                    Matrix3x4 inv;
                    inv.InitInverse(motion);
                    for (size_t v = 1; v < order.size(); ++v) {
                        *matrices[size_t(order[v])] = inv * *matrices[size_t(order[v])];
                        refresh(order[v]);
                    }
                    *matrices[size_t(start)] = inv * *matrices[size_t(start)];
                    refresh(start);
                    std::swap(start, fixed);
                    *matrices[size_t(start)] = inv * *matrices[size_t(start)];
                    refresh(start);
                    motion = inv;
                    reversed = true;
                    break;
                }
                visited[size_t(j)] = 1;
                order.push_back(j);
                *matrices[size_t(j)] = motion * *matrices[size_t(j)];
                refresh(j);
            }
        }
        if (!reversed)
            return;
    }
}
