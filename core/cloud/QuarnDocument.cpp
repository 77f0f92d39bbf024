/*
 * Reads a binary document of nested blocks into a tree of records and lets the caller get the
 * clouds, meshes and polylines out of it. Load checks the file start, then the body readers call
 * each other block by block down the tree. They share one set of answers: 0 for read, 1 for a
 * failed embedded reader or a missing count, 2 for broken structure, 3 for content passed over.
 * After 1 or 2 reading stops; after 3 a group seeks to the end of that block and goes on. Groups
 * own their children, and an entity moved out is no longer freed by the tree.
 */
#include "core/cloud/QuarnDocument.h"

#include <algorithm>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"

namespace {

const float Magic = 234567.0f;

// Little-endian fields read as their bytes (the machine is little-endian,
// as the binary stream assumes).
template <class T>
bool Get(FILE* f, T& value)
{
    return std::fread(&value, sizeof value, 1, f) == 1;
}

bool GetDoubles(FILE* f, double* out, size_t n) { return std::fread(out, sizeof(double), n, f) == n; }

// A body that accepts only version 1: 0, 2 when the byte is missing, 3 for
// another version.
long ReadVersionOne(FILE* f)
{
    uint8_t version = 0;
    if (!Get(f, version))
        return 2;
    return version == 1 ? 0 : 3;
}

// Version 1 and the display attributes, the start of most bodies.
long ReadHead(FILE* f, QuarnDAspect& aspect)
{
    if (long v = ReadVersionOne(f))
        return v;
    return aspect.ReadAspect(f);
}

// Runs an embedded reader on a stream over the file with its own error
// buffer: 0 when it read, else 1. Anything it throws but an allocation
// failure counts as its failure.
template <class F>
long Embedded(FILE* f, F read)
{
    ReadWrite stream = ReadWrite::OnFile(f);
    char error[E_Exception::MessageSize] = {};
    try {
        return read(stream, error) ? 0 : 1;
    } catch (const E_NotEnoughMemory&) {
        throw;
    } catch (...) {
        return 1;
    }
}

}  // namespace

long QuarnBlocRead::Read()
{
    // The block length counts from here, header included, so Skip works from m_Start however much
    // of the body was read.
    m_Start = ftello(m_File);
    if (m_Start < 0)
        return -2;
    uint8_t version = 0;
    uint16_t type = 0;
    if (!Get(m_File, m_Length) || !Get(m_File, version) || !Get(m_File, type))
        return -2;
    // The length is already stored when -1 is returned, so the caller can still skip a block of
    // unknown version or type. After -2 the header is incomplete.
    if (version != 1 || type > MaxType)
        return -1;
    return type;
}

long QuarnBlocRead::Skip()
{
    // A length below the header size would seek back into the block's own header.
    if (m_Length < HeaderBytes)
        return 1;
    return fseeko(m_File, static_cast<off_t>(m_Start + m_Length), SEEK_SET) == 0 ? 0 : 1;
}

long QuarnDAspect::ReadAspect(FILE* f)
{
    uint8_t version = 0;
    if (!Get(f, version))
        return 2;
    if (version != 1 && version != 2)
        return 3;
    if (!Get(f, m_Flag) || std::fread(m_Colour, sizeof(float), 3, f) != 3 ||
        std::fread(m_More, sizeof(float), 4, f) != 4 || !Get(f, m_Int1))
        return 2;
    if (version == 1) {
        int32_t size = 0;
        if (!Get(f, size))
            return 2;
        m_Size = static_cast<float>(size);
    } else if (!Get(f, m_Size)) {
        return 2;
    }
    return Get(f, m_Int2) ? 0 : 2;
}

