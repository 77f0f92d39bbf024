// Remeshing towards an edge length: passes of smoothing, subdivision and
// projection onto a reference cloud, the working size halving each pass.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/meshops/RemeshDevVertexData.h"
#include "core/meshops/RemeshJob.h"
#include "core/meshops/RemeshSupport.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/Thermometer.h"

namespace {

// Moves every vertex that reference points reach along its fan's mean
// normal by their mean signed deviation; a vertex no point reaches is
// deselected and stays where it is from then on.
void Project(GPolyhedron& mesh, GCloud& reference, float tolerance, short borderMode, TableCluster& store,
             Thermometer* thermo)
{
    mesh.m_Type = 0;
    GPolyhedron::DevAttachVertexData(mesh, store, 1);
    try {
        GTriangle1SearchOctree::AttachOverBox(mesh);
        RemeshJob job;
        job.m_Mesh = &mesh;
        job.m_Reference = &reference;
        // This is read only after AttachOverBox has run, since the job needs the structure
        // attached for the mesh's present shape.
        job.m_Search = mesh.m_Search;
        job.m_Restrict = false;
        job.m_Tolerance = tolerance;
        job.m_Thermo = thermo;
        job.Run();
        mesh.OptimStruct(0, 2, nullptr);
    } catch (...) {
        mesh.OptimStruct(0, 2, nullptr);
        // The records belong to the caller's store, so no vertex may keep its pointer when the
        // exception leaves; the caller may carry on with this mesh in another pass.
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
            mesh.m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
        throw;
    }
    // Moves are gathered first and added after the loop, so each fan's normal is computed from
    // unmoved positions and the result does not depend on vertex order. A vertex skipped below
    // relies on its entry being zero.
    std::vector<GVector3> moves(mesh.m_Vertices.GetCount());
    TableSimpleOf<GTriangle1> fan;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        const auto* rec = static_cast<const RemeshDevVertexData*>(v->m_WorkPtr);
        // Cleared before the first continue, so skipped vertices lose their pointer too.
        v->m_WorkPtr = nullptr;
        if (!v->m_Triangle || !rec)
            continue;
        if (v->color.GetValueF() <= 0.0f) {
            v->SetAttribSelect(0);
            continue;
        }
        fan.Clear();
        fan.RecordNewElm_I(v->m_Triangle);
        v->m_Triangle->TriangleAroundVertex(v, fan, false, 0);
        GSolidAngle cone(-0.999f);
        bool accepted = true, border = false;
        // Stops at the first normal the cone refuses. The border flag may then be incomplete,
        // which is harmless because a refused fan is skipped anyway.
        for (unsigned long f = 0; f < fan.m_Count && accepted; ++f) {
            GTriangle1* t = fan.GetAt(f);
            const GVector3 n = (*t->m_Vertex[1] - *t->m_Vertex[0]) ^ (*t->m_Vertex[2] - *t->m_Vertex[1]);
            accepted = cone.Insert(n) != 0;
            const long k = t->m_Vertex[0] == v ? 0 : (t->m_Vertex[1] == v ? 1 : 2);
            // The two edges meeting at v are k and k + 2 modulo 3: for k = 1 these are 1 and 0,
            // and edge 2 lies opposite. A missing neighbour on either puts v on the border.
            border |= !t->m_Neighbour[k] || !t->m_Neighbour[(k + 2) % 3];
        }
        if (!accepted || (border && borderMode == 0))
            continue;
        GVector3 n = cone.GetNormal();
        const double l = n.Norm();
        if (l == 0.0)
            continue;
        n /= l;
        const GVector3 dev(rec->m_Dev[0], rec->m_Dev[1], rec->m_Dev[2]);
        // Keeps only the part of the deviation along the unit normal: (1, 2, 3) with normal (0, 0,
        // 1) gives (0, 0, 3), so vertices do not slide sideways.
        moves[i] = n * (dev * n);
    }
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        v->x += moves[i].x;
        v->y += moves[i].y;
        v->z += moves[i].z;
    }
}

}  // namespace

