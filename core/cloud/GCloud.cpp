/*
 * Builds, converts, merges and transforms point clouds whose points are kept as floats relative to
 * a scale and origin in the header. The points live in one paged table whose element size depends
 * on the cloud type: 0 is a bare point, 1 carries a value word, 2 a colour, 3 a colour with a
 * value coded against the cloud's range. World points come in through AddPointDensity, which may
 * move the origin and consult the normal table, and end in AddPointInMemory, which appends, grows
 * the box and adapts the type. SetType is the central converter that adding, painting and merging
 * rely on. Operations that move points or replace the table must also drop or refill the search
 * structures.
 */
#include "core/cloud/GCloud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/spatial/PointOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/Util1.h"

namespace {

GComp* CreateCloud() { return new GCloud(0); }

// Registration happens as a side effect of initialising this constant when the program starts; the
// value itself is not read here, hence the attribute.
[[maybe_unused]] const long s_Registered = GCompCreator::Register(GCloud::ChunkType, &CreateCloud);

constexpr unsigned long DefaultPage = 10000;
// Larger pages for copies: operator= uses at least this many elements per page once the source
// holds more than this many points.
constexpr unsigned long CopyPage = 100000;

ColorValue ValueWord(float v)
{
    ColorValue c;
    c.SetValue(v);
    return c;
}

bool IsValueWord(ColorValue c) { return c.GetType() == 0; }

}  // namespace

// Allocation failure surfaces as E_NotEnoughMemory instead of std::bad_alloc. Memory comes from
// malloc, so the matching delete operators must use free; the four operators have to be changed
// together.
void* GCloud::operator new(std::size_t size)
{
    if (void* p = std::malloc(size))
        return p;
    throw E_NotEnoughMemory();
}
void GCloud::operator delete(void* p) { std::free(p); }
void* GCloud::operator new[](std::size_t size) { return GCloud::operator new(size); }
void GCloud::operator delete[](void* p) { std::free(p); }

ColorValue GCloud::GreyWord()
{
    ColorValue c;
    c.SetValue(0.0f);
    c.SetRGB(0x808080ul);
    return c;
}

// The subtraction is done in double and only the small remainder is narrowed to float. With scale
// 1 and origin 5000000, x = 5000000.123 is stored as about 0.123, whereas a float holding the full
// coordinate could only step by 0.5 there.
void WorldToCloudLocal(const GPointDouble& p, double scale, const GPointDouble& origin, GPointSimple& out)
{
    out.x = static_cast<float>(p.x / scale - origin.x);
    out.y = static_cast<float>(p.y / scale - origin.y);
    out.z = static_cast<float>(p.z / scale - origin.z);
}

// A type outside 1 to 3 falls back to 0. The type is settled in the initialiser list because
// Coloured() in the body picks the element size from it.
GCloud::GCloud(long type)
    : m_OnDisk(0), m_Points(nullptr), m_File(nullptr), m_NormalTable(nullptr), m_OptimStruct(nullptr),
      m_OptimState(-1.0f), m_Type(static_cast<short>(type >= 1 && type <= 3 ? type : 0)), m_RangeMin(0.0f),
      m_RangeMax(0.0f), m_Record{}
{
    m_Header.Init();
    NewTable(Coloured(), DefaultPage);
}

GCloud::GCloud(const GCloud& other)
    : GComp(other), m_OnDisk(0), m_Points(nullptr), m_File(nullptr), m_NormalTable(nullptr),
      m_OptimStruct(nullptr), m_OptimState(-1.0f),
      m_Type(static_cast<short>(other.m_Type >= 1 && other.m_Type <= 3 ? other.m_Type : 0)),
      m_RangeMin(other.m_RangeMin), m_RangeMax(other.m_RangeMax), m_Record{}
{
    m_Header.Init();
    NewTable(Coloured(), CopyPage);
    try {
        if (other.m_NormalTable) {
            // This empty octree only carries the cell size: operator= reads m_MinCell from the
            // target's own table, not from the source, and recreates the table with it after the
            // points are in.
            m_NormalTable = new CloudOctree;
            m_NormalTable->m_MinCell = other.m_NormalTable->m_MinCell;
            m_NormalTable->m_Edge = other.m_NormalTable->m_MinCell;
            m_NormalTable->m_MaxPerLeaf = 12;
        }
        *this = other;
    } catch (...) {
        // The destructor does not run when a constructor throws, so what was allocated here has to
        // be released by hand.
        delete m_NormalTable;
        delete m_Points;
        throw;
    }
}

GCloud::~GCloud()
{
    CloseCloudFile();
    // An exception leaving a destructor would end the program, so a failure while clearing the
    // structure is swallowed and the tables are still freed.
    try {
        OptimStructClear();
    } catch (...) {
    }
    delete m_NormalTable;
    delete m_Points;
}

// Replaces the point table by an empty one and leaves m_Type alone, so the caller must keep the
// type and the element size in step. The new table is allocated before the old one is deleted; if
// that throws, the old points are still there. Pointers to earlier elements are invalid
// afterwards.
void GCloud::NewTable(bool coloured, unsigned long perPage)
{
    TableCluster* t =
        new TableCluster(static_cast<unsigned short>(coloured ? sizeof(GPointSimpleCol) : sizeof(GPointSimple)),
                         perPage);
    delete m_Points;
    m_Points = t;
}

