// Soup files by format code: the line-oriented formats are parsed in memory
// and rebuilt through the indexed-vertices source of the topology rebuild;
// the STL codes (and any other code, which the rebuild refuses) go to the
// rebuild, which reads the file through its own parser.
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/MeshSoupBuilder.h"
#include "core/mesh/MeshSoupFormats.h"
#include "core/runtime/TextLineReader.h"
#include "core/mesh/ObjFacetReader.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"

// Lets the parser chosen by the format code fill an in-memory soup, then has that soup rebuilt
// into a table of meshes. The order matters: parsing finishes before the rebuild starts, and
// colours, texture and mesh type come last because they are set on the rebuilt meshes. The second
// entry point forwards here unchanged.
TableSimpleOf<GPolyhedron>* GPolyhedron::ReadSoupFile(VtnString file, VtnString report, long& suppressed,
                                                      Thermometer* progress, unsigned code, float tolerance)
{
    // An empty name becomes null, which means no report: dropped triangles are then only counted.
    const char16_t* reportName = report.m_Wide && report.m_Wide[0] ? report.m_Wide : nullptr;
    switch (code) {
    case SoupDxf3DFace:
    case SoupFacetLines:
    case SoupMsh:
    case SoupCountList:
    case SoupOff: break;
    // Leaves before the reset below because the rebuild zeroes the count itself. It throws
    // E_UnknownFormat for a code it cannot read, before opening the file.
    default: return RebuildTopology(file.m_Wide, reportName, nullptr, &suppressed, progress, code, tolerance);
    }
    // Needed for the path that finds no group: it never reaches a rebuild, so the caller's old
    // count would remain.
    suppressed = 0;
    TextLineReader text(file);
    if (code == SoupFacetLines) {
        ObjFacetReader reader(text);
        TableSimpleOf<GPolyhedron>* meshes = nullptr;
        // Without a group, a file with no vertices is rejected, while one with vertices gives an
        // empty table, not null.
        if (reader.NextGroup(false)) {
            meshes = reader.Soup().Rebuild(reportName, nullptr, suppressed, progress, tolerance);
            reader.GiveTexture(meshes);
        } else if (reader.VertexCount() == 0) {
            throw E_UnknownFormat(file, nullptr);
        }
        return meshes ? meshes : new TableSimpleOf<GPolyhedron>;
    }
    MeshSoupBuilder soup;
    MshSoupKind kind;
    switch (code) {
    case SoupDxf3DFace: ParseSoupDxf3DFace(text, soup); break;
    case SoupMsh: ParseSoupMsh(text, soup, kind); break;
    case SoupCountList: ParseSoupCountList(text, soup); break;
    // Only SoupOff arrives here; the first switch and the facet branch have taken the other codes.
    default: ParseSoupOff(text, soup); break;
    }
    TableSimpleOf<GPolyhedron>* meshes = soup.Rebuild(reportName, nullptr, suppressed, progress, tolerance);
    if (code == SoupMsh)
        soup.CopyColours(*meshes);
    // A negative kind leaves each mesh's type as the rebuild set it. Otherwise the one kind read
    // goes to every piece, since one soup may split into several.
    if (code == SoupMsh && kind.kind >= 0) {
        for (unsigned long i = 0; i < meshes->m_Count; ++i) {
            GPolyhedron* mesh = meshes->GetAt(i);
            mesh->m_Type = static_cast<short>(kind.kind);
            if (kind.kind & TypeValues) {
                mesh->m_GradientMin = kind.min;
                mesh->m_GradientMax = kind.max;
            }
        }
    }
    return meshes;
}

TableSimpleOf<GPolyhedron>* GPolyhedron::ReadExplodedPoly(VtnString file, VtnString report, long& suppressed,
                                                          Thermometer* progress, unsigned code, float tolerance)
{
    return ReadSoupFile(file, report, suppressed, progress, code, tolerance);
}
