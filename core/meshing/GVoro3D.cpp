// The cell structure's life: the shell cells it starts from, the cell store
// with its reuse list, and its destruction.
#include "core/meshing/GVoro3D.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <new>
#include <random>
#include <utility>

#include "core/meshing/GVoroPoint.h"
#include "core/runtime/E_Exception.h"

std::atomic<unsigned long long> GVoro3D::s_Walks{0};
std::atomic<unsigned long long> GVoro3D::s_Steps{0};
std::atomic<unsigned long long> GVoro3D::s_Fallbacks{0};

GVoro3D::WalkCounters GVoro3D::GetWalkCounters()
{
    return {s_Walks.load(std::memory_order_relaxed), s_Steps.load(std::memory_order_relaxed),
            s_Fallbacks.load(std::memory_order_relaxed)};
}

void GVoro3D::ResetWalkCounters()
{
    s_Walks = 0;
    s_Steps = 0;
    s_Fallbacks = 0;
}

namespace {
GPointDouble BoxCentre(double lx, double ly, double lz, double hx, double hy, double hz)
{
    return GPointDouble((lx + hx) / 2, (ly + hy) / 2, (lz + hz) / 2);
}

constexpr unsigned long CellsPerPage = (std::size_t(2) << 20) / sizeof(GVoroCell);

// The cells a page holds: of 2 MiB, or, for a run that expects fewer
// points, one cell a point (a Delaunay structure of surface points holds
// under seven a point): each page is touched whole as the store reaches
// it, so only the last one is partly used.
unsigned long CellPageSize(unsigned long expectedPoints)
{
    if (expectedPoints == 0 || expectedPoints + 256 >= CellsPerPage)
        return CellsPerPage;
    return expectedPoints + 256;
}

double CornerDistance(double lx, double ly, double lz, double hx, double hy, double hz)
{
    return (GPointDouble(lx, ly, lz) - BoxCentre(lx, ly, lz, hx, hy, hz)).Norm();
}
}  // namespace

GVoro3D::GVoro3D(double lx, double ly, double lz, double hx, double hy, double hz, double radius2Bound,
                 const VoroRunContext& context)
    : m_Shell{}, m_Store(sizeof(GVoroCell), CellPageSize(context.expectedPoints)),
      m_Locator(BoxCentre(lx, ly, lz, hx, hy, hz), 2 * CornerDistance(lx, ly, lz, hx, hy, hz), context.accuracy,
                context.expectedPoints),
      m_Radius2Bound(radius2Bound), m_Context(context)
{
    // Pages of 2 MiB in huge pages: the walks and the cavities read cells
    // all over the store, and with small pages most of those reads missed
    // the address translation cache as well. (A small run's one page is
    // not worth a huge page of its own.)
    if (m_Store.GetPerPage() == CellsPerPage)
        m_Store.AlignPages(CellsPerPage * sizeof(GVoroCell));
    if (!std::isfinite(lx) || !std::isfinite(ly) || !std::isfinite(lz) || !std::isfinite(hx) ||
        !std::isfinite(hy) || !std::isfinite(hz) || !(hx > lx) || !(hy > ly) || !(hz > lz))
        throw E_InconsistentValue();
    const GPointDouble c = BoxCentre(lx, ly, lz, hx, hy, hz);
    const double r = CornerDistance(lx, ly, lz, hx, hy, hz);
    const GPointDouble pts[14] = {
        GPointDouble(lx, ly, lz), GPointDouble(hx, ly, lz), GPointDouble(hx, hy, lz), GPointDouble(lx, hy, lz),
        GPointDouble(lx, ly, hz), GPointDouble(hx, ly, hz), GPointDouble(hx, hy, hz), GPointDouble(lx, hy, hz),
        c + GVector3(r, 0, 0),    c + GVector3(-r, 0, 0),  c + GVector3(0, r, 0),    c + GVector3(0, -r, 0),
        c + GVector3(0, 0, r),    c + GVector3(0, 0, -r)};
    try {
        for (int i = 0; i < 14; ++i) {
            // Centred on the origin while the shell is tetrahedralized.
            m_Shell[i] = new GVoroPoint(pts[i] - c);
            m_Shell[i]->SetAttribBit1(1);
        }
        // Order: cap 6 to cap 1, then corner 8 to corner 1.
        GVoroPoint* order[14];
        for (int i = 0; i < 6; ++i)
            order[i] = m_Shell[13 - i];
        for (int i = 0; i < 8; ++i)
            order[6 + i] = m_Shell[7 - i];
        // Each point holds a use while the shell is built, so that a failed
        // build frees it exactly once.
        for (GVoroPoint* p : m_Shell)
            p->AddUse();
        BuildShell(order, 14);
        const GVector3 back(c.x, c.y, c.z);
        for (GVoroPoint* p : m_Shell)
            *p += back;
        for (unsigned long i = 0; i < m_Cells.GetCount(); ++i) {
            GVoroCell* cell = m_Cells[i];
            cell->m_Centre += back;
        }
        for (GVoroPoint* p : m_Shell)
            GVoroPoint::ReleaseUse(p);
    } catch (...) {
        while (m_Cells.GetCount())
            ReleaseCell(m_Cells[m_Cells.GetCount() - 1]);
        for (GVoroPoint*& p : m_Shell)
            GVoroPoint::ReleaseUse(p);
        throw;
    }
}

