/*
 * Vertices occupy the slots m_Start to m_Start + m_Count - 1 of a pool array, and inserting or
 * removing at an end usually moves these bounds, not the vertices. Each public insertion copies
 * its vertex and hands it to a private pointer overload, which refuses a duplicate of that end,
 * finds room, updates the closed flag and drops the cached normal if the new vertex leaves its
 * plane. GetNormal computes and caches that normal on demand. A vertex may carry an owned vector
 * in m_WorkPtr, which has to be freed before the vertex itself.
 */
#include "core/polyline/GMultiLine.h"

#include <algorithm>
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

VTN_BLOCKPOOL_DEFINE(GMultiLine, 1024)

namespace {

// BlockPoolFree is given the byte size again, so m_Capacity must stay the capacity the array was
// allocated with.
unsigned int SlotBytes(uint32_t capacity) { return capacity * static_cast<unsigned int>(sizeof(GVertex*)); }

// A vertex not (or no longer) owned by a polyline, deleted unless released.
class VertexHolder {
public:
    explicit VertexHolder(GVertex* v) : m_Vertex(v) {}
    ~VertexHolder() { delete m_Vertex; }
    VertexHolder(const VertexHolder&) = delete;
    VertexHolder& operator=(const VertexHolder&) = delete;
    GVertex* Get() const { return m_Vertex; }
    void Release() { m_Vertex = nullptr; }

private:
    GVertex* m_Vertex;
};

// Signed area of a closed polyline seen along the unit vector dir: positive
// when the vertices turn counter-clockwise about it.
double SignedArea(const GMultiLine& l, const GVector3& dir)
{
    // Sums a fan of triangles around vertex 0, so at least one vertex is required. A unit square
    // stored with 5 vertices gives cross products 1, 1 and 0 (the closing vertex adds nothing),
    // hence an area of 1.
    const GPointDouble& v0 = *l.GetElm(0);
    double twice = 0.0;
    for (unsigned long i = 1; i + 1 < l.GetNumber(); ++i)
        twice += dir * ((*l.GetElm(i) - v0) ^ (*l.GetElm(i + 1) - v0));
    return 0.5 * twice;
}

}  // namespace

GMultiLine::GMultiLine(const GMultiLine& other)
    : GComp(other), m_Vertices(nullptr), m_Count(0), m_Normal(nullptr), m_Capacity(0), m_Start(0),
      m_RangeMin(other.m_RangeMin), m_RangeMax(other.m_RangeMax), m_Closed(other.m_Closed), m_Type(other.m_Type)
{
    try {
        if (other.m_Capacity > 0) {
            m_Vertices = static_cast<GVertex**>(BlockPoolAlloc(SlotBytes(other.m_Capacity)));
            m_Capacity = other.m_Capacity;
        }
        // The copy is packed from slot 0 whatever the start of the source. m_Count rises only once
        // a vertex exists, so that Clear in the handler deletes exactly those already made.
        for (uint32_t i = 0; i < other.m_Count; ++i) {
            m_Vertices[i] = new GVertex(*other.GetElm(i));
            ++m_Count;
            if (m_Type != 0)
                if (const GVector3* v = AttachedVector(*other.GetElm(i)))
                    m_Vertices[i]->m_WorkPtr = new GVector3(*v);
        }
        if (other.m_Normal)
            m_Normal = new GVector3(*other.m_Normal);
    } catch (...) {
        Clear();
        throw;
    }
}

GMultiLine::~GMultiLine() { Clear(); }

void GMultiLine::Clear()
{
    // Each deletion has its own try block, so that one that throws does not keep the remaining
    // vertices and the slot array from being released.
    for (uint32_t i = 0; i < m_Count; ++i) {
        try {
            delete AttachedVector(*m_Vertices[m_Start + i]);
            delete m_Vertices[m_Start + i];
        } catch (...) {
        }
    }
    if (m_Vertices)
        BlockPoolFree(SlotBytes(m_Capacity), m_Vertices);
    try {
        delete m_Normal;
    } catch (...) {
    }
    m_Vertices = nullptr;
    m_Count = 0;
    m_Normal = nullptr;
    m_Capacity = 0;
    m_Start = 0;
    m_RangeMin = 0.0f;
    m_RangeMax = 0.0f;
    m_Closed = 0;
    m_Type = 0;
}

uint32_t GMultiLine::GrownCapacity(uint32_t capacity, uint32_t count)
{
    // The result has room for at least one more vertex. 4 slots with 4 vertices become 8; 12 slots
    // with 2 vertices become 6; 16 slots with 8 vertices stay 16, and the reallocation then only
    // shifts the vertices to regain the room at the other end.
    uint32_t c = capacity;
    if (capacity < count + 2)
        c = capacity * 2;
    else if (count + 1 < capacity / 3)
        c = capacity / 2;
    return std::max<uint32_t>(c, 1);
}

