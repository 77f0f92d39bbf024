#include "core/mesh/GPolyhedron.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/PoolRecords.h"
#include "core/mesh/GTriangle1SearchBasic.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadQueue.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "platform/system/VtnCriticalSection.h"

namespace {

// The mesh's search structure as OptimStruct(2, 1) gives it. Without a
// task queue anywhere no build can be in flight and the structure is the
// one held: the case of every mesher's insertions, asked at each triangle.
GTriangle1Search* CurrentSearch(GPolyhedron& mesh)
{
    if (!GComp::QueueAnyLive())
        return mesh.m_Search;
    return static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr));
}

// Visit stamps are taken by walks that may run on workers: the counter and
// the generation only change under the stamp lock, and the generation is
// published before the counter restarts so that whoever sees a stamp of the
// new generation also sees the generation.
std::atomic<unsigned long> s_StampCounter{0};
std::atomic<unsigned long> s_StampGeneration{0};

VtnCriticalSection& StampLock()
{
    static VtnCriticalSection lock;
    return lock;
}
}  // namespace

// ---------------------------------------------------------------- memory

void* GPolyhedron::operator new(std::size_t size)
{
    void* p = std::malloc(size);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

void GPolyhedron::operator delete(void* p)
{
    std::free(p);
}

// ---------------------------------------------------------------- life cycle

GPolyhedron::GPolyhedron()
    : m_NewTriangles(nullptr), m_ReleasedLinks(nullptr), m_ReleasedPositions(nullptr), m_Texture(nullptr),
      m_Search(nullptr), m_BoxMin(0.0, 0.0, 0.0), m_BoxMax(0.0, 0.0, 0.0), m_BoxSignature(0.0), m_PieceCount(1),
      m_StampGeneration(s_StampGeneration.load()), m_Type(0), m_GradientMin(0.0f), m_GradientMax(0.0f)
{
}

GPolyhedron::GPolyhedron(const GPolyhedron& other) : GPolyhedron()
{
    *this = other;
}

GPolyhedron::~GPolyhedron()
{
    // Clear waits for a search structure still being built; whatever that
    // wait raises must not leave a destructor.
    try {
        Clear();
    } catch (...) {
    }
    m_TextureMaps.Clear();
}

GComp* GPolyhedron::GetCopy() const
{
    return new GPolyhedron(*this);
}

GPolyhedron* GPolyhedron::Copy(const GPolyhedron& other)
{
    return new GPolyhedron(other);
}

void GPolyhedron::Destroy()
{
    delete this;
}

void GPolyhedron::DestroyTable(TableSimple* table, long freeTable)
{
    if (!table)
        return;
    while (table->m_Count > 0) {
        --table->m_Count;
        auto* mesh = static_cast<GPolyhedron*>(table->m_Slots[table->m_Start + table->m_Count]);
        delete mesh;
    }
    table->Clear();
    if (freeTable)
        delete table;
}

void GPolyhedron::Clear()
{
    OptimStruct(0, 0, nullptr);
    DeleteAllTriangles();
    DeleteAllVertices();
    delete m_NewTriangles;
    m_NewTriangles = nullptr;
    delete m_ReleasedLinks;
    m_ReleasedLinks = nullptr;
    delete m_ReleasedPositions;
    m_ReleasedPositions = nullptr;
    m_TextureMaps.DeleteAll();
    TextureStaticSet(nullptr);
    m_PieceCount = 1;
    m_StampGeneration.store(s_StampGeneration.load(), std::memory_order_release);
}

GPolyhedron& GPolyhedron::operator=(const GPolyhedron& src)
{
    Assign(src, false, 0);
    return *this;
}

void GPolyhedron::AssignInverted(const GPolyhedron& source, short flags)
{
    Assign(source, true, flags);
}

void GPolyhedron::Assign(const GPolyhedron& src, bool reversed, short flags)
{
    if (this == &src) {
        if (reversed)
            Invert(flags);
        return;
    }
    Clear();
    const unsigned long nv = src.m_Vertices.GetCount();
    const unsigned long nt = src.m_Triangles.GetCount();
    m_Vertices.Reallocate(nv);
    m_Triangles.Reallocate(nt);
    m_Type = src.m_Type;
    m_GradientMin = src.m_GradientMin;
    m_GradientMax = src.m_GradientMax;

    // Vertex i and triangle i of the copy stand for those of the source, so
    // every link is translated through the source element's position; a link
    // to an element that is not where it says it is (a damaged source) is
    // refused rather than followed. The records come from their pools at
    // once and are built on the workers, which spreads the fresh pages
    // over them; nothing may raise until they are constructed.
    WorkArray<GVertex1*> vertices = TakeRecords<GVertex1>(nv);
    WorkArray<GTriangle1*> triangles;
    try {
        triangles = TakeRecords<GTriangle1>(nt);
    } catch (...) {
        for (GVertex1* v : vertices)
            GVertex1::GetBlockPool().Free(v);
        throw;
    }
    // The source's tables read as arrays where each is one run of slots
    // (every mesh short of hundreds of thousands of elements): the pass
    // asks for several elements by position per record.
    unsigned long vertexRun = 0, triangleRun = 0;
    void* const* vertexSlots = nv ? src.m_Vertices.GetSlotRun(0, vertexRun) : nullptr;
    void* const* triangleSlots = nt ? src.m_Triangles.GetSlotRun(0, triangleRun) : nullptr;
    const bool vertexArray = vertexRun >= nv, triangleArray = triangleRun >= nt;
    auto sourceVertex = [&](unsigned long i) {
        return vertexArray ? static_cast<const GVertex1*>(vertexSlots[i]) : src.m_Vertices.GetAt(i);
    };
    auto sourceTriangle = [&](unsigned long i) {
        return triangleArray ? static_cast<const GTriangle1*>(triangleSlots[i]) : src.m_Triangles.GetAt(i);
    };
    auto vertexCopy = [&](const GVertex1* v) -> GVertex1* {
        if (!v || v->m_Index >= nv || sourceVertex(v->m_Index) != v)
            return nullptr;
        return vertices[v->m_Index];
    };
    auto triangleCopy = [&](const GTriangle1* t) -> GTriangle1* {
        if (!t || t->m_Index >= nt || sourceTriangle(t->m_Index) != t)
            return nullptr;
        return triangles[t->m_Index];
    };
    // One pass over both tables: a record's links are the places of the
    // others, known before those are built. A vertex keeps its source's
    // triangle; a triangle takes its corners and neighbours. A damaged
    // source is only known at the end, and then every record is unlinked
    // before it is freed. The slices wait for nothing: urgent.
    constexpr std::size_t Slice = 8192;
    std::atomic<bool> damaged{false};
    std::atomic<bool> missing{false};
    VtnParallelSlices(nv + nt, [&](std::size_t b, std::size_t e) {
        bool all = true;
        bool sound = true;
        for (std::size_t i = b; i < std::min<std::size_t>(e, nv); ++i) {
            const GVertex1* s = sourceVertex(i);
            GVertex1* v = new (vertices[i]) GVertex1(*s);
            v->m_Triangle = triangleCopy(s->m_Triangle);
            all = all && v->m_Triangle;
            if (reversed && (flags & 2))
                v->NormalCompressedInvert();
        }
        for (std::size_t i = std::max<std::size_t>(b, nv); i < e; ++i) {
            const GTriangle1* s = sourceTriangle(i - nv);
            GVertex1* a = vertexCopy(s->m_Vertex[0]);
            GVertex1* c1 = vertexCopy(s->m_Vertex[1]);
            GVertex1* c2 = vertexCopy(s->m_Vertex[2]);
            sound = sound && a && c1 && c2;
            // Reversed as GTriangle1::FlipOrientation reverses: corners 1
            // and 2, neighbours 0 and 2 exchanged.
            auto* t = new (triangles[i - nv]) GTriangle1(this, a, reversed ? c2 : c1, reversed ? c1 : c2);
            t->m_Flags = s->LoadFlags();
            t->m_TextureNumber = s->m_TextureNumber;
            for (int k = 0; k < 3; ++k) {
                const signed char n = s->m_Normal[k];
                t->m_Normal[k] = reversed && (flags & 1) ? static_cast<signed char>(-n) : n;
                t->m_Neighbour[k] = triangleCopy(s->m_Neighbour[reversed ? 2 - k : k]);
            }
        }
        if (!all)
            missing.store(true, std::memory_order_relaxed);
        if (!sound)
            damaged.store(true, std::memory_order_relaxed);
    }, Slice, false, true);
    if (damaged.load()) {
        for (GTriangle1* t : triangles)
            t->SetNeighbours(nullptr, nullptr, nullptr);
        for (GTriangle1* t : triangles)
            delete t;
        for (GVertex1* v : vertices)
            delete v;
        throw E_InconsistentValue();
    }
    // A vertex whose source names no triangle (or a misplaced one) takes the
    // first triangle in table order using it.
    if (missing.load())
        for (GTriangle1* t : triangles)
            for (GVertex1* v : t->m_Vertex)
                if (!v->m_Triangle)
                    v->m_Triangle = t;
    RegisterAll(m_Vertices, vertices);
    try {
        RegisterAll(m_Triangles, triangles);
    } catch (...) {
        DeleteAllVertices();
        throw;
    }

    m_PieceCount = src.m_PieceCount;
    TextureStaticSet(src.m_Texture);
    for (unsigned long i = 0; i < src.m_TextureMaps.m_Count; ++i)
        m_TextureMaps.RecordNewElm_I(new VtnTextureMap(*src.m_TextureMaps.GetAt(i)));
    auto& source = const_cast<GPolyhedron&>(src);
    if (auto* existing = static_cast<GTriangle1Search*>(source.OptimStruct(2, 1, nullptr))) {
        // The source's octree mapped through the records made above, over
        // the very same corners.
        if (auto* octree = dynamic_cast<GTriangle1SearchOctree*>(existing)) {
            auto copy = std::make_unique<GTriangle1SearchOctree>();
            copy->CopyForMesh(*octree, triangles.data(), nt, vertices.data(), nv, true);
            m_Search = copy.release();
        } else {
            m_Search = new GTriangle1SearchOctree(&source, this, nullptr);
        }
    }
}

void GPolyhedron::SwapFields(GPolyhedron& a, GPolyhedron& b)
{
    TableIndexOf<GTriangle1>::Swap(a.m_Triangles, b.m_Triangles);
    TableIndexOf<GVertex1>::Swap(a.m_Vertices, b.m_Vertices);
    std::swap(a.m_NewTriangles, b.m_NewTriangles);
    std::swap(a.m_ReleasedLinks, b.m_ReleasedLinks);
    std::swap(a.m_ReleasedPositions, b.m_ReleasedPositions);
    TableSimple::Swap(a.m_TextureMaps, b.m_TextureMaps);
    std::swap(a.m_Texture, b.m_Texture);
    std::swap(a.m_Search, b.m_Search);
    std::swap(a.m_BoxMin, b.m_BoxMin);
    std::swap(a.m_BoxMax, b.m_BoxMax);
    std::swap(a.m_BoxSignature, b.m_BoxSignature);
    std::swap(a.m_PieceCount, b.m_PieceCount);
    const unsigned long generation = a.m_StampGeneration.load();
    a.m_StampGeneration.store(b.m_StampGeneration.load());
    b.m_StampGeneration.store(generation);
    std::swap(a.m_Type, b.m_Type);
    std::swap(a.m_GradientMin, b.m_GradientMin);
    std::swap(a.m_GradientMax, b.m_GradientMax);
}

void GPolyhedron::Swap(GPolyhedron& a, GPolyhedron& b)
{
    if (&a == &b)
        return;
    // The entity base (lock and task queue) stays with its object: tasks
    // running on a mesh must finish on the contents they started with.
    a.OptimStruct(2, 1, nullptr);
    b.OptimStruct(2, 1, nullptr);
    a.QueueWait(-1, 0);
    b.QueueWait(-1, 0);
    SwapFields(a, b);
    for (GPolyhedron* mesh : {&a, &b}) {
        // Each triangle changes only itself: on the workers.
        VtnParallelSlices(mesh->m_Triangles.GetCount(), [mesh](std::size_t begin, std::size_t end) {
            TableCursor<GTriangle1> cursor(mesh->m_Triangles, begin, end);
            while (GTriangle1* t = cursor.Next())
                t->m_Poly = mesh;
        });
        if (auto* basic = dynamic_cast<GTriangle1SearchBasic*>(mesh->m_Search))
            basic->m_Mesh = mesh;
    }
}

// ---------------------------------------------------------------- registration

void GPolyhedron::RegisterVertex(GVertex1* v)
{
    m_Vertices.RecordNewElm(v);
}

void GPolyhedron::RegisterTriangle(GTriangle1* t)
{
    m_Triangles.RecordNewElm(t);
    if (m_NewTriangles)
        m_NewTriangles->RecordNewElm(t);
    if (GTriangle1Search* search = CurrentSearch(*this))
        search->Insert(t);
}

void GPolyhedron::UnregisterTriangle(GTriangle1* t)
{
    if (m_ReleasedLinks && t->m_Link)
        m_ReleasedLinks->RecordNewElm_I(t->m_Link);
    if (m_NewTriangles)
        m_NewTriangles->RemoveElm(static_cast<void*>(t), 0);
    if (GTriangle1Search* search = CurrentSearch(*this))
        search->Remove(t);
    if (m_ReleasedPositions && m_Triangles.IsPresent(t))
        m_ReleasedPositions->RecordNewElm_I(reinterpret_cast<void*>(static_cast<std::uintptr_t>(t->m_Index)));
    m_Triangles.RemoveElm(t, 0);
}

namespace {

// Deletes every element of the table, the last first (the order in which
// taking them off the end one at a time would free them), and then empties
// the table at once rather than page by page. askAhead is handed the
// element a few places before the one deleted, so that what its destructor
// will touch elsewhere in memory can be asked for in time.
template <class T, class AskAhead>
void DeleteAllOf(TableIndexOf<T>& table, AskAhead askAhead)
{
    constexpr unsigned long Ahead = 8;
    const unsigned long n = table.GetCount();
    if (n == 0)
        return;
    TableIteratorOf<T> it = table.Last();
    TableIteratorOf<T> ahead = it;
    for (unsigned long k = 0; k < Ahead && k + 1 < n; ++k)
        --ahead;
    for (unsigned long i = n; i-- > 0; --it) {
        if (i >= Ahead) {
            askAhead(*ahead);
            if (i > Ahead)
                --ahead;
        }
        delete *it;
    }
    table.Clear();
}

}  // namespace

void GPolyhedron::DeleteAllTriangles()
{
    // A triangle's destructor clears the links to it in its neighbours,
    // which lie anywhere in memory: freeing a large mesh otherwise waits on
    // one of those misses after the other.
    DeleteAllOf(m_Triangles, [](const GTriangle1* t) {
        for (const GTriangle1* nb : t->m_Neighbour)
            if (nb)
                __builtin_prefetch(nb, 1);
    });
}

void GPolyhedron::DeleteAllVertices()
{
    DeleteAllOf(m_Vertices, [](const GVertex1*) {});
}

// ---------------------------------------------------------------- transforms

void GPolyhedron::TransformVertices3x3(const Matrix3x3& m)
{
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        const GPointDouble p = m * static_cast<const GPointDouble&>(*v);
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
    }
}

