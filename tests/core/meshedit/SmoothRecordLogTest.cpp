#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/meshedit/SmoothRecordLog.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// The fans and rings of every record, in table order.
std::vector<std::vector<const void*>> Tables(const std::vector<GVertex1>& vertices)
{
    std::vector<std::vector<const void*>> out;
    for (const GVertex1& v : vertices) {
        const SmoothVertexData* d = SmoothVertexData::Of(&v);
        std::vector<const void*> row;
        for (unsigned long k = 0; k < d->m_Triangles.m_Count; ++k)
            row.push_back(d->m_Triangles.GetAt(k));
        row.push_back(nullptr);
        for (unsigned long k = 0; k < d->m_Vertices.m_Count; ++k)
            row.push_back(d->m_Vertices.GetAt(k));
        out.push_back(row);
    }
    return out;
}

}  // namespace

// Changes noted in a log and applied afterwards leave every record with the
// tables, in the same order, that the changes made one by one leave: on one
// worker and on several (where the records are shared out by page, each
// owner's changes listed apart as they are noted, and each owner applies its
// own in order, on the workers for a long log and one owner after the other
// for a short one). The changes are many, on few records, and mix gains and
// losses (a loss moves the last entry into the hole, so the order of a
// record's changes shows in its tables); some losses name entries that are
// absent. Without an open log the changes apply at once.
TEST(SmoothRecordLog, AppliedChangesMatchTheChangesMadeInTurnOnAnyWorkerCount)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    // The triangles are only stored and compared, never read.
    std::vector<std::uint64_t> triangleRoom(8);
    std::vector<GTriangle1*> triangles(8);
    for (std::size_t k = 0; k < triangles.size(); ++k)
        triangles[k] = reinterpret_cast<GTriangle1*>(&triangleRoom[k]);
    std::vector<GVertex1> rings(8);
    struct Step {
        std::size_t record, triangle, ring;
        bool gain;
    };
    struct Case {
        std::size_t records, changes;
        bool reserved;
    };
    // A long log (applied on the workers) and a short one (applied on the
    // calling thread, one owner's list after the other), each also with room
    // reserved for a quarter of its changes, so that every owner's list
    // fills up and then grows.
    for (const Case& c : {Case{3000, 60000, false}, Case{300, 1500, false}, Case{3000, 60000, true},
                          Case{300, 1500, true}}) {
        std::mt19937 rng(11);
        std::vector<Step> steps(c.changes);
        for (Step& s : steps)
            s = Step{rng() % c.records, rng() % 8, rng() % 8, rng() % 3 != 0};

        auto run = [&](int workers) {
            std::vector<GVertex1> vertices(c.records);
            for (GVertex1& v : vertices)
                SmoothVertexData::Init(&v, 4);
            if (workers > 0) {
                VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
                SmoothRecordLog log;
                EXPECT_EQ(SmoothRecordLog::Current(), &log);
                if (c.reserved)
                    log.Reserve(c.changes / 4);
                for (const Step& s : steps)
                    (s.gain ? SmoothVertexData::Gain : SmoothVertexData::Lose)(&vertices[s.record],
                                                                              triangles[s.triangle], &rings[s.ring]);
                EXPECT_EQ(log.Size(), c.changes);
                std::size_t entries = 0;
                for (const auto& row : Tables(vertices))
                    entries += row.size() - 1;
                EXPECT_EQ(entries, 0u) << "nothing applied before Apply";
                log.Apply();
                EXPECT_EQ(log.Size(), 0u);
            } else {
                EXPECT_EQ(SmoothRecordLog::Current(), nullptr);
                for (const Step& s : steps)
                    (s.gain ? SmoothVertexData::Gain : SmoothVertexData::Lose)(&vertices[s.record],
                                                                              triangles[s.triangle], &rings[s.ring]);
            }
            const auto tables = Tables(vertices);
            for (GVertex1& v : vertices)
                SmoothVertexData::Release(&v);
            return tables;
        };
        const auto inTurn = run(0);
        for (int workers : {1, 2, 8})
            EXPECT_EQ(run(workers), inTurn) << workers << " workers, " << c.changes << " changes";
    }
    EXPECT_EQ(SmoothRecordLog::Current(), nullptr);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}