GPointDouble GCloud::StoredToWorld(const GPointSimple& p) const
{
    return m_Header.StoredToWorld(GPointDouble(p.x, p.y, p.z));
}

GPointSimple GCloud::WorldToStored(const GPointDouble& p) const
{
    GPointSimple q;
    WorldToCloudLocal(p, m_Header.m_Scale, m_Header.m_Origin, q);
    return q;
}

// The header's box is kept in stored coordinates, not world ones, so it must be recomputed
// whenever points get a new origin.
void GCloud::GrowBox(const GPointSimple& p) { p.BoundingBox_Update(m_Header.m_Lower, m_Header.m_Upper); }

GComp* GCloud::GetCopy() const { return new GCloud(*this); }

// Removes the points but keeps type, scale, origin and value range. The normal table's cell size
// is read before the table is deleted, so that an empty table of the same cell size can be set up
// again.
void GCloud::Empty()
{
    const float s = m_NormalTable ? static_cast<float>(m_NormalTable->m_MinCell) : 0.0f;
    NormalTableDelete();
    OptimStructClear();
    if (m_Points)
        NewTable(Coloured(), DefaultPage);
    if (s != 0.0f)
        NormalTableRecreate(s);
    GPointDouble::BoundingBox_Init(m_Header.m_Lower, m_Header.m_Upper);
}

void GCloud::TakeFrameOf(const GCloud& source)
{
    Empty();
    m_Header.m_Scale = source.m_Header.m_Scale;
    m_Header.m_Origin = source.m_Header.m_Origin;
    m_Header.m_Free = source.m_Header.m_Free;
    // Compared before m_Type is overwritten, because Coloured() still has to describe the present
    // table. For example, going from type 0 to type 2 needs a table of larger elements, while
    // going from 2 to 3 keeps the one just made by Empty.
    if (Coloured() != source.Coloured())
        NewTable(source.Coloured(), DefaultPage);
    m_Type = source.m_Type;
    m_RangeMin = source.m_RangeMin;
    m_RangeMax = source.m_RangeMax;
}

// Exchanges ownership of the tables without copying a point. Element addresses stay valid, but
// afterwards belong to the other cloud, which is why the search structure, its state, queue and
// lock move along with the points.
void GCloud::Swap(GCloud& a, GCloud& b)
{
    a.OptimStructSlot(1);
    b.OptimStructSlot(1);
    std::swap(a.m_OptimStruct, b.m_OptimStruct);
    std::swap(a.m_OptimState, b.m_OptimState);
    std::swap(a.m_Queue, b.m_Queue);
    std::swap(a.m_Lock, b.m_Lock);
    std::swap(a.m_Header, b.m_Header);
    VtnString::Swap(a.m_FileName, b.m_FileName);
    std::swap(a.m_OnDisk, b.m_OnDisk);
    std::swap(a.m_Points, b.m_Points);
    std::swap(a.m_File, b.m_File);
    std::swap(a.m_NormalTable, b.m_NormalTable);
    std::swap(a.m_Type, b.m_Type);
    std::swap(a.m_RangeMin, b.m_RangeMin);
    std::swap(a.m_RangeMax, b.m_RangeMax);
}

// Copies points, frame and range, while the target keeps its own normal table cell size. An
// in-memory source is copied page by page; an on-disk one is read point by point through its file.
GCloud& GCloud::operator=(const GCloud& src)
{
    if (this == &src)
        return *this;
    Empty();
    const float s = m_NormalTable ? static_cast<float>(m_NormalTable->m_MinCell) : 0.0f;
    NormalTableDelete();
    if (m_OnDisk)
        return *this;
    m_Header.m_Scale = src.m_Header.m_Scale;
    m_Header.m_Origin = src.m_Header.m_Origin;
    m_Header.m_Free = src.m_Header.m_Free;
    m_Header.m_Lower = src.m_Header.m_Lower;
    m_Header.m_Upper = src.m_Header.m_Upper;
    GCloud& source = const_cast<GCloud&>(src);
    if (src.m_OnDisk) {
        const unsigned long n = source.GetNumber();
        source.OpenCloudFile();
        for (unsigned long i = 0; i < n; ++i) {
            GPointSimple* p = source.GetPointPtr(i);
            if (!p)
                break;
            // The header was taken over above, so the point goes through world coordinates back
            // into the same frame. Reading ends at the first index that yields no point.
            AddPointInMemory(WorldToStored(source.StoredToWorld(*p)));
        }
    } else {
        const unsigned long n = src.m_Points->GetCount();
        // A source of 250000 points in pages of 10000 is copied into pages of 100000; a source of
        // 5000 points keeps its page size.
        unsigned long page = src.m_Points->GetPerPage();
        if (n > CopyPage)
            page = std::max(page, CopyPage);
        const unsigned short size = src.m_Points->GetElementSize();
        const unsigned long srcPage = src.m_Points->GetPerPage();
        TableCluster* t = new TableCluster(size, page);
        try {
            // The pages are added first, then filled on the workers (urgent
            // slices: plain copies that wait for nothing), each run of the
            // copy at consecutive addresses.
            struct Run {
                char* to;
                unsigned long from, count;
            };
            std::vector<Run> runs;
            for (unsigned long i = 0; i < n;) {
                // NewRun may hand out fewer elements than asked for and reports the number in got,
                // so the loop continues with the rest. All table growth happens here on one
                // thread; the workers only write into places that already exist.
                unsigned long got = 0;
                char* to = static_cast<char*>(t->NewRun(n - i, got));
                runs.push_back({to, i, got});
                i += got;
            }
            const TableCluster& from = *src.m_Points;
            VtnParallelSlices(runs.size(), [&](std::size_t b, std::size_t e) {
                for (std::size_t r = b; r < e; ++r) {
                    char* to = runs[r].to;
                    unsigned long i = runs[r].from;
                    const unsigned long end = i + runs[r].count;
                    while (i < end) {
                        // Up to the end of the source's page.
                        const unsigned long span = std::min(end - i, srcPage - i % srcPage);
                        // Source elements are consecutive only within one page. With pages of
                        // 10000, a run from 25000 to 100000 first copies 5000 elements up to
                        // 30000, then whole pages.
                        std::memcpy(to, from.GetElm(i), std::size_t(span) * size);
                        to += std::size_t(span) * size;
                        i += span;
                    }
                }
            }, 1, false, true);
        } catch (...) {
            delete t;
            throw;
        }
        // The old table goes only once the copy is complete. Type and table change together
        // because the type tells how large an element is.
        delete m_Points;
        m_Points = t;
        m_Type = src.m_Type;
    }
    m_RangeMin = src.m_RangeMin;
    m_RangeMax = src.m_RangeMax;
    if (s != 0.0f)
        NormalTableRecreate(s);
    // The table is new, so the structure is refilled as a whole; a null point stands for that
    // instead of for one added point.
    OptimStructAddPoint(nullptr, 1);
    return *this;
}

