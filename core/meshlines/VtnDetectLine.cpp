// Feature-line detector: construction of the per-vertex records, the
// candidate region, vertex queries and the deletions of the current and
// validated lines. The path searches live in VtnDetectLineSearch.cpp.
#include "core/meshlines/VtnDetectLine.h"

#include <cfloat>
#include <cmath>
#include <deque>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"

namespace {

// Marks a vertex without a usable curvature. Being huge, it would pass any threshold test, so it
// is compared for explicitly.
constexpr float NoValue = 2e37f;

// The edge weight from v to n: |cos| between the two triangles along the
// edge v -> n, 2 when no triangle of the fan holds that directed edge or the
// edge is a border.
float EdgeWeight(const GVertex1* v, const GVertex1* n, const TableSimpleOf<GTriangle1>& fan,
                 const std::vector<GVector3>& normals)
{
    // The two triangles sharing an edge run along it in opposite directions, so the start vertex
    // check picks the one that leaves v. With unit normals, a flat edge weighs 1 and a right-angle
    // fold 0; folds of 60 and 120 degrees both weigh 0.5. The value 2 lies above all of these and
    // so stays recognisable.
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        const GTriangle1* t = fan.GetAt(i);
        const long e = t->GetEdge(v, n);
        if (e < 0 || t->m_Vertex[e] != v)
            continue;
        const GTriangle1* across = t->m_Neighbour[e];
        if (!across)
            return 2.0f;
        return static_cast<float>(std::fabs(normals[t->m_Index] * normals[across->m_Index]));
    }
    return 2.0f;
}

// The mean edge length from a sample of at most about 10,000 triangles.
double MeanEdgeLength(const GPolyhedron& mesh)
{
    const unsigned long n = mesh.m_Triangles.GetCount();
    if (n == 0)
        return 0.0;
    // Up to 1,000 triangles are all measured. Above that the step grows with the mesh: 2,500
    // triangles give a step of 25 and 100 samples.
    unsigned long step = 1;
    if (n > 10000000ul)
        step = n / 10000;
    else if (n > 1000000ul)
        step = n / 1000;
    else if (n > 1000)
        step = n / 100;
    double sum = 0.0;
    unsigned long sampled = 0;
    for (unsigned long i = 0; i < n; i += step) {
        const GTriangle1& t = *mesh.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            sum += GPointDouble::Distance(*t.m_Vertex[k], *t.m_Vertex[(k + 1) % 3]);
        ++sampled;
    }
    // Shared edges are counted once for each sampled triangle. The division cannot be by zero,
    // since an empty mesh has returned already and triangle 0 is sampled in any other.
    return sum / (3.0 * static_cast<double>(sampled));
}

}  // namespace

VtnDetectLine::Record* VtnDetectLine::RecordOf(const GVertex1* v)
{
    // The constructor stores the record's address in the vertex, which makes this lookup
    // immediate. It holds only while nothing else reuses m_WorkPtr; a vertex with no record must
    // have null there.
    return static_cast<Record*>(v->m_WorkPtr);
}

