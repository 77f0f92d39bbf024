#include "core/measure/GSurf.h"

#include <algorithm>
#include <cstdlib>

#include "core/measure/VtnMatDef.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/VtnGlSet.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Thermometer.h"

VTN_BLOCKPOOL_DEFINE(GSurf, 16)

namespace {

constexpr float kMagic = 123456.0f;

GComp* CreateSurf()
{
    return new GSurf();
}

[[maybe_unused]] const long s_Registered = GCompCreator::Register(GSurf::ChunkType, &CreateSurf);

void Grow(GPointDouble& min, GPointDouble& max, const GPointDouble& a, const GPointDouble& b)
{
    min.x = std::min(min.x, a.x);
    min.y = std::min(min.y, a.y);
    min.z = std::min(min.z, a.z);
    max.x = std::max(max.x, b.x);
    max.y = std::max(max.y, b.y);
    max.z = std::max(max.z, b.z);
}

}  // namespace

GSurf::GSurf() : m_MatDef(nullptr), m_Deviation(0.0f), m_Closed(0), m_Integrity(0)
{
    for (GGroup*& g : m_Groups)
        g = new GGroup(1);
}

GSurf::GSurf(const GSurf& other)
    : GComp(other), m_MatDef(VtnMatDefCopy(other.m_MatDef)), m_Deviation(other.m_Deviation), m_Closed(other.m_Closed),
      m_Integrity(other.m_Integrity)
{
    for (int i = 0; i < GroupCount; ++i)
        m_Groups[i] = new GGroup(*other.m_Groups[i]);
}

GSurf::~GSurf()
{
    Clear();
    for (GGroup* g : m_Groups)
        delete g;
}

void GSurf::Clear()
{
    std::free(m_MatDef);
    m_MatDef = nullptr;
    m_Closed = 0;
    m_Integrity = 0;
    for (GGroup* g : m_Groups)
        g->Clear();
}

GComp* GSurf::GetCopy() const
{
    return new GSurf(*this);
}

void GSurf::operator+=(const GVector3& translation)
{
    for (GGroup* g : m_Groups)
        *g += translation;
}

void GSurf::operator*=(const Matrix3x4& transform)
{
    for (GGroup* g : m_Groups)
        *g *= transform;
}

long GSurf::IsSelected(GCompSel& selection)
{
    if (!(selection.m_KindMask & 0x2))
        return 0;
    GCompSel probe(selection);
    probe.m_KindMask |= 0x1 | 0x4;
    long hit = 0;
    if (selection.m_Mode == 1) {
        for (int i = FreeEdges; i <= VIso; ++i)
            hit |= m_Groups[i]->IsSelected(probe);
    } else {
        hit = m_Groups[Faces]->IsSelected(probe);
    }
    if (!hit)
        return 0;
    const int32_t mask = selection.m_KindMask;
    selection = probe;
    selection.m_KindMask = mask;
    selection.m_SelComp = this;
    return 1;
}

long GSurf::IsSelected(GMultiLine& polygon, long any, unsigned long kindMask)
{
    if (!(kindMask & 0x2))
        return 0;
    kindMask |= 0x4;
    for (int i = FreeEdges; i <= VIso; ++i) {
        const long hit = m_Groups[i]->IsSelected(polygon, any, kindMask);
        if (any && hit)
            return 1;
        if (!any && !hit)
            return 0;
    }
    return any ? 0 : 1;
}

long GSurf::GetBoundingBox(GPointDouble& min, GPointDouble& max, long kind) const
{
    if (kind < 1 || kind > 3)
        return 1;
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    bool any = false;
    if (kind & 1) {
        const TableSimpleOf<GComp>& faces = m_Groups[Faces]->m_Children;
        for (unsigned long i = 0; i < faces.m_Count; ++i) {
            const GPolyhedron* mesh = dynamic_cast<const GPolyhedron*>(faces.GetAt(i));
            GPointDouble a, b;
            if (mesh && mesh->GetBoundingBox(a, b, 0) == 0) {
                Grow(lo, hi, a, b);
                any = true;
            }
        }
    }
    if (kind & 2) {
        for (int g = FreeEdges; g <= VIso; ++g) {
            const TableSimpleOf<GComp>& lines = m_Groups[g]->m_Children;
            for (unsigned long i = 0; i < lines.m_Count; ++i) {
                const GMultiLine* line = dynamic_cast<const GMultiLine*>(lines.GetAt(i));
                GPointDouble a, b;
                if (line && line->GetBoundingBox(a, b) == 0) {
                    Grow(lo, hi, a, b);
                    any = true;
                }
            }
        }
    }
    if (!any) {
        if (kind == 3)
            GPointDouble::BoundingBox_Init(min, max);
        return 1;
    }
    min = lo;
    max = hi;
    return 0;
}

double GSurf::GetMaxDimension() const
{
    GPointDouble a, b;
    if (GetBoundingBox(a, b, 1) != 0)
        return 0.0;
    return std::max({b.x - a.x, b.y - a.y, b.z - a.z});
}

TableSimpleOf<GPolyhedron> GSurf::GetPolyTable(long copy) const
{
    TableSimpleOf<GPolyhedron> table;
    const TableSimpleOf<GComp>& faces = m_Groups[Faces]->m_Children;
    for (unsigned long i = 0; i < faces.m_Count; ++i) {
        GPolyhedron* mesh = dynamic_cast<GPolyhedron*>(faces.GetAt(i));
        if (!mesh)
            continue;
        table.RecordNewElm_I(copy ? dynamic_cast<GPolyhedron*>(mesh->GetCopy()) : mesh);
    }
    return table;
}

uint32_t* GSurf::GetMatDef(unsigned int size)
{
    return VtnMatDefGet(m_MatDef, size);
}

