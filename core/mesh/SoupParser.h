#pragma once
// Soup parsers: the sources that GPolyhedron::RebuildTopology pulls triangles
// from, one triangle per call, until a parser returns 0. Every parser has the
// same arguments:
//   file       wide file name (file sources only)
//   input      in/out: null on the first call; the parser opens the file
//              itself and may close it (setting it back to null) when it
//              ends; a file still open at the end is closed by the rebuild
//   report     wide name of the report file, or null
//   reportFile in/out: the report file, created by whoever writes first
//   source     the memory source (memory codes only)
//   suppressed in/out count of dropped triangles
//   position   in/out progress: bytes read for files, triangles delivered
//              for memory sources
//   c0, c1, c2 out: the corners of the next triangle
//   state      in/out: the parser's own record, null before the first call;
//              created by the parser and freed (pointer reset) when it
//              returns 0
// The result is 1 when a triangle was delivered, 0 at the end of the source.
// A parser called without an open file but with a state raises
// E_InconsistentValue (file sources).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/WorkArray.h"

class GVertex1;
class TableCluster;

// Every parser's state record derives from SoupState, so that a rebuild
// ended by an exception (a cancel, a bad file) can free it.
struct VTNCORE_API SoupState {
    virtual ~SoupState();
};

// The report file of a rebuild: created (mode "w") on the first call that has
// a report name and returned; null without a report name. When it cannot be
// created the input file is closed (and set to null) and
// E_ImpossibleToOpenFile is raised with the report name.
VTNCORE_API FILE* SoupReportOpen(const char16_t* report, FILE** reportFile, FILE** input);

// Writes text to the report file, each line end as CR LF.
VTNCORE_API void SoupReportText(FILE* reportFile, const char* text);

// Format codes of the rebuild.
enum SoupFormat : unsigned {
    SoupDxf3DFace = 1,
    SoupStlAscii = 2,
    SoupStlBinary = 3,
    SoupStlUnknown = 4,  // detected as 2 or 3 before reading
    SoupFacetLines = 5,
    SoupMsh = 6,
    SoupCountList = 7,
    SoupOff = 8,
    SoupGlArraysCode = 100,
    SoupPointTriplesCode = 101,
    SoupIndexedVerticesCode = 102,
};

typedef long (*SoupParser)(const char16_t* file, FILE** input, const char16_t* report, FILE** reportFile,
                           const void* source, long* suppressed, long* position, GVertex1* c0, GVertex1* c1,
                           GVertex1* c2, void** state);

// Code 100: vertex and index arrays.
struct SoupGlArrays {
    const void* vertices;    // x, y, z of each vertex
    long verticesAreDouble;  // doubles, else floats
    long vertexCount;
    const void* indices;     // three per triangle, or null (consecutive vertices)
    long indicesAre32Bit;    // int32_t, else int16_t (read as signed)
    long triangleCount;
    bool oneBased;
};

// Code 102: GVertex1 values and triangles of three 32-bit 0-based indices.
struct SoupIndexedVertices {
    long triangleCount;
    TableCluster* vertices;   // elements are GVertex1
    TableCluster* triangles;  // elements are three int32_t
};

// Memory parsers. An index that names no vertex drops the triangle (counted
// in suppressed) instead of reading outside the arrays.
VTNCORE_API long ReadSoupGlArrays(const char16_t* file, FILE** input, const char16_t* report, FILE** reportFile,
                                  const void* source, long* suppressed, long* position, GVertex1* c0, GVertex1* c1,
                                  GVertex1* c2, void** state);
// Code 101: a TableCluster of 24-byte elements (three doubles); elements
// 3k, 3k+1, 3k+2 are the corners of triangle k.
VTNCORE_API long ReadSoupPointTriples(const char16_t* file, FILE** input, const char16_t* report,
                                      FILE** reportFile, const void* source, long* suppressed, long* position,
                                      GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state);
VTNCORE_API long ReadSoupIndexedVertices(const char16_t* file, FILE** input, const char16_t* report,
                                         FILE** reportFile, const void* source, long* suppressed, long* position,
                                         GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state);

// STL parsers (codes 2 and 3).
VTNCORE_API long ReadSoupStlAscii(const char16_t* file, FILE** input, const char16_t* report, FILE** reportFile,
                                  const void* source, long* suppressed, long* position, GVertex1* c0, GVertex1* c1,
                                  GVertex1* c2, void** state);
VTNCORE_API long ReadSoupStlBinary(const char16_t* file, FILE** input, const char16_t* report, FILE** reportFile,
                                   const void* source, long* suppressed, long* position, GVertex1* c0,
                                   GVertex1* c1, GVertex1* c2, void** state);
// Every triangle of a binary STL file at once, as ReadSoupStlBinary would
// deliver them one call at a time (the same records, the same end on a cut
// or short file): nine floats per triangle, x, y, z of corners 0, 1 and 2,
// read in large blocks. bytes receives the position the parser would have
// reached. E_ImpossibleToOpenFile when the file cannot be opened,
// E_NotEnoughMemory when the corners do not fit in memory.
VTNCORE_API void ReadStlBinaryCorners(const char16_t* file, RawWorkArray<float>& corners, long* bytes);
// The kind of an STL file: 3 (binary) when its record count agrees with its
// size (trailing bytes allowed); else 2 (ASCII) when three consecutive vertex
// lines (blank lines between them allowed) are found or it starts with
// "solid"; else 3 when it is not text and holds a header (a binary file cut
// short). E_UnknownFormat with the name for a file neither form accepts,
// E_ImpossibleToOpenFile when it cannot be opened.
VTNCORE_API unsigned DetectStlKind(const char16_t* file);
// Whether file is a binary STL file that ends before the last record its
// header counts: declared receives that count and present the records the
// readers take from it. false for a whole binary file and for an ASCII one;
// E_UnknownFormat and E_ImpossibleToOpenFile as DetectStlKind.
VTNCORE_API bool StlBinaryIsShort(const char16_t* file, uint32_t& declared, uint32_t& present);

// The same two readers on an open file at its start, for the rebuild, which
// opens its file once (within the library only).
void ReadStlBinaryCorners(FILE* file, RawWorkArray<float>& corners, long* bytes);
// The detection on an open file (read from its start, left anywhere); name
// is the one E_UnknownFormat carries.
unsigned DetectStlKind(FILE* file, const char16_t* name);