VtnDetectLine::VtnDetectLine(GPolyhedron* mesh, long* status, Thermometer* progress)
    : m_Mesh(mesh), m_Tolerance(0.0), m_BandCounter(0), m_DetectionMode(Automatic), m_CurvatureMode(1)
{
    // Names the step in progress. An exception is swallowed below and the caller sees the number
    // of the step that failed; 0 is set as the very last action, so it means complete success.
    long stage = 1;
    if (status)
        *status = 1;
    if (!mesh)
        return;
    // Declared outside the try block so that both tables are deleted on success and on failure
    // alike.
    TableCluster* k2 = nullptr;
    TableCluster* k0 = nullptr;
    try {
        ThermProgress therm(progress, VtnString("Initializing feature line detection..."), 100);
        mesh->OptimStruct(1, 0, nullptr);

        stage = 2;
        // Gives each used vertex one triangle to start walking from, the last one listed that
        // holds it. The ring and fan walks below need this entry.
        for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it)
            for (GVertex1* v : (*it)->m_Vertex)
                v->m_Triangle = *it;
        therm.Progress(5, 4);

        stage = 3;
        const unsigned long nv = mesh->m_Vertices.GetCount();
        k2 = new TableCluster(4, 2000, nv, true);
        k0 = new TableCluster(4, 2000, nv, true);
        {
            std::unique_ptr<Thermometer> sub;
            if (progress)
                sub = std::make_unique<Thermometer>(0.75f, 1, progress);
            long method = 4;
            long smoothing = 2;
            long useMean = 0;
            TableCluster* table = k2;
            if (mesh->CurvatureGetTable(1, &method, &table, &smoothing, nullptr, nullptr, nullptr, &useMean,
                                        sub.get(), nullptr) != 0)
                throw E_InconsistentValue();
            // The second table repeats the calculation with smoothing 0 instead of 2, so k0 holds
            // the unsmoothed counterpart of k2.
            smoothing = 0;
            table = k0;
            if (mesh->CurvatureGetTable(1, &method, &table, &smoothing, nullptr, nullptr, nullptr, &useMean,
                                        sub.get(), nullptr) != 0)
                throw E_InconsistentValue();
        }

        stage = 4;
        // Normals are computed once per triangle and indexed by m_Index, as EdgeWeight needs them
        // again for each edge around each vertex.
        std::vector<GVector3> normals(mesh->m_Triangles.GetCount());
        for (auto it = mesh->m_Triangles.First(); it != mesh->m_Triangles.End(); ++it)
            normals[(*it)->m_Index] = (*it)->GetNormal(1);

        // Sized once, before any address is taken: the vertices keep pointers into this vector, so
        // a later reallocation would leave them dangling.
        m_Records.assign(nv, Record{});
        TableSimpleOf<GVertex1> ring;
        TableSimpleOf<GTriangle1> fan;
        for (unsigned long i = 0; i < nv; ++i) {
            GVertex1* v = mesh->m_Vertices.GetAt(i);
            Record& r = m_Records[i];
            r.vertex = v;
            // The neighbours of all vertices lie end to end in m_Ring, and each record keeps its
            // start and count. Rings of 6 and 5 neighbours start at 0 and 6, and the next one at
            // 11. Set even for a vertex without a triangle, which adds nothing.
            r.ringStart = static_cast<unsigned long>(m_Ring.size());
            v->m_WorkPtr = &r;
            if (!v->m_Triangle)
                continue;
            r.candidate = 1;
            r.cost = FLT_MAX;
            r.k2 = v->m_Index < k2->GetCount() ? *static_cast<float*>(k2->GetElm(v->m_Index)) : 0.0f;
            r.k0 = v->m_Index < k0->GetCount() ? *static_cast<float*>(k0->GetElm(v->m_Index)) : 0.0f;
            // The no-value mark is no curvature and so has no sign.
            r.positive = r.k2 > 0.0f && r.k2 != NoValue;
            ring.Clear();
            fan.Clear();
            v->m_Triangle->VerticesAroundVertex(v, &ring, true, 0, nullptr);
            fan.insert(v->m_Triangle);
            v->m_Triangle->TriangleAroundVertex(v, fan, true, 0);
            for (unsigned long k = 0; k < ring.m_Count; ++k) {
                m_Ring.push_back(ring.GetAt(k));
                // Pushed together with the neighbour, so a weight has the same position in
                // m_Weights as its vertex in m_Ring.
                m_Weights.push_back(EdgeWeight(v, ring.GetAt(k), fan, normals));
            }
            r.ringCount = ring.m_Count;
        }
        m_CurvatureMode = 1;
        therm.Progress(90, 4);

        m_BandCounter = 0;
        // A quarter of the mean edge length ties the tolerance to the mesh's own resolution; a
        // mesh without triangles gets 0.
        m_Tolerance = MeanEdgeLength(*mesh) / 4.0;
        m_DetectionMode = Automatic;
        stage = 0;
    } catch (...) {
    }
    delete k2;
    delete k0;
    if (status)
        *status = stage;
}

VtnDetectLine::~VtnDetectLine()
{
    try {
        DeleteData(2);
    } catch (...) {
    }
    // Another detector may since have been built on the same mesh, so only links that still lead
    // to this object's records are cleared. The mesh must outlive the detector, because its
    // vertices are touched here.
    for (Record& r : m_Records)
        if (r.vertex && r.vertex->m_WorkPtr == &r)
            r.vertex->m_WorkPtr = nullptr;
}

