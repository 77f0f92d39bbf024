// Completion of the per-vertex decimation records of a whole mesh.
#include "core/meshproc/GPolyhedronDecimationData.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GPCritere.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// The vertex positions each task of OverVertices takes.
constexpr std::size_t OverVerticesSlice = 4096;

// Runs fn(first, last) over the vertex positions in slices on the workers;
// each vertex's work writes its own record only. The error of the lowest
// slice that failed is raised again here, as the loop in table order would
// have raised it first.
template <class Fn>
void OverVertices(std::size_t n, const Fn& fn)
{
    constexpr std::size_t Slice = OverVerticesSlice;
    const std::size_t slices = (n + Slice - 1) / Slice;
    std::vector<std::exception_ptr> failed(slices);
    VtnParallelSlices(
        slices,
        [&](std::size_t a, std::size_t b) {
            for (std::size_t s = a; s < b; ++s) {
                try {
                    fn(s * Slice, std::min(n, (s + 1) * Slice));
                } catch (...) {
                    failed[s] = std::current_exception();
                }
            }
        },
        1);
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

enum class Form { Full, KeyOnly, Deferred };

// The criteria of one vertex's record, which holds the vertex's triangles
// and neighbours: they read those and the positions around it only.
void InitRecord(GPCritere& r, GVertex1& v, double c, Form form)
{
    constexpr double Pi = 3.141592653589793;
    r.m_Correction = c;
    if (r.m_State == GPCritere::Fixed) {
        r.m_AngleSum = Pi;
        r.m_NormalAngleSum = 0.0;
        r.m_Curvature = 0.0;
        r.m_MeanCurvature = 0.0;
        r.m_Planarity = 1.0;
        r.m_Plane = GVector4(1.0, 1.0, 1.0, 0.0);
        r.m_MeanNormalAngle = Pi / 2.0;
        r.m_PlaneDistance = 0.0;
    } else if (form == Form::KeyOnly) {
        r.m_KeyOnly = true;
        GPCritere::CalculCurvatureKey(v);
    } else {
        GPCritere::CalculCourburePoint(v);
        GPCritere::CalculPlanPoint(v);
        r.m_Deferred = form == Form::Deferred;
    }
}

// DecimationDataInit, or its reduction or spike removal form; visit, when
// given, sees each vertex with a record after its record is made. Whether
// every vertex kept its table position.
bool InitRecords(GPolyhedron& mesh, double c, Form form,
                 const std::function<void(std::size_t, GVertex1&)>* visit = nullptr)
{
    const std::size_t n = mesh.m_Vertices.GetCount();
    // The vertices without a record, listed by each slice of the pass below
    // in table order.
    std::vector<std::vector<GVertex1*>> unused((n + OverVerticesSlice - 1) / OverVerticesSlice);
    // Each vertex's criteria read the positions and fans around it only.
    OverVertices(n, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            GPCritere* r = GPCritere::Of(v);
            if (!r) {
                unused[first / OverVerticesSlice].push_back(v);
                continue;
            }
            InitRecord(*r, *v, c, form);
            if (visit)
                (*visit)(i, *v);
        }
    });
    bool kept = true;
    for (const std::vector<GVertex1*>& slice : unused)
        for (GVertex1* v : slice) {
            mesh.m_Vertices.RemoveElm(v, 0);
            delete v;
            kept = false;
        }
    if (form != Form::Full)
        return kept;
    // The angle criterion compares each vertex's plane with its neighbours',
    // so every plane must exist first.
    OverVertices(mesh.m_Vertices.GetCount(), [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
                GPCritere::CalculAnglePoint(*v);
        }
    });
    return kept;
}

}  // namespace

void GPolyhedron::DecimationDataInit(double c)
{
    InitRecords(*this, c, Form::Full);
}

void GPCritere::DataInitKeyOnly(GPolyhedron& mesh)
{
    InitRecords(mesh, 0.0, Form::KeyOnly);
}

bool DataInitKeyOnlyVisiting(GPolyhedron& mesh, const std::function<void(std::size_t, GVertex1&)>& visit)
{
    return InitRecords(mesh, 0.0, Form::KeyOnly, &visit);
}

void GPCritere::DataInitDeferred(GPolyhedron& mesh, double c)
{
    InitRecords(mesh, c, Form::Deferred);
}

void DataInitKeyOnlyOf(GVertex1& v)
{
    InitRecord(*GPCritere::Of(&v), v, 0.0, Form::KeyOnly);
}
