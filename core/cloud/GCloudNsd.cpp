// The NSD image of a cloud (the body of its entity chunk and the ".nsd"
// point file) and the disk-backed access to the points of an NSD file.
//
// Image: the 120-byte header, zeros up to 960 bytes, then by kind: 3 the
// normal-table cell size and 12-byte records from 964; 4 and 5 the cell
// size, the point type, the gradient range and 16-byte records from 974
// (kind 4 stores colour words with red and blue exchanged). Kind 0 is a
// bare file of 12-byte records; kinds 1 and 2 hold 12-byte records from 960.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/BinChunk.h"
#include "core/runtime/KeepNumberChars.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/ThermProgress.h"

namespace {

constexpr unsigned long ProgressThreshold = 200000;
constexpr unsigned BlockRecords = 4096;

FILE* OpenByName(const VtnString& name, const char* mode) { return std::fopen(name.ToUtf8().c_str(), mode); }

long FileLength(FILE* f)
{
    const long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long length = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return length;
}

// The colour word of a kind 4 image has red and blue exchanged.
void SwapRedBlue(ColorValue& c)
{
    if (c.GetType() == 0)
        return;
    unsigned char r, g, b;
    c.GetRGB(r, g, b);
    c.SetRGB(b, g, r);
}

// A NaN or infinite coordinate would reach the cloud's box and octrees:
// the file is refused as the other point readers refuse one.
void RefuseNonFinite(float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw E_InconsistentValue();
}

void RefuseNonFinite(const GPointDouble& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        throw E_InconsistentValue();
}

// Whether every record of a block of n (n > 0) is one that only grows the
// box and the table when added: finite coordinates, and for coloured records
// (Size 16) a value word exactly when the cloud holds values. Grows lo and
// hi to the block's box (the first of equal values stays, as the box grown
// point by point keeps it: float against float is double against double for
// floats) and, for values, vlo and vhi as the cloud's range grows (a range of
// (0, 0) is one not yet set).
template <unsigned Size>
bool ScanBlock(const unsigned char* block, unsigned long n, bool exchange, bool values, float lo[3], float hi[3],
               float& vlo, float& vhi)
{
    std::memcpy(lo, block, 12);
    std::memcpy(hi, block, 12);
    for (unsigned long k = 0; k < n; ++k) {
        const unsigned char* r = block + k * Size;
        float c[3];
        std::memcpy(c, r, 12);
        if (!(std::fabs(c[0]) <= FLT_MAX && std::fabs(c[1]) <= FLT_MAX && std::fabs(c[2]) <= FLT_MAX))
            return false;
        if constexpr (Size == 16) {
            ColorValue color;
            std::memcpy(&color, r + 12, 4);
            if (exchange)
                SwapRedBlue(color);
            if ((color.GetType() == 0) != values)
                return false;
            if (values) {
                const float v = color.GetValueF();
                if (v != GCloud::NoValue) {
                    if (vlo == 0.0f && vhi == 0.0f) {
                        vlo = vhi = v;
                    } else {
                        vlo = std::min(vlo, v);
                        vhi = std::max(vhi, v);
                    }
                }
            }
        }
        for (int a = 0; a < 3; ++a) {
            if (c[a] < lo[a])
                lo[a] = c[a];
            if (c[a] > hi[a])
                hi[a] = c[a];
        }
    }
    return true;
}

}  // namespace

unsigned long GCloud::GetNumber()
{
    // An in-memory cloud counts its table, whatever header it was read with.
    if (!m_OnDisk)
        return m_Points->GetCount();
    if (m_Header.m_Kind > 1 && m_Header.m_Count != 0)
        return m_Header.m_Count;
    const bool opened = m_File == nullptr;
    if (opened)
        OpenCloudFile();
    const long length = FileLength(m_File);
    long header = 0;
    long record = 12;
    switch (m_Header.m_Kind) {
    case 0:
        break;
    case 1:
    case 2:
        header = 960;
        break;
    case 3:
        header = 964;
        break;
    case 4:
    case 5:
        // Records start at 974: counting from the type field would take a
        // truncated file's last partial record for a whole one.
        header = 974;
        record = 16;
        break;
    default:
        if (opened)
            CloseCloudFile();
        throw E_VersionFormat();
    }
    if (opened)
        CloseCloudFile();
    return length > header ? static_cast<unsigned long>((length - header) / record) : 0;
}

