#pragma once
// Which reader or writer a file command calls, from the file's extension
// (compared without case) and, for a few formats, the 1-based index of the
// filter chosen in the file dialog (0 for a dropped file). Pure functions, so
// the tables are tested without files.
#include <string>

enum class CloudReader {
    Ascii,            // the text reader, no column layout
    Pts3PINoPose,     // ShapeGrabber, the file's pose not applied
    Pts3PIPose,       // ShapeGrabber with its pose
    Cslm,             // microscope grid, separator ","
    AsciiNXYZ,        // the text reader with the layout "NXYZ"
    Vivid,
    Nsd,
    Iso,
    Stl,
    Dxf,
    Raw,
    Dmis,
    Cdk,
    Quarn,
    Pts,
    Steinbichler,
    Swb,
    Swl,
};
CloudReader VtnCloudReaderFor(const std::string& ext, int filter);
// Readers that give one cloud into the component (not a table or a group).
bool VtnCloudReaderIsSingle(CloudReader reader);

enum class MeshReader { None, Stl, Dxf, Obj, Off, Msh, Vivid, Pbi, Poly, Mdl, Vrml };
MeshReader VtnMeshReaderFor(const std::string& ext);

enum class PolylineReader { Dxf, Mli, Ascii };
PolylineReader VtnPolylineReaderFor(const std::string& ext);

enum class MeshWriter {
    None, StlBin, StlAscii, Pbi, Dxf3DFace, DxfPolyface, Poly, VerticesAsc, Unv, ObjOneFile, ObjPerMesh, Step,
    Msh, Vrml, Mdl
};
MeshWriter VtnMeshWriterFor(const std::string& ext, int filter);
// Formats that put every selected mesh into the one chosen file.
bool VtnMeshWriterOneFile(const std::string& ext);

enum class CloudWriter { None, Ascii, Csv, Nsd, Pts, Dmis };
CloudWriter VtnCloudWriterFor(const std::string& ext);
// The separator of the text writer: " " for .asc; for .csv "," under the
// filter "Ascii Excel separator , (*.csv)" (2), ";" under any other.
char VtnCloudSeparatorFor(CloudWriter writer, int filter);
// Formats that put every selected cloud into the one chosen file.
bool VtnCloudWriterOneFile(CloudWriter writer);

enum class PolylineWriter { None, Iges, Dxf, Ascii };
PolylineWriter VtnPolylineWriterFor(const std::string& ext);
