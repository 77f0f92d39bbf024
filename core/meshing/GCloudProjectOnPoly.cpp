// Projection of a cloud on a mesh: every point to its nearest mesh point.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

long GCloud::ProjectOnPoly(const GPolyhedron& mesh, GCloud* out, Thermometer* progress, char* error)
{
    static const char OnDisk[] = "Error ! The output cloud cannot be on disk";
    bool fileOpen = false;
    try {
        ThermProgress steps(progress, VtnString("Projection cloud / mesh..."), 13);
        if (out) {
            if (out->m_OnDisk)
                throw E_Exception(OnDisk);
            out->Empty();
        }
        std::unique_ptr<Thermometer> sub(progress ? new Thermometer(0.3f, 1, progress) : nullptr);
        GTriangle1SearchOctree search(const_cast<GPolyhedron*>(&mesh), sub.get());
        sub.reset();
        if (m_OnDisk && !out)
            throw E_Exception(OnDisk);
        const unsigned long n = GetNumber();
        // The packed copy of the octree costs about what two near queries a
        // triangle save with it (far queries save more): from there on the
        // queries read the pack.
        if (n >= 2 * mesh.m_Triangles.GetCount())
            search.Pack();
        steps.RecalculateRatio(static_cast<unsigned int>(n > 0 ? n : 1));
        if (m_OnDisk) {
            OpenCloudFile();
            fileOpen = true;
        }
        const bool indexed = !out && OptimStructGet();
        // The points go in blocks whose nearest triangles are found together,
        // in space order on the workers; each point gets the triangle a query
        // of its own would get.
        constexpr unsigned long Block = 1ul << 18;
        std::vector<GPointDoubleCol> given;
        std::vector<GPointDouble> at;
        std::vector<GTriangle1*> nearest;
        std::vector<long> regions;
        for (unsigned long first = 0; first < n; first += Block) {
            const unsigned long count = std::min(Block, n - first);
            given.resize(count);
            at.resize(count);
            nearest.assign(count, nullptr);
            regions.assign(count, -1);
            for (unsigned long k = 0; k < count; ++k) {
                given[k] = GetPoint(first + k);
                at[k] = GPointDouble(given[k].x, given[k].y, given[k].z);
            }
            search.FindNearestMany(at.data(), count, 0.0f, 1e17, nearest.data(), regions.data(), nullptr);
            for (unsigned long k = 0; k < count; ++k) {
                GPointDouble q = at[k];
                if (const GTriangle1* t = nearest[k]) {
                    const long region = regions[k];
                    const GVertex1* const* v = t->m_Vertex;
                    GPointDouble proj = q;
                    if (region >= 3 && region <= 5)
                        proj = *v[region - 3];
                    else if (region >= 0 && region <= 2)
                        Util1::ProjPtLine(proj, q, *v[region], *v[(region + 1) % 3], 0);
                    else
                        Util1::ProjPtPlane(proj, *v[0], GVector3::GetNormal(*v[0], *v[1], *v[2], 0), q);
                    q = proj;
                }
                // Nothing found within 1e17: the point stays where it is.
                if (out) {
                    out->AddPointInMemory(GPointDoubleCol(q, given[k].color));
                } else {
                    GPointSimple* stored = GetPointPtr(first + k);
                    if (indexed)
                        OptimStructRemovePoint(stored);
                    WorldToCloudLocal(q, m_Header.m_Scale, m_Header.m_Origin, *stored);
                    if (indexed)
                        OptimStructAddPoint(stored, 1);
                }
                steps.Progress(1, 2);
            }
        }
        if (fileOpen)
            CloseCloudFile();
        return 0;
    } catch (...) {
        if (fileOpen)
            CloseCloudFile();
        return E_Exception::CatchToBuffer(error);
    }
}
