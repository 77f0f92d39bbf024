/*
 * Writes a header whose length is 0, lets the caller write the body to the same stream, then goes
 * back to store the real length on Close. The length is measured from the stream position at that
 * moment, so inner blocks must be closed before the outer one, with the stream standing at the end
 * of the body. A failed opening throws, while a failed closing is only a result.
 */
#include "scene/document/FileBlocWrite.h"


#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"

namespace {

bool WriteHeader(FILE* file, FileBlocType type)
{
    unsigned char header[7];
    // The length stays 0 until Close, and FileBlocRead::SkipToEnd refuses to skip such a block.
    unsigned char* p = StoreLittleEndian<uint32_t>(header, 0);
    p = StoreLittleEndian<uint8_t>(p, 1);
    StoreLittleEndian<uint16_t>(p, static_cast<uint16_t>(type));
    return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

}  // namespace

FileBlocWrite::FileBlocWrite(FILE* file, FileBlocType type)
    : m_Start(0), m_File(file), m_Stream(nullptr), m_Type(type), m_Closed(false), m_Result(0)
{
    const off_t at = file ? ::ftello(file) : -1;
    if (at < 0) {
        m_Closed = true;
        throw E_FileError();
    }
    m_Start = at;
    if (!WriteHeader(file, type)) {
        m_Closed = true;
        throw E_FileError();
    }
}

FileBlocWrite::FileBlocWrite(ReadWrite* stream, FileBlocType type)
    : m_Start(0), m_File(nullptr), m_Stream(stream), m_Type(type), m_Closed(false), m_Result(0)
{
    if (!stream || !stream->m_GetPos || stream->m_GetPos(*stream, m_Start) != 0) {
        m_Closed = true;
        throw E_FileError();
    }
    const uint32_t length = 0;
    const uint8_t version = 1;
    const uint16_t code = static_cast<uint16_t>(type);
    if (stream->WriteNext(&length, 4) || stream->WriteNext(&version, 1) || stream->WriteNext(&code, 2)) {
        m_Closed = true;
        throw E_PrematureEOF();
    }
}

FileBlocWrite::~FileBlocWrite()
{
    Close();
}

long FileBlocWrite::Close()
{
    if (m_Closed)
        return m_Result;
    m_Closed = true;
    // Failure is assumed until the patch succeeds, so the early returns report 1 and the
    // destructor does not try again.
    m_Result = 1;
    int64_t end = 0;
    if (m_File) {
        const off_t at = ::ftello(m_File);
        if (at < 0)
            return m_Result;
        end = at;
    } else if (!m_Stream->m_GetPos || m_Stream->m_GetPos(*m_Stream, end) != 0) {
        return m_Result;
    }
    // The span includes the header: a block from 100 to 150 stores 50, of which 43 bytes are body.
    const uint64_t span = static_cast<uint64_t>(end - m_Start);
    bool fits = span <= 0xFFFFFFFFu;
    uint32_t length = static_cast<uint32_t>(span);
    if (!fits && (m_Type == FB_VIEW || m_Type == FB_VIEW_STATE))
        length = 0xFFFFFFFFu;  // never skipped by a reader: the size only has to be large
    bool patched;
    if (m_File) {
        unsigned char bytes[4];
        StoreLittleEndian<uint32_t>(bytes, length);
        patched = ::fseeko(m_File, static_cast<off_t>(m_Start), SEEK_SET) == 0 &&
                  std::fwrite(bytes, 1, 4, m_File) == 4;
        // The seek stands left of the && so that it runs even after a failed patch; otherwise the
        // next write would land on this block's body.
        patched = ::fseeko(m_File, static_cast<off_t>(end), SEEK_SET) == 0 && patched;
    } else {
        patched = m_Stream->m_SetPos && m_Stream->m_SetPos(*m_Stream, m_Start) == 0 &&
                  m_Stream->WriteNext(&length, 4) == 0;
        patched = m_Stream->m_SetPos && m_Stream->m_SetPos(*m_Stream, end) == 0 && patched;
    }
    // An oversized view block counts as written although its stored length is not its real size.
    if (patched && (fits || length == 0xFFFFFFFFu))
        m_Result = 0;
    return m_Result;
}

long FileBlocWrite::WriteString(VtnString text, ReadWrite* stream)
{
    if (!stream)
        return 1;
    if (text.NeedWide())
        return stream->WriteString(text.m_Wide);
    return stream->WriteString(text.m_Char);
}

long FileBlocWrite::WriteString(VtnString text, FILE* file)
{
    ReadWrite stream = ReadWrite::OnFile(file);
    return WriteString(text, &stream);
}
