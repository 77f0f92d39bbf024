// DXF and STL files read as points: the points, line ends, face corners and
// polyline vertices of a DXF file's ENTITIES section, and the distinct
// vertices of an STL file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/cloud/GCloud.h"
#include "core/mesh/SoupParser.h"
#include "core/spatial/VertexOctree.h"
#include "core/polyline/DxfGroup.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/ThermProgress.h"
#include "platform/system/VtnRegularFile.h"

namespace {

// Smaller STL files are read without showing progress.
constexpr long StlProgressBytes = 1000000;

}  // namespace

// Works in two passes over one stream: it skips from section to section until ENTITIES, then takes
// entities up to ENDSEC. Entity names it does not know are passed over.
void GCloud::LoadCloudDXF(VtnString path)
{
    FILE* f = std::fopen(path.ToUtf8().c_str(), "rb");
    if (!f)
        throw E_ImpossibleToOpenFile(path);
    m_OnDisk = 0;
    // The group functions close the file before they raise.
    int counter = 0;
    char value[DxfValueSize];
    long nearIndex = -1;
    auto add = [&](const GPointDouble& p) { AddPointDensity(p, nearIndex, 0); };
    for (;;) {
        DxfFindGroup(path, f, 0, DxfNoStop, "SECTION", value, counter, 1);
        int code = 0;
        // The end of the file comes back as a result here, not as an exception, so the file is
        // closed before raising.
        if (!DxfReadGroup(path, f, code, value)) {
            std::fclose(f);
            throw E_PrematureEOF(path);
        }
        // A group takes two lines, code and value. DxfReadGroup is not given the counter, so it is
        // advanced here to stay usable as the position in a syntax error.
        counter += 2;
        if (code == 2 && std::strcmp(value, "ENTITIES") == 0)
            break;
    }
    for (;;) {
        DxfFindGroup(path, f, 0, DxfNoStop, nullptr, value, counter, 0);
        GPointDouble p;
        if (std::strcmp(value, "ENDSEC") == 0)
            break;
        if (std::strcmp(value, "LINE") == 0) {
            for (int code : {10, 11})
                if (DxfReadPoint(path, f, code, counter, p))
                    add(p);
        } else if (std::strcmp(value, "POINT") == 0) {
            if (DxfReadPoint(path, f, 10, counter, p))
                add(p);
        } else if (std::strcmp(value, "3DFACE") == 0) {
            for (int code : {10, 11, 12, 13})
                if (DxfReadPoint(path, f, code, counter, p))
                    add(p);
        } else if (std::strcmp(value, "POLYLINE") == 0) {
            // Compared stripped: the group is written "  1" by this
            // library's own writer and "     1" by others.
            if (!DxfFindGroup(path, f, 66, 0, "1", value, counter, 0))
                continue;
            GPointDouble own;
            // For a planar polyline the z of this point is the height of all its vertices.
            DxfReadPoint(path, f, 10, counter, own);
            int flags = 0;
            if (DxfFindGroup(path, f, 70, 0, nullptr, value, counter, 0))
                flags = std::atoi(value);
            // Bit 8: a 3D polyline. Otherwise only flags 0 and 1 (a 2D
            // polyline, open or closed) are read; fitted curves and meshes
            // are skipped.
            const bool planar = !(flags & 8);
            Matrix3x3 toWorld;
            if (planar && (flags & ~1) == 0) {
                // Group 210 is the normal of the polyline's plane; without it the plane is the
                // usual XY one.
                GPointDouble ext;
                if (!DxfReadPoint(path, f, 210, counter, ext))
                    ext = GPointDouble(0.0, 0.0, 1.0);
                Matrix3x3 frame;
                // The two calls report success differently, 0 for the first and 1 for the second.
                // If either fails the polyline is skipped, and the outer loop then passes over its
                // VERTEX entities because it matches no such name.
                if (frame.InitLandmarkZ(GVector3(ext.x, ext.y, ext.z)) != 0 || toWorld.InitInverse(frame) != 1)
                    continue;
            } else if (planar) {
                continue;
            }
            for (;;) {
                DxfFindGroup(path, f, 0, DxfNoStop, nullptr, value, counter, 0);
                if (std::strcmp(value, "SEQEND") == 0)
                    break;
                if (std::strcmp(value, "VERTEX") != 0) {
                    std::fclose(f);
                    throw E_SyntaxError(path, static_cast<unsigned long>(counter));
                }
                DxfReadPoint(path, f, 10, counter, p);
                if (planar) {
                    // The height must be set before the transformation, while the point is still
                    // in the polyline's own plane coordinates.
                    p.z = own.z;
                    p = toWorld * p;
                }
                add(p);
            }
        }
    }
    std::fclose(f);
}

void GCloud::LoadCloudSTL(VtnString path, Thermometer* progress)
{
    const std::u16string wide = path.m_Wide ? std::u16string(path.m_Wide) : std::u16string();
    // One opening: the detection, the size and the parser's reads share it.
    FILE* input = std::fopen(path.ToUtf8().c_str(), "rb");
    if (!input)
        throw E_ImpossibleToOpenFile(path);
    FILE* report = nullptr;
    void* state = nullptr;
    try {
        const unsigned kind = DetectStlKind(input, wide.c_str());
        // The detection has read from the same stream, so the parser needs it back at the start.
        std::rewind(input);
        m_OnDisk = 0;
        uint64_t size = 0;
        // Anything but a regular file counts as size 0, which also turns the progress off below.
        const long total = VtnIsRegularFile(input, &size) ? static_cast<long>(size) : 0;
        std::string name = path.ToUtf8();
        // Accepts both separators: "parts\a.stl" and "parts/a.stl" are both shown as "a.stl".
        const size_t cut = name.find_last_of("\\/");
        if (cut != std::string::npos)
            name = name.substr(cut + 1);
        ThermProgress steps(progress && total >= StlProgressBytes ? progress : nullptr,
                            VtnString(("Reading STL file as cloud: " + name).c_str()), static_cast<unsigned int>(total));
        VertexOctree tree(1);
        // Both parsers share one signature, so the loop below serves either format.
        const SoupParser parse = kind == SoupStlAscii ? &ReadSoupStlAscii : &ReadSoupStlBinary;
        long suppressed = 0, position = 0;
        GVertex1 c[3];
        long nearIndex = -1;
        // The parser closes the file at its end and clears input.
        while (parse(wide.c_str(), &input, nullptr, &report, nullptr, &suppressed, &position, &c[0], &c[1], &c[2],
                     &state)) {
            steps.Progress(static_cast<double>(position), 4);
            for (const GVertex1& v : c) {
                auto p = std::make_unique<GPointDouble>(v.x, v.y, v.z);
                long isNew = 0;
                GPointDouble* kept = tree.FindOrInsert(p.get(), 0.0, 0, &isNew);
                // Getting back the same pointer means the vertex was new and the tree now holds
                // it. Otherwise an equal vertex was already there and the unique_ptr frees this
                // copy. Two triangles sharing an edge give six corners but four points.
                if (kept == p.get()) {
                    // Released before the next call: if that throws, the point must not be deleted
                    // while the tree refers to it.
                    p.release();
                    AddPointDensity(*kept, nearIndex, 0);
                }
            }
        }
    } catch (...) {
        // The parser was interrupted, so its working state is freed here. The file is closed only
        // if the parser has not already done so and cleared input.
        delete static_cast<SoupState*>(state);
        if (input)
            std::fclose(input);
        throw;
    }
    if (input)
        std::fclose(input);
}