// An index without a point gives a default point, not an error. The cast to the coloured element
// is valid only for types other than 0, since plain tables hold no colour behind the coordinates.
GPointDoubleCol GCloud::GetPoint(unsigned long i)
{
    GPointSimple* p = GetPointPtr(i);
    if (!p)
        return GPointDoubleCol();
    GPointDoubleCol out(StoredToWorld(*p), ColorValue());
    if (m_Type != 0)
        out.color = static_cast<GPointSimpleCol*>(p)->color;
    return out;
}

// Takes stored coordinates and appends without any density test. In a coloured cloud the point
// still needs a word: "no value" for type 1, grey for types 2 and 3. The returned pointer refers
// into the table and dies with it.
GPointSimple* GCloud::AddPointInMemory(const GPointSimple& p)
{
    GrowBox(p);
    GPointSimple* e;
    if (m_Type == 0) {
        e = static_cast<GPointSimple*>(m_Points->New(&p));
    } else {
        const GPointSimpleCol c(p.x, p.y, p.z, m_Type == 1 ? ValueWord(NoValue) : GreyWord());
        e = static_cast<GPointSimple*>(m_Points->New(&c));
    }
    OptimStructAddPoint(e, 1);
    return e;
}

// The point's word decides the cloud's type: a value word turns the cloud into type 1, and a
// colour word lifts type 0 or 1 to type 2. SetType has to run before New, because it can replace
// the table by one with larger elements.
GPointSimple* GCloud::AddPointInMemory(const GPointSimpleCol& p)
{
    if (IsValueWord(p.color)) {
        if (m_Type != 1)
            SetType(1, 0.0f, 0.0f, nullptr);
        const float v = p.color.GetValueF();
        if (v != NoValue) {
            // A range of 0 to 0 means that none is set yet, so the first value starts it. Values
            // 5, 3 and 8 give 5 to 5, then 3 to 5, then 3 to 8.
            if (m_RangeMin == 0.0f && m_RangeMax == 0.0f) {
                m_RangeMin = m_RangeMax = v;
            } else {
                m_RangeMin = std::min(m_RangeMin, v);
                m_RangeMax = std::max(m_RangeMax, v);
            }
        }
    } else if (m_Type == 0 || m_Type == 1) {
        SetType(2, 0.0f, 0.0f, nullptr);
    }
    GrowBox(p);
    GPointSimple* e = static_cast<GPointSimple*>(m_Points->New(&p));
    OptimStructAddPoint(e, 1);
    return e;
}

void GCloud::AddPointInMemory(const GPointDouble& p)
{
    long nearIndex = -1;
    AddPointDensity(p, nearIndex, 2);
}

void GCloud::AddPointInMemory(const GPointDoubleCol& p)
{
    long nearIndex = -1;
    AddPointDensity(p, nearIndex, 2);
}

// Wraps the point with a dummy colour; the extra mode bit makes the shared routine ignore that
// colour and store the point by the cloud's own default.
long GCloud::AddPointDensity(const GPointDouble& p, long& nearIndex, long mode)
{
    GPointDoubleCol c(p, ColorValue());
    return AddPointDensity(c, nearIndex, mode | 0x100);
}

