#include "core/meshops/iS3_BoolSplit.h"

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshing/VoroRunContext.h"
#include "core/runtime/E_Exception.h"

iS3_BoolSplit::iS3_BoolSplit(GPolyhedron* mesh, TableSimpleOf<GMultiLine>* lines, float fraction,
                             Thermometer* parent)
    : VtnThreadFunc(fraction, parent), m_Mesh(mesh), m_Pieces(nullptr), m_Lines(lines), m_Search(nullptr)
{
}

void iS3_BoolSplit::Run()
{
    try {
        // Cut in place in 3D, one mesh per region between the lines.
        VoroRunContext run = VoroRunContext::FromLibrary();
        m_Mesh->ClearContourZone(m_Lines, 0.0f);
        GPolyhedron::SurfaceMeshContourCore(nullptr, m_Mesh, m_Lines, 0.0f, 2, 1, 3, 1, 1, 0.9999f, m_SubThermometer,
                                            run);
        // The split into pieces would free the search structure here, while
        // the other mesh's task may still be cutting: the caller frees it
        // later, beside work of its own.
        m_Search = static_cast<GTriangle1Search*>(m_Mesh->OptimStruct(2, 1, nullptr));
        m_Mesh->m_Search = nullptr;
        m_Pieces = m_Mesh->ExplodePieces(0);
    } catch (...) {
        if (m_Pieces)
            GPolyhedron::DestroyTable(m_Pieces, 1);
        m_Pieces = nullptr;
        // The errors MeshContour would raise.
        E_Exception::CatchToBuffer(nullptr);
    }
}