void GMultiLine::Reallocate(uint32_t capacity, uint32_t start)
{
    // Only pointers move, so the addresses of the vertices stay valid. The caller must ensure that
    // start + m_Count does not exceed the capacity.
    GVertex** slots = static_cast<GVertex**>(BlockPoolAlloc(SlotBytes(capacity)));
    for (uint32_t i = 0; i < m_Count; ++i)
        slots[start + i] = m_Vertices[m_Start + i];
    if (m_Vertices)
        BlockPoolFree(SlotBytes(m_Capacity), m_Vertices);
    m_Vertices = slots;
    m_Capacity = capacity;
    m_Start = start;
}

void GMultiLine::CheckNormal(const GVertex& v, const GPointDouble& first, float spacing)
{
    if (!m_Normal)
        return;
    // The tolerance is compared with a squared distance, so spacing is squared too; a negative
    // spacing of -0.5 thus still gives a tolerance of 0.25.
    const double tol = spacing == 0.0f ? static_cast<double>(Util1::AbsoluteAccuracyGetSquare())
                                       : static_cast<double>(spacing) * spacing;
    if (Util1::SquareDistPtPlane(v, *m_Normal, first) > tol) {
        delete m_Normal;
        m_Normal = nullptr;
    }
}

void GMultiLine::CloseIfEndsMeet(float spacing, bool append)
{
    GVertex* first = m_Vertices[m_Start];
    GVertex* last = m_Vertices[m_Start + m_Count - 1];
    // A negative spacing turns the closing test off. After a prepend the first vertex is the new
    // one, so it is the old last vertex that is moved onto it. A prepend whose ends do not meet
    // leaves the closed flag as it was.
    if (m_Count > 2 && spacing >= 0.0f && Cmp::EqualA(*last, *first, spacing)) {
        m_Closed = 1;
        last->x = first->x;
        last->y = first->y;
        last->z = first->z;
    } else if (append) {
        m_Closed = 0;
    }
}

long GMultiLine::InsertLast(GVertex* v, float spacing)
{
    GPointDouble first;
    if (m_Count > 0) {
        if (spacing >= 0.0f && Cmp::EqualA(*v, *m_Vertices[m_Start + m_Count - 1], spacing))
            return 0;
        first = *m_Vertices[m_Start];
    }
    // Only the room behind the last vertex counts here; free slots at the front are regained by
    // moving the vertices to slot 0.
    if (m_Start + m_Count + 1 > m_Capacity)
        Reallocate(GrownCapacity(m_Capacity, m_Count), 0);
    m_Vertices[m_Start + m_Count] = v;
    ++m_Count;
    CloseIfEndsMeet(spacing, true);
    if (m_Count > 1)
        CheckNormal(*v, first, spacing);
    return 1;
}

long GMultiLine::InsertFirst(GVertex* v, float spacing)
{
    GPointDouble first;
    if (m_Count > 0) {
        if (spacing >= 0.0f && Cmp::EqualA(*v, *m_Vertices[m_Start], spacing))
            return 0;
        // Copied now because v becomes vertex 0 below, and testing v against a plane through
        // itself would always succeed.
        first = *m_Vertices[m_Start];
    }
    if (m_Start == 0) {
        // An empty array is reused from its back: with 8 slots the start becomes 6, the vertex
        // lands in slot 5 and two slots stay free behind it.
        if (m_Capacity > 4 && m_Count == 0) {
            m_Start = m_Capacity - 2;
        } else {
            // With 4 vertices in 4 slots the capacity becomes 8 and the start 4 / 1.5, cut to 2;
            // the new vertex takes slot 1, leaving slot 0 and slots 6 and 7 free. At least two
            // slots are always free here, so the start is at least 1 and can be decremented.
            const uint32_t capacity = std::max<uint32_t>(GrownCapacity(m_Capacity, m_Count), 4);
            // Two thirds of the free room go before the vertices, so that
            // further prepends find room.
            Reallocate(capacity, static_cast<uint32_t>((capacity - m_Count) / 1.5));
        }
    }
    --m_Start;
    m_Vertices[m_Start] = v;
    ++m_Count;
    CloseIfEndsMeet(spacing, false);
    if (m_Count > 1)
        CheckNormal(*v, first, spacing);
    return 1;
}