void GPolyhedron::operator+=(const GVector3& translation)
{
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it)
        **it += translation;
    for (unsigned long i = 0; i < m_TextureMaps.m_Count; ++i)
        *m_TextureMaps.GetAt(i) += translation;
    // Only the search octree keeps coordinates; the brute-force search reads
    // the vertices themselves.
    if (auto* octree = dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(OptimStruct(2, 1, nullptr))))
        octree->m_Centre += translation;
}

void GPolyhedron::operator*=(const Matrix3x4& transform)
{
    const bool hasTriangles = m_Triangles.GetCount() > 0;
    GVector3 before;
    if (hasTriangles)
        before = m_Triangles.GetAt(0)->GetNormal(0);
    // Each vertex changes only itself: on the workers, as urgent slices
    // (they wait for nothing).
    VtnParallelSlices(m_Vertices.GetCount(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            GVertex1* v = m_Vertices.GetAt(static_cast<unsigned long>(i));
            *static_cast<GPointDouble*>(v) *= transform;
            GVector3 n;
            const long type = v->NormalCompressedGet(n);
            if (type >= 0) {
                n = transform.R * n;
                if (n.SquareNorm() > 0.0) {
                    n.SetNormed();
                    v->NormalCompressedSet(n, static_cast<unsigned long>(type));
                }
            }
        }
    }, 16384, false, true);
    if (hasTriangles) {
        const GVector3 after = m_Triangles.GetAt(0)->GetNormal(0);
        // A mirror turns the triangles inside out: reverse them so that they
        // keep facing outwards.
        if ((transform.R * before) * after < 0.0)
            Invert(0);
    }
    NormalCompressedUpdate(0);
    for (unsigned long i = 0; i < m_TextureMaps.m_Count; ++i)
        *m_TextureMaps.GetAt(i) *= transform;
    OptimStruct(0, 0, nullptr);
}