GVoro3D::~GVoro3D()
{
    // Every cell goes, so the links between cells need no clearing (a cell
    // release reads its four neighbours to clear theirs): only the points'
    // uses and cell links are given back. The store is read a page after
    // another (the last first), rather than the cells in list order, which
    // lie anywhere in it: a released cell holds no point, so every live
    // cell's points are given back all the same. Each page is freed once
    // its cells are done: a release on a worker while the mesh is
    // assembled gives the memory back as it goes, not all at its end.
    const unsigned long perPage = m_Store.GetPerPage();
    for (unsigned long left = m_Store.GetCount(); left > 0;) {
        const unsigned long first = (left - 1) / perPage * perPage;
        GVoroCell* page = static_cast<GVoroCell*>(m_Store.GetElm(first));
        const unsigned long n = left - first;
        for (unsigned long i = 0; i < n; ++i) {
            GVoroCell* c = page + i;
#pragma GCC unroll 4
            for (GVoroPoint*& p : c->m_Point) {
                if (!p)
                    continue;
                if (p->m_Cell == c)
                    p->m_Cell = nullptr;
                GVoroPoint::ReleaseUse(p);
                p = nullptr;
            }
        }
        m_Store.Truncate(first);
        left = first;
    }
    m_Cells.Clear();
}