long GCloud::RecordOffsetAndSize(unsigned long i, long& offset, unsigned& size) const
{
    switch (m_Header.m_Kind) {
    case 0:
        offset = 12L * static_cast<long>(i);
        size = 12;
        return 0;
    case 1:
    case 2:
        offset = 960 + 12L * static_cast<long>(i);
        size = 12;
        return 0;
    case 3:
        offset = 964 + 12L * static_cast<long>(i);
        size = 12;
        return 0;
    case 4:
    case 5:
        offset = 974 + 16L * static_cast<long>(i);
        size = 16;
        return 0;
    default:
        return 1;
    }
}

GPointSimple* GCloud::ReadRecord(unsigned long i)
{
    if (!m_File)
        OpenCloudFile();
    long offset = 0;
    unsigned size = 0;
    if (RecordOffsetAndSize(i, offset, size) != 0)
        return nullptr;
    std::memset(m_Record, 0, sizeof m_Record);
    if (std::fseek(m_File, offset, SEEK_SET) != 0 || std::fread(m_Record, 1, size, m_File) != size)
        return nullptr;
    return reinterpret_cast<GPointSimple*>(m_Record);
}

GPointSimple* GCloud::GetPointPtr(unsigned long i)
{
    if (!m_OnDisk)
        return static_cast<GPointSimple*>(m_Points->GetElm(i));
    return ReadRecord(i);
}

void GCloud::CloseCloudFile()
{
    if (m_File)
        std::fclose(m_File);
    m_File = nullptr;
}

void GCloud::OpenCloudFile()
{
    if (!m_OnDisk)
        return;
    if (m_File) {
        std::rewind(m_File);
        return;
    }
    m_File = OpenByName(m_FileName, "rb");
    if (!m_File)
        throw E_ImpossibleToOpenFile(m_FileName);
    ReadWrite stream = ReadWrite::OnFile(m_File);
    long bare = 0;
    try {
        bare = ReadNsdHeader(&stream);
    } catch (...) {
        CloseCloudFile();
        throw;
    }
    if (bare != 0) {
        // No marker: a bare file of 12-byte float points, read in place.
        m_Header.Init();
        m_Header.m_Kind = 0;
        std::rewind(m_File);
    }
}

long GCloud::WriteNsdHeader(ReadWrite& stream)
{
    m_Header.m_Marker = GCloudHeader::Marker;
    m_Header.m_Kind = static_cast<int16_t>(m_Type == 0 ? 3 : (m_Type == 1 ? 4 : 5));
    m_Header.m_Count = static_cast<uint32_t>(GetNumber());
    unsigned char image[NsdHeaderBytes] = {};
    m_Header.ToBytes(image);
    m_Header.m_Count = 0;
    return stream.WriteNext(image, NsdHeaderBytes) != 0 ? 1 : 0;
}

long GCloud::ReadNsdHeader(ReadWrite* stream)
{
    if (!stream) {
        if (!m_OnDisk)
            return 1;
        const bool opened = m_File == nullptr;
        if (opened) {
            m_File = OpenByName(m_FileName, "rb");
            if (!m_File)
                throw E_ImpossibleToOpenFile(m_FileName);
        }
        std::rewind(m_File);
        ReadWrite s = ReadWrite::OnFile(m_File);
        long r = 1;
        try {
            r = ReadNsdHeader(&s);
        } catch (...) {
            if (opened)
                CloseCloudFile();
            throw;
        }
        if (opened)
            CloseCloudFile();
        return r;
    }
    unsigned char image[NsdHeaderBytes];
    if (stream->ReadNext(image, GCloudHeader::ImageBytes) != 0)
        return 1;
    GCloudHeader h;
    h.FromBytes(image);
    if (h.m_Marker != GCloudHeader::Marker)
        return 1;
    RefuseNonFinite(h.m_Lower);
    RefuseNonFinite(h.m_Upper);
    RefuseNonFinite(h.m_Origin);
    if (!std::isfinite(h.m_Scale))
        throw E_InconsistentValue();
    m_Header = h;
    return stream->ReadNext(image, NsdHeaderBytes - static_cast<unsigned>(GCloudHeader::ImageBytes)) != 0 ? 1 : 0;
}

