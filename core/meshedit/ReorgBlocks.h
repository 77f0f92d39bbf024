#pragma once
// ReorgBlocks: the triangles of a swap reorganisation cut into blocks by the
// cells of a spatial grid, so that the blocks can be searched on several
// workers at once. A swap may be made inside a block only when each of its
// four corners has its whole fan in that block: it then writes (triangles,
// their records, the outer neighbours' links and records, the corners'
// triangle links) and reads (the fans walked around the apexes) nothing that
// a swap of another block can touch. A swap inside a block moves triangles
// of the block between fans of the block's own vertices, so the cut holds
// for as long as only such swaps are made.
//
// The cut depends on the mesh and the grid alone, never on the worker
// count: the blocks, and so the swaps found inside them, are the same on
// any number of workers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnCoreApi.h"

struct ReorgTriData;

class VTNCORE_API ReorgBlocks {
public:
    // No block: a vertex whose fan spans several blocks or meets a triangle
    // outside them.
    static constexpr int32_t Seam = -1;

    // A cell edge for about perBlock triangles a cell: the cells a smooth
    // surface crosses hold about 2 / 3 of their side squared of it.
    static double CellSize(GTriangle1* const* triangles, std::size_t n, double perBlock);

    // Cuts triangles[0..n) (records[k] being triangles[k]'s record, the
    // array every record of the reorganisation lies in) by the cells of a
    // grid of that cell size, shifted by shift cell sizes on every axis.
    // Blocks are numbered in the order of their first triangle, and each
    // lists its triangles in array order.
    void Cut(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n, double cellSize,
             double shift);
    // Cut with the centroids of the triangles that Remeasure left for every
    // block of the last cut (of the same triangles), rather than reading
    // them anew.
    void CutRemeasured(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n, double cellSize,
                       double shift);
    // Once block k is searched (its triangles change no more until the next
    // cut): its triangles' centroids and their bounds for CutRemeasured.
    // Writes only what is block k's: blocks may be remeasured at once.
    void Remeasure(std::size_t k, GTriangle1* const* triangles);
    // Cut with the cell size CellSize(triangles, n, perBlock) gives, its
    // areas read in the same hand-over as the centroids; returns that size.
    double CutSized(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n, double perBlock,
                    double shift);

    std::size_t Count() const { return m_Start.empty() ? 0 : m_Start.size() - 1; }
    // Positions in the array of block k's triangles, ascending.
    const uint32_t* Begin(std::size_t k) const { return m_Members.data() + m_Start[k]; }
    const uint32_t* End(std::size_t k) const { return m_Members.data() + m_Start[k + 1]; }
    // The block of the triangle at a position of the array.
    int32_t BlockOf(std::size_t position) const { return m_Block[position]; }

    // Whether every corner of t has its whole fan in block. Inline, as the
    // two below: the searches ask them for every swap they weigh.
    bool CornersInside(int32_t block, const GTriangle1* t) const
    {
        return VertexBlock(t->m_Vertex[0]) == block && VertexBlock(t->m_Vertex[1]) == block &&
               VertexBlock(t->m_Vertex[2]) == block;
    }
    // Whether the swap of t's edge (t, its neighbour across the edge and the
    // neighbour's apex) may be made inside block. Reads the neighbour only
    // once t's corners are known to be in the block, and so the neighbour
    // with them.
    bool SwapInside(int32_t block, const GTriangle1* t, long edge) const
    {
        if (!CornersInside(block, t))
            return false;
        const GTriangle1* u = t->m_Neighbour[edge];
        if (!u)
            return false;
        const GVertex1* a = t->m_Vertex[edge];
        const GVertex1* b = t->m_Vertex[(edge + 1) % 3];
        for (const GVertex1* v : u->m_Vertex)
            if (v != a && v != b && VertexBlock(v) != block)
                return false;
        return true;
    }

private:
    // Cut, with the size worked out from the areas when perBlock is
    // positive; returns the size.
    double CutAt(GTriangle1* const* triangles, const ReorgTriData* records, std::size_t n, double cellSize,
                 double perBlock, double shift, bool remeasured);
    int32_t VertexBlock(const GVertex1* v) const
    {
        return v && v->m_Index < m_VertexBlock.size() ? m_VertexBlock[v->m_Index] : Seam;
    }

    std::vector<int32_t> m_Block;        // by array position
    std::vector<uint32_t> m_Start;       // block k's members: m_Start[k] to m_Start[k + 1]
    std::vector<uint32_t> m_Members;     // array positions, block by block
    std::vector<int32_t> m_VertexBlock;  // by vertex table position; Seam for a vertex of no triangle
    std::vector<GVector3> m_Centre;      // by array position
    std::vector<GVector3> m_Low;         // by block: the bounds of its centroids that Remeasure found
    std::vector<GVector3> m_High;
};