long GPolyhedron::Register(const double& c1, const double& c2, const double& c3, const double& c4,
                           const double& c5, const double& c6, const double& c7, const double& c8,
                           const double& c9, const double& c10, const double& c11, const double& c12)
{
    const Matrix3x4 m(Matrix3x3(c1, c2, c3, c4, c5, c6, c7, c8, c9), GVector3(c10, c11, c12));
    *this *= m;
    return 0;
}

long GPolyhedron::Register(GPointDouble& p1, GPointDouble& p2, GPointDouble& p3, const GPointDouble& q1,
                           const GPointDouble& q2, const GPointDouble& q3)
{
    Matrix3x4 m;
    if (m.InitAlign(p1, p2, p3, q1, q2, q3) != 0)
        return 1;
    const Matrix3x3& r = m.R;
    Register(r.m00, r.m01, r.m02, r.m10, r.m11, r.m12, r.m20, r.m21, r.m22, m.t.x, m.t.y, m.t.z);
    p1 = m * q1;
    p2 = m * q2;
    p3 = m * q3;
    return 0;
}

void GPolyhedron::Invert(short flags)
{
    // Each triangle and each vertex changes only itself: on the workers.
    constexpr std::size_t Slice = 16384;
    VtnParallelSlices(m_Triangles.GetCount(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            GTriangle1* t = m_Triangles.GetAt(static_cast<unsigned long>(i));
            t->FlipOrientation();
            if (flags & 1)
                for (signed char& c : t->m_Normal)
                    c = static_cast<signed char>(-c);
        }
    }, Slice);
    if (flags & 2)
        VtnParallelSlices(m_Vertices.GetCount(), [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                m_Vertices.GetAt(static_cast<unsigned long>(i))->NormalCompressedInvert();
        }, Slice);
}