// Works on a copy and leaves this mesh untouched; the caller owns the returned mesh. At most ten
// passes run, each measuring the mean edge afresh, and an unrepairable mesh ends the work early
// with what has been reached.
GPolyhedron* GPolyhedron::RemeshRefine(float size, short borderMode, short localReorg, GCloud* reference,
                                       Thermometer* thermo, float tolerance) const
{
    std::unique_ptr<GPolyhedron> result(new GPolyhedron(*this));
    // The negated test also catches a NaN size; the caller then gets a plain copy.
    if (result->m_Triangles.GetCount() == 0 || !(size > 0.0f))
        return result.release();
    GCloud sampled;
    GCloud* ref = reference;
    if (!ref) {
        // Samples the source mesh rather than the working copy, so every pass projects onto the
        // original shape and errors do not build up.
        Sample(size, sampled);
        ref = &sampled;
    }
    TableCluster store(sizeof(RemeshDevVertexData), 2000);
    float tol = tolerance;
    for (int pass = 0; pass < 10; ++pass) {
        double L = result->MeanEdgeLength();
        // A zero tolerance becomes the first pass's mean edge length and then stays fixed while
        // the edges shrink.
        if (tol == 0.0f)
            tol = static_cast<float>(L);
        if (pass > 0)
            L /= 2.0;
        // Tests the caller's pointer, not ref, so a cloud sampled from the mesh itself never
        // triggers this step. A return of 2 discards the working mesh for a fresh copy.
        if (pass == 0 && borderMode == 2 && reference) {
            auto sub = RemeshSupport::SubRange(thermo, 0.1f);
            char error[200] = "";
            if (Tolerance3DMesh(*reference, size / 2.0f, tol, tol, 0, 2, 0, 0, 1, *result, sub.get(), error) == 2)
                result.reset(new GPolyhedron(*this));
        }
        // The pass's share of the progress: all of it when one pass is
        // enough, less while the size is still far off. Each step then takes
        // its share of what remains of the pass.
        float w = 1.0f;
        if (size < L) {
            const double q = size / L;
            // With size 1, L = 4 gives q = 0.25 and a share of 0.0625, while L = 1.6 gives q =
            // 0.625 and 0.3.
            w = q > 0.5 ? 0.3f : static_cast<float>(q * q);
        }
        auto passRange = RemeshSupport::SubRange(thermo, w);
        try {
            {
                auto sub = RemeshSupport::SubRange(passRange.get(), 0.188f, true);
                Smoothing(*result, 1.0f, 1, 1, 0.0, 3, 0.0001, sub.get(), 61.0f, 60.0f);
            }
            {
                auto sub = RemeshSupport::SubRange(passRange.get(), 0.231f, true);
                // The maximum keeps the halved length from going below the requested size: with
                // size 1, L = 4 passes 4 and L = 0.5 passes 1.
                result->SubdivisPoly(static_cast<float>(std::max<double>(size, L)), borderMode, 0.9f, sub.get(),
                                     nullptr);
            }
            char text[BadIntegrityTextSize];
            if (result->BadIntegrity(nullptr, text, nullptr, 0) != 0 && !RemeshSupport::RepairByFusion(*result))
                return result.release();
            {
                auto sub = RemeshSupport::SubRange(passRange.get(), 0.075f, true);
                Smoothing(*result, 1.0f, 2, 1, 0.0, -1, 0.0001, sub.get(), 61.0f, 60.0f);
            }
            {
                // Merges two successive shares, 0.612 of the remainder and then 0.157 of what is
                // left, into about 0.673.
                auto sub = RemeshSupport::SubRange(passRange.get(), 1.0f - (1.0f - 0.612f) * (1.0f - 0.157f), true);
                Project(*result, *ref, tol, borderMode, store, sub.get());
            }
            {
                auto sub = RemeshSupport::SubRange(passRange.get(), 1.0f, true);
                // Without localReorg, 0.7 is used only when size exceeds L, the same condition
                // that ends the loop below.
                Smoothing(*result, 1.0f, 2, 1, 0.0, localReorg ? 3 : 0, (localReorg || size <= L) ? 0.0001 : 0.7,
                          sub.get(), 61.0f, 60.0f);
            }
        } catch (const E_Escape&) {
            // Rethrown so that the general handler cannot swallow it and start another pass.
            throw;
        } catch (const E_NotEnoughMemory&) {
            // Half a refinement is no result to put in the user's place.
            throw;
        } catch (...) {
            // The failure may have come from any step, so leftover working data is cleared before
            // the mesh is repaired and used again.
            DevFreeTriangleData(*result);
            for (unsigned long i = 0; i < result->m_Vertices.GetCount(); ++i)
                result->m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
            if (!RemeshSupport::RepairByFusion(*result))
                return result.release();
            // Equality also stops here, whereas after a successful pass it allows one more.
            if (size >= L)
                break;
            continue;
        }
        if (size > L)
            break;
    }
    // Undoes the deselection made by Project, which otherwise lasts across passes.
    for (unsigned long i = 0; i < result->m_Vertices.GetCount(); ++i)
        result->m_Vertices.GetAt(i)->SetAttribSelect(1);
    return result.release();
}