long GCloud::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        const unsigned long n = GetNumber();
        ThermProgress steps(n >= ProgressThreshold ? progress : nullptr, VtnString("Writing binary cloud..."),
                            static_cast<unsigned int>(n));
        if (WriteNsdHeader(stream) != 0)
            throw E_PrematureEOF();
        stream.WriteValue<float>(NormalTableGetSize());
        if (m_Type != 0) {
            stream.WriteValue<int16_t>(m_Type);
            stream.WriteValue<float>(m_RangeMin);
            stream.WriteValue<float>(m_RangeMax);
        }
        if (m_OnDisk)
            OpenCloudFile();
        const unsigned size = m_Type == 0 ? 12 : 16;
        std::vector<unsigned char> block(size_t(BlockRecords) * size);
        for (unsigned long i = 0; i < n;) {
            const unsigned long take = std::min<unsigned long>(BlockRecords, n - i);
            for (unsigned long k = 0; k < take; ++k) {
                const GPointSimple* p = GetPointPtr(i + k);
                if (!p)
                    throw E_PrematureEOF(m_FileName);
                std::memcpy(&block[k * size], p, size);
            }
            stream.WriteAll(block.data(), static_cast<unsigned int>(take * size));
            i += take;
            steps.Progress(static_cast<double>(take), 2);
        }
        if (m_OnDisk)
            CloseCloudFile();
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

void GCloud::ReadPointsInto(ReadWrite& stream, unsigned long count, Thermometer* progress)
{
    ThermProgress steps(count >= ProgressThreshold ? progress : nullptr, VtnString("Reading binary cloud..."),
                        static_cast<unsigned int>(count));
    const unsigned size = m_Type == 0 ? 12 : 16;
    const bool exchange = m_Header.m_Kind == 4;
    std::vector<unsigned char> block(size_t(BlockRecords) * size);
    // One record as AddPointInMemory takes it: every check, the box, the
    // table, the octree.
    auto addOne = [&](const unsigned char* r) {
        if (size == 12) {
            GPointSimple p;
            std::memcpy(&p.x, r, 4);
            std::memcpy(&p.y, r + 4, 4);
            std::memcpy(&p.z, r + 8, 4);
            RefuseNonFinite(p.x, p.y, p.z);
            AddPointInMemory(p);
        } else {
            GPointSimpleCol p;
            std::memcpy(&p.x, r, 4);
            std::memcpy(&p.y, r + 4, 4);
            std::memcpy(&p.z, r + 8, 4);
            std::memcpy(&p.color, r + 12, 4);
            RefuseNonFinite(p.x, p.y, p.z);
            if (exchange)
                SwapRedBlue(p.color);
            AddPointInMemory(p);
        }
    };
    // A block checked and boxed in one pass, then copied into the table's
    // pages in runs, does what adding its records one by one does whenever
    // adding a record changes nothing but the box and the table: no octree
    // fed point by point, every coordinate finite, and for coloured records
    // no colour word that would change the cloud's type. A block that fails
    // this is added record by record, so the outcome (and the error, at the
    // same record) is the same either way. The block stays small: the
    // records pass through the cache once, and the table's fresh pages are
    // touched by a plain copy.
    for (unsigned long i = 0; i < count;) {
        const unsigned long take = std::min<unsigned long>(BlockRecords, count - i);
        stream.ReadAll(block.data(), static_cast<unsigned int>(take * size));
        float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
        float vlo = m_RangeMin, vhi = m_RangeMax;
        const bool regular = m_OptimState == -1.0f && m_Points->GetElementSize() == size &&
                             (size == 12 ? ScanBlock<12>(block.data(), take, false, false, lo, hi, vlo, vhi)
                                         : ScanBlock<16>(block.data(), take, exchange, m_Type == 1, lo, hi, vlo, vhi));
        if (regular) {
            if (size == 16 && exchange)
                for (unsigned long k = 0; k < take; ++k) {
                    ColorValue color;
                    std::memcpy(&color, &block[k * size + 12], 4);
                    SwapRedBlue(color);
                    std::memcpy(&block[k * size + 12], &color, 4);
                }
            for (unsigned long done = 0; done < take;) {
                unsigned long got = 0;
                void* run = m_Points->NewRun(take - done, got);
                std::memcpy(run, &block[done * size], got * size);
                done += got;
            }
            GPointSimple(lo[0], lo[1], lo[2]).BoundingBox_Update(m_Header.m_Lower, m_Header.m_Upper);
            GPointSimple(hi[0], hi[1], hi[2]).BoundingBox_Update(m_Header.m_Lower, m_Header.m_Upper);
            if (size == 16 && m_Type == 1) {
                m_RangeMin = vlo;
                m_RangeMax = vhi;
            }
        } else {
            for (unsigned long k = 0; k < take; ++k)
                addOne(&block[k * size]);
        }
        i += take;
        steps.Progress(static_cast<double>(take), 2);
    }
}

