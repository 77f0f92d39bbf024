#include "core/meshops/iS3_BoolSplit.h"

#include "core/mesh/GPolyhedron.h"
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
        // Cut in place in 3D, one mesh per region between the lines. The
        // split into those meshes would free the search structure while the
        // other mesh's task may still be cutting: the caller frees it later,
        // beside work of its own.
        VoroRunContext run = VoroRunContext::FromLibrary();
        m_Pieces = GPolyhedron::SurfaceMeshContour(nullptr, m_Mesh, m_Lines, 0.0f, 2, 1, 3, 0.9999f, m_SubThermometer,
                                                   run, &m_Search);
    } catch (...) {
        if (m_Pieces)
            GPolyhedron::DestroyTable(m_Pieces, 1);
        m_Pieces = nullptr;
        // The errors MeshContour would raise.
        E_Exception::CatchToBuffer(nullptr);
    }
}
