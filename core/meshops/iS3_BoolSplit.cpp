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

void iS3_BoolSplit::DropCut()
{
    // The first piece is the mesh itself, which stays the caller's.
    if (m_Pieces) {
        for (unsigned long i = 0; i < m_Pieces->m_Count; ++i)
            if (m_Pieces->GetAt(i) != m_Mesh)
                delete m_Pieces->GetAt(i);
        m_Pieces->Clear();
        delete m_Pieces;
        m_Pieces = nullptr;
    }
    delete m_Search;
    m_Search = nullptr;
}

void iS3_BoolSplit::Run()
{
    try {
        // Cut in place in 3D, one mesh per region between the lines. The
        // split into those meshes would free the search structure while the
        // other mesh's task may still be cutting: the caller frees it later,
        // beside work of its own.
        for (unsigned round = 0;; ++round) {
            VoroRunContext run = VoroRunContext::FromLibrary();
            run.orderRound = round;
            m_Pieces = GPolyhedron::SurfaceMeshContour(nullptr, m_Mesh, m_Lines, 0.0f, 2, 1, 3, 0.9999f,
                                                       m_SubThermometer, run, &m_Search);
            if (run.constraintResult == 0 || !m_Recopy || round == Retries)
                break;
            DropCut();
            m_Mesh = m_Recopy();
        }
    } catch (...) {
        if (m_Pieces)
            GPolyhedron::DestroyTable(m_Pieces, 1);
        m_Pieces = nullptr;
        // The errors MeshContour would raise.
        E_Exception::CatchToBuffer(nullptr);
    }
}