// Adds a world point and returns the index of the point that now stands for it: its own, that of
// an existing point the normal table kept instead, or -1. With a normal table, nearIndex receives
// the neighbour reported by the table or -1; without one it is left as the caller set it.
long GCloud::AddPointDensity(const GPointDoubleCol& pc, long& nearIndex, long modeIn)
{
    // Bit 8 of the mode marks the plain-point form.
    const bool plain = (modeIn & 0x100) != 0;
    const long mode = modeIn & 0xFF;
    const GPointDouble p = pc;
    const unsigned long n = m_Points->GetCount();
    bool recentred = false;
    // Up to the tenth point the origin follows the mean of all points, then it stays fixed. With
    // scale 1, stored points at x = 10 and 20 and a new one at 30 give the origin 20 and stored
    // values -10, 0 and 10.
    if (n <= 9 && !m_OnDisk) {
        const double s = m_Header.m_Scale;
        double mx = p.x, my = p.y, mz = p.z;
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDouble w = StoredToWorld(*static_cast<GPointSimple*>(m_Points->GetElm(i)));
            mx += w.x;
            my += w.y;
            mz += w.z;
        }
        const GPointDouble m(mx / (n + 1), my / (n + 1), mz / (n + 1));
        GPointDouble::BoundingBox_Init(m_Header.m_Lower, m_Header.m_Upper);
        // Every stored coordinate is about to change, so neither the structure nor the box may
        // keep the old ones.
        OptimStructClear();
        for (unsigned long i = 0; i < n; ++i) {
            GPointSimple* e = static_cast<GPointSimple*>(m_Points->GetElm(i));
            // StoredToWorld still uses the old origin here. m_Header.m_Origin may therefore be
            // replaced only after this loop, or the remaining points would be shifted.
            const GPointDouble w = StoredToWorld(*e);
            WorldToCloudLocal(w, s, m, *e);
            GrowBox(*e);
        }
        // Grown with p too, as the new point is about to be.
        m_Header.m_Origin = m;
        GrowBox(WorldToStored(p));
        // The normal table was filled from the old stored coordinates, so it is dropped and
        // created again for the moved points.
        if (m_NormalTable) {
            const float size = static_cast<float>(m_NormalTable->m_MinCell / 1.000001);
            NormalTableDelete();
            NormalTableCreate(size);
        }
        recentred = true;
    }
    // Converted only now, since the origin may just have moved.
    const GPointSimple q = WorldToStored(p);
    const long k = static_cast<long>(m_Points->GetCount());
    GPointSimple* e = plain ? AddPointInMemory(q) : AddPointInMemory(GPointSimpleCol(q.x, q.y, q.z, pc.color));
    if (!m_NormalTable) {
        if (recentred)
            OptimStructAddPoint(nullptr, 1);
        return k;
    }
    // AddPointInMemory has already handed e to the structure, and e may be deleted again below.
    OptimStructDisable();
    GPointSimple* near = nullptr;
    GPointSimple* kept = m_NormalTable->Insert(e, mode, &near, nullptr, {}, 0.0, 0);
    long result = k;
    nearIndex = -1;
    // The point is appended first and judged afterwards, so a rejected one is still the last
    // element and can be removed without shifting any index. The box has already grown by it and
    // is not shrunk back.
    if (kept != e) {
        result = kept ? m_Points->GetIndex(kept) : -1;
        m_Points->Delete(static_cast<unsigned int>(m_Points->GetCount() - 1));
    }
    if (near && near != e)
        nearIndex = m_Points->GetIndex(near);
    return result;
}

// Adds every point of a scan line to the cloud. If a border cloud is given, it also collects both
// end points of wide gaps that have a dense stretch before them and another one later.
long GCloud::AddPointStripe(const double* xyz, long count, GCloud& cloud, GCloud* border)
{
    long nearIndex = -1;
    for (long i = 0; i < count; ++i)
        cloud.AddPointDensity(GPointDouble(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), nearIndex, 2);
    if (!border)
        return 0;
    auto sq = [&](long i) {
        const double dx = xyz[3 * i + 3] - xyz[3 * i], dy = xyz[3 * i + 4] - xyz[3 * i + 1],
                     dz = xyz[3 * i + 5] - xyz[3 * i + 2];
        return static_cast<float>(dx * dx + dy * dy + dz * dz);
    };
    // All distances here are squared. If the smallest step is 0.1, d is 0.01: steps below 0.3
    // continue a dense stretch, and only a gap wider than 1.0 can become a border. Fewer than two
    // points give no steps and so no border.
    float d = 1e35f;
    for (long i = 0; i + 1 < count; ++i)
        d = std::min(d, sq(i));
    long r = 0;
    long pending = -1;
    auto addPair = [&](long i) {
        border->AddPointDensity(GPointDouble(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), nearIndex, 2);
        border->AddPointDensity(GPointDouble(xyz[3 * i + 3], xyz[3 * i + 4], xyz[3 * i + 5]), nearIndex, 2);
    };
    for (long i = 0; i + 1 < count; ++i) {
        const float s = sq(i);
        if (s < 9.0f * d) {
            ++r;
            continue;
        }
        // A gap counts only after more than ten dense steps. It is held in pending and written out
        // once another dense stretch of that length has followed, so isolated stray points do not
        // produce borders.
        if (r > 10) {
            if (pending >= 0)
                addPair(pending);
            pending = -1;
            if (s > 100.0f * d)
                pending = i;
        }
        r = 0;
    }
    // The line may end within a dense stretch, where no further gap would trigger the waiting
    // pair.
    if (r > 10 && pending >= 0)
        addPair(pending);
    return 0;
}

