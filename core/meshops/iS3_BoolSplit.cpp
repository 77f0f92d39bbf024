#include "core/meshops/iS3_BoolSplit.h"

#include "core/mesh/GPolyhedron.h"

iS3_BoolSplit::iS3_BoolSplit(GPolyhedron* mesh, TableSimpleOf<GMultiLine>* lines, float fraction,
                             Thermometer* parent)
    : VtnThreadFunc(fraction, parent), m_Mesh(mesh), m_Pieces(nullptr), m_Lines(lines)
{
}

void iS3_BoolSplit::Run()
{
    try {
        // Cut in place in 3D, one mesh per region between the lines.
        m_Pieces = GPolyhedron::MeshContour(nullptr, nullptr, m_Mesh, m_Lines, 0.0f, 2, 1, m_SubThermometer, nullptr,
                                            1, 0.9999f);
    } catch (...) {
        if (m_Pieces)
            GPolyhedron::DestroyTable(m_Pieces, 1);
        m_Pieces = nullptr;
        throw;
    }
}
