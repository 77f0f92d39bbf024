// Type 1 of the best fit: every entity registered together over the graph
// of their overlaps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/Matrix3x4BestFit.h"
#include "core/runtime/GComp.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/system/VtnOwnerFile.h"

namespace {

// Entities with fewer points than this get m_Walk cleared, in SampleOverlap and again in stage 4,
// so they are sampled by a plain stride.
constexpr uint32_t WalkMinPoints = 10000;

// The overlap graph into the file named by VtnTraceBestFit0, lines ending
// in CR LF. The file is created for the owner alone and a link in its place
// is refused.
void WriteTrace(const std::vector<float*>& rows, size_t n)
{
    const char* path = std::getenv("VtnTraceBestFit0");
    if (!path || !*path)
        return;
    FILE* f = VtnOpenOwnerStream(path);
    if (!f)
        return;
    std::fprintf(f, "Overlapping graph\r\n");
    std::fprintf(f, "Comp number ");
    for (size_t i = 0; i < n; ++i)
        std::fprintf(f, ";%d", int(i));
    std::fprintf(f, "\r\n");
    // One line per entity, its index first and then its overlap with each column's entity, as in
    // "0;0.000000;0.350000".
    for (size_t i = 0; i < n; ++i) {
        std::fprintf(f, "%d", int(i));
        for (size_t j = 0; j < n; ++j)
            std::fprintf(f, ";%f", double(rows[i][j]));
        std::fprintf(f, "\r\n");
    }
    std::fclose(f);
}

// Empty only forgets the pointers, so the points are deleted first. An emptied table can be passed
// again without harm.
void DeletePoints(TableSimpleOf<GPointDouble>& t)
{
    for (unsigned long i = 0; i < t.m_Count; ++i)
        delete t[i];
    t.Empty();
}

}  // namespace

// Fills this entity's row of the overlap graph with the share of its samples that find a match in
// each other entity. The row is appended to m_Rows, so row i belongs to entity i only because
// ComputeGraph makes these calls in record order. It is appended before the early return, so an
// entity without points still has its row, all zeros.
void Matrix3x4BestFit::Entity::SampleOverlap()
{
    const size_t n = m_Context->m_Entities.size();
    auto* row = new float[n]();
    m_Context->m_Rows.push_back(row);
    m_Row = row;
    if (!m_SampleCloud || m_PointCount == 0) {
        m_SampledCount = 0;
        return;
    }
    const long N = long(m_PointCount);
    // Aims at about 400 samples: 10000 points give a stride of 25, and fewer than 800 points are
    // all visited.
    const long stride = std::max<long>(1, N / 400);
    if (m_PointCount < WalkMinPoints)
        m_Walk = 0;
    if (m_Walk)
        ResetWalk();
    std::vector<long> counts(n, 0);
    for (long s = 0; s < N; s += stride) {
        GVector3* normal = nullptr;
        GVector3 buffer;
        GPointDoubleCol sample;
        if (GetSample(s, normal, buffer, sample) != 0)
            break;
        PointGroup* group = nullptr;
        for (size_t j = 0; j < n; ++j) {
            if (long(j) == m_Index)
                continue;
            Entity* other = m_Context->m_Records[j];
            GPointDouble* match = nullptr;
            if (!other->FindMatch(m_Context, sample, m_Kind, normal, &match))
                continue;
            ++counts[j];
            // The group is made at the first match, so a sample that matches nothing leaves no
            // trace and an empty m_Groups means no overlap was found. The points are taken back
            // through the inverses into each entity's own frame, where they stay valid when the
            // matrices change.
            if (!group) {
                group = new PointGroup;
                group->m_Sample = GPointDoubleCol(*m_Inverse * static_cast<const GPointDouble&>(sample), ColorValue());
                group->m_SampleEntity = m_Index;
                m_Groups.push_back(group);
            }
            group->m_Matches.emplace_back(*other->m_Inverse * *match, ColorValue());
            group->m_MatchEntities.push_back(long(j));
            // FindMatch hands the point over to the caller; the group has stored its own
            // transformed value.
            delete match;
        }
    }
    // Never zero and never below the number of positions visited, so no share exceeds 1. For 10000
    // points it is 401 against 400 visited.
    m_SampledCount = N / stride + 1;
    for (size_t j = 0; j < n; ++j)
        row[j] = float(counts[j]) / float(m_SampledCount);
}