// ---------------------------------------------------------------- values and colours

void GPolyhedron::SetType(long type)
{
    if ((m_Type & 1) && (type & 3) == 3) {
        ColorValue grey;
        grey.SetRGB(0.5f, 0.5f, 0.5f);
        for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
            GVertex1* v = *it;
            ColorValue word = grey;
            word.SetValueComp(v->color.GetValue(m_GradientMin, m_GradientMax), m_GradientMin, m_GradientMax);
            v->color = word;
        }
    }
    m_Type = static_cast<short>(type);
}

long GPolyhedron::GetGradientRange(float& min, float& max) const
{
    if (m_Type != 1 && m_Type != 3)
        return 1;
    min = m_GradientMin;
    max = m_GradientMax;
    return 0;
}

void GPolyhedron::TextureStaticSet(VtnTexture* texture)
{
    if (texture == m_Texture)
        return;
    if (texture)
        texture->IncrementRefCnt();
    VtnTexture* former = m_Texture;
    m_Texture = texture;
    if (former)
        former->DecrementRefCnt();
}

// ---------------------------------------------------------------- merging

void GPolyhedron::AddCompound(TableSimpleOf<GPolyhedron>& meshes, long orient, Thermometer* progress)
{
    if (meshes.m_Count == 0)
        return;
    ThermProgress steps(progress, VtnString("Adding all meshes inside a compound..."), 1);
    if (orient) {
        TableSimpleOf<GPolyhedron> all;
        for (unsigned long i = 0; i < meshes.m_Count; ++i)
            if (GPolyhedron* mesh = meshes.GetAt(i); mesh && mesh != this)
                all.RecordNewElm_I(mesh);
        if (m_Triangles.GetCount() > 0)
            all.RecordNewElm_I(this);
        std::unique_ptr<Thermometer> sub;
        if (progress)
            sub = std::make_unique<Thermometer>(0.95f, 1L, progress);
        Orient(all, nullptr, sub.get(), 0.0f);
    }
    if (m_Triangles.GetCount() == 0)
        m_PieceCount = 0;
    else if (m_PieceCount == 0)
        m_PieceCount = GetNumberOfPieces();

    steps.RecalculateRatio(static_cast<unsigned int>(meshes.m_Count));
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        steps.Progress(1, 2);
        GPolyhedron* mesh = meshes.GetAt(i);
        if (!mesh || mesh == this)
            continue;
        m_PieceCount += mesh->GetNumberOfPieces();
        // The source's search structure covers triangles that are leaving it.
        mesh->OptimStruct(0, 0, nullptr);
        while (mesh->m_Triangles.GetCount() > 0) {
            GTriangle1* t = mesh->m_Triangles.GetAt(0);
            mesh->m_Triangles.RemoveElmRenumber(0, 0);
            t->m_Poly = this;
            t->m_Index = GTriangle1::NoIndex;
            m_Triangles.RecordNewElm(t);
        }
        while (mesh->m_Vertices.GetCount() > 0) {
            GVertex1* v = mesh->m_Vertices.GetAt(0);
            mesh->m_Vertices.RemoveElmRenumber(0, 0);
            v->m_Index = GVertex::NoIndex;
            m_Vertices.RecordNewElm(v);
        }
        // Stamps of the moved triangles were valid for the source's
        // generation only.
        if (mesh->m_StampGeneration.load() != m_StampGeneration.load())
            ResetVisitStamps();
        if (mesh->m_Texture)
            TextureStaticSet(mesh->m_Texture);
        for (unsigned long k = 0; k < mesh->m_TextureMaps.m_Count; ++k)
            m_TextureMaps.RecordNewElm_I(new VtnTextureMap(*mesh->m_TextureMaps.GetAt(k)));
    }
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        if (meshes.GetAt(i) == this)
            meshes.m_Slots[meshes.m_Start + i] = nullptr;
    meshes.DeleteAll();
}