long GMultiLine::InsertLast(const GVertex& v, float spacing)
{
    // The holder deletes the copy when it is refused or when the insertion throws.
    VertexHolder copy(new GVertex(v));
    const long r = InsertLast(copy.Get(), spacing);
    if (r)
        copy.Release();
    return r;
}

long GMultiLine::InsertFirst(const GVertex& v, float spacing)
{
    VertexHolder copy(new GVertex(v));
    const long r = InsertFirst(copy.Get(), spacing);
    if (r)
        copy.Release();
    return r;
}

long GMultiLine::InsertSegment(GVertex* a, GVertex* b, float tol)
{
    // The result names the vertex that was taken, not the end it went to. With Q as the last
    // vertex, the segment Q-R appends R and returns 2, while R-Q appends R and returns 1. On an
    // empty polyline a is always taken, and b is refused when it coincides with a.
    if (m_Count == 0) {
        InsertFirst(a, 0.0f);
        return InsertLast(b, 0.0f) ? 3 : 1;
    }
    const GVertex& first = *m_Vertices[m_Start];
    const GVertex& last = *m_Vertices[m_Start + m_Count - 1];
    if (Cmp::EqualA(*a, last, tol))
        return InsertLast(b, 0.0f) ? 2 : 0;
    if (Cmp::EqualA(*b, first, tol))
        return InsertFirst(a, 0.0f) ? 1 : 0;
    if (Cmp::EqualA(*a, first, tol))
        return InsertFirst(b, 0.0f) ? 2 : 0;
    if (Cmp::EqualA(*b, last, tol))
        return InsertLast(a, 0.0f) ? 1 : 0;
    return 4;
}

long GMultiLine::Insert(const GVertex& a, const GVertex& b, float)
{
    VertexHolder ca(new GVertex(a));
    VertexHolder cb(new GVertex(b));
    const long r = InsertSegment(ca.Get(), cb.Get(), 0.0f);
    // Results 0 and 4 release neither copy, so both are deleted on return.
    if (r == 1 || r == 3)
        ca.Release();
    if (r == 2 || r == 3)
        cb.Release();
    return r;
}

long GMultiLine::Insert(const GPointDouble& a, const GPointDouble& b, float unused)
{
    return Insert(GVertex(a), GVertex(b), unused);
}

long GMultiLine::GetNormal(GVector3& normal, GPointDouble& origin)
{
    if (m_Count < 3) {
        delete m_Normal;
        m_Normal = nullptr;
        return 2;
    }
    if (m_Normal) {
        normal = *m_Normal;
        origin = *m_Vertices[m_Start];
        return 0;
    }
    std::vector<void*> points(m_Count);
    // The cast to GPointDouble* must come before the conversion to void*, which loses the type and
    // with it any offset of the base class.
    for (uint32_t i = 0; i < m_Count; ++i)
        points[i] = static_cast<GPointDouble*>(m_Vertices[m_Start + i]);
    Util1::BestPlanePoints(points.data(), 0, m_Count, normal, origin);
    // Tested before SetNormed, since a zero vector has no direction to normalise.
    if (normal.SquareNorm() == 0.0)
        return 2;
    if (m_Closed && SignedArea(*this, normal) < 0.0)
        normal = -normal;
    normal.SetNormed();
    const double tol = Util1::AbsoluteAccuracyGet();
    for (uint32_t i = 0; i < m_Count; ++i)
        if (Util1::SquareDistPtPlane(*m_Vertices[m_Start + i], normal, origin) > tol)
            return 1;
    // Cached only after every vertex has passed; later insertions keep it valid through
    // CheckNormal.
    m_Normal = new GVector3(normal);
    return 0;
}

GComp* GMultiLine::GetCopy() const { return new GMultiLine(*this); }

void GMultiLine::operator+=(const GVector3& translation)
{
    for (uint32_t i = 0; i < m_Count; ++i)
        *m_Vertices[m_Start + i] += translation;
}