QuarnDcomp::~QuarnDcomp()
{
    if (!m_Parent)
        return;
    // Siblings behind the removed record move up by one, and their indices must follow: deleting B
    // from A, B, C turns C's index from 2 to 1.
    std::vector<QuarnDcomp*>& siblings = m_Parent->m_Children;
    if (m_Index < siblings.size() && siblings[m_Index] == this) {
        siblings.erase(siblings.begin() + static_cast<long>(m_Index));
        for (unsigned long i = m_Index; i < siblings.size(); ++i)
            siblings[i]->m_Index = i;
    }
}

QuarnDGroup::~QuarnDGroup()
{
    // Each delete unlinks the child through ~QuarnDcomp, which is what shortens the list and ends
    // the loop. Taken from the back, no sibling needs a new index.
    while (!m_Children.empty())
        delete m_Children.back();
}

void QuarnDGroup::Append(QuarnDcomp* child)
{
    child->m_Parent = this;
    child->m_Index = m_Children.size();
    m_Children.push_back(child);
}

long QuarnDGroup::ReadBody(FILE* f, long depth, Thermometer* progress)
{
    // Bounds the recursion, since the nesting depth comes from the file.
    if (depth > MaxDepth)
        return 2;
    if (long h = ReadHead(f, *this))
        return h;
    uint32_t count = 0;
    if (!Get(f, count))
        return 1;
    long skipped = 0;
    // After a record that read fully there is no seek: the next header is expected where the
    // body's reader stopped.
    for (uint32_t i = 0; i < count; ++i) {
        QuarnBlocRead header(f);
        const long type = header.Read();
        QuarnDcomp* record = nullptr;
        switch (type) {
        case -2:
            return 2;
        // These types are passed over without a report: skipped keeps its value.
        case 8:
        case 10:
        case 11:
            if (header.Skip())
                return 2;
            continue;
        case 2:
            record = new QuarnDGroup;
            break;
        case 3:
            record = new QuarnDCloud;
            break;
        case 4:
            record = new QuarnDPolyhedron;
            break;
        case 5:
            record = new QuarnDPatchGroup;
            break;
        case 7:
            record = new QuarnDSetMultiLine;
            break;
        default:
            // Unknown types, and types that have no reader inside a group
            // (a malformed file): skipped, and reported.
            skipped = 3;
            if (header.Skip())
                return 2;
            continue;
        }
        const long r = record->ReadBody(f, depth + 1, progress);
        // Appended even when the read failed, so that the tree frees the record.
        if (!record->m_Parent)
            Append(record);
        if (r == 1 || r == 2)
            return r;
        // A record that answers 3 stays in the group as far as it was filled, and reading goes on
        // behind its block.
        if (r == 3) {
            skipped = 3;
            if (header.Skip())
                return 2;
        }
    }
    return skipped;
}

QuarnDCloud::QuarnDCloud() : m_Cloud(new GCloud(0)) {}

QuarnDCloud::~QuarnDCloud() { delete m_Cloud; }

long QuarnDCloud::ReadBody(FILE* f, long, Thermometer* progress) { return ReadCloudBody(f, progress); }

long QuarnDCloud::ReadCloudBody(FILE* f, Thermometer* progress)
{
    uint8_t version = 0;
    if (!Get(f, version))
        return 2;
    if (version != 1 && version != 2)
        return 3;
    uint8_t ignored = 0;
    if (version == 2 && !Get(f, ignored))
        return 2;
    if (long a = ReadAspect(f))
        return a;
    return Embedded(f, [&](ReadWrite& stream, char* error) {
        return m_Cloud->LoadFromExternalFile(stream, progress, error, false) == 0;
    });
}

QuarnDPolyhedron::~QuarnDPolyhedron() { delete m_Mesh; }

long QuarnDPolyhedron::ReadBody(FILE* f, long, Thermometer* progress)
{
    if (long h = ReadHead(f, *this))
        return h;
    return Embedded(f, [&](ReadWrite& stream, char* error) {
        m_Mesh = GPolyhedron::LoadFromExternalFile(stream, progress, error);
        return m_Mesh != nullptr;
    });
}