// ---------------------------------------------------------------- search structure

void* GPolyhedron::OptimStruct(long mode, short sync, long* pending)
{
    if (pending)
        *pending = 0;
    if (mode == 0) {
        auto* search = static_cast<GTriangle1Search*>(OptimStruct(2, 2, nullptr));
        m_Search = nullptr;
        delete search;
        return nullptr;
    }
    if (mode == 1) {
        if (sync == 2)
            sync = 1;
        long building = 0;
        if (!OptimStruct(2, sync, &building) && !building) {
            try {
                auto* octree = new GTriangle1SearchOctree();
                // The octree is handed over: it ends in m_Search or deleted.
                // sync is the asynchronous flag: 0 builds before returning.
                octree->Build(this, nullptr, sync == 0 ? 1 : 0, &m_Search);
            } catch (const E_Exception&) {
                // No octree (no memory, corners that are not numbers): the
                // callers fall back to the search without one.
                m_Search = nullptr;
                return nullptr;
            } catch (const std::bad_alloc&) {
                m_Search = nullptr;
                return nullptr;
            }
        }
    }
    if (sync == 0 && !pending)
        return m_Search;
    // Without a task queue anywhere there is no build to look at: this is
    // the answer at every triangle a mesher registers or unregisters.
    if (!QueueAnyLive())
        return m_Search;
    // While a build is still running, its merge task publishes the octree
    // into m_Search from a worker: the field is not read until the task is
    // seen done, and the caller is told the build is pending.
    bool inFlight = false;
    try {
        VtnThreadQueue build = QueueGetThreadQueue();
        bool unfinished = false;
        for (unsigned long i = build.m_Count; i-- > 0;) {
            VtnThreadFunc* task = build.GetAt(i);
            if (auto* insert = dynamic_cast<VoxOcUtil3D::InsertMesh*>(task)) {
                if (sync == 2)
                    insert->m_Stop.store(1);
            } else if (auto* merge = dynamic_cast<VoxOcUtil3D::MergeOctreeTriangle*>(task)) {
                if (sync == 2)
                    merge->m_Stop.store(1);
            } else {
                build.RemoveElm(i, 1);
                continue;
            }
            if (task->m_Status.load() != VtnThreadFunc::Done)
                unfinished = true;
        }
        if (build.m_Count > 0) {
            if (pending && unfinished) {
                *pending = 1;
                inFlight = true;
            } else {
                if (!pending)
                    build.Wait(-1, 0);
                QueueRemoveQueue(build, 0);
                for (unsigned long i = 0; i < build.m_Count; ++i)
                    delete build.GetAt(i);
            }
        }
    } catch (...) {
        // Gathering the build tasks is an optimisation of every query: when
        // it fails (no memory for the table, a task's error), the query goes
        // on with the structure as it stands.
    }
    return inFlight ? nullptr : m_Search;
}

