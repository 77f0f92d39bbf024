#pragma once
// ReorgTriData: the per-triangle record of the diagonal-swap search, hung on
// the triangle's work link while a reorganisation (or a smoothing) runs.
// Directions and the normal are single precision: they only steer the
// search, and a record is small enough to stay in cache over a sweep.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

struct VTNCORE_API ReorgTriData {
    VTN_BLOCKPOOL_CLASS(ReorgTriData)

    enum : uint32_t {
        Stable = 1u,        // the last search from this triangle kept nothing
        Modified = 2u,      // changed by a kept swap
        UnitNormal = 4u,    // the normal is of unit length and current
        LowBits = 0xFFFu,   // flag bits and edge states cleared on creation
        Stored = 0x1000u,   // lies in an array of the caller, never deleted alone
        Touched = 0x2000u,  // swapped (a kept swap) since the bit was last cleared
        ValueTouched = 0x4000u,  // an edge value changed by a kept swap beside it, since then
        ValueLeft = 0x8000u,     // an edge value left changed by an undone swap beside it, since then
    };

    ReorgTriData() { Clear(); }
    void Clear();
    // Unit edge directions of t (copied negated from a neighbour whose record
    // has them, else computed) and the normal dir 0 x dir 1.
    void InitGeometry(GTriangle1* t, bool unitNormal);
    // The same with the choice made: copied[k], when not null, is the
    // neighbour's direction of edge k (taken negated); null computes it.
    void SetGeometry(const GTriangle1* t, const float* const copied[3], bool unitNormal);
    GVector3 Normal() const { return GVector3(m_Normal[0], m_Normal[1], m_Normal[2]); }
    GVector3 Dir(long k) const { return GVector3(m_Dir[k][0], m_Dir[k][1], m_Dir[k][2]); }
    // Inline: the swap search sets four directions and two normals for
    // every swap it weighs.
    void SetDir(long k, const GVector3& d)
    {
        m_Dir[k][0] = static_cast<float>(d.x);
        m_Dir[k][1] = static_cast<float>(d.y);
        m_Dir[k][2] = static_cast<float>(d.z);
        NoteValues(m_Dir[k], 3);
    }
    void SetNormal(const GVector3& n)
    {
        m_Normal[0] = static_cast<float>(n.x);
        m_Normal[1] = static_cast<float>(n.y);
        m_Normal[2] = static_cast<float>(n.z);
        NoteValues(m_Normal, 3);
    }

    // The geometry of records[k], which triangles[k] is linked to, as
    // InitGeometry(triangles[k], false) would make it for k = 0 to count - 1
    // in turn with each triangle linked just before its turn; for triangles
    // none of which was linked before, or is its own neighbour. The same
    // records bit for bit, made on the workers: an edge two of them share
    // takes its direction from the one that comes first, the other copying
    // it negated.
    static void InitLinkedGeometry(GTriangle1* const* triangles, ReorgTriData* records, size_t count);

    // Edge values still 0 (not computed) of t's linked edges, written into
    // this record (t's) and the neighbour's.
    void FillMissingValues(GTriangle1* t);
    // FillMissingValues on each of the count triangles in turn, with the
    // same outcome bit for bit; the edge values are weighed on the workers
    // first (each edge from the side that will take it, told by the
    // triangles' table positions), then taken in turn. With everyRecord
    // the list holds every triangle that has a record, in table order: when
    // none has a value yet and each edge's two sides link each other through
    // it alone, each edge's value is weighed and written to both sides on
    // the workers, in one pass.
    static void FillMissingValues(GTriangle1* const* triangles, size_t count, bool everyRecord = false);

    // False once any record of the process was given a direction or a
    // normal that is not a finite number (it stays false): while true, every
    // edge value weighed from records is a number.
    static bool AllFinite() { return !s_NonFinite.load(std::memory_order_relaxed); }
    // Clears t's work link and deletes its record unless Stored.
    static void Release(GTriangle1* t);

    // The record on t's work link (null when none). Inline: the swap search
    // reads it for every edge it weighs.
    static ReorgTriData* Of(const GTriangle1* t) { return t ? static_cast<ReorgTriData*>(t->m_Link) : nullptr; }

    static std::atomic<bool> s_NonFinite;

private:
    // The unit direction of t's edge k from its vertices.
    static void EdgeDirection(const GTriangle1* t, long k, float direction[3]);
    // The normal from the directions (of unit length with unitNormal).
    void FinishGeometry(bool unitNormal);
    // Whether FillMissingValues of every record's triangle, in table order,
    // may write each edge's value from one side to both: every triangle of
    // the list has a record, the list is in table order, no value is set
    // yet, and each shared edge links its two sides through it alone.
    static bool CommonCase(GTriangle1* const* triangles, size_t count);

public:
    static void NoteValues(const float* v, int n) { NoteResidue(Residue(v, n, 0.0f)); }
    // x - x is 0 for every finite x and not a number otherwise, so one
    // comparison tests them all: Residue adds those of v's n values to
    // sum, and NoteResidue notes a sum that is not 0 (the swap search notes
    // six vectors a swap with one comparison).
    static float Residue(const float* v, int n, float sum)
    {
        for (int k = 0; k < n; ++k)
            sum += v[k] - v[k];
        return sum;
    }
    static void NoteResidue(float sum)
    {
        if (!(sum == 0.0f))
            s_NonFinite.store(true, std::memory_order_relaxed);
    }

    float m_Normal[3];
    float m_Dir[3][3];
    float m_Value[3];
    uint32_t m_Flags;
};