QuarnDSetMultiLine::QuarnDSetMultiLine()
{
    m_Colour[0] = 0.625f;
    m_Colour[1] = 0.825f;
    m_Colour[2] = 1.0f;
}

QuarnDSetMultiLine::~QuarnDSetMultiLine()
{
    if (!m_Lines)
        return;
    if (m_TableFlag == 0) {
        GMultiLine::DestroyTable(m_Lines, 1);
    } else {
        m_Lines->DeleteAll();
        delete m_Lines;
    }
}

long QuarnDSetMultiLine::ReadBody(FILE* f, long, Thermometer* progress)
{
    if (long h = ReadHead(f, *this))
        return h;
    if (!GetDoubles(f, m_Points, 6))
        return 2;
    m_TableFlag = 0;
    return Embedded(f, [&](ReadWrite& stream, char* error) {
        m_Lines = GMultiLine::LoadFromExternalFile(stream, progress, error);
        return m_Lines != nullptr;
    });
}

// Starts the range at the end of the group's points and adds itself to the group, which then owns
// it; callers need not keep the pointer. ReadBody replaces the range by the one in the file.
QuarnDPatch::QuarnDPatch(QuarnDPatchGroup& group) : m_First(static_cast<uint32_t>(group.m_Cloud->GetNumber()))
{
    CopyAspect(group);
    group.Append(this);
}

long QuarnDPatch::ReadBody(FILE* f, long, Thermometer*)
{
    if (long h = ReadHead(f, *this))
        return h;
    if (!GetDoubles(f, m_Points, 6) || !Get(f, m_First) || !Get(f, m_Count))
        return 2;
    return 0;
}

long QuarnDPatchGroup::ReadBody(FILE* f, long, Thermometer* progress)
{
    if (long v = ReadVersionOne(f))
        return v;
    // The cloud comes as a block of its own. ReadCloudBody stores its attributes in this group,
    // and the patches created below start from them.
    QuarnBlocRead cloudHeader(f);
    if (cloudHeader.Read() != 3)
        return 2;
    const long c = ReadCloudBody(f, progress);
    if (c == 1 || c == 2)
        return c;
    // Without a readable cloud the group still gets one patch; the enclosing group skips the rest
    // of the block.
    if (c == 3) {
        new QuarnDPatch(*this);
        return 3;
    }
    uint32_t count = 0;
    if (!Get(f, count))
        return 1;
    long skipped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        QuarnBlocRead header(f);
        const long type = header.Read();
        // A header that cannot be read is a truncated file, not a skip.
        if (type == -2)
            return 2;
        if (type != 6) {
            // Whatever follows a foreign block is left unread; the answer 3 makes the enclosing
            // group seek past it all.
            skipped = 3;
            break;
        }
        QuarnDPatch* patch = new QuarnDPatch(*this);
        const long r = patch->ReadBody(f, 0, progress);
        if (r == 1 || r == 2)
            return r;
        if (r == 3) {
            skipped = 3;
            delete patch;
            if (header.Skip())
                return 2;
        }
    }
    if (m_Children.empty())
        new QuarnDPatch(*this);
    return skipped;
}

QuarnDocument::QuarnDocument() { Reset(); }

QuarnDocument::~QuarnDocument() { delete m_Root; }

void QuarnDocument::Reset()
{
    // Frees m_Default as well, since it is a child of the root.
    delete m_Root;
    m_Root = nullptr;
    m_Default = nullptr;
    m_Root = new QuarnDGroup;
    m_Default = new QuarnDGroup;
    m_Root->Append(m_Default);
}