long GPolyhedron::OptimStructUpdate(TableSimpleOf<GVertex1>* vertices, TableSimpleOf<GTriangle1>* triangles,
                                    long mode)
{
    if (!vertices && !triangles)
        return 1;
    auto* search = static_cast<GTriangle1Search*>(OptimStruct(2, 1, nullptr));
    if (!search)
        return 1;
    const unsigned long stamp = NewVisitStamp();
    TableSimpleOf<GTriangle1> collected;
    if (triangles) {
        for (unsigned long i = 0; i < triangles->m_Count; ++i) {
            GTriangle1* t = triangles->GetAt(i);
            if (t && !t->IsVisited(stamp)) {
                t->SetVisitStamp(stamp);
                collected.RecordNewElm_I(t);
            }
        }
    }
    if (vertices) {
        for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it)
            (*it)->m_WorkInt = 0;
        for (unsigned long i = 0; i < vertices->m_Count; ++i)
            if (GVertex1* v = vertices->GetAt(i))
                v->m_WorkInt = 1;
        for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
            GTriangle1* t = *it;
            if (t->IsVisited(stamp))
                continue;
            if (t->m_Vertex[0]->m_WorkInt || t->m_Vertex[1]->m_WorkInt || t->m_Vertex[2]->m_WorkInt) {
                t->SetVisitStamp(stamp);
                collected.RecordNewElm_I(t);
            }
        }
    }
    for (unsigned long i = 0; i < collected.m_Count; ++i) {
        if (mode == 0)
            search->Remove(collected.GetAt(i));
        else if (mode == 1)
            search->Insert(collected.GetAt(i));
    }
    return 0;
}