long GSurf::GetProjPoint(const GPointDouble& point, const GVector3* direction, GPointDouble& projected,
                         GTriangle1*& triangle, char* error) const
{
    TableSimpleOf<GPolyhedron> faces = GetPolyTable(0);
    const long r = GPolyhedron::GetProjPoint(faces, point, direction, projected, triangle, error, 0, nullptr);
    faces.Empty();
    return r;
}

namespace {

// Shows the sewing on a thermometer that has no title of its own, for the
// duration of the call.
class SewingTitle {
public:
    explicit SewingTitle(Thermometer* progress) : m_Progress(nullptr)
    {
        if (!progress || (!progress->m_DefaultTitle && progress->GetTitle().m_Wide && progress->GetTitle().m_Wide[0]))
            return;
        m_Progress = progress;
        m_Title = progress->GetTitle();
        m_DefaultTitle = progress->m_DefaultTitle;
        progress->SetTitle(VtnString(u"Making polyhedron from surface..."));
        progress->m_DefaultTitle = 0;
    }
    ~SewingTitle()
    {
        if (!m_Progress)
            return;
        m_Progress->SetTitle(m_Title);
        m_Progress->m_DefaultTitle = m_DefaultTitle;
    }
    SewingTitle(const SewingTitle&) = delete;
    SewingTitle& operator=(const SewingTitle&) = delete;

private:
    Thermometer* m_Progress;
    VtnString m_Title;
    uint8_t m_DefaultTitle = 0;
};

}  // namespace

TableSimpleOf<GPolyhedron>* GSurf::GetSewedPolyTable(long mode, Thermometer* progress, char* error, float tolerance) const
{
    SewingTitle title(progress);
    const TableSimpleOf<GPolyhedron> faces = GetPolyTable(0);
    if (faces.m_Count <= 1) {
        TableSimpleOf<GPolyhedron>* table = new TableSimpleOf<GPolyhedron>();
        try {
            if (faces.m_Count == 1)
                table->RecordNewElm_I(dynamic_cast<GPolyhedron*>(faces.GetAt(0)->GetCopy()));
        } catch (...) {
            delete table;
            throw;
        }
        return table;
    }
    // The fusion reports a failure as null only with a buffer to write to.
    char own[256] = {0};
    long count = 0;
    return GPolyhedron::Fusion(faces, mode, nullptr, count, progress, error ? error : own, tolerance, 0.0f);
}

GPolyhedron* GSurf::GetPolyCompound(long mode, float, Thermometer* progress, char* error, float tolerance) const
{
    TableSimpleOf<GPolyhedron>* table = nullptr;
    TableSimpleOf<GPolyhedron> copies;
    if (mode == 0 || mode == 1) {
        table = GetSewedPolyTable(mode, progress, error, tolerance);
        if (!table)
            return nullptr;
    } else if (mode == 4) {
        copies = GetPolyTable(1);
    } else {
        return nullptr;
    }
    TableSimpleOf<GPolyhedron>& meshes = table ? *table : copies;
    GPolyhedron* merged = nullptr;
    try {
        merged = new GPolyhedron();
        merged->AddCompound(meshes, 0, nullptr);
    } catch (...) {
        delete merged;
        meshes.DeleteAll();
        delete table;
        throw;
    }
    meshes.DeleteAll();
    delete table;
    return merged;
}

long GSurf::Tipsify(VtnGlSet& set, float creaseAngle, long smoothBorders, TableSimpleOf<GPolyhedron>** displayMeshes,
                    Thermometer* progress, char* error, GPointDouble* origin)
{
    TableSimpleOf<GPolyhedron> faces = GetPolyTable(0);
    return GPolyhedron::Tipsify(faces, set, creaseAngle, smoothBorders, displayMeshes, progress, error, origin);
}

long GSurf::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        stream.WriteValue<uint8_t>(1);
        stream.WriteValue<float>(kMagic);
        VtnMatDefWrite(stream, m_MatDef);
        stream.WriteValue<int32_t>(static_cast<int32_t>(m_Closed));
        stream.WriteValue<int32_t>(static_cast<int32_t>(m_Integrity));
        stream.WriteValue<float>(m_Deviation);
        long result = 0;
        for (GGroup* g : m_Groups) {
            const long r = g->BinSave(stream, progress, error);
            if (r == 1)
                return 1;
            if (r == 2)
                result = 2;
        }
        return result;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long GSurf::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        if (stream.ReadValue<uint8_t>() != 1)
            throw E_VersionFormat();
        if (stream.ReadValue<float>() != kMagic)
            throw E_UnknownFormat();
        const uint32_t length = stream.ReadValue<uint32_t>();
        Clear();
        m_MatDef = VtnMatDefRead(stream, length);
        m_Closed = stream.ReadValue<int32_t>();
        m_Integrity = stream.ReadValue<int32_t>();
        m_Deviation = stream.ReadValue<float>();
        for (GGroup* g : m_Groups) {
            BinChunk chunk;
            short type = 0;
            chunk.BeginRead(stream, &type);
            if (type != GGroup::ChunkType)
                throw E_UnknownFormat();
            const long r = g->BinRead(stream, progress, error);
            if (r == 1)
                return 1;
            if (r == 2)
                throw E_UnknownFormat();
            if (r == 3)
                throw E_VersionFormat();
        }
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

long GSurf::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    return SaveEntityChunk(stream, nullptr, error, ChunkType, BodyVersion,
                           [&] { return SaveInExternalFile(stream, progress, error); });
}

long GSurf::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    return ReadEntityBody(stream, progress, error, BodyVersion,
                          [&]() -> long { return LoadFromExternalFile(stream, progress, error); });
}