long GCloud::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error, bool makeNormalTable)
{
    try {
        Empty();
        if (ReadNsdHeader(&stream) != 0)
            throw E_SyntaxError();
        if (m_Header.m_Kind < 2)
            throw E_UnknownFormat();
        if (m_Header.m_Kind > 5)
            throw E_VersionFormat();
        float s = 0.0f;
        if (m_Header.m_Kind >= 3)
            s = stream.ReadValue<float>();
        // The normal table's cell size: 0 for none, else a size the octree
        // can step by.
        if (!std::isfinite(s) || s < 0.0f)
            throw E_InconsistentValue();
        NormalTableDelete();
        short type = 0;
        float lo = 0.0f, hi = 0.0f;
        if (m_Header.m_Kind >= 4) {
            type = stream.ReadValue<int16_t>();
            lo = stream.ReadValue<float>();
            hi = stream.ReadValue<float>();
            if (type < 0 || type > 3)
                throw E_VersionFormat();
        }
        const unsigned long c = m_Header.m_Count;
        m_Header.m_Count = 0;
        SetType(type, 0.0f, 0.0f, nullptr);
        m_RangeMin = lo;
        m_RangeMax = hi;
        if (c != 0) {
            ReadPointsInto(stream, c, progress);
            m_RangeMin = lo;
            m_RangeMax = hi;
            m_Type = type;
        }
        if (s != 0.0f && makeNormalTable)
            NormalTableRecreate(s);
        return 0;
    } catch (...) {
        m_Header.m_Count = 0;
        return ErrorToBuffer(error);
    }
}

long GCloud::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    return SaveEntityChunk(stream, nullptr, error, ChunkType, BodyVersion, [&] { return SaveInExternalFile(stream, progress, error); });
}

long GCloud::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    return ReadEntityBody(stream, progress, error, BodyVersion, [&]() -> long { return LoadFromExternalFile(stream, progress, error, true) != 0 ? 1 : 0; });
}

long GCloud::SaveNSD(VtnString file, Thermometer* progress)
{
    FILE* f = OpenByName(file, "w+b");
    if (!f)
        return 1;
    try {
        ReadWrite stream = ReadWrite::OnFile(f);
        SaveInExternalFile(stream, progress, nullptr);
        if (std::fflush(f) != 0)
            throw E_PrematureEOF(file);
    } catch (...) {
        // A file cut short would read as fewer points: remove it.
        std::fclose(f);
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(file.ToUtf8()), ec);
        throw;
    }
    if (std::fclose(f) != 0)
        throw E_PrematureEOF(file);
    return 0;
}

