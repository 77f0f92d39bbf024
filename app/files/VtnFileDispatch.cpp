/*
 * Maps a file extension, and sometimes the chosen filter number, to the enumerator of a reader or
 * writer; nothing here opens a file. The extension decides first, and the filter only separates
 * formats that share one. Filter numbers are positions in the dialog lists of VtnFileStrings.cpp
 * (135 for cloud import, 166 for cloud export, 170 for mesh export), so reordering a list, or its
 * translation, changes which format is picked. Unknown extensions fall back to the text reader for
 * clouds and polylines and give None elsewhere.
 */
#include "app/files/VtnFileDispatch.h"

#include "app/files/VtnFilePath.h"

CloudReader VtnCloudReaderFor(const std::string& ext, int f)
{
    auto is = [&](const char* e) { return VtnSameNoCase(ext, e); };
    // The order matters: the first test that holds wins.
    if (is("asc"))
        return CloudReader::Ascii;
    // Entries 3 and 4 of string 135 are both *.3pi and differ only in whether the pose is applied.
    if (f == 3 && is("3pi"))
        return CloudReader::Pts3PINoPose;
    if (f == 4 && is("3pi"))
        return CloudReader::Pts3PIPose;
    // Entries 12 and 13 of string 135 both offer *.csv. Under another filter, or for a dropped
    // file (0), a csv reaches the final return and is read as plain text.
    if (f == 12 && is("csv"))
        return CloudReader::Cslm;
    if (f == 13 && is("csv"))
        return CloudReader::AsciiNXYZ;
    if (is("cdm"))
        return CloudReader::Vivid;
    if (is("nsd"))
        return CloudReader::Nsd;
    if (is("iso"))
        return CloudReader::Iso;
    if (is("stl"))
        return CloudReader::Stl;
    if (is("dxf"))
        return CloudReader::Dxf;
    if (is("raw"))
        return CloudReader::Raw;
    if (is("dms"))
        return CloudReader::Dmis;
    // Catches 3pi under the remaining filters, including 0, and leaves the pose out.
    if (is("3pi"))
        return CloudReader::Pts3PINoPose;
    if (is("cdk"))
        return CloudReader::Cdk;
    if (is("qrn"))
        return CloudReader::Quarn;
    if (is("pts"))
        return CloudReader::Pts;
    if (is("ac"))
        return CloudReader::Steinbichler;
    if (is("swb"))
        return CloudReader::Swb;
    if (is("swl"))
        return CloudReader::Swl;
    return CloudReader::Ascii;
}

bool VtnCloudReaderIsSingle(CloudReader reader)
{
    switch (reader) {
    case CloudReader::Quarn:
    case CloudReader::Pts:
    case CloudReader::Steinbichler:
    case CloudReader::Swb:
    case CloudReader::Swl:
        return false;
    // A reader added to the enum counts as single until it is listed above.
    default:
        return true;
    }
}

MeshReader VtnMeshReaderFor(const std::string& ext)
{
    auto is = [&](const char* e) { return VtnSameNoCase(ext, e); };
    if (is("stl"))
        return MeshReader::Stl;
    if (is("dxf"))
        return MeshReader::Dxf;
    if (is("obj"))
        return MeshReader::Obj;
    if (is("off"))
        return MeshReader::Off;
    if (is("msh"))
        return MeshReader::Msh;
    if (is("cdm"))
        return MeshReader::Vivid;
    if (is("pbi"))
        return MeshReader::Pbi;
    if (is("poly"))
        return MeshReader::Poly;
    if (is("mdl"))
        return MeshReader::Mdl;
    if (is("vrml") || is("wrl") || is("iv"))
        return MeshReader::Vrml;
    // There is no text fallback for meshes, so the caller has to handle None.
    return MeshReader::None;
}

PolylineReader VtnPolylineReaderFor(const std::string& ext)
{
    if (VtnSameNoCase(ext, "dxf"))
        return PolylineReader::Dxf;
    if (VtnSameNoCase(ext, "mli"))
        return PolylineReader::Mli;
    // String 144 ends with a *.* entry, so an unfamiliar extension is read as text.
    return PolylineReader::Ascii;
}

MeshWriter VtnMeshWriterFor(const std::string& ext, int f)
{
    auto is = [&](const char* e) { return VtnSameNoCase(ext, e); };
    if (is("stl"))
        return f == 1 ? MeshWriter::StlBin : MeshWriter::StlAscii;
    if (is("pbi"))
        return MeshWriter::Pbi;
    if (is("dxf"))
        return f == 4 ? MeshWriter::Dxf3DFace : MeshWriter::DxfPolyface;
    if (is("poly"))
        return MeshWriter::Poly;
    if (is("asc"))
        return MeshWriter::VerticesAsc;
    if (is("unv"))
        return MeshWriter::Unv;
    // Entries 9 and 10 both write *.obj; only 10 asks for one file per mesh.
    if (is("obj"))
        return f == 10 ? MeshWriter::ObjPerMesh : MeshWriter::ObjOneFile;
    if (is("stp"))
        return MeshWriter::Step;
    if (is("msh"))
        return MeshWriter::Msh;
    if (is("wrl") || is("vrml") || is("iv"))
        return MeshWriter::Vrml;
    if (is("mdl"))
        return MeshWriter::Mdl;
    return MeshWriter::None;
}

bool VtnMeshWriterOneFile(const std::string& ext)
{
    // These extensions are the ones VtnMeshWriterFor maps to Msh and Vrml; the two functions must
    // be kept in step.
    return VtnSameNoCase(ext, "msh") || VtnSameNoCase(ext, "wrl") || VtnSameNoCase(ext, "vrml") ||
           VtnSameNoCase(ext, "iv");
}

CloudWriter VtnCloudWriterFor(const std::string& ext)
{
    auto is = [&](const char* e) { return VtnSameNoCase(ext, e); };
    if (is("asc"))
        return CloudWriter::Ascii;
    if (is("csv"))
        return CloudWriter::Csv;
    if (is("nsd"))
        return CloudWriter::Nsd;
    if (is("pts"))
        return CloudWriter::Pts;
    if (is("dms"))
        return CloudWriter::Dmis;
    return CloudWriter::None;
}

char VtnCloudSeparatorFor(CloudWriter writer, int filter)
{
    // Entries 2 and 3 of string 166 share *.csv, so VtnCloudWriterFor returns Csv for both and the
    // separator is settled here.
    if (writer == CloudWriter::Csv)
        return filter == 2 ? ',' : ';';
    return ' ';
}

bool VtnCloudWriterOneFile(CloudWriter writer)
{
    return writer == CloudWriter::Pts || writer == CloudWriter::Dmis;
}

PolylineWriter VtnPolylineWriterFor(const std::string& ext)
{
    if (VtnSameNoCase(ext, "igs"))
        return PolylineWriter::Iges;
    if (VtnSameNoCase(ext, "dxf"))
        return PolylineWriter::Dxf;
    if (VtnSameNoCase(ext, "asc"))
        return PolylineWriter::Ascii;
    return PolylineWriter::None;
}
