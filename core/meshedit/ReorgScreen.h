#pragma once
// ReorgScreen: the swap searches of a pass weighed ahead on the workers,
// each over copies of the triangles around its start (GPolyhedron::
// ReorgScreen), so that at its turn a search proven to keep no swap need not
// be made: most searches try chains of swaps and undo them all.
//
// A proof holds at the start's turn while no swap since the weighing has
// changed a triangle the search read. Every kept swap marks the records it
// changes (ReorgTriData::Touched, ValueTouched beside it), an undone one
// that leaves an edge value changed marks that record (ValueLeft), and a
// weighed search notes the triangles it read (all within ScreenRadius steps
// of its start), so the turn looks for a mark on those. A triangle without a record that a swap
// relinks is read only beside one that the swap marks. The search's changes
// besides the triangles, undone or not (the vertices' triangle links, the
// smoothing records' changes), are then made from its notes, in order.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;
struct SmoothVertexData;

struct ReorgScreenNote {
    // Link: the vertex whose triangle link is set; Gain, Lose: the
    // smoothing record that gains or loses (found when weighed, so that the
    // turn does not go through the vertex again)
    union {
        GVertex1* v;
        SmoothVertexData* d;
    };
    GTriangle1* t;  // the original, never a copy
    GVertex1* w;
    // Link, Gain, Lose; Read: t read by the search, ReadShape: all of t but
    // its edge values
    int kind;
    enum : int { Link = 0, Gain = 1, Lose = 2, Read = 3, ReadShape = 4 };
};

struct ReorgScreenNotes {
    std::vector<ReorgScreenNote> notes;
    std::size_t changes = 0;  // the proven searches' notes of changes
};

class VTNCORE_API ReorgScreen {
public:
    // How far from its start a weighed search may read.
    static constexpr int ScreenRadius = 3;

    // Clears the Touched marks of the count records (all the records of the
    // mesh), then weighs on the workers the search from each starts[k] whose
    // top[k] is not below threshold.
    void Weigh(GTriangle1* const* starts, const float* top, float threshold, std::size_t count, long budget,
               double paralTol);
    // At starts[k]'s turn: true when its search is proven to keep nothing
    // and still reads what it read when weighed; its notes are then applied.
    bool Settled(std::size_t k) const;

    std::size_t Proven() const;
    // How many changes the proven searches replay at most (their notes of
    // changes): room for the log they are replayed into.
    std::size_t Changes() const;

    // On unless turned off, to compare with the searches all made in place.
    static bool Enabled();
    static void SetEnabled(bool on);

    // The search GPolyhedron::ReorgExplore makes from the ring of t (gain 0,
    // depth 0), weighed over copies of the triangles around t, changing
    // nothing shared (workers may weigh several at once while nothing changes
    // the mesh): true when it proves the search keeps no swap, its other
    // changes and the triangles it read then appended to notes. Made beside
    // the search itself (GPolyhedronReorganise.cpp), whose code it runs.
    // work: the room the copies are made in, one per slice of the weighing
    // (NewWork, freed by DeleteWork).
    struct Work;
    static Work* NewWork();
    static void DeleteWork(Work* work);
    // reads, when given, receives where the notes of the triangles it read
    // begin (they follow its other changes).
    static bool Search(GTriangle1* t, long budget, double paralTol, ReorgScreenNotes& notes, Work& work,
                       std::size_t* reads = nullptr);

private:
    static constexpr std::size_t Chunk = 256;
    static std::atomic<bool> s_Enabled;
    bool m_FiniteWhenWeighed = true;  // ReorgTriData::AllFinite(), which the searches read
    std::vector<uint8_t> m_Proven;
    // Notes of start k within its chunk's: its changes from m_Begin[k], the
    // triangles it read from m_Reads[k], to m_End[k].
    std::vector<uint32_t> m_Begin, m_Reads, m_End;
    std::vector<ReorgScreenNotes> m_Notes;  // by chunk
};