void GCloud::LoadCloudNSDInMemory(unsigned long a, bool makeNormalTable)
{
    if (!m_OnDisk)
        return;
    Empty();
    OpenCloudFile();
    const int16_t kind = m_Header.m_Kind;
    if (kind != 0 && a == 0) {
        CloseCloudFile();
        return;
    }
    const unsigned long b = GetNumber();
    if (a == 0xFFFFFFFFul)
        a = b;
    if (kind == 0)
        GPointDouble::BoundingBox_Init(m_Header.m_Lower, m_Header.m_Upper);
    if (kind > 5) {
        CloseCloudFile();
        throw E_VersionFormat();
    }
    float s = 0.0f;
    short type = 0;
    float lo = 0.0f, hi = 0.0f;
    auto readAt = [&](long offset, void* out, size_t n) {
        if (std::fseek(m_File, offset, SEEK_SET) != 0 || std::fread(out, 1, n, m_File) != n) {
            CloseCloudFile();
            throw E_PrematureEOF(m_FileName);
        }
    };
    if (kind >= 3)
        readAt(960, &s, 4);
    if (makeNormalTable) {
        m_OnDisk = 0;
        NormalTableCreate(s);
        m_OnDisk = 1;
    } else {
        NormalTableDelete();
    }
    if (kind >= 4) {
        readAt(964, &type, 2);
        readAt(966, &lo, 4);
        readAt(970, &hi, 4);
        if (type < 0 || type > 3) {
            CloseCloudFile();
            throw E_VersionFormat();
        }
    }
    m_Header.m_Count = 0;
    m_OnDisk = 0;
    try {
        SetType(type, 0.0f, 0.0f, nullptr);
        m_OnDisk = 1;
        // Point k is taken when floor(k a / b) moves on: about a points
        // spread evenly over the file, the first always.
        long long last = -1;
        const unsigned size = type == 0 ? 12 : 16;
        for (unsigned long k = 0; k < b; ++k) {
            const long long slot = a >= b ? static_cast<long long>(k)
                                          : static_cast<long long>((static_cast<unsigned long long>(k) * a) / b);
            const bool take = slot != last;
            if (!take && !(type == 0 && kind == 0))
                continue;
            GPointSimple* rec = ReadRecord(k);
            if (!rec) {
                CloseCloudFile();
                throw E_PrematureEOF(m_FileName);
            }
            RefuseNonFinite(rec->x, rec->y, rec->z);
            m_OnDisk = 0;
            if (take) {
                last = slot;
                if (size == 16)
                    AddPointInMemory(*reinterpret_cast<GPointSimpleCol*>(rec));
                else
                    AddPointInMemory(*rec);
            } else {
                GrowBox(*rec);
            }
            m_OnDisk = 1;
        }
        m_OnDisk = 0;
        SetType(type, 0.0f, 0.0f, nullptr);
        m_RangeMin = lo;
        m_RangeMax = hi;
    } catch (...) {
        m_OnDisk = 1;
        CloseCloudFile();
        throw;
    }
    CloseCloudFile();
    if (s != 0.0f && makeNormalTable) {
        NormalTableDelete();
        NormalTableRecreate(s);
    }
    m_OnDisk = 1;
}

void GCloud::RewriteNsdHeader()
{
    if (m_Header.m_Kind == 0)
        return;
    FILE* f = OpenByName(m_FileName, "r+b");
    if (!f)
        throw E_ImpossibleToOpenFile(m_FileName);
    const long length = FileLength(f);
    GCloudHeader h = m_Header;
    h.m_Marker = GCloudHeader::Marker;
    h.m_Count = length > 964 ? static_cast<uint32_t>((length - 964) / 12) : 0;
    unsigned char image[GCloudHeader::ImageBytes];
    h.ToBytes(image);
    const bool ok = std::fwrite(image, 1, sizeof image, f) == sizeof image;
    if (std::fclose(f) != 0 || !ok)
        throw E_PrematureEOF(m_FileName);
}

