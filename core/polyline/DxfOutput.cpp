/*
 * Entities are composed as text with plain LF ends and go through Put, which alone writes to the
 * file and turns each LF into CR LF. The constructor opens the section and DxfEnd closes it; a run
 * of DxfVertex calls belongs between DxfPolyline and DxfSeqEnd. The layer name is read at each
 * call, so DxfLayer affects only later entities.
 */
#include "core/polyline/DxfOutput.h"

#include <cstring>
#include <string>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnString.h"

namespace {

void CopyName(char (&out)[50], const char* name)
{
    // strncpy writes no terminator within these 49 bytes when the name fills them, hence the
    // explicit one below.
    std::strncpy(out, name ? name : "", sizeof out - 1);
    out[sizeof out - 1] = '\0';
}

}  // namespace

DxfOutput::DxfOutput(const VtnString& file) : m_File(std::fopen(file.ToUtf8().c_str(), "wb")), m_Layer{}, m_Layer2{}
{
    if (!m_File)
        throw E_ImpossibleToOpenFile(file);
    CopyName(m_Layer, "0");
    CopyName(m_Layer2, "VORTANA");
    Put("999\n   3DVortana Library: The high level reverse engineering accessible to everybody\n");
    Put("999\nDXF interface of the 3D VORTANA core library, June 2002\n");
    Put("999\n3D VORTANA scan processing suite\n");
    Put("0\nSECTION\n2\nENTITIES\n");
}

DxfOutput::~DxfOutput()
{
    try {
        DxfEnd();
    } catch (...) {
    }
}

void DxfOutput::Put(const char* text)
{
    // After DxfEnd further entities are dropped silently.
    if (!m_File)
        return;
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            out += '\r';
        out += *c;
    }
    if (std::fwrite(out.data(), 1, out.size(), m_File) != out.size())
        throw E_PrematureEOF();
}

void DxfOutput::DxfPolyline()
{
    std::string s = std::string("0\nPOLYLINE\n8\n") + m_Layer + "\n";
    Put(s.c_str());
    Put("66\n  1\n10\n  0\n20\n  0\n30\n  0\n70\n8\n");
}

void DxfOutput::DxfVertex(const GPointDouble& p)
{
    // %f can print over 300 digits for a huge double, so three coordinates may need about 950
    // characters.
    char buf[2048];
    std::snprintf(buf, sizeof buf, "0\nVERTEX\n8\n%s\n10\n%f\n20\n%f\n30\n%f\n70\n32\n", m_Layer, p.x, p.y, p.z);
    Put(buf);
}

void DxfOutput::DxfSeqEnd()
{
    std::string s = std::string("0\nSEQEND\n8\n") + m_Layer + "\n";
    Put(s.c_str());
}

void DxfOutput::DxfPoint(double x, double y, double z)
{
    char buf[2048];
    std::snprintf(buf, sizeof buf, "0\nPOINT\n8\n%s\n10\n%f\n20\n%f\n30\n%f\n", m_Layer, x, y, z);
    Put(buf);
}

void DxfOutput::DxfLayer(const char* name, long flag)
{
    CopyName(flag ? m_Layer : m_Layer2, name);
}

void DxfOutput::DxfEnd()
{
    if (!m_File)
        return;
    Put("0\nENDSEC\n0\nEOF\n");
    // Cleared before fclose, so that the destructor does not close the file again when fclose
    // fails and this throws.
    FILE* f = m_File;
    m_File = nullptr;
    if (std::fclose(f) != 0)
        throw E_PrematureEOF();
}