long QuarnDocument::ReadBody(FILE* f, Thermometer* progress)
{
    if (long v = ReadVersionOne(f))
        return v;
    uint32_t reserved = 0;
    if (!Get(f, reserved))
        return 2;
    // From here the root holds m_Default, so records from the file start at index 1.
    Reset();
    if (!GetDoubles(f, m_View, 15))
        return 2;
    QuarnBlocRead header(f);
    if (header.Read() != 2)
        return 2;
    const long r = m_Root->ReadBody(f, 0, progress);
    const std::vector<QuarnDcomp*>& top = m_Root->m_Children;
    // The tree is kept only if the first record from the file is a plain empty group: m_Default,
    // that group and a cloud become m_Default and the cloud. Otherwise the tree is emptied, and an
    // answer of 0 turns into 2.
    if (top.size() >= 2 && r != 1 && r != 2) {
        QuarnDGroup* first = dynamic_cast<QuarnDGroup*>(top[1]);
        if (dynamic_cast<QuarnDGroup*>(top[0]) && first && !dynamic_cast<QuarnDPatchGroup*>(first) &&
            first->m_Children.empty()) {
            // The older program's empty first group.
            delete first;
            return r;
        }
    }
    Reset();
    return r == 0 ? 2 : r;
}

long QuarnDocument::Load(const char* path, Thermometer* progress)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 1;
    // Closes the file on each return below and also when a reader throws.
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    float magic = 0.0f;
    uint8_t version = 0;
    uint32_t reserved = 0;
    if (!Get(f, magic) || magic != Magic || !Get(f, version) || (version != 1 && version != 2) ||
        !Get(f, reserved))
        return 3;
    // Read only to move past its 96 bytes; the values are not used.
    double matrix[12];
    if (version == 2 && !GetDoubles(f, matrix, 12))
        return 2;
    QuarnBlocRead header(f);
    if (header.Read() != 1)
        return 2;
    // The answers are renumbered, as 1 already means that the file did not open: 1 becomes 2, 2
    // becomes 3 and 3 becomes 4.
    switch (ReadBody(f, progress)) {
    case 0:
        return 0;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 2;
    }
}

