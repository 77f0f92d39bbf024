// Binary forms of polylines: the polyline record (the body of the entity
// chunk, embedded by every stream that holds a polyline), the entity chunk,
// and the polyline set (".mli" files).
//
// Record: version byte (1 for type 0, 2 otherwise), the float marker
// 123456.0, the uint32 vertex count, for version 2 the type byte; then per
// vertex 24 bytes of coordinates, and for version 2 the colour word, a flag
// byte and, when the flag is 1, the attached vector's three doubles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "core/polyline/GMultiLine.h"
#include "core/polyline/PolylineFileGuards.h"
#include "core/runtime/BinChunk.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompCreator.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnString.h"

namespace {

GComp* CreateMultiLine() { return new GMultiLine; }

[[maybe_unused]] const long s_Registered = GCompCreator::Register(GMultiLine::ChunkType, &CreateMultiLine);

constexpr float Marker = 123456.0f;
constexpr unsigned long ProgressThreshold = 10000;
constexpr unsigned SetHeaderBytes = 960;
constexpr short BannerA = 1;
constexpr short BannerB = 0;

void ReadPoint(ReadWrite& stream, GPointDouble& p)
{
    double xyz[3];
    stream.ReadAll(xyz, sizeof xyz);
    p = GPointDouble(xyz[0], xyz[1], xyz[2]);
}

void WritePoint(ReadWrite& stream, double x, double y, double z)
{
    const double xyz[3] = {x, y, z};
    stream.WriteAll(xyz, sizeof xyz);
}



}  // namespace

long GMultiLine::SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        ThermProgress steps(m_Count >= ProgressThreshold ? progress : nullptr,
                            VtnString("Writing binary multiline..."), m_Count);
        const uint8_t version = m_Type == 0 ? 1 : 2;
        stream.WriteValue<uint8_t>(version);
        stream.WriteValue<float>(Marker);
        stream.WriteValue<uint32_t>(m_Count);
        if (version == 2)
            stream.WriteValue<uint8_t>(m_Type);
        for (uint32_t i = 0; i < m_Count; ++i) {
            const GVertex& v = *m_Vertices[m_Start + i];
            WritePoint(stream, v.x, v.y, v.z);
            if (version == 2) {
                stream.WriteAll(&v.color, 4);
                const GVector3* a = AttachedVector(v);
                stream.WriteValue<uint8_t>(a ? 1 : 0);
                if (a)
                    WritePoint(stream, a->x, a->y, a->z);
            }
            steps.Progress(1, 2);
        }
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

