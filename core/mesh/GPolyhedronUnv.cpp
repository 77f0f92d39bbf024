// I-DEAS universal file export (nodes and linear thin-shell triangles between
// the two pieces of a template built into the library) and the plain list
// of vertices.
#include <cstdint>
#include <cstring>
#include <string>

#include <minizip/unzip.h>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"

// Writes a mesh as text, either as a UNV file or as a bare list of coordinates. SaveUnv first has
// TemplatePieces unpack the two archive entries into strings, then writes the first piece, the
// vertex records, the triangle records and the second piece, in that order. The archive is read
// straight from the built-in bytes: minizip calls the Memory functions, which share one
// MemoryArchive holding the read position. SaveVerticesAsc needs no template and writes one line
// of three numbers per vertex.
extern const unsigned char UnvTemplateZip[];
extern const std::size_t UnvTemplateZipSize;

namespace {

// The archive read from memory through minizip's file functions, so that no
// working file is written anywhere.
struct MemoryArchive {
    const unsigned char* data;
    uint64_t size;
    // Read position, kept at or below size by MemoryRead and MemorySeek; the subtraction in
    // MemoryRead relies on that.
    uint64_t at;
};

// The opaque pointer given to minizip is the MemoryArchive itself and also serves as the stream,
// so there is nothing to allocate here or free in MemoryClose. The file name is ignored, and a
// request for anything but plain reading is refused with null.
voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    MemoryArchive* archive = static_cast<MemoryArchive*>(opaque);
    archive->at = 0;
    return archive;
}

uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    MemoryArchive* archive = static_cast<MemoryArchive*>(stream);
    const uint64_t left = archive->size - archive->at;
    // A request past the end is cut short: at position 90 of 100 bytes, asking for 20 copies 10
    // and returns 10.
    const uint64_t n = size < left ? size : left;
    std::memcpy(buffer, archive->data + archive->at, static_cast<std::size_t>(n));
    archive->at += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf, const void*, uLong)
{
    // Reporting zero bytes written tells minizip that the write failed; the template is constant
    // data.
    return 0;
}

ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream)
{
    return static_cast<MemoryArchive*>(stream)->at;
}

long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    MemoryArchive* archive = static_cast<MemoryArchive*>(stream);
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = archive->at; break;
    case ZLIB_FILEFUNC_SEEK_END: base = archive->size; break;
    default: return -1;
    }
    // Written as a subtraction so that base + offset cannot overflow. With 100 bytes, an offset of
    // 10 from the end fails because 100 > 90. A refused seek leaves the position as it was.
    if (offset > archive->size || base > archive->size - offset)
        return -1;
    archive->at = base + offset;
    return 0;
}

int ZCALLBACK MemoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf)
{
    return 0;
}

// The two pieces of the template, by position in the archive.
void TemplatePieces(std::string& head, std::string& tail)
{
    const VtnString name("DLL ideas resources");
    if (UnvTemplateZipSize == 0)
        throw E_ImpossibleToOpenFile(name);
    MemoryArchive archive = {UnvTemplateZip, UnvTemplateZipSize, 0};
    // The order of the functions is fixed by minizip's structure, and the last member is the
    // opaque pointer that MemoryOpen receives. Both locals must outlive zip.
    zlib_filefunc64_def functions = {MemoryOpen, MemoryRead, MemoryWrite, MemoryTell,
                                     MemorySeek, MemoryClose, MemoryError, &archive};
    unzFile zip = unzOpen2_64("UnvTemplate.zip", &functions);
    if (!zip)
        throw E_ImpossibleToOpenFile(name);
    // Reads the current entry to its end. The entry is closed even after a failed read, because
    // the close stands first in the returned condition; a negative n then still makes the result
    // false.
    auto readEntry = [&](std::string& out) {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        char chunk[0x5000];
        int n;
        while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<std::size_t>(n));
        // A read error or a bad checksum is reported when the entry closes.
        return unzCloseCurrentFile(zip) == UNZ_OK && n == 0;
    };
    // The entries are taken by position, not by name, so their order in the archive matters. The
    // first failure stops the chain.
    const bool ok = unzGoToFirstFile(zip) == UNZ_OK && readEntry(head) && unzGoToNextFile(zip) == UNZ_OK &&
                    readEntry(tail);
    // Closed before the check, so the handle is released on the failing path too.
    unzClose(zip);
    if (!ok)
        throw E_UnknownFormat(name, nullptr);
}

}  // namespace

long GPolyhedron::SaveUnv(VtnString path, Thermometer* progress)
{
    std::string head, tail;
    // Unpacked before the writer is constructed, so a template that cannot be read throws before
    // the output path is touched.
    TemplatePieces(head, tail);
    TextLineWriter out(path);
    const unsigned long nv = m_Vertices.GetCount();
    const unsigned long nt = m_Triangles.GetCount();
    ThermProgress therm(progress, VtnString("Writing ascii UNV universal IDEAS file..."),
                        static_cast<unsigned int>(nv + nt));
    // Counts on through both loops, matching the total of nv + nt given to the progress display.
    unsigned long step = 0;
    out.Raw(head.data(), head.size());
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        const GVertex1& v = **it;
        // Labels start at 1, so the vertex with index 0 becomes 1. Sixteen decimals in exponent
        // form give 17 significant digits, enough to restore a double exactly.
        out.Format("%10lu         1         1        11\n%25.16E%25.16E%25.16E\n",
                   static_cast<unsigned long>(v.m_Index) + 1, v.x, v.y, v.z);
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    // In a universal file a line with -1 ends or opens a block: the first closes the vertex
    // records, the second opens the block for the triangles.
    out.Text("    -1\n    -1\n  2412\n");
    for (TableIteratorOf<GTriangle1> it = m_Triangles.First(); it != m_Triangles.End(); ++it) {
        const GTriangle1* t = *it;
        // The corners use the same index + 1 as the vertex records, so the references match:
        // corners 0, 1, 2 are written as 1, 2, 3.
        out.Format("%10lu        91         1         1         7         3\n%10lu%10lu%10lu\n", t->m_Index + 1,
                   static_cast<unsigned long>(t->m_Vertex[0]->m_Index) + 1,
                   static_cast<unsigned long>(t->m_Vertex[1]->m_Index) + 1,
                   static_cast<unsigned long>(t->m_Vertex[2]->m_Index) + 1);
        if (progress)
            therm.Progress(static_cast<double>(++step), 1);
    }
    out.Raw(tail.data(), tail.size());
    out.Close();
    return 0;
}

long GPolyhedron::SaveVerticesAsc(VtnString path, Thermometer* progress)
{
    TextLineWriter out(path);
    const unsigned long nv = m_Vertices.GetCount();
    ThermProgress therm(progress, VtnString("Writing vertices ASC file..."), static_cast<unsigned int>(nv));
    unsigned long written = 0;
    for (TableIteratorOf<GVertex1> it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        const GVertex1& v = **it;
        // One vertex per line, separated by blanks, in the order of the vertex table; no count or
        // header is written.
        out.Num15(v.x).Char(' ').Num15(v.y).Char(' ').Num15(v.z).Eol();
        if (progress)
            therm.Progress(static_cast<double>(written), 1);
        ++written;
    }
    out.Close();
    return 0;
}