namespace {

// Passes ownership on: the record's destructor then deletes null, and a later walk finds no cloud
// here.
GCloud* TakeCloud(QuarnDCloud& record)
{
    GCloud* cloud = record.m_Cloud;
    record.m_Cloud = nullptr;
    return cloud;
}

// Each patch with points gives a cloud of its range, in world coordinates.
// A range is clamped to the group cloud: the file's indices are not trusted.
void SplitPatches(QuarnDPatchGroup& group, GGroup& out)
{
    GCloud& source = *group.m_Cloud;
    const unsigned long n = source.GetNumber();
    for (QuarnDcomp* child : group.m_Children) {
        const QuarnDPatch* patch = dynamic_cast<QuarnDPatch*>(child);
        if (!patch || patch->m_Count == 0 || patch->m_First >= n)
            continue;
        // With 100 points, a patch of 20 starting at 90 is cut to 10. The subtraction cannot wrap,
        // as patches starting at n or beyond were passed over above.
        const unsigned long count = std::min<unsigned long>(patch->m_Count, n - patch->m_First);
        GCloud* cloud = new GCloud(0);
        for (unsigned long i = 0; i < count; ++i)
            cloud->AddPointInMemory(source.GetPoint(patch->m_First + i));
        out.m_Children.RecordNewElm_I(cloud);
    }
}

// Bits of flags: 1 for clouds, 2 for meshes, 4 for polylines, 8 for patches as separate clouds. A
// patch group is tested as a cloud first; its children are walked as a group's only when bit 1 is
// off or its cloud is already gone.
void WalkToGroup(QuarnDGroup& group, long flags, GGroup& out)
{
    for (QuarnDcomp* child : group.m_Children) {
        QuarnDCloud* cloudRecord = dynamic_cast<QuarnDCloud*>(child);
        QuarnDPolyhedron* meshRecord = dynamic_cast<QuarnDPolyhedron*>(child);
        QuarnDSetMultiLine* linesRecord = dynamic_cast<QuarnDSetMultiLine*>(child);
        if (cloudRecord && cloudRecord->m_Cloud && (flags & 1)) {
            QuarnDPatchGroup* patches = dynamic_cast<QuarnDPatchGroup*>(child);
            if ((flags & 8) && patches)
                SplitPatches(*patches, out);
            else
                out.m_Children.RecordNewElm_I(TakeCloud(*cloudRecord));
        } else if (meshRecord && meshRecord->m_Mesh && (flags & 2)) {
            out.m_Children.RecordNewElm_I(meshRecord->m_Mesh);
            meshRecord->m_Mesh = nullptr;
        } else if (linesRecord && linesRecord->m_Lines && (flags & 4)) {
            GGroup* lines = new GGroup(1);
            TableSimpleOf<GMultiLine>& table = *linesRecord->m_Lines;
            for (unsigned long i = 0; i < table.m_Count; ++i)
                lines->m_Children.RecordNewElm_I(table[i]);
            // The lines now belong to the new group; once cleared, the table has none left for the
            // record's destructor to delete.
            table.Clear();
            out.m_Children.RecordNewElm_I(lines);
        } else if (QuarnDGroup* sub = dynamic_cast<QuarnDGroup*>(child)) {
            WalkToGroup(*sub, flags, out);
        }
    }
}

// With lastOnly the table is emptied first, so that the last entity of each
// kind remains.
template <class Release>
void Keep(TableSimple*& table, void* entity, bool lastOnly, Release release)
{
    // A table is made for the first entity of its kind, so a null one stays null if none is found.
    // With lastOnly, clouds A, B, C leave C: A is freed when B arrives, B when C does. Entities
    // the caller's table held before are freed too.
    if (!table)
        table = new TableSimple;
    else if (lastOnly) {
        for (unsigned long i = table->m_Count; i-- > 0;)
            release(table->m_Slots[table->m_Start + i]);
        table->Clear();
    }
    table->RecordNewElm_I(entity);
}

void WalkToTables(QuarnDGroup& group, long flags, TableSimple*& clouds, TableSimple*& meshes, TableSimple*& lines)
{
    // In this walk bit 8 keeps the last entity of each kind; patches are not split.
    const bool lastOnly = (flags & 8) != 0;
    for (QuarnDcomp* child : group.m_Children) {
        QuarnDCloud* cloudRecord = dynamic_cast<QuarnDCloud*>(child);
        QuarnDPolyhedron* meshRecord = dynamic_cast<QuarnDPolyhedron*>(child);
        QuarnDSetMultiLine* linesRecord = dynamic_cast<QuarnDSetMultiLine*>(child);
        if (cloudRecord && cloudRecord->m_Cloud && (flags & 1)) {
            Keep(clouds, TakeCloud(*cloudRecord), lastOnly, [](void* p) { delete static_cast<GCloud*>(p); });
        } else if (meshRecord && meshRecord->m_Mesh && (flags & 2)) {
            Keep(meshes, meshRecord->m_Mesh, lastOnly, [](void* p) { delete static_cast<GPolyhedron*>(p); });
            meshRecord->m_Mesh = nullptr;
        } else if (linesRecord && linesRecord->m_Lines && (flags & 4)) {
            // The whole table of lines goes in as one entity, not as a group of single lines as in
            // WalkToGroup.
            Keep(lines, linesRecord->m_Lines, lastOnly,
                 [](void* p) { GMultiLine::DestroyTable(static_cast<TableSimpleOf<GMultiLine>*>(p), 1); });
            linesRecord->m_Lines = nullptr;
        }
        // Tested apart from the branches above, so a patch group gives its cloud and is still
        // walked.
        if (QuarnDGroup* sub = dynamic_cast<QuarnDGroup*>(child))
            WalkToTables(*sub, flags, clouds, meshes, lines);
    }
}

}  // namespace

void QuarnDocument::ExtractToGroup(long flags, GGroup& out) { WalkToGroup(*m_Root, flags, out); }

void QuarnDocument::ExtractToTables(long flags, TableSimple*& clouds, TableSimple*& meshes, TableSimple*& lines)
{
    WalkToTables(*m_Root, flags, clouds, meshes, lines);
}