void GVoro3D::CellList::AddBlock()
{
    try {
        m_Blocks.emplace_back(new GVoroCell*[BlockMask + 1]);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
}

GVoroCell* GVoro3D::NewCell()
{
    GVoroCell* c;
    if (!m_Reuse.empty()) {
        c = m_Reuse.back();
        m_Reuse.pop_back();
    } else {
        // Fresh memory costs a page fault at its first touch, about as much
        // as inserting the point: a worker touches the next page while the
        // insertions fill the second half of this one. (Asked for at the
        // page's start, it was the page about to be filled, and the
        // insertions waited for the worker's writes.)
        const unsigned long perPage = m_Store.GetPerPage();
        if (m_Store.GetCount() % perPage == perPage / 2)
            m_Store.ReadyAhead(perPage);
        // Not cleared here: the cell is value-initialised below.
        void* place = m_Store.New(false);
        if (!place)
            throw E_NotEnoughMemory();
        c = static_cast<GVoroCell*>(place);
    }
    c = new (c) GVoroCell{};
    c->m_Index = ULONG_MAX;
    m_Cells.RecordNewElm(c);
    return c;
}

void GVoro3D::ReleaseReplacedCell(GVoroCell* c)
{
    m_Cells.RemoveListed(c);
#pragma GCC unroll 4
    for (GVoroPoint*& p : c->m_Point) {
        --p->m_Use;
        p = nullptr;
    }
    m_Reuse.push_back(c);
}

void GVoro3D::ReleaseCell(GVoroCell* c)
{
    m_Cells.RemoveElm(c);
    c->Release();
    m_Reuse.push_back(c);
}

// The shell points are cospherical, so every tetrahedralization of their
// hull is Delaunay: the cells are the hull faces seen from the first point
// (a fan), which needs no in-sphere decision on that degenerate sphere.
void GVoro3D::BuildShell(GVoroPoint* const* points, int count)
{
    if (count < 4)
        return;
    struct Tri {
        int a, b, c;
    };
    std::vector<Tri> hull;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            for (int k = j + 1; k < count; ++k) {
                const GVector3 n = (*points[j] - *points[i]) ^ (*points[k] - *points[i]);
                const double nn = n.Norm();
                if (nn == 0.0)
                    continue;
                int pos = 0, neg = 0;
                for (int l = 0; l < count; ++l) {
                    if (l == i || l == j || l == k)
                        continue;
                    const double s = ((*points[l] - *points[i]) * n) / nn;
                    const double scale = (*points[l] - *points[i]).Norm();
                    if (s > 1e-9 * scale)
                        ++pos;
                    else if (s < -1e-9 * scale)
                        ++neg;
                }
                if (pos == 0 && neg > 0)
                    hull.push_back({i, j, k});
                else if (neg == 0 && pos > 0)
                    hull.push_back({i, k, j});
            }
    // Fan from points[0] over the hull faces that do not hold it.
    std::map<std::array<GVoroPoint*, 3>, std::pair<GVoroCell*, long>> faces;
    for (const Tri& t : hull) {
        if (t.a == 0 || t.b == 0 || t.c == 0)
            continue;
        GVoroCell* cell = NewCell();
        cell->SetPoints(points[t.a], points[t.b], points[t.c], points[0], false);
        for (long f = 0; f < 4; ++f) {
            std::array<GVoroPoint*, 3> key = {cell->FacePoint(f, 0), cell->FacePoint(f, 1), cell->FacePoint(f, 2)};
            std::sort(key.begin(), key.end());
            auto it = faces.find(key);
            if (it == faces.end()) {
                faces.emplace(key, std::make_pair(cell, f));
            } else {
                cell->Link(f, it->second.first, it->second.second);
                faces.erase(it);
            }
        }
    }
    if (!faces.empty() && m_Cells.GetCount() == 0)
        throw E_ImpossibleOperation();
}

void GVoro3D::Reshuffle(unsigned seed)
{
    std::mt19937 rng(seed);
    const unsigned long n = m_Cells.GetCount();
    for (unsigned long i = n; i > 1; --i)
        m_Cells.Swap(i - 1, std::uniform_int_distribution<unsigned long>(0, i - 1)(rng));
    // The twelve even permutations of four places.
    std::vector<std::array<int, 4>> even;
    std::array<int, 4> a = {0, 1, 2, 3};
    do {
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                inversions += a[i] > a[j];
        if (inversions % 2 == 0)
            even.push_back(a);
    } while (std::next_permutation(a.begin(), a.end()));
    // Face f lies opposite point (f + 3) & 3: new face f is the old face
    // opposite the point that moved to (f + 3) & 3.
    std::vector<std::array<unsigned char, 4>> newFace(n);
    for (unsigned long i = 0; i < n; ++i) {
        GVoroCell* c = m_Cells[i];
        const std::array<int, 4>& pi = even[std::uniform_int_distribution<std::size_t>(0, even.size() - 1)(rng)];
        GVoroPoint* points[4];
        GVoroCell* neighbours[4];
        unsigned char nbFaces[4], flags[4];
        for (int k = 0; k < 4; ++k) {
            points[k] = c->m_Point[k];
            neighbours[k] = c->m_Neighbour[k];
            nbFaces[k] = c->m_NbFace[k];
            flags[k] = c->m_Flags[k];
        }
        for (int k = 0; k < 4; ++k)
            c->m_Point[k] = points[pi[k]];
        for (int f = 0; f < 4; ++f) {
            const int old = (pi[(f + 3) & 3] + 1) & 3;
            c->m_Neighbour[f] = neighbours[old];
            c->m_NbFace[f] = nbFaces[old];
            c->m_Flags[f] = flags[old];
            newFace[i][old] = static_cast<unsigned char>(f);
        }
    }
    for (unsigned long i = 0; i < n; ++i) {
        GVoroCell* c = m_Cells[i];
        for (int f = 0; f < 4; ++f)
            if (c->m_Neighbour[f])
                c->m_NbFace[f] = newFace[c->m_Neighbour[f]->m_Index][c->m_NbFace[f]];
    }
}
