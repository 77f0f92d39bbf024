// The label's record in the project file: block type 14, version 4 written,
// versions 1 to 4 read. Every count and length is checked against the bytes
// left in the block before anything is made from it.
#include <cstring>
#include <vector>

#include "core/runtime/ReadWrite.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"

namespace {

constexpr uint8_t kVersion = 4;

bool Write(FILE* file, const void* bytes, size_t n)
{
    // A short write counts as a failure, even if some of the bytes went out.
    return std::fwrite(bytes, 1, n, file) == n;
}

template <class T>
bool WriteValue(FILE* file, T value)
{
    // T fixes the width on disk. Calls that name it, such as int16_t or int32_t, pin the width;
    // the others follow the member's own type, so changing that type changes the record.
    unsigned char b[sizeof(T)];
    StoreLittleEndian<T>(b, value);
    return Write(file, b, sizeof b);
}

template <class T>
bool ReadValues(FILE* file, T* values, int n)
{
    // Stops at the first failure; the values read before it stay in the array.
    for (int i = 0; i < n; ++i)
        if (!FileBlocRead::ReadValue(file, values[i]))
            return false;
    return true;
}

// Bytes left before limit; 0 when the position cannot be read.
int64_t Left(FILE* file, int64_t limit)
{
    const int64_t here = std::ftell(file);
    if (here < 0)
        return 0;
    // Never negative, which the callers rely on when they cast the result to unsigned.
    return limit > here ? limit - here : 0;
}

// Whether the stream string at the file's position fits in left bytes;
// the position is put back.
bool StringFits(FILE* file, int64_t left)
{
    const long start = std::ftell(file);
    if (start < 0)
        return false;
    uint8_t tag = 0;
    bool fits = false;
    if (std::fread(&tag, 1, 1, file) == 1) {
        // The count starts with the tag byte itself. Tags 1 to 3 carry a length of 1, 2 or 4 bytes
        // for one-byte characters, tags 4 to 6 the same for two-byte ones; with another tag only
        // the tag byte is asked for.
        uint64_t need = 1;
        uint64_t count = 0;
        bool ok = true;
        if (tag == 1 || tag == 4) {
            uint8_t n = 0;
            ok = FileBlocRead::ReadValue(file, n);
            count = n, need += 1;
        } else if (tag == 2 || tag == 5) {
            uint16_t n = 0;
            ok = FileBlocRead::ReadValue(file, n);
            count = n, need += 2;
        } else if (tag == 3 || tag == 6) {
            uint32_t n = 0;
            ok = FileBlocRead::ReadValue(file, n);
            count = n, need += 4;
        }
        // Tag 5 with a length of 10 needs 1 + 2 + 10 * 2 = 23 bytes. The sum is made in 64 bits,
        // so even the largest 32-bit length cannot wrap round.
        need += count * (tag >= 4 ? 2 : 1);
        fits = ok && need <= static_cast<uint64_t>(left);
    }
    // ReadString must start at the tag again, whatever was consumed here.
    std::fseek(file, start, SEEK_SET);
    return fits;
}

}  // namespace

int DLabel::SaveBin(FILE* file, int, Thermometer* progress)
{
    FileBlocWrite block(file, FB_LABEL);
    const int result = WriteBody(file, progress);
    // The block is closed even when the body failed; the body's error then wins over that of
    // closing.
    const long closed = block.Close();
    return result != 0 ? result : (closed == 0 ? 0 : 1);
}

int DLabel::WriteBody(FILE* file, Thermometer* progress)
{
    // The order of the writes from here on is the format, and ReadBody must follow it step by
    // step. The version goes first because the reader needs it to know what comes after.
    if (!WriteValue<uint8_t>(file, kVersion))
        return 1;
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    // A label without an anchor point writes zeros, so the record keeps its shape. Read back, such
    // a label has an anchor at the origin.
    const GPointDouble anchor = m_AnchorComp.m_Entity ? GPointDouble(*m_AnchorComp.m_Entity) : GPointDouble(0, 0, 0);
    bool ok = WriteValue(file, anchor.x) && WriteValue(file, anchor.y) && WriteValue(file, anchor.z) &&
              WriteValue<int16_t>(file, m_AnchorComp.m_PointStyle);
    for (int v = 0; ok && v < MaxViews; ++v)
        for (int k = 0; k < 3; ++k)
            ok = ok && WriteValue(file, m_BoxPos[v][k]);
    for (int k = 0; ok && k < 3; ++k)
        ok = WriteValue(file, m_AnchorScreen[k]);
    for (int v = 0; ok && v < MaxViews; ++v)
        for (int k = 0; k < 3; ++k)
            ok = ok && WriteValue(file, m_LeaderEnd[v][k]);
    for (const double* a : {m_RefPoint, m_MeasPoint, m_Deviations})
        for (int k = 0; ok && k < 3; ++k)
            ok = WriteValue(file, a[k]);
    ok = ok && WriteValue(file, m_Headline) && WriteValue(file, m_TolMax) && WriteValue(file, m_TolMin) &&
         WriteValue<int32_t>(file, m_Number);
    for (int v = 0; ok && v < MaxViews; ++v)
        ok = WriteValue<int32_t>(file, m_LayoutTypes[v]);
    // The count goes before the rows, so the reader can check their total size before it reads the
    // first.
    ok = ok && WriteValue<uint32_t>(file, static_cast<uint32_t>(m_Infos.m_Count));
    unsigned char row[LabelInfo::StreamSize];
    for (unsigned long i = 0; ok && i < m_Infos.m_Count; ++i) {
        m_Infos.GetAt(i)->Store(row);
        ok = Write(file, row, sizeof row);
    }
    ok = ok && FileBlocWrite::WriteString(m_Text, file) == 0;
    return ok ? 0 : 1;
}