// ---------------------------------------------------------------- visit stamps

unsigned long GPolyhedron::NewVisitStamp()
{
    unsigned long c = s_StampCounter.load();
    while (c < MaxVisitStamp) {
        if (s_StampCounter.compare_exchange_weak(c, c + 1))
            return c + 1;
    }
    VtnLock lock(StampLock());
    c = s_StampCounter.load();
    while (c < MaxVisitStamp) {
        if (s_StampCounter.compare_exchange_weak(c, c + 1))
            return c + 1;
    }
    s_StampGeneration.fetch_add(1);
    s_StampCounter.store(1);
    return 1;
}

unsigned long GPolyhedron::CurrentVisitStamp()
{
    return s_StampCounter.load();
}

unsigned long GPolyhedron::CurrentStampGeneration()
{
    return s_StampGeneration.load(std::memory_order_acquire);
}

void GPolyhedron::SetVisitStampCounterForTest(unsigned long counter)
{
    VtnLock lock(StampLock());
    s_StampCounter.store(counter);
}

void GPolyhedron::ResetVisitStamps()
{
    VtnLock lock(StampLock());
    const unsigned long generation = s_StampGeneration.load();
    for (auto it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        std::atomic_ref<uint32_t> flags((*it)->m_Flags);
        flags.fetch_and(GTriangle1::LowBitsMask, std::memory_order_relaxed);
    }
    m_StampGeneration.store(generation, std::memory_order_release);
}

void GPolyhedron::UpdateStampGeneration()
{
    if (m_StampGeneration.load(std::memory_order_acquire) == CurrentStampGeneration())
        return;
    VtnLock lock(StampLock());
    if (m_StampGeneration.load(std::memory_order_acquire) != CurrentStampGeneration())
        ResetVisitStamps();
}

// ---------------------------------------------------------------- binary stream

long GPolyhedron::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    return SaveEntityChunk(stream, progress, error, ChunkType, ClassVersion,
                           [&] { return SaveInExternalFile(stream, progress, error); });
}

long GPolyhedron::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    return ReadEntityBody(stream, progress, error, ClassVersion, [&]() -> long {
        GPolyhedron* loaded = LoadFromExternalFile(stream, progress, error);
        if (!loaded)
            return 1;
        try {
            *this = *loaded;
        } catch (...) {
            delete loaded;
            throw;
        }
        delete loaded;
        return 0;
    });
}