// Works from coarse to fine: sample the overlaps, fit entities with a single neighbour pairwise,
// merge clusters by strongest overlap, then refine everything together. The rows carry state
// between the stages. A positive entry is an open edge, zero is no edge, and a negative entry is
// an edge already settled in stage 3a. Entity 0 is the reference the others are expressed against.
void Matrix3x4BestFit::ComputeGraph(Context& context, int64_t startMs, Thermometer* progressParent)
{
    const size_t n = context.m_Entities.size();
    std::vector<Entity*>& records = context.m_Records;
    // Stage 1 and 2: overlaps, symmetrised.
    long P = 0;
    for (Entity* e : records) {
        e->SampleOverlap();
        if (!e->m_Groups.empty())
            ++P;
    }
    std::vector<float*>& rows = context.m_Rows;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            // An edge seen from one side must exist from both, because the later stages test each
            // row on its own for positive entries. With rows[2][5] = 0.3 and rows[5][2] = 0, the
            // latter becomes 0.0001.
            if (rows[i][j] != 0.0f && rows[j][i] == 0.0f)
                rows[j][i] = 0.0001f;
        }
    // Written before stage 3a turns entries negative.
    WriteTrace(rows, n);
    for (Entity* e : records)
        new Cluster(e, &context);
    // The time already spent on sampling goes into the budget, which is in milliseconds like the
    // clock.
    const int budget = Budget(VtnSteadyClock::NowMs() - startMs, context.m_TimeMode);
    std::vector<Matrix3x4*>& matrices = context.m_Matrices;
    std::vector<Matrix3x4*>& inverses = context.m_Inverses;

    // Stage 3a: entities hanging on exactly one other.
    for (size_t l = 0; l < n;) {
        long positives = 0, p = -1;
        for (size_t j = 0; j < n; ++j)
            if (rows[l][j] > 0.0f) {
                ++positives;
                p = long(j);
            }
        if (positives != 1) {
            ++l;
            continue;
        }
        // The sign marks the edge as settled while its size is kept. In a chain 0-1-2, settling
        // 0-1 leaves entity 1 with one positive entry, so it becomes the next to be fitted, to 2.
        rows[l][size_t(p)] = -rows[l][size_t(p)];
        rows[size_t(p)][l] = -std::fabs(rows[size_t(p)][l]);
        Cluster* cl = records[l]->m_Cluster;
        Cluster* cp = records[size_t(p)]->m_Cluster;
        cl->PreAlign(*cp);
        long S = long(l), b = p;
        // Entity 0 must be the fixed side whenever it is in the pair: l = 3 with p = 0 gives S = 0
        // and b = 3.
        if (p == 0) {
            S = 0;
            b = long(l);
        }
        // Copied before the fit overwrites the matrix of b, since the motion D below is the new
        // matrix times the old inverse.
        const Matrix3x4 oldInverse = *inverses[size_t(b)];
        {
            TableSimpleOf<GComp> pair;
            pair.RecordNewElm_I(context.m_Entities[size_t(S)]);
            pair.RecordNewElm_I(context.m_Entities[size_t(b)]);
            TableSimpleOf<Matrix3x4> pm;
            pm.RecordNewElm_I(matrices[size_t(S)]);
            pm.RecordNewElm_I(matrices[size_t(b)]);
            Thermometer sub(P > 0 ? 1.0f / float(P) : 1.0f, 1, progressParent);
            Matrix3x4::BestFitCompute(pair, pm, context.m_Distance, 0.0f, 0, nullptr, nullptr, 0, 2,
                                      progressParent ? &sub : nullptr, context.m_Attraction, nullptr);
            // The tables merely borrow pointers that the context goes on using.
            pm.Empty();
            pair.Empty();
        }
        inverses[size_t(S)]->InitInverse(*matrices[size_t(S)]);
        inverses[size_t(b)]->InitInverse(*matrices[size_t(b)]);
        --P;
        const Matrix3x4 D = *matrices[size_t(b)] * oldInverse;
        long start = b, fixed = S;
        // The motion of b is handed on through the graph, with S as the entity that must not take
        // part.
        PropagateMotion(matrices, start, fixed, D, inverses, rows);
        Cluster* kl = records[l]->m_Cluster;
        Cluster* kp = records[size_t(p)]->m_Cluster;
        if (kl != kp)
            kl->Merge(*kp);
        // The neighbour has just lost an open edge and may now have a single one left, so the scan
        // goes back to it if it lies earlier. Each fit settles an open edge, so this ends.
        l = std::min(l, size_t(p));
    }

    // Stage 3b: the strongest overlaps first.
    for (;;) {
        std::vector<Cluster*>& table = context.m_Clusters;
        float best = 0.0f;
        Cluster* A = nullptr;
        Cluster* B = nullptr;
        for (size_t ci = table.size(); ci-- > 0;) {
            const std::vector<float>& row = table[ci]->m_Row;
            for (size_t j = std::min(row.size(), table.size()); j-- > 0;)
                if (row[j] > best && j != ci) {
                    best = row[j];
                    A = table[ci];
                    B = table[j];
                }
        }
        if (!A)
            break;
        // Time for this fit grows with the square root of the entities involved. With a budget of
        // 9000, n = 4 and four records in both clusters, it is 2 * 2 * 2250 = 9000 ms.
        const int each = int(2.0 * std::sqrt(double(A->m_Records.size() + B->m_Records.size())) *
                             double(budget / int(n)));
        B->PreAlign(*A);
        Thermometer sub(1.0f / float(2 * n), 0, progressParent);
        FitClusters(&context, A, B, each, progressParent ? &sub : nullptr);
        B->Merge(*A);
    }

    // Stage 4: all together, each by half its own fit per iteration.
    long S = context.m_StepIndex != 0 ? 3000 : 400;
    // The clock starts afresh, so the whole budget is measured against stage 4 alone.
    const int64_t start = VtnSteadyClock::NowMs();
    double c0 = 0;
    int k = 0;
    const double accuracy = Util1::AbsoluteAccuracyGet();
    ThermProgress progress(progressParent, VtnString("Computing best fit..."), 13);
    std::vector<Matrix3x4*> increments;
    for (size_t i = 0; i < n; ++i)
        increments.push_back(new Matrix3x4);
    TableSimpleOf<GPointDouble> localT, localP;
    TableSimpleOf<GPointDouble>& T = context.m_TargetsOut ? *context.m_TargetsOut : localT;
    TableSimpleOf<GPointDouble>& Pp = context.m_SourcesOut ? *context.m_SourcesOut : localP;
    try {
        for (long iteration = 0; iteration < 800;) {
            for (Matrix3x4* m : increments)
                m->InitIdentity();
            double meanSum = 0, motionSum = 0;
            bool allComplete = true;
            // A nonzero m_StepIndex handles that one entity, as the stride of 1001 leaves the loop
            // for any n up to 1001. The iteration step of 801 below then ends after a single pass.
            for (size_t ki = size_t(context.m_StepIndex); ki < n; ki += context.m_StepIndex != 0 ? 1001 : 1) {
                Entity* X = records[ki];
                DeletePoints(T);
                DeletePoints(Pp);
                float sum = 0, sum2 = 0;
                if (!X->m_SampleCloud || X->m_PointCount == 0)
                    continue;
                const long N = long(X->m_PointCount);
                // S is the wanted number of samples and doubles as the fit settles. With 1500
                // points, S = 400 gives stride 3 and S = 800 gives stride 1, which counts as
                // complete.
                const long stride = std::max<long>(1, N / S);
                bool complete = false;
                if (X->m_PointCount < WalkMinPoints)
                    X->m_Walk = 0;
                if (X->m_Walk)
                    X->ResetWalk();
                else
                    complete = stride == 1;
                std::vector<GPointDouble*> found;
                for (long s = 0; s < N; s += stride) {
                    GVector3* normal = nullptr;
                    GVector3 buffer;
                    GPointDoubleCol sample;
                    if (X->GetSample(s, normal, buffer, sample) != 0) {
                        complete = true;
                        break;
                    }
                    found.clear();
                    for (size_t m = 0; m < n; ++m) {
                        // Edges settled in stage 3a are negative and so give no pairs here.
                        if (m == ki || !(X->m_Row[m] > 0.0f))
                            continue;
                        GPointDouble* match = nullptr;
                        if (records[m]->FindMatch(&context, sample, X->m_Kind, normal, &match))
                            found.push_back(match);
                    }
                    if (found.empty())
                        continue;
                    // Takes ownership of the target and adds a copy of the sample at the same
                    // index, since the alignment reads both tables as pairs.
                    auto addPair = [&](GPointDouble* target) {
                        T.RecordNewElm_I(target);
                        Pp.RecordNewElm_I(new GPointDouble(sample));
                        const float e2 = float(GPointDouble::DistSquare(*target, sample));
                        sum2 += e2;
                        sum += std::sqrt(e2);
                    };
                    if (found.size() < 2) {
                        addPair(found[0]);
                    } else {
                        // Several matches become one averaged target, x = 1 and x = 3 giving 2, so
                        // a sample counts once however many entities it meets.
                        double x = 0, y = 0, z = 0;
                        for (GPointDouble* f : found) {
                            x += f->x;
                            y += f->y;
                            z += f->z;
                            delete f;
                        }
                        const double c = double(found.size());
                        addPair(new GPointDouble(x / c, y / c, z / c));
                    }
                }
                if (T.m_Count == 0)
                    continue;
                Matrix3x4 U;
                U.InitBestAlign(T, Pp, 0);
                const GPointDouble L = *X->m_Matrix * X->m_SampleCloud->m_Header.GetLowerPoint();
                const GPointDouble H = *X->m_Matrix * X->m_SampleCloud->m_Header.GetUpperPoint();
                const double dx = H.x - L.x, dy = H.y - L.y, dz = H.z - L.z;
                GPointDouble Cn[8];
                double largest = 0, smallest = 1e300;
                for (int i = 0; i < 8; ++i) {
                    // The bits of i pick the far side, 4 for x, 2 for y and 1 for z. The spread of
                    // the corner motions tells a plain shift from a turn.
                    Cn[i] = GPointDouble(L.x + ((i & 4) ? dx : 0), L.y + ((i & 2) ? dy : 0), L.z + ((i & 1) ? dz : 0));
                    const double m = GPointDouble::Distance(U * Cn[i], Cn[i]);
                    largest = std::max(largest, m);
                    smallest = std::min(smallest, m);
                }
                motionSum += largest;
                const float mean = sum / float(T.m_Count);
                const float rms = std::sqrt(sum2 / float(T.m_Count));
                meanSum += mean;
                if (X->m_Rms)
                    *X->m_Rms = rms;
                if (X->m_Mean)
                    *X->m_Mean = mean;
                Matrix3x4 inc;
                // Each entity goes half the way because its partners move in the same pass: a gap
                // of 2 between two entities closes by 1 from either side.
                auto half = [&](const GPointDouble& c) {
                    const GPointDouble u = U * c;
                    return GPointDouble((c.x + u.x) / 2, (c.y + u.y) / 2, (c.z + u.z) / 2);
                };
                if (largest != smallest) {
                    int i1, i2;
                    // Picks the corners along the two longer edges, leaving out the shortest, to
                    // define the turn well. Sizes 10, 2, 5 give i1 = 4 and i2 = 1.
                    if (dx < dy) {
                        i1 = 2;
                        i2 = dx < dz ? 1 : 4;
                    } else {
                        i1 = 4;
                        i2 = dy <= dz ? 1 : 2;
                    }
                    inc.InitAlign(half(Cn[0]), half(Cn[i1]), half(Cn[i2]), Cn[0], Cn[i1], Cn[i2]);
                } else if (largest != 0) {
                    inc = Matrix3x4(half(Cn[0]) - Cn[0]);
                }
                *increments[ki] = inc;
                long from = long(ki), none = -1;
                PropagateMotion(increments, from, none, inc, context.m_Inverses, rows);
                // When the caller asked for the pairs, those of the last entity handled stay in
                // its tables.
                if (!context.m_TargetsOut) {
                    DeletePoints(T);
                    DeletePoints(Pp);
                }
                if (!complete)
                    allComplete = false;
            }
            Matrix3x4 V;
            // Undoing the increment of entity 0 for all the others keeps it in place. If 0 should
            // shift by +1 and 1 by -1, entity 1 moves by -2.
            V.InitInverse(*increments[0]);
            for (size_t m = 1; m < n; ++m) {
                *matrices[m] = V * *increments[m] * *matrices[m];
                inverses[m]->InitInverse(*matrices[m]);
            }
            const double mean = meanSum / double(n), motion = motionSum / double(n);
            // Remaining distance relative to motion. It rises while the motion dies out faster
            // than the distance, and a fall means the passes no longer gain.
            const double c = motion > 0 ? mean / motion : 0;
            int64_t elapsed = VtnSteadyClock::NowMs() - start;
            // Avoids dividing by zero in the estimate of the steps.
            if (elapsed == 0)
                elapsed = 1;
            if (elapsed > budget)
                break;
            // Estimated passes left. A budget of 10000 with k = 4 and 2500 elapsed gives 20 - 4 +
            // 1 = 17.
            long steps = long(int64_t(budget) * (k + 1) / elapsed) - k + 1;
            if (steps <= 0)
                steps = 1;
            ++k;
            progress.RecalculateRatio(unsigned(steps));
            progress.Progress(1, 2);
            if (!allComplete) {
                if (c < c0 || mean < accuracy) {
                    // Sampling was partial, so it is refined instead of stopping. Resetting c0
                    // keeps the next pass from being judged against the coarser one.
                    S *= 2;
                    c0 = 0;
                } else {
                    c0 = c;
                }
            } else {
                // Dividing the accuracy by the steps left makes sure that the motion still to come
                // would add up to less than the accuracy.
                if (c < c0 || motion < accuracy / double(steps) || mean < accuracy)
                    break;
                c0 = c;
            }
            iteration += context.m_StepIndex != 0 ? 801 : 1;
        }
    } catch (...) {
        for (Matrix3x4* m : increments)
            delete m;
        if (!context.m_TargetsOut) {
            DeletePoints(localT);
            DeletePoints(localP);
        }
        throw;
    }
    for (Matrix3x4* m : increments)
        delete m;
    DeletePoints(localT);
    DeletePoints(localP);
}