long VtnDetectLine::StartNewDetection(long level)
{
    try {
        if (level < 0 || level > 2)
            return 0;
        // Level 0 resets only the records listed in m_Reached, so its cost follows the size of the
        // last search and not of the mesh. Candidates, bands and validated marks stay as they are.
        if (level == 0) {
            for (uint32_t id : m_Reached) {
                Record& r = m_Records[id];
                r.reached = 0;
                r.cost = FLT_MAX;
                r.predecessor = nullptr;
            }
            m_Reached.clear();
            return 0;
        }
        m_Reached.clear();
        for (Record& r : m_Records) {
            r.reached = 0;
            r.cost = FLT_MAX;
            r.predecessor = nullptr;
            // Level 1 also reopens the candidate region to each vertex with a ring and forgets the
            // bands. Validated marks survive until level 2. The stored nodes, paths and validated
            // lines are not touched here; DeleteData handles those.
            if (level >= 1 && r.ringCount > 0) {
                r.candidate = 1;
                r.band = 0;
                r.branches = 0;
            }
            if (level >= 2)
                r.validated = 0;
        }
        if (level >= 1)
            m_BandCounter = 0;
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnDetectLine::ComputeCandidateVertex(GVertex1* seed, float* threshold, bool* sameSign, float* radius,
                                           bool reset, TableSimpleOf<GVertex1>* out)
{
    try {
        // With no criterion at all, the seed, reset and out are ignored and the result is the
        // number of records, not of candidates.
        if (!threshold && !sameSign && !radius) {
            // A vertex used by no triangle has no ring and stays out.
            for (Record& r : m_Records)
                r.candidate = r.ringCount > 0;
            return static_cast<long>(m_Records.size());
        }
        // Without a seed the whole mesh is filtered regardless of connection, the radius plays no
        // part and success returns 0. Unless reset is set, matches are added to the existing
        // candidates.
        if (!seed) {
            const float t = threshold ? std::fabs(*threshold) : 0.0f;
            if (reset)
                for (Record& r : m_Records)
                    r.candidate = 0;
            // The threshold's sign selects the wanted sign: -0.5 with sameSign keeps k2 of -0.5 or
            // below, while +0.5 keeps 0.5 or above.
            const bool wantPositive = threshold && *threshold > 0.0f;
            for (Record& r : m_Records) {
                // The no-value mark is no curvature: it passes no threshold.
                if (threshold && (r.k2 == NoValue || !(std::fabs(r.k2) >= t)))
                    continue;
                if (sameSign && *sameSign && (r.positive != 0) != wantPositive)
                    continue;
                r.candidate = 1;
                if (out)
                    out->RecordNewElm_I(r.vertex);
            }
            return 0;
        }
        Record* seedRecord = RecordOf(seed);
        if (!seedRecord)
            return -1;
        if (reset)
            for (Record& r : m_Records)
                r.candidate = 0;
        // Grows the region breadth first from the seed, which is taken without being tested
        // itself. The result is the number of vertices taken.
        std::deque<GVertex1*> queue;
        seedRecord->candidate = 1;
        queue.push_back(seed);
        long taken = 0;
        while (!queue.empty()) {
            GVertex1* v = queue.front();
            queue.pop_front();
            Record& r = *RecordOf(v);
            r.candidate = 1;
            ++taken;
            if (out)
                out->RecordNewElm_I(v);
            GVertex1* const* ring = Ring(r);
            for (unsigned long k = 0; k < r.ringCount; ++k) {
                GVertex1* y = ring[k];
                Record& ry = *RecordOf(y);
                // The candidate flag doubles as the visited mark. Without reset, vertices that
                // were candidates before the call are therefore neither counted nor crossed.
                if (ry.candidate)
                    continue;
                if (threshold) {
                    // The curvature mode chooses which table the threshold is tested on, but the
                    // sign compared below comes from k2 in both cases.
                    const float value = m_CurvatureMode == 1 ? ry.k2 : ry.k0;
                    if (value == NoValue || !(std::fabs(value) >= std::fabs(*threshold)))
                        continue;
                }
                if (sameSign && *sameSign && ry.positive != seedRecord->positive)
                    continue;
                // Measured in a straight line from the seed, not along the surface; a vertex
                // exactly at the radius is left out.
                if (radius && !(GPointDouble::Distance(*y, *seed) < *radius))
                    continue;
                // Marked when queued rather than when taken out, so a vertex reached from two
                // neighbours enters the queue once.
                ry.candidate = 1;
                queue.push_back(y);
            }
        }
        return taken;
    } catch (...) {
        return -1;
    }
}

void VtnDetectLine::SetVertexCandidate(TableSimpleOf<GVertex1>& list, bool value, bool all)
{
    // The first vertex is the first to be linked during construction, so a null link there means
    // there are no records to work on.
    if (!m_Mesh || m_Mesh->m_Vertices.GetCount() == 0 || !RecordOf(m_Mesh->m_Vertices.GetAt(0)))
        return;
    if (all)
        for (Record& r : m_Records)
            r.candidate = value;
    for (unsigned long i = 0; i < list.m_Count; ++i)
        if (Record* r = RecordOf(list.GetAt(i)))
            r->candidate = value;
}

void VtnDetectLine::GetAllVertexCandidate(bool value, TableSimpleOf<GVertex1>& out)
{
    if (!m_Mesh || m_Mesh->m_Vertices.GetCount() == 0 || !RecordOf(m_Mesh->m_Vertices.GetAt(0)))
        return;
    for (Record& r : m_Records)
        if ((r.candidate != 0) == value)
            out.RecordNewElm_I(r.vertex);
}

long VtnDetectLine::GetInfoVertex(GVertex1* v)
{
    try {
        const Record* r = v ? RecordOf(v) : nullptr;
        if (!r)
            return -1;
        // The order of the tests decides the answer when several apply: a node that also lies in a
        // band and is a candidate reports 2. The candidate test comes last because vertices of a
        // line are often candidates as well.
        if (m_Nodes.IsPresent(v))
            return 2;
        if (r->band)
            return 3;
        if (r->validated)
            return 4;
        if (r->candidate)
            return 1;
        return 0;
    } catch (...) {
        return -1;
    }
}

void VtnDetectLine::ClearBand(long band)
{
    // Band 0 means no band. BandOf gives 0 for a missing entry, so callers can pass its result
    // straight on.
    if (band == 0)
        return;
    for (Record& r : m_Records)
        if (r.band == band)
            r.band = 0;
}

GVertex1* VtnDetectLine::MeshVertexUnder(const GVertex* point) const
{
    // A path point carries in m_Index the position of its mesh vertex. That index must be within
    // the mesh, as it is not checked here.
    return point ? m_Mesh->m_Vertices.GetAt(point->m_Index) : nullptr;
}

long VtnDetectLine::NodeIndex(const GVertex1* v) const
{
    for (unsigned long i = 0; i < m_Nodes.m_Count; ++i)
        if (m_Nodes.GetAt(i) == v)
            return static_cast<long>(i);
    return -1;
}

void VtnDetectLine::StoreNode(GVertex1* v, unsigned long at)
{
    // The id reflects the order of storing, not the position: placing a node in front of ids 1 and
    // 2 gives 3, 1, 2. DeleteNode compares the ids at both ends to find the newer one.
    long* id = new long(static_cast<long>(m_Nodes.m_Count) + 1);
    m_Nodes.RecordPos(v, static_cast<unsigned int>(at), 0);
    m_NodeIds.RecordPos(id, static_cast<unsigned int>(at), 0);
}

void VtnDetectLine::StorePath(GMultiLine* path, long mode, long band, unsigned long at)
{
    // The path, its mode and its band share one position across three tables, so each insertion
    // must be made in all of them. The table takes over the path, except for m_ClosingLine, which
    // is a member.
    m_Paths.RecordPos(path, static_cast<unsigned int>(at), 0);
    m_PathModes.RecordPos(new long(mode), static_cast<unsigned int>(at), 0);
    m_PathBands.RecordPos(new long(band), static_cast<unsigned int>(at), 0);
}

void VtnDetectLine::RemovePathEntries(unsigned long index, bool deleteObjects, bool removeEntries)
{
    // The two flags are independent. Deleting without removing leaves null entries, which the
    // loops over paths skip; removing without deleting leaves the path object alive for whoever
    // still holds it.
    if (deleteObjects) {
        GMultiLine* path = m_Paths.GetAt(index);
        // The closing line is part of this object and must never go through delete.
        if (path != &m_ClosingLine)
            delete path;
        delete m_PathModes.GetAt(index);
        delete m_PathBands.GetAt(index);
        if (!removeEntries) {
            m_Paths[index] = nullptr;
            m_PathModes[index] = nullptr;
            m_PathBands[index] = nullptr;
        }
    }
    if (removeEntries) {
        m_Paths.TableSimple::RemoveElm(index, 1);
        m_PathModes.TableSimple::RemoveElm(index, 1);
        m_PathBands.TableSimple::RemoveElm(index, 1);
    }
}

void VtnDetectLine::RemoveUnusedNodes()
{
    // Runs backwards so that a removal does not shift nodes still to be checked. A node stays only
    // while some path starts or ends at its mesh index; once no path is left, all nodes go.
    for (unsigned long i = m_Nodes.m_Count; i-- > 0;) {
        const uint32_t index = m_Nodes.GetAt(i)->m_Index;
        bool used = false;
        for (unsigned long p = 0; p < m_Paths.m_Count && !used; ++p) {
            const GMultiLine* path = m_Paths.GetAt(p);
            if (!path || path->GetNumber() == 0)
                continue;
            used = path->GetElm(0)->m_Index == index || path->GetElm(path->GetNumber() - 1)->m_Index == index;
        }
        if (!used) {
            delete m_NodeIds.GetAt(i);
            m_Nodes.TableSimple::RemoveElm(i, 1);
            m_NodeIds.TableSimple::RemoveElm(i, 1);
        }
    }
}

namespace {

// The value of entry i of a table of owned longs, 0 for a missing entry.
long BandOf(const TableSimpleOf<long>& bands, unsigned long i)
{
    const long* b = bands.GetAt(i);
    return b ? *b : 0;
}

long IdOf(const TableSimpleOf<long>& ids, unsigned long i)
{
    return BandOf(ids, i);
}

}  // namespace

long VtnDetectLine::DeleteNode(GVertex1* v, long how)
{
    long stage = 10;
    try {
        if (m_Nodes.m_Count == 0)
            return 1;
        // In how, 1 removes the table entries, 2 destroys the objects and 3 does both. The other
        // deletion methods read it the same way.
        const bool remove = how == 1 || how == 3;
        const bool destroy = how == 2 || how == 3;
        if (v) {
            stage = 11;
            // Each path that starts or ends at v goes, not just the first found; going backwards
            // keeps the remaining positions valid.
            for (unsigned long i = m_Paths.m_Count; i-- > 0;) {
                const GMultiLine* path = m_Paths.GetAt(i);
                if (!path || path->GetNumber() == 0)
                    continue;
                const uint32_t first = path->GetElm(0)->m_Index;
                const uint32_t last = path->GetElm(path->GetNumber() - 1)->m_Index;
                if (first != v->m_Index && last != v->m_Index)
                    continue;
                ClearBand(BandOf(m_PathBands, i));
                RemovePathEntries(i, destroy, remove);
            }
        } else {
            stage = 12;
            // With no vertex given, the newer end of the line is undone. Ids 3, 1, 2 drop the
            // first node, since 2 is less than 3; with a single node the comparison is false and
            // the last, also position 0, is taken.
            const bool dropFirst = IdOf(m_NodeIds, m_Nodes.m_Count - 1) < IdOf(m_NodeIds, 0);
            const unsigned long node = dropFirst ? 0 : m_Nodes.m_Count - 1;
            if (m_Paths.m_Count > 0) {
                const unsigned long path = dropFirst ? 0 : m_Paths.m_Count - 1;
                ClearBand(BandOf(m_PathBands, path));
                if (remove && m_BandCounter > 0)
                    --m_BandCounter;
                RemovePathEntries(path, destroy, remove);
            }
            if (destroy) {
                delete m_NodeIds.GetAt(node);
                m_NodeIds[node] = nullptr;
            }
            if (remove) {
                m_Nodes.TableSimple::RemoveElm(node, 1);
                m_NodeIds.TableSimple::RemoveElm(node, 1);
            }
        }
        stage = 13;
        // Removing paths can leave the nodes at their other ends without any path, so these are
        // swept out too.
        RemoveUnusedNodes();
        return 0;
    } catch (...) {
        return stage;
    }
}

long VtnDetectLine::DeletePartCurrentLine(GMultiLine* path, long how, char*)
{
    long stage = 10;
    try {
        const bool remove = how == 1 || how == 3;
        const bool destroy = how == 2 || how == 3;
        unsigned long index = 0;
        if (path) {
            void** slot = m_Paths.IsPresent(path);
            if (!slot)
                return 2;
            // IsPresent returns the address of the slot. The used part of the table begins m_Start
            // slots in, so that offset must be subtracted to get a position.
            index = static_cast<unsigned long>(slot - (m_Paths.m_Slots + m_Paths.m_Start));
            if (index >= m_Paths.m_Count)
                return 1;
        } else {
            if (m_Paths.m_Count == 0)
                return 3;
            stage = 11;
            const unsigned long last = m_Paths.m_Count - 1;
            // Without a path, the end with the higher band number is taken: bands 3, 1, 2 choose
            // position 0. Nodes are left alone here, unlike in DeleteNode.
            index = BandOf(m_PathBands, 0) > BandOf(m_PathBands, last) ? 0 : last;
        }
        stage = 12;
        ClearBand(BandOf(m_PathBands, index));
        RemovePathEntries(index, destroy, remove);
        return 0;
    } catch (...) {
        return stage;
    }
}

long VtnDetectLine::DeleteValidatedLine(long index, long how, long& count)
{
    try {
        count = 0;
        if (m_ValidatedLines.m_Count == 0)
            return 2;
        if (index == -1)
            index = static_cast<long>(m_ValidatedLines.m_Count) - 1;
        if (index < 0 || index >= static_cast<long>(m_ValidatedLines.m_Count))
            return 3;
        TableSimpleOf<GMultiLine>* group = m_ValidatedLines.GetAt(static_cast<unsigned long>(index));
        // Read before the group is emptied, so the caller learns how many lines it held.
        count = static_cast<long>(group->m_Count);
        if (how == 2 || how == 3) {
            for (unsigned long i = 0; i < group->m_Count; ++i)
                delete group->GetAt(i);
            group->Clear();
        }
        // Records hold the line's index plus one, which leaves 0 free to mean not validated.
        const long mark = index + 1;
        if (how == 1 || how == 3) {
            delete group;
            m_ValidatedLines.TableSimple::RemoveElm(static_cast<unsigned long>(index), 1);
            // Later groups move down one position, so their marks must follow. Deleting index 1 of
            // three clears mark 2 and turns mark 3 into 2.
            for (Record& r : m_Records) {
                if (r.validated == mark)
                    r.validated = 0;
                else if (r.validated > mark)
                    --r.validated;
            }
        } else if (how == 2) {
            // The emptied group keeps its position here, so the marks of the other groups remain
            // correct without renumbering.
            for (Record& r : m_Records)
                if (r.validated == mark)
                    r.validated = 0;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnDetectLine::DeleteData(long level)
{
    try {
        if (level >= 1) {
            for (unsigned long i = 0; i < m_NodeIds.m_Count; ++i)
                delete m_NodeIds.GetAt(i);
            m_NodeIds.Clear();
            m_Nodes.Clear();
            m_PathModes.DeleteAll();
            m_PathBands.DeleteAll();
            // The closing line is taken out before DeleteAll, which would otherwise delete a
            // member of this object. It is then emptied in place, ready for reuse.
            m_Paths.RemoveElm(&m_ClosingLine, 1);
            m_Paths.DeleteAll();
            m_ClosingLine.Clear();
            m_BandCounter = 0;
        }
        if (level >= 2) {
            for (unsigned long i = 0; i < m_ValidatedLines.m_Count; ++i)
                GMultiLine::DestroyTable(m_ValidatedLines.GetAt(i), 1);
            m_ValidatedLines.Clear();
        }
        return 0;
    } catch (...) {
        return 1;
    }
}
