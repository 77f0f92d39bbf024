// Projection of a cloud on a mesh: every point to its nearest mesh point.
#include <memory>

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
        steps.RecalculateRatio(static_cast<unsigned int>(n > 0 ? n : 1));
        if (m_OnDisk) {
            OpenCloudFile();
            fileOpen = true;
        }
        const bool indexed = !out && OptimStructGet();
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDoubleCol p = GetPoint(i);
            GPointDouble q(p.x, p.y, p.z);
            long region = -1;
            double d2 = 0;
            if (const GTriangle1* t = search.FindNearest(q, 0.0f, &region, &d2, 1e17)) {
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
                out->AddPointInMemory(GPointDoubleCol(q, p.color));
            } else {
                GPointSimple* stored = GetPointPtr(i);
                if (indexed)
                    OptimStructRemovePoint(stored);
                WorldToCloudLocal(q, m_Header.m_Scale, m_Header.m_Origin, *stored);
                if (indexed)
                    OptimStructAddPoint(stored, 1);
            }
            steps.Progress(1, 2);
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