void GCloud::LoadCloudAsciiToNSD(VtnString textFile, VtnString nsdFile, unsigned char append)
{
    // At most this many points (70 MB) are held at once, whatever the size
    // of the text file.
    constexpr size_t BufferPoints = 5833333;
    std::vector<float> buffer;
    buffer.reserve(3 * std::min<size_t>(BufferPoints, 1u << 20));
    CloseCloudFile();
    m_FileName = nsdFile;
    m_OnDisk = 1;
    FILE* nsd = nullptr;
    if (append) {
        LoadCloudNSDInMemory(0, false);
        nsd = OpenByName(nsdFile, "a+b");
        if (!nsd)
            throw E_ImpossibleToOpenFile(nsdFile);
    } else {
        nsd = OpenByName(nsdFile, "w+b");
        if (!nsd)
            throw E_ImpossibleToOpenFile(nsdFile);
        m_Header.Init();
        m_Header.m_Marker = GCloudHeader::Marker;
        m_Header.m_Kind = 3;
        unsigned char image[NsdHeaderBytes + 4] = {};
        m_Header.ToBytes(image);
        if (std::fwrite(image, 1, sizeof image, nsd) != sizeof image) {
            std::fclose(nsd);
            throw E_PrematureEOF(nsdFile);
        }
    }
    FILE* text = OpenByName(textFile, "rb");
    if (!text) {
        std::fclose(nsd);
        throw E_ImpossibleToOpenFile(textFile);
    }
    auto flush = [&]() {
        const size_t n = buffer.size() / 3;
        for (size_t k = 0; k < n; ++k) {
            const size_t r = static_cast<size_t>(std::rand()) % n;
            for (int c = 0; c < 3; ++c)
                std::swap(buffer[3 * k + c], buffer[3 * r + c]);
        }
        if (!buffer.empty() && std::fwrite(buffer.data(), sizeof(float), buffer.size(), nsd) != buffer.size())
            throw E_PrematureEOF(nsdFile);
        buffer.clear();
    };
    auto finish = [&]() {
        std::fclose(nsd);
        nsd = nullptr;
        RewriteNsdHeader();
    };
    try {
        unsigned long lines = 0, bad = 0, firstBad = 0;
        std::string line;
        char piece[256];
        for (;;) {
            line.clear();
            bool any = false;
            while (std::fgets(piece, sizeof piece, text)) {
                any = true;
                line += piece;
                if (line.back() == '\n')
                    break;
            }
            if (!any)
                break;
            ++lines;
            KeepNumberChars(line.data());
            double x, y, z;
            if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z) != 3) {
                if (bad++ == 0)
                    firstBad = lines;
                if (bad > 10 && lines / bad < 10) {
                    std::fclose(text);
                    text = nullptr;
                    flush();
                    finish();
                    throw E_SyntaxError(textFile, firstBad);
                }
                continue;
            }
            const GPointSimple q(static_cast<float>(x - m_Header.m_Origin.x), static_cast<float>(y - m_Header.m_Origin.y),
                                 static_cast<float>(z - m_Header.m_Origin.z));
            GrowBox(q);
            buffer.insert(buffer.end(), {q.x, q.y, q.z});
            if (buffer.size() / 3 == BufferPoints)
                flush();
        }
        std::fclose(text);
        text = nullptr;
        flush();
        finish();
        if (bad > 0 && lines / bad < 10)
            throw E_SyntaxError(textFile, firstBad);
    } catch (...) {
        if (text)
            std::fclose(text);
        if (nsd)
            std::fclose(nsd);
        throw;
    }
    m_Header.m_Count = 0;
}