int DLabel::ReadBin(FILE* file, int, Thermometer* progress)
{
    return ReadBody(file, DGroup::ReadBoundsEnd(), progress);
}

int DLabel::ReadBody(FILE* file, int64_t limit, Thermometer* progress)
{
    uint8_t version = 0;
    // Returns 2 when data is short or does not fit the block, 3 for an unknown version, or the
    // code of the common part. After a failure the label may be partly filled.
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version < 1 || version > 4)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    // The coordinates are stored through this pointer just below, so the point must exist first.
    if (!m_AnchorComp.m_Entity)
        m_AnchorComp.m_Entity = new GPointComp();
    double anchor[3];
    if (!ReadValues(file, anchor, 3) || !FileBlocRead::ReadValue(file, m_AnchorComp.m_PointStyle))
        return 2;
    m_AnchorComp.m_Entity->x = anchor[0];
    m_AnchorComp.m_Entity->y = anchor[1];
    m_AnchorComp.m_Entity->z = anchor[2];
    // Versions 1 and 2 hold the values of one view; the other view slots keep what they had.
    const int views = version <= 2 ? 1 : MaxViews;
    for (int v = 0; v < views; ++v)
        if (!ReadValues(file, m_BoxPos[v], 3))
            return 2;
    if (!ReadValues(file, m_AnchorScreen, 3))
        return 2;
    for (int v = 0; v < views; ++v)
        if (!ReadValues(file, m_LeaderEnd[v], 3))
            return 2;
    if (!ReadValues(file, m_RefPoint, 3) || !ReadValues(file, m_MeasPoint, 3) || !ReadValues(file, m_Deviations, 3))
        return 2;
    if (!FileBlocRead::ReadValue(file, m_Headline) || !FileBlocRead::ReadValue(file, m_TolMax) ||
        !FileBlocRead::ReadValue(file, m_TolMin) || !FileBlocRead::ReadValue(file, m_Number))
        return 2;
    if (!ReadValues(file, m_LayoutTypes, views))
        return 2;
    // Rows are appended below, so a label that already had some would otherwise keep them in
    // front.
    ClearInfos();
    if (version <= 2) {
        // The old versions have no row list. Row i is built from component i of the two points and
        // of the deviations, and the three rows share the label's tolerances.
        for (int i = 0; i < 3; ++i)
            AddInfo(static_cast<LabelInfoType>(i), m_RefPoint[i], m_MeasPoint[i], m_TolMax, m_TolMin,
                    m_Deviations[i]);
    } else {
        uint32_t count = 0;
        if (!FileBlocRead::ReadValue(file, count))
            return 2;
        const unsigned rowSize = version == 3 ? LabelInfo::OldStreamSize : LabelInfo::StreamSize;
        // The product is made in 64 bits and checked before the loop, so a huge count in a short
        // block is refused before any row is created.
        if (static_cast<uint64_t>(count) * rowSize > static_cast<uint64_t>(Left(file, limit)))
            return 2;
        // Also serves the rows of version 3, so OldStreamSize must not exceed StreamSize.
        unsigned char row[LabelInfo::StreamSize];
        for (uint32_t i = 0; i < count; ++i) {
            if (std::fread(row, 1, rowSize, file) != rowSize)
                return 2;
            LabelInfo* info = new LabelInfo();
            if (version == 3)
                info->LoadOld(row);
            else
                info->Load(row);
            m_Infos.RecordNewElm_I(info);
        }
    }
    // Version 1 ends before the text and leaves m_Text as it was.
    if (version >= 2) {
        if (!StringFits(file, Left(file, limit)) || FileBlocRead::ReadString(m_Text, file) != 0)
            return 2;
    }
    return 0;
}
