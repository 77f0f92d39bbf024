// Laying a polyline onto a triangle mesh.
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

// Replaces the content of the table by its pieces joined where their ends
// meet.
void JoinPieces(TableSimpleOf<GMultiLine>& out)
{
    // The joined polylines arrive in a separate table, so out can be emptied before it is
    // refilled. The table object behind out has to survive that emptying, because the loop writes
    // to it again.
    TableSimpleOf<GMultiLine>* joined = GMultiLine::Chain(out, 0.0f);
    GMultiLine::DestroyTable(&out, 0);
    for (unsigned long i = 0; i < joined->m_Count; ++i)
        out.RecordNewElm_I((*joined)[i]);
    delete joined;
}

}  // namespace

// Vertices that hit the mesh are gathered into the current piece, and the first miss after a hit
// ends that piece. Hit, hit, miss, hit gives two pieces before joining and a result of 1, while
// misses before the first hit leave it at 0. An exception gives 2.
long GMultiLine::ProjectOnPoly(GPolyhedron& mesh, const GVector3* dir, TableSimpleOf<GMultiLine>*& out, char* error,
                               long mode, unsigned options) const
{
    try {
        long result = 0;
        std::unique_ptr<GMultiLine> current;
        // A table passed in by the caller is kept and added to, so its earlier polylines also go
        // through JoinPieces.
        auto finish = [&] {
            if (!out)
                out = new TableSimpleOf<GMultiLine>();
            if (current)
                out->RecordNewElm_I(current.release());
        };
        if (mode == 0) {
            for (uint32_t i = 0; i < m_Count; ++i) {
                GPointDouble p;
                GTriangle1* triangle = nullptr;
                if (m_Vertices[m_Start + i]->ProjectOnPoly(mesh, dir, p, triangle, error, options, nullptr) == 0) {
                    if (!current)
                        current.reset(new GMultiLine());
                    current->InsertLast(p, 0.0f);
                } else if (current) {
                    // Releasing the piece leaves current null, so further misses do nothing until
                    // another hit.
                    finish();
                    result = 1;
                }
            }
        }
        finish();
        JoinPieces(*out);
        return result;
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return 2;
    }
}