long GMultiLine::LoadFromExternalFile2(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        const uint8_t version = stream.ReadValue<uint8_t>();
        if (version != 1 && version != 2)
            throw E_VersionFormat();
        if (stream.ReadValue<float>() != Marker)
            throw E_UnknownFormat();
        const uint32_t n = stream.ReadValue<uint32_t>();
        Clear();
        ThermProgress steps(n >= ProgressThreshold ? progress : nullptr, VtnString("Reading binary multiline..."), n);
        if (version == 1) {
            GPointDouble p;
            for (uint32_t i = 0; i < n; ++i) {
                ReadPoint(stream, p);
                InsertLast(p, 1e-30f);
                steps.Progress(1, 2);
            }
            return 0;
        }
        m_Type = stream.ReadValue<uint8_t>();
        GPointDouble p;
        for (uint32_t i = 0; i < n; ++i) {
            steps.Progress(1, 2);
            ReadPoint(stream, p);
            InsertLast(p, -1.0f);
            GVertex& v = *m_Vertices[m_Start + m_Count - 1];
            stream.ReadAll(&v.color, 4);
            if (stream.ReadValue<uint8_t>() != 0) {
                GVector3* a = new GVector3(0.0, 0.0, 0.0);
                v.m_WorkPtr = a;
                GPointDouble q;
                ReadPoint(stream, q);
                *a = GVector3(q.x, q.y, q.z);
            }
        }
        // The record does not store the closed flag: a polyline of more than
        // two vertices whose last vertex repeats its first exactly was
        // written closed.
        if (m_Count > 2) {
            const GVertex& a = *m_Vertices[m_Start];
            const GVertex& b = *m_Vertices[m_Start + m_Count - 1];
            if (a.x == b.x && a.y == b.y && a.z == b.z)
                m_Closed = 1;
        }
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

long GMultiLine::BinSave(ReadWrite& stream, Thermometer* progress, char* error)
{
    return SaveEntityChunk(stream, nullptr, error, ChunkType, BodyVersion, [&] { return SaveInExternalFile(stream, progress, error); });
}

long GMultiLine::BinRead(ReadWrite& stream, Thermometer* progress, char* error)
{
    return ReadEntityBody(stream, progress, error, BodyVersion, [&]() -> long { return LoadFromExternalFile2(stream, progress, error); });
}

long GMultiLine::SaveInExternalFile(TableSimpleOf<GMultiLine>& lines, ReadWrite& stream, Thermometer* progress,
                                    char* error)
{
    try {
        char banner[SetHeaderBytes] = {};
        std::string text = "This file contains a binary set of multilines in 3D VORTANA format\n"
                           "DO NOT EDIT OR MODIFY THIS FILE\n"
                           "3D VORTANA scan processing suite\n"
                           "Polyline set written by the core library\n"
                           "Readers ignore this banner\n";
        text += std::to_string(BannerA) + " " + std::to_string(BannerB) + "\n";
        std::memcpy(banner, text.data(), std::min<size_t>(text.size(), SetHeaderBytes));
        stream.WriteAll(banner, SetHeaderBytes);
        stream.WriteValue<int32_t>(1);
        stream.WriteValue<float>(Marker);
        stream.WriteValue<int16_t>(BannerA);
        stream.WriteValue<int16_t>(BannerB);
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        const int32_t d = std::rand() % 1000;
        const double s = std::rand() + 1.5;
        stream.WriteValue<int32_t>(d);
        stream.WriteValue<double>(s);
        stream.WriteValue<int32_t>(static_cast<int32_t>(lines.m_Count) + d);
        std::unique_ptr<ThermProgress> steps;
        if (progress)
            steps = std::make_unique<ThermProgress>(progress, VtnString("Writing binary multilines..."),
                                                    static_cast<unsigned int>(lines.m_Count));
        double j = 0.0;
        for (unsigned long k = 0; k < lines.m_Count; ++k) {
            const GMultiLine& l = *lines[k];
            stream.WriteValue<int32_t>(static_cast<int32_t>(l.m_Count) + d);
            for (uint32_t i = 0; i < l.m_Count; ++i) {
                j += 1.0;
                const GVertex& v = *l.GetElm(i);
                WritePoint(stream, v.x * j * s, v.y * j * s, v.z * j * s);
            }
            if (steps)
                steps->Progress(static_cast<double>(k), 4);
        }
        return 0;
    } catch (...) {
        return ErrorToBuffer(error);
    }
}

TableSimpleOf<GMultiLine>* GMultiLine::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    try {
        char banner[SetHeaderBytes];
        stream.ReadAll(banner, SetHeaderBytes);
        if (stream.ReadValue<int32_t>() != 1 || stream.ReadValue<float>() != Marker)
            throw E_UnknownFormat();
        stream.ReadValue<int16_t>();
        stream.ReadValue<int16_t>();
        const int32_t d = stream.ReadValue<int32_t>();
        const double s = stream.ReadValue<double>();
        const int64_t count = static_cast<int64_t>(stream.ReadValue<int32_t>()) - d;
        if (count < 0 || !(s != 0.0))
            throw E_UnknownFormat();
        std::unique_ptr<ThermProgress> steps;
        if (progress)
            steps = std::make_unique<ThermProgress>(progress, VtnString("Reading table of polylines..."),
                                                    static_cast<unsigned int>(count));
        PolylineTableHolder holder;
        double j = 0.0;
        for (int64_t k = 0; k < count; ++k) {
            GMultiLine* l = new GMultiLine;
            holder.table->RecordNewElm_I(l, 0);
            const int64_t n = static_cast<int64_t>(stream.ReadValue<int32_t>()) - d;
            if (n < 0)
                throw E_UnknownFormat();
            // The counts are not trusted: the data present decides, a short
            // read ends the set.
            GPointDouble p;
            for (int64_t i = 0; i < n; ++i) {
                ReadPoint(stream, p);
                j += 1.0;
                l->InsertLast(GPointDouble(p.x / (j * s), p.y / (j * s), p.z / (j * s)), 1e-30f);
            }
            if (steps)
                steps->Progress(static_cast<double>(k), 4);
        }
        return holder.Release();
    } catch (...) {
        ErrorToBuffer(error);
        return nullptr;
    }
}

long GMultiLine::SaveMliTable(TableSimpleOf<GMultiLine>& lines, VtnString file, Thermometer* progress)
{
    // Opened by the full name: a name outside Latin-1 must not fall back to
    // another file through its narrow form.
    PolylineFileCloser f{std::fopen(file.ToUtf8().c_str(), "w+b")};
    if (!f.file)
        throw E_ImpossibleToOpenFile(file);
    ReadWrite stream = ReadWrite::OnFile(f.file);
    SaveInExternalFile(lines, stream, progress, nullptr);
    if (!f.Close())
        throw E_PrematureEOF(file);
    return 0;
}

TableSimpleOf<GMultiLine>* GMultiLine::LoadMliTable(VtnString file, Thermometer* progress)
{
    PolylineFileCloser f{std::fopen(file.ToUtf8().c_str(), "rb")};
    if (!f.file)
        throw E_ImpossibleToOpenFile(file);
    ReadWrite stream = ReadWrite::OnFile(f.file);
    return LoadFromExternalFile(stream, progress, nullptr);
}
