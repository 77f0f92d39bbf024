#pragma once
// SoupPlan: the whole-soup rebuild of a binary STL file, used by the topology
// rebuild (within the library only).
//
// The one-triangle-at-a-time rebuild gives results that depend on the order
// of the triangles only through a few situations: corners that weld within
// the tolerance without being equal, an edge of three or more triangles, a
// triangle given twice, and a vertex whose fan closes while more triangles
// at its place are still to come. A whole soup in memory shows at once
// whether any of them can arise. When none can, welding is equality of
// coordinates, every edge of two triangles gets linked when its second
// triangle comes, and what is left to the order is which piece absorbs which
// and which way each piece ends up turned: that is replayed over flat arrays
// with a union-find that keeps the turn of each piece, and the mesh is built
// once with its final corners and links. The analysis runs on the worker
// pool; the replay follows the order of the file. When any situation
// arises, the soup goes through the one-at-a-time rebuild instead.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/runtime/WorkArray.h"

class GPolyhedron;

class SoupPlan {
public:
    SoupPlan(RawWorkArray<float>& corners, double tolerance) : m_Xyz(corners), m_Tolerance(tolerance) {}

    // Whether the soup is free of every order-dependent situation; fills
    // the plan when it is.
    bool Analyse();
    // Triangles dropped as non-finite or degenerate.
    long Dropped() const { return m_Dropped; }
    // Builds the work mesh (new and empty): vertices, triangles in file
    // order with their final corners and links, each triangle's work link
    // naming its piece (the same for all when no triangle was turned: the
    // links alone then tell the pieces apart).
    void Build(GPolyhedron* mesh);
    // Frees every work array.
    void Release();

private:
    bool Weld();
    bool NoNearPositions();
    void DropDegenerate();
    bool FindPartners();
    void Replay();

    uint32_t Find(uint32_t t, uint32_t& flip);

    RawWorkArray<float>& m_Xyz;
    double m_Tolerance;
    std::size_t m_N = 0;
    long m_Dropped = 0;
    RawWorkArray<uint8_t> m_Kept;       // per triangle
    RawWorkArray<uint32_t> m_Pos;       // per corner: its position (welded vertex)
    uint32_t m_PositionCount = 0;
    RawWorkArray<uint32_t> m_AnyCorner; // per position: a corner there
    // Per position: the coordinates of its first corner in a kept triangle,
    // which its vertex copies, and whether a kept triangle uses it.
    RawWorkArray<float> m_VertexXyz;
    RawWorkArray<uint8_t> m_Used;
    RawWorkArray<uint32_t> m_Offset;    // per position + 1: start of its corners in m_Incident
    // Corners of kept triangles, by position, each with the positions of
    // the next and the previous corner of its triangle.
    struct Incident {
        uint32_t corner, next, previous;
    };
    RawWorkArray<Incident> m_Incident;
    // Per corner i: the partner across edge i, 8 x triangle + 2 x its edge
    // slot + 1 when it runs the edge the same way.
    RawWorkArray<uint32_t> m_Partner;
    // Replay: union-find of pieces with the turn of each triangle relative
    // to its parent (the root's bit is its own turn), and the edges left
    // free because their partner could not be turned to agree.
    WorkArray<uint32_t> m_Parent;
    WorkArray<uint32_t> m_Size;
    WorkArray<uint8_t> m_Bits;       // bit 0 turn, bits 1-3 read edges left free
    // Every link joins two triangles that already agree: no replay.
    bool m_Agreeing = false;
};