void GMultiLine::operator*=(const Matrix3x4& transform)
{
    for (uint32_t i = 0; i < m_Count; ++i) {
        GVertex& v = *m_Vertices[m_Start + i];
        // All three coordinates are computed before any is written back, as each depends on the
        // old x, y and z.
        const GPointDouble p = transform * static_cast<const GPointDouble&>(v);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
    if (m_Normal)
        *m_Normal = transform.R * *m_Normal;
}

GVector3* GMultiLine::AttachedVector(const GVertex& v) { return static_cast<GVector3*>(v.m_WorkPtr); }

long GMultiLine::InsertLast(const GPointDouble& p, float spacing) { return InsertLast(GVertex(p), spacing); }

long GMultiLine::InsertFirstPoint(const GPointDouble& p, float spacing) { return InsertFirst(GVertex(p), spacing); }

void GMultiLine::RemoveFirst()
{
    if (m_Count == 0)
        return;
    GVertex* v = m_Vertices[m_Start];
    try {
        delete AttachedVector(*v);
        delete v;
    } catch (...) {
    }
    // The freed slot becomes room for a later prepend. The cached normal may stay, since taking a
    // vertex away cannot make a planar polyline non-planar.
    ++m_Start;
    --m_Count;
    AfterRemoval();
}

void GMultiLine::RemoveLast()
{
    if (m_Count == 0)
        return;
    GVertex* v = m_Vertices[m_Start + m_Count - 1];
    try {
        delete AttachedVector(*v);
        delete v;
    } catch (...) {
    }
    --m_Count;
    AfterRemoval();
}

void GMultiLine::AfterRemoval()
{
    // The flag described an end that is now gone, so it is worked out afresh. Removing the closing
    // vertex of a square leaves four distinct corners and an open polyline.
    if (m_Count > 2) {
        GVertex& first = *m_Vertices[m_Start];
        GVertex& last = *m_Vertices[m_Start + m_Count - 1];
        if (Cmp::EqualA(first, last, 0.0f)) {
            m_Closed = 1;
            last.x = 0.5 * (first.x + last.x);
            last.y = 0.5 * (first.y + last.y);
            last.z = 0.5 * (first.z + last.z);
            return;
        }
    }
    m_Closed = 0;
}

void GMultiLine::Close()
{
    if (m_Closed || m_Count < 3)
        return;
    // The copy lies exactly on the first vertex, so InsertLast itself sets the closed flag. If the
    // last vertex is already within the threshold of the first, the copy is refused and nothing
    // changes.
    InsertLast(GVertex(*m_Vertices[m_Start]), static_cast<float>(Util1::NullThresholdFloatGet()));
}

void GMultiLine::Reverse()
{
    if (m_Count > 1)
        std::reverse(m_Vertices + m_Start, m_Vertices + m_Start + m_Count);
    // Reversing the order reverses the sense of turning, which the normal of a closed polyline
    // follows.
    if (m_Normal)
        *m_Normal = -*m_Normal;
}

void GMultiLine::ChangeStart(long index)
{
    // The last index is the closing vertex, the same point as index 0, so neither needs a
    // rotation.
    if (!m_Closed || index <= 0 || index >= static_cast<long>(m_Count) - 1)
        return;
    // The array and the new closing vertex are obtained first, so that a failure leaves the
    // polyline untouched.
    GVertex** slots = static_cast<GVertex**>(BlockPoolAlloc(SlotBytes(m_Capacity)));
    GVertex* copy = nullptr;
    try {
        copy = new GVertex(*m_Vertices[m_Start + index]);
    } catch (...) {
        BlockPoolFree(SlotBytes(m_Capacity), slots);
        throw;
    }
    // For A B C D A' and index 2 the slots become C D A' B C': the old closing vertex A' now
    // stands for A, which is deleted, and C' is the new copy. The count stays 5.
    uint32_t k = 0;
    for (uint32_t i = static_cast<uint32_t>(index); i < m_Count; ++i)
        slots[k++] = m_Vertices[m_Start + i];
    for (uint32_t i = 1; i < static_cast<uint32_t>(index); ++i)
        slots[k++] = m_Vertices[m_Start + i];
    slots[k] = copy;
    GVertex* first = m_Vertices[m_Start];
    delete AttachedVector(*first);
    delete first;
    BlockPoolFree(SlotBytes(m_Capacity), m_Vertices);
    m_Vertices = slots;
    m_Start = 0;
}

void GMultiLine::SetType(unsigned char type, float* min, float* max)
{
    m_Type = type;
    if (type == 1 && (!min || !max)) {
        // Vertices without a value hold a huge number such as 2e37: it cannot lower lo and is kept
        // out of hi. Values 3, 7 and 2e37 give the range 3 to 7; without any value the range stays
        // inverted, 1e37 to -1e37.
        float lo = 1e37f, hi = -1e37f;
        for (uint32_t i = 0; i < m_Count; ++i) {
            const float v = m_Vertices[m_Start + i]->color.GetValueF();
            lo = std::min(lo, v);
            if (v < 1e36f)
                hi = std::max(hi, v);
        }
        if (!min)
            m_RangeMin = lo;
        if (!max)
            m_RangeMax = hi;
    }
    if (min)
        m_RangeMin = *min;
    if (max)
        m_RangeMax = *max;
}

long GMultiLine::GetGradientRange(float& min, float& max) const
{
    if (m_Type != 1 && m_Type != 3)
        return 1;
    min = m_RangeMin;
    max = m_RangeMax;
    return 0;
}

long GMultiLine::VectorDetach(unsigned index)
{
    if (index >= m_Count)
        return 3;
    GVertex& v = *m_Vertices[m_Start + index];
    GVector3* vec = AttachedVector(v);
    if (!vec)
        return 0;
    // Unlinked before the deletion, so that a deletion that throws leaves no pointer to a
    // destroyed vector.
    v.m_WorkPtr = nullptr;
    try {
        delete vec;
    } catch (...) {
        return 2;
    }
    return 1;
}

long GMultiLine::VectorAttach(unsigned index, const GVector3& v)
{
    // The result is that of the detachment: 0 means attached where there was none, 1 an earlier
    // vector replaced, 3 nothing attached.
    const long r = VectorDetach(index);
    if (r != 3)
        m_Vertices[m_Start + index]->m_WorkPtr = new GVector3(v);
    return r;
}

void GMultiLine::Swap(GMultiLine& o)
{
    // Only pointers and values change hands, so vertices keep their addresses. A field added to
    // the class needs its line here, or assignment would lose it.
    std::swap(m_Vertices, o.m_Vertices);
    std::swap(m_Count, o.m_Count);
    std::swap(m_Normal, o.m_Normal);
    std::swap(m_Capacity, o.m_Capacity);
    std::swap(m_Start, o.m_Start);
    std::swap(m_RangeMin, o.m_RangeMin);
    std::swap(m_RangeMax, o.m_RangeMax);
    std::swap(m_Closed, o.m_Closed);
    std::swap(m_Type, o.m_Type);
}

GMultiLine& GMultiLine::operator=(const GMultiLine& src)
{
    if (this == &src)
        return *this;
    if (m_Count != src.m_Count) {
        // The copy is complete before anything is cleared, so a failure while copying leaves this
        // polyline as it was.
        GMultiLine copy(src);
        Clear();
        Swap(copy);
        return *this;
    }
    // With equal counts the vertex objects are kept, so pointers to them remain valid; attached
    // vectors are overwritten, removed or created to match the source.
    for (uint32_t i = 0; i < m_Count; ++i) {
        GVertex& d = *m_Vertices[m_Start + i];
        const GVertex& s = *src.GetElm(i);
        d.x = s.x;
        d.y = s.y;
        d.z = s.z;
        d.color = s.color;
        d.m_Attrib = s.m_Attrib;
        GVector3* dv = AttachedVector(d);
        const GVector3* sv = AttachedVector(s);
        if (dv && sv) {
            *dv = *sv;
        } else if (dv) {
            delete dv;
            d.m_WorkPtr = nullptr;
        } else if (sv) {
            d.m_WorkPtr = new GVector3(*sv);
        }
    }
    m_Closed = src.m_Closed;
    if (m_Normal && src.m_Normal) {
        *m_Normal = *src.m_Normal;
    } else if (m_Normal) {
        delete m_Normal;
        m_Normal = nullptr;
    } else if (src.m_Normal) {
        m_Normal = new GVector3(*src.m_Normal);
    }
    m_RangeMin = src.m_RangeMin;
    m_RangeMax = src.m_RangeMax;
    m_Type = src.m_Type;
    return *this;
}

void GMultiLine::DestroyTable(TableSimple* table, long deleteTable)
{
    if (!table)
        return;
    // The slots hold untyped GMultiLine pointers. They must be cast to that type first, because
    // GComp is a virtual base and may lie at another address.
    for (unsigned long i = table->m_Count; i-- > 0;)
        delete static_cast<GComp*>(static_cast<GMultiLine*>(table->m_Slots[table->m_Start + i]));
    table->Clear();
    if (deleteTable)
        delete table;
}

void GMultiLine::CacheNormal(const GVector3& normal)
{
    // The vertices are not checked against it, and GetNormal will return it unchanged, so it must
    // have length 1 and fit the polyline.
    if (m_Normal)
        *m_Normal = normal;
    else
        m_Normal = new GVector3(normal);
}

std::vector<PointRun> GMultiLine::GetPointRuns(const TableSimpleOf<GMultiLine>& lines)
{
    // The runs point into the slot arrays without owning them; a reallocation or a removal in a
    // polyline makes its run stale. Every entry of the table must be non-null.
    std::vector<PointRun> runs;
    runs.reserve(lines.m_Count);
    for (unsigned long i = 0; i < lines.m_Count; ++i)
        runs.push_back(lines.GetAt(i)->GetPointRun());
    return runs;
}