// Returns 1 and leaves min and max untouched for types without values.
long GCloud::GetGradientRange(float& min, float& max) const
{
    if (m_Type != 1 && m_Type != 3)
        return 1;
    min = m_RangeMin;
    max = m_RangeMax;
    return 0;
}

// Converts all points to type t. A non-null word is given to the points as their colour in most
// conversions; min and max both 0 mean that no range is given. Types 1, 2 and 3 share an element
// size and are converted in place, while going to or from type 0 needs a new table.
void GCloud::SetType(long t, float min, float max, ColorValue* word)
{
    OptimStructSlot(2);
    const bool rangeGiven = min != 0.0f || max != 0.0f;
    const ColorValue grey = GreyWord();
    const unsigned long n = m_Points->GetCount();
    auto col = [&](unsigned long i) { return static_cast<GPointSimpleCol*>(m_Points->GetElm(i)); };
    // Smallest and largest value other than "none" in a value cloud.
    auto valueRange = [&](float& lo, float& hi) {
        lo = 3e38f;
        hi = -3e38f;
        bool any = false;
        for (unsigned long i = 0; i < n; ++i) {
            const float v = col(i)->color.GetValueF();
            if (v == NoValue)
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
        return any;
    };
    bool replaced = false;
    if (m_Type == 0 && t != 0) {
        TableCluster* table = new TableCluster(sizeof(GPointSimpleCol), DefaultPage);
        try {
            // Plain points have no values, so type 1 starts with "no value" everywhere and ignores
            // word; types 2 and 3 take word, or grey without one.
            const ColorValue fill = t == 1 ? ValueWord(NoValue) : (word ? *word : grey);
            // The pages are added first, then filled on the workers.
            struct Run {
                GPointSimpleCol* to;
                unsigned long from, count;
            };
            std::vector<Run> runs;
            for (unsigned long i = 0; i < n;) {
                unsigned long got = 0;
                auto* to = static_cast<GPointSimpleCol*>(table->NewRun(n - i, got));
                runs.push_back({to, i, got});
                i += got;
            }
            const TableCluster& from = *m_Points;
            VtnParallelSlices(runs.size(), [&](std::size_t b, std::size_t e) {
                for (std::size_t r = b; r < e; ++r)
                    for (unsigned long k = 0; k < runs[r].count; ++k) {
                        const GPointSimple* p = static_cast<const GPointSimple*>(from.GetElm(runs[r].from + k));
                        runs[r].to[k] = GPointSimpleCol(p->x, p->y, p->z, fill);
                    }
            }, 1);
        } catch (...) {
            delete table;
            throw;
        }
        // Reached only after a complete fill; an exception before this leaves the cloud with its
        // old table and type.
        delete m_Points;
        m_Points = table;
        replaced = true;
        if (t == 1 || t == 2) {
            m_RangeMin = m_RangeMax = 0.0f;
        } else if (rangeGiven) {
            m_RangeMin = min;
            m_RangeMax = max;
        }
    } else if (m_Type != 0 && t == 0) {
        TableCluster* table = new TableCluster(sizeof(GPointSimple), DefaultPage);
        try {
            for (unsigned long i = 0; i < n; ++i) {
                // Reading the element as a bare point drops the word behind the coordinates.
                const GPointSimple p = *static_cast<GPointSimple*>(m_Points->GetElm(i));
                table->New(&p);
            }
        } catch (...) {
            delete table;
            throw;
        }
        delete m_Points;
        m_Points = table;
        replaced = true;
        m_RangeMin = m_RangeMax = 0.0f;
    } else if (m_Type != 0) {
        if (t == 1) {
            if (m_Type == 1) {
                if (word)
                    for (unsigned long i = 0; i < n; ++i)
                        col(i)->color = *word;
            } else if (m_Type == 2) {
                for (unsigned long i = 0; i < n; ++i)
                    col(i)->color = ValueWord(NoValue);
                m_RangeMin = m_RangeMax = 0.0f;
            } else {
                float lo = 2e37f, hi = -2e37f;
                for (unsigned long i = 0; i < n; ++i) {
                    // Decoded against the old range, which therefore must stay in place until the
                    // loop has ended. The new limits are gathered from the decoded values.
                    const float v = col(i)->color.GetValueComp(m_RangeMin, m_RangeMax);
                    col(i)->color = ValueWord(v < NoValue ? v : NoValue);
                    if (v < NoValue) {
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                m_RangeMin = n ? lo : 0.0f;
                m_RangeMax = n ? hi : 0.0f;
            }
        } else if (t == 2) {
            for (unsigned long i = 0; i < n; ++i) {
                // The cast to unsigned char selects the overload that sets the component directly
                // instead of scaling a value into a range. Type 2 to type 2 without a word changes
                // no point.
                if (word)
                    col(i)->color = *word;
                else if (m_Type == 1)
                    col(i)->color = grey;
                else if (m_Type == 3)
                    col(i)->color.SetValueComp(static_cast<unsigned char>(127));
            }
            m_RangeMin = m_RangeMax = 0.0f;
        } else if (t == 3) {
            if (word) {
                for (unsigned long i = 0; i < n; ++i)
                    col(i)->color = *word;
                if (rangeGiven) {
                    m_RangeMin = min;
                    m_RangeMax = max;
                }
            } else if (m_Type == 1) {
                // A given range wins over the measured one. With values 2 and 10 and no range
                // given, the values are coded between 2 and 10. Points without a value become
                // plain grey, and the range fields change only if there is a range to set.
                float lo = min, hi = max;
                bool have = rangeGiven;
                if (!rangeGiven)
                    have = valueRange(lo, hi);
                for (unsigned long i = 0; i < n; ++i) {
                    const float v = col(i)->color.GetValueF();
                    ColorValue g = grey;
                    if (have && v != NoValue)
                        g.SetValueComp(v, lo, hi);
                    col(i)->color = g;
                }
                if (have) {
                    m_RangeMin = lo;
                    m_RangeMax = hi;
                }
            } else if (m_Type == 2) {
                for (unsigned long i = 0; i < n; ++i)
                    col(i)->color.SetValueComp(static_cast<unsigned char>(127));
                if (rangeGiven) {
                    m_RangeMin = min;
                    m_RangeMax = max;
                }
            } else if (rangeGiven && (min != m_RangeMin || max != m_RangeMax)) {
                // A component means something only together with its range: a 5 coded against 0 to
                // 10 is decoded with the old limits and coded again against, say, 0 to 20. The
                // fields are updated after the loop for that reason.
                for (unsigned long i = 0; i < n; ++i) {
                    const float v = col(i)->color.GetValue(m_RangeMin, m_RangeMax);
                    if (v < NoValue)
                        col(i)->color.SetValueComp(v, min, max);
                }
                m_RangeMin = min;
                m_RangeMax = max;
            }
        }
    }
    // Set last, because the branches above test the old type.
    m_Type = static_cast<short>(t);
    // A replaced table means new element addresses; conversions in place keep them, so the
    // structure can stay.
    if (replaced)
        OptimStructRebuild(1);
}

// Gives the cloud one colour. A plain cloud becomes type 2, and a value cloud becomes type 3,
// keeping its values as components. A cloud that already has colours is repainted only if replace
// is set, and then becomes type 2 without values.
void GCloud::SetColor(float r, float g, float b, bool replace)
{
    ColorValue c;
    c.SetValue(0.0f);
    c.SetRGB(r, g, b);
    c.SetValueComp(static_cast<unsigned char>(127));
    if (m_Type == 0) {
        SetType(2, 0.0f, 0.0f, &c);
    } else if (m_Type == 1) {
        float lo = 3e38f, hi = -3e38f;
        bool any = false;
        const unsigned long n = m_Points->GetCount();
        for (unsigned long i = 0; i < n; ++i) {
            const float v = static_cast<GPointSimpleCol*>(m_Points->GetElm(i))->color.GetValueF();
            if (v == NoValue)
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
        // Without any value the start limits would be left over, so the range becomes 0 to 0.
        if (!any)
            lo = hi = 0.0f;
        for (unsigned long i = 0; i < n; ++i) {
            GPointSimpleCol* p = static_cast<GPointSimpleCol*>(m_Points->GetElm(i));
            const float v = p->color.GetValueF();
            ColorValue w = c;
            if (v != NoValue)
                w.SetValueComp(v, lo, hi);
            p->color = w;
        }
        m_RangeMin = lo;
        m_RangeMax = hi;
        // Assigned directly: types 1 and 3 have the same element size, and all words were already
        // converted above.
        m_Type = 3;
    } else if (replace) {
        SetType(2, 0.0f, 0.0f, &c);
    }
}

// Returns a new cloud that the caller must delete. A point is taken over when the tree gives back
// that same pointer; if it gives back another one, an earlier point already stands for it. The
// result has no normal table, so AddPointDensity drops nothing further.
GCloud* GCloud::GetUnique(float tolerance)
{
    GCloud* out = new GCloud(m_Type);
    try {
        PointOctree tree;
        const unsigned long n = GetNumber();
        long nearIndex = -1;
        for (unsigned long i = 0; i < n; ++i) {
            GPointSimple* p = GetPointPtr(i);
            if (tree.InsertUnique(p, tolerance) != p)
                continue;
            if (m_Type == 0)
                out->AddPointDensity(static_cast<const GPointDouble&>(GetPoint(i)), nearIndex, 0);
            else
                out->AddPointDensity(GetPoint(i), nearIndex, 0);
        }
    } catch (...) {
        delete out;
        throw;
    }
    return out;
}

// Appends another cloud in two steps: SetType first brings this cloud to a type that can hold
// both, then each incoming word is converted by the rule chosen from the pair of types. An on-disk
// target or adding a cloud to itself changes nothing.
GCloud& GCloud::operator+=(const GCloud& other)
{
    if (m_OnDisk || this == &other)
        return *this;
    GCloud& src = const_cast<GCloud&>(other);
    const unsigned long mine = m_Points->GetCount();
    // With nothing to merge, assignment is enough; it also takes over the other cloud's frame.
    if (mine == 0 && (other.m_Type == m_Type || other.m_Type == 3) && !other.m_OnDisk) {
        *this = other;
        return *this;
    }
    // Both types are read before SetType below changes m_Type.
    const short a = m_Type, b = other.m_Type;
    const float omin = other.m_RangeMin, omax = other.m_RangeMax;
    // Widens the range to cover both clouds and lets SetType recode the present points. Ranges 0
    // to 10 and 5 to 20 become 0 to 20; an unset own range, or an empty cloud, simply takes the
    // other's.
    auto rangeMerge = [&]() {
        if (omin == 0.0f && omax == 0.0f)
            return;
        if ((m_RangeMin == 0.0f && m_RangeMax == 0.0f) || mine == 0)
            SetType(3, omin, omax, nullptr);
        else
            SetType(3, std::min(m_RangeMin, omin), std::max(m_RangeMax, omax), nullptr);
    };
    enum Rule { Points, V, G, K, M, C } rule = Points;
    if (b == 0) {
        rule = Points;
    } else if (a == 0) {
        if (b == 1) {
            SetType(1, 0, 0, nullptr);
            rule = V;
        } else if (b == 2) {
            SetType(2, 0, 0, nullptr);
            rule = G;
        } else {
            // This cloud takes over the other's range, so incoming components already fit and rule
            // K can pass them on unchanged.
            SetType(3, omin, omax, nullptr);
            rule = K;
        }
    } else if (a == 1) {
        if (b == 1) {
            rule = V;
        } else if (b == 2) {
            SetType(3, 0, 0, nullptr);
            rule = G;
        } else {
            rangeMerge();
            rule = M;
        }
    } else if (a == 2) {
        if (b == 1) {
            SetType(3, omin, omax, nullptr);
            rule = C;
        } else if (b == 2) {
            rule = G;
        } else {
            SetType(3, omin, omax, nullptr);
            rule = K;
        }
    } else {
        if (b == 1) {
            rangeMerge();
            rule = C;
        } else if (b == 2) {
            rule = G;
        } else {
            rangeMerge();
            rule = M;
        }
    }
    const ColorValue grey = GreyWord();
    const unsigned long n = src.GetNumber();
    long nearIndex = -1;
    for (unsigned long i = 0; i < n; ++i) {
        GPointDoubleCol p = src.GetPoint(i);
        if (rule == Points) {
            AddPointDensity(static_cast<const GPointDouble&>(p), nearIndex, 0);
            continue;
        }
        ColorValue& w = p.color;
        const bool value = IsValueWord(w);
        switch (rule) {
        case V:
            if (!value)
                w = ValueWord(NoValue);
            break;
        case G:
            if (value)
                w = grey;
            w.SetValueComp(static_cast<unsigned char>(127));
            break;
        case K:
            if (value)
                w = grey;
            break;
        case M:
            if (value) {
                w = grey;
            } else {
                // Incoming components are coded against the other cloud's range and must be
                // recoded for the merged one, as SetType did for the points already here.
                const float v = w.GetValueComp(omin, omax);
                if (v < NoValue)
                    w.SetValueComp(v, m_RangeMin, m_RangeMax);
            }
            break;
        case C:
            if (value) {
                // A bare value becomes grey with the value as its component; a point without a
                // value stays plain grey.
                const float v = w.GetValueF();
                ColorValue g = grey;
                if (v != NoValue)
                    g.SetValueComp(v, m_RangeMin, m_RangeMax);
                w = g;
            } else {
                w = ValueWord(NoValue);
            }
            break;
        default:
            break;
        }
        // Goes through the normal table if there is one, so an incoming point close to an existing
        // one may not be added.
        AddPointDensity(p, nearIndex, 0);
    }
    if (src.m_OnDisk && src.m_File)
        src.CloseCloudFile();
    return *this;
}

GCloud& GCloud::operator+=(const GMultiLine& line)
{
    if (m_OnDisk)
        return *this;
    long nearIndex = -1;
    for (unsigned long i = 0; i < line.GetNumber(); ++i)
        AddPointDensity(static_cast<const GPointDouble&>(*line.GetElm(i)), nearIndex, 0);
    return *this;
}

// Only the origin moves. Stored coordinates and the box are relative to it and stay valid, so the
// cost does not depend on the number of points.
void GCloud::operator+=(const GVector3& v) { m_Header.m_Origin += v; }

// Transforms all points and the origin with them, so the stored floats stay relative to a nearby
// origin and keep their precision. Both search structures are cleared first, because every stored
// coordinate may change.
void GCloud::operator*=(const Matrix3x4& m)
{
    const float s = NormalTableGetSize();
    NormalTableDelete();
    OptimStructClear();
    const double scale = m_Header.m_Scale;
    const GPointDouble o2 = m * m_Header.m_Origin;
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    const unsigned long n = m_Points->GetCount();
    // Each point changes only itself: on the workers (urgent slices: they
    // wait for nothing but the box merge below), each slice growing a box of
    // its own; the boxes' minima and maxima merge to the same box in
    // any order, so that any number of workers gives the same cloud.
    std::mutex merge;
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        GPointDouble sliceLo, sliceHi;
        GPointDouble::BoundingBox_Init(sliceLo, sliceHi);
        for (std::size_t i = b; i < e; ++i) {
            GPointSimple* q = static_cast<GPointSimple*>(m_Points->GetElm(i));
            const GPointDouble w = m * StoredToWorld(*q);
            w.BoundingBox_Update(sliceLo, sliceHi);
            WorldToCloudLocal(w, scale, o2, *q);
        }
        // An empty slice still has its initial box, whose corners are not points and would spoil
        // the merged box.
        if (e > b) {
            const std::lock_guard<std::mutex> hold(merge);
            sliceLo.BoundingBox_Update(lo, hi);
            sliceHi.BoundingBox_Update(lo, hi);
        }
    }, 16384, false, true);
    // Assigned after all slices have finished, since StoredToWorld reads the old origin inside
    // them.
    m_Header.m_Origin = o2;
    if (n > 0) {
        // The merged box is in world coordinates and the header needs stored ones. Using the same
        // conversion as for the points gives the corners the same rounding, so the box still
        // encloses every point.
        auto stored = [&](const GPointDouble& w) {
            GPointSimple q;
            WorldToCloudLocal(w, scale, o2, q);
            return GPointDouble(q);
        };
        m_Header.m_Lower = stored(lo);
        m_Header.m_Upper = stored(hi);
    }
    // Only the rotation part is applied, without the translation.
    m_Header.m_Free = m.R * m_Header.m_Free;
    if (s != 0.0f)
        NormalTableRecreate(s);
    // Refilled on the workers: every query of the structure waits for the fill.
    OptimStructAddPoint(nullptr, 0);
}

// Applies a rotation given row by row and a translation. Returns 1 and changes nothing for an
// on-disk cloud.
long GCloud::Register(const double& r11, const double& r12, const double& r13, const double& r21,
                      const double& r22, const double& r23, const double& r31, const double& r32,
                      const double& r33, const double& tx, const double& ty, const double& tz)
{
    if (m_OnDisk)
        return 1;
    const float tol = Util1::RelativeAccuracyFloatGet();
    auto same = [&](double a, double b) { return std::fabs(a - b) <= tol; };
    const bool identity = same(r11, 1) && same(r21, 0) && same(r31, 0) && same(r12, 0) && same(r22, 1) &&
                          same(r32, 0) && same(r13, 0) && same(r23, 0) && same(r33, 1);
    // If each matrix element is within the tolerance of the identity, only the origin is moved;
    // this spares a pass over the points and their renewed rounding.
    if (identity) {
        *this += GVector3(tx, ty, tz);
    } else {
        Matrix3x4 m;
        m.R.m00 = r11;
        m.R.m01 = r12;
        m.R.m02 = r13;
        m.R.m10 = r21;
        m.R.m11 = r22;
        m.R.m12 = r23;
        m.R.m20 = r31;
        m.R.m21 = r32;
        m.R.m22 = r33;
        m.t = GVector3(tx, ty, tz);
        *this *= m;
    }
    return 0;
}

// Finds the transform that takes b1 to b3 onto a1 to a3 and applies it to the cloud. On success
// the a points are overwritten with the transformed b points, so a caller who needs the original
// targets must keep a copy. On failure it returns 1 with cloud and points unchanged.
long GCloud::Register(GPointDouble& a1, GPointDouble& a2, GPointDouble& a3, const GPointDouble& b1,
                      const GPointDouble& b2, const GPointDouble& b3)
{
    if (m_OnDisk)
        return 1;
    Matrix3x4 m;
    if (m.InitAlign(a1, a2, a3, b1, b2, b3) != 0)
        return 1;
    const Matrix3x3& R = m.R;
    Register(R.m00, R.m01, R.m02, R.m10, R.m11, R.m12, R.m20, R.m21, R.m22, m.t.x, m.t.y, m.t.z);
    a1 = m * b1;
    a2 = m * b2;
    a3 = m * b3;
    return 0;
}

// Gives the last points of the cloud the values from the list, one float each. The type is set
// without touching the table, so the cloud must already have coloured elements.
void GCloud::MergeIntensityComponents(GCloud& cloud, TableCluster& values, float min, float max)
{
    cloud.m_Type = 3;
    const unsigned long n = values.GetCount();
    // Signed, so that more values than points give a negative number instead of a huge one. With
    // 1000 points and 200 values f is 800: points 0 to 799 are older, and 800 to 999 receive the
    // values.
    const long f = static_cast<long>(cloud.GetNumber()) - static_cast<long>(n);
    if (f > 0) {
        // Older points are already coded, so the range may only widen: 0 to 50 with new values
        // from 20 to 80 becomes 0 to 80. They are decoded with the old limits, which is why the
        // range fields are set after this block.
        const float lo = std::min(min, cloud.m_RangeMin), hi = std::max(max, cloud.m_RangeMax);
        min = lo;
        max = hi;
        if (lo != cloud.m_RangeMin || hi != cloud.m_RangeMax)
            for (long i = 0; i < f; ++i) {
                GPointSimpleCol* p = static_cast<GPointSimpleCol*>(cloud.m_Points->GetElm(i));
                const float v = p->color.GetValueComp(cloud.m_RangeMin, cloud.m_RangeMax);
                if (v < NoValue)
                    p->color.SetValueComp(v, min, max);
            }
    }
    cloud.m_RangeMin = min;
    cloud.m_RangeMax = max;
    for (unsigned long j = 0; j < n; ++j) {
        GPointSimpleCol* p = static_cast<GPointSimpleCol*>(cloud.m_Points->GetElm(std::max<long>(f, 0) + j));
        if (p)
            p->color.SetValueComp(*static_cast<float*>(values.GetElm(j)), min, max);
    }
    // The list is emptied for reuse but still belongs to the caller.
    values.Clear();
}
