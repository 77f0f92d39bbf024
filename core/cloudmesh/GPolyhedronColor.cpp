// Vertex colours taken from the nearest points of coloured clouds.
#include <cmath>
#include <memory>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/spatial/SelPrcPnt.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"

// Gives each vertex the colour of the nearest cloud point within a distance, or a fallback colour.
// Clouds of type 2 or 3 are kept, merged into a temporary when there are several, and searched
// through an octree, with each vertex first taken into the cloud's stored coordinates. The result
// is 0 when done, 1 when a cloud was skipped or there was nothing to search, and 2 when something
// was thrown; vertices coloured before the throw keep their new colours.
long GPolyhedron::PutColorOnVertex(TableSimpleOf<GCloud> clouds, float distance, long force,
                                   unsigned char* defaultRGB, Thermometer* progress)
{
    try {
        ThermProgress steps(progress, VtnString("Computing object color..."), 100);
        long result = 0;
        TableSimpleOf<GCloud> coloured;
        for (unsigned long i = 0; i < clouds.m_Count; ++i) {
            GCloud* c = clouds.GetAt(i);
            if (c && (c->GetType() == 2 || c->GetType() == 3))
                coloured.RecordNewElm_I(c);
            else
                result = 1;
        }
        if (coloured.m_Count == 0 || coloured.GetAt(0)->GetNumber() == 0)
            return 1;
        GCloud* source = coloured.GetAt(0);
        std::unique_ptr<GCloud> merged;
        if (coloured.m_Count > 1) {
            merged = std::make_unique<GCloud>(2);
            for (unsigned long i = 0; i < coloured.m_Count; ++i) {
                *merged += *coloured.GetAt(i);
                steps.Progress(1, 2);
            }
            source = merged.get();
        }
        source->OptimStructEnable(1);
        CloudOctree* octree = source->OptimStructGet();
        if (!octree)
            return 1;
        steps.Progress(1, 2);

        // Changed only after the early returns, so a call without a usable cloud leaves the mesh
        // type as it was.
        if (m_Type == 1)
            SetType(3);
        else if (m_Type != 2 && m_Type != 3)
            SetType(2);
        double radius = distance;
        // The negated test also catches NaN. A mesh whose largest dimension is 50 then gets a
        // radius of 0.5.
        if (!(radius > 0.0))
            radius = GetMaxDimension() / 100.0;
        // The octree holds the points as stored: world / scale - origin.
        const double scale = source->m_Header.m_Scale != 0.0 ? source->m_Header.m_Scale : 1.0;
        // Squared distance in stored units: radius 0.5 at scale 0.1 gives 0.25 / 0.01 = 25, the
        // square of 5 stored units.
        const float bound = static_cast<float>(radius * radius / (scale * scale));
        const unsigned char grey[3] = {128, 128, 128};
        const unsigned char* fallback = defaultRGB ? defaultRGB : grey;

        steps.RecalculateRatio(static_cast<unsigned>(m_Vertices.GetCount()));
        for (unsigned long i = 0; i < m_Vertices.GetCount(); ++i) {
            GVertex1& v = *m_Vertices.GetAt(i);
            GPointSimple stored;
            WorldToCloudLocal(v, scale, source->m_Header.m_Origin, stored);
            // A point exactly at the radius still counts.
            SelPrcPnt nearest(GPointDouble(stored), std::nextafter(bound, 2.0f * bound + 1.0f), 0.0f);
            SelectHit best{nullptr, 0.0f};
            VoxOcUtil3D::Cell root;
            octree->RootCell(root);
            VoxOcUtil3D::Explore(&root, &nearest, nullptr, nullptr, &best);
            const auto* point = static_cast<const GPointSimpleCol*>(best.element);
            // A nearest point without a type 1 colour counts as no point. The fallback then
            // replaces an existing vertex colour only when force is 1.
            if (point && point->color.GetType() == 1) {
                unsigned char rgb[3];
                point->color.GetRGB(rgb);
                v.color.SetRGB(rgb);
            } else if (force == 1 || v.color.GetType() != 1) {
                v.color.SetRGB(fallback);
            }
            steps.Progress(1, 2);
        }
        return result;
    } catch (...) {
        return 2;
    }
}
