/*
 * Finds, fills in and shows the messages of the file commands. A numbered message passes through
 * VtnFileString for its text, VtnFileFormat for its values and CVtnDCompApp::MessageBox for
 * display. Arguments arrive already written as text, so the conversion letters only mark where a
 * value goes. The two VtnFileErrorText functions turn a read error into text that identifies the
 * file; the one without an error argument works on the exception being handled.
 */
#include "app/files/VtnFileStrings.h"

#include <cstring>
#include <exception>
#include <new>

#include "app/files/VtnFilePath.h"
#include "core/runtime/E_Exception.h"
#include "scene/document/CVtnDCompApp.h"

namespace {

struct FileString {
    unsigned int id;
    const char16_t* text;
};

// The table is searched from the top and the first match wins, so an identifier should appear
// once. In the file dialog lists "|" separates labels from patterns and "||" ends the list.
// VtnFileDispatch.cpp relies on the entry positions in 135, 166 and 170, so a new entry in the
// middle shifts the numbers it tests.
const FileString kStrings[] = {
    {VTN_STR_TRIANGLES_SUPPRESSED, u"%d triangles were suppressed while reading (%d %%)."},
    {VTN_STR_BACKUP_FAILED, u"The backup %s cannot be made.\nThe project was not saved; %s is unchanged."},
    {135, u"Ascii File *.asc,*.xyz,*.csv (xy, xyz, xyzi, xyzrgb, xyzirgb)|*.asc;*.xyz;*.csv|Leica Geosystems *.pts "
          u"(xyzirgb)|*.pts|ShapeGrabber without transformation *.3pi (xyzin)|*.3pi|ShapeGrabber with Transformation "
          u"*.3pi (xyzin)|*.3pi|STL File as cloud(*.stl|*.stl|Binary file(*.nsd)|*.nsd|Tool path(*.iso)|*.iso|"
          u"AutoDesk DXF file(*.dxf)|*.dxf|Ascii RAW file(*.raw)|*.raw|DMIS file(*.dms,*.rmr)|*.dms;*.rmr|QUARN "
          u"File(*.qrn)|*.qrn|Confocal Scanning Laser Microscope(*.csv)|*.csv|Nikon NEXIV video measuring "
          u"system(*.csv)|*.csv|Konica-Minolta-Vivid file(*.cdm)|*.cdm|Perceptron SWB/SWL file(*.swb;*.swl)|"
          u"*.swb;*.swl|Konica Minolta CDK files(*.cdk)|*.cdk|TScan files(*.ac)|*.ac|Steinbichler files (*.ac)|*.ac|"
          u"ASCII File(*.*)|*.*||"},
    {136, u"Import Cloud(s)"},
    {139, u"ERROR ! an exception has interrupted the treatment."},
    {144, u"ASCII file (*.asc)|*.asc|DXF file (*.dxf)|*.dxf|Binary MLI file (*.mli)|*.mli|ASCII file (*.*)|*.*||"},
    {145, u"Import Polyline(s)"},
    {158, u"Import Mesh(es)"},
    {159, u"STL format (*.stl)|*.stl|Binary PBI format (*.pbi)|*.pbi|DXF 3Dface format (*.dxf)|*.dxf|Object File "
          u"Format (*.off)|*.off|Ascii POLY format (*.poly)|*.poly|OBJ file(*.obj)|*.obj|Ascii Leica format "
          u"(*.msh)|*.msh|Minolta Vivid format (*.cdm)|*.cdm|MDL format (*.mdl)|*.mdl|VRML file "
          u"(*.wrl,*.vrml,*.iv)|*.wrl;*.vrml;*.iv||"},
    {160, u"%s %d"},
    {165, u"Your selection contains several objects to export together.\nThe file name will be used\nto make the "
          u"full file name using the object name.\n\nExisting files, if any, will be overwritten. "},
    {166, u"Ascii space separated (*.asc)|*.asc|Ascii Excel separator , (*.csv)|*.csv|Ascii Excel separator ; "
          u"(*.csv)|*.csv|Binary (*.nsd)|*.nsd|PCDMIS (*.dms)|*.dms|Leica (*.pts)|*.pts||"},
    {167, u"Export Cloud"},
    {168, u"Error opening the file: %s"},
    {170, u"Binary STL (*.stl)|*.stl|Ascii STL (*.stl)|*.stl|Binary PBI (*.pbi)|*.pbi|DXF 3Dface format "
          u"(*.dxf)|*.dxf|Ascii POLY (*.poly)|*.poly|Vertices only (*.asc)|*.asc|DXF polyline (*.dxf)|*.dxf|"
          u"Universal IDEAS (*.unv)|*.unv|OBJ file (*.obj)|*.obj|OBJ file (one file per poly) (*.obj)|*.obj|STEP "
          u"file (*.stp)|*.stp|Ascii Leica format (*.msh)|*.msh|VRML 2 (*.wrl,*.vrml,*.iv)|*.wrl;*.vrml;*.iv|MDL "
          u"file (*.mdl)|*.mdl||"},
    {171, u"Export Mesh"},
    {172, u"IGES Format (*.igs)|*.igs|DXF polyline format (*.dxf)|*.dxf|Asci XYZ format (*.asc)|*.asc||"},
    {173, u"Export Polylines"},
    {194, u"IGES file (*.igs *.iges)|*.igs; *.iges|STEP file (*.stp *.step)|*.stp; *.step||"},
    {195, u"Import IGES - STEP"},
    {200, u"Error !  File do not exist."},
    {201, u"Error ! Impossible to find a writtable directory"},
    {202, u"Error occurred while loading the file."},
    {203, u"Error ! Impossible to determine \"???Brel.exe\" name"},
    {204, u"Error ! Impossible to launch \"VtnBrel.exe\"\nThe file may not be found,\nor the directory may be bad,\n"
          u"or a dependency may be missing,\nor it is not found in the directory,\nor its version is incorrect,\n"
          u"or it is blocked by a firewall."},
    {205, u"Error ! Impossible to retrieve data from temporary file."},
    {206, u"Error ! Data are partialy restored only."},
    {207, u"Warning ! The file seems to be free !"},
    {213, u"Contour"},
    {215, u"CAUTION ! The polyhedron has more the 32767 facet, then,\nAutoCAD will not be able to handle it with this "
          u"format.\n\nDo you want to continue ?"},
    {225, u"Incomplete read, some object could not be read because the\n version of the file is too recent or "
          u"because some\n object types are unknown. The software version should be\n upgraded."},
    {226, u"Impossible to read some (or all) data.\n The file may be written by a newer version\n or premature End "
          u"Of File\n or corrupted file."},
    {296, u"Quarn format may contain patch(es). Do you want to transform\npatches into individual clouds ?"},
    {320, u"Impossible to save data."},
    {321, u"Impossible to access the file %s.\nThe data have been saved with the temporary name:\n\n%s\n\nYou must "
          u"rename this file with the correct extension to access the data."},
    {357, u"%s contains only %d points !\nWould you like to create single point(s) ?"},
    {369, u"Using TEXTURED representation mode.\n\nINSPECTION representation mode is also available."},
    {378, u"Registration Vertex"},
    {391, u"Error ! Memory allocation problem"},
    {398, u"Impossible to find, read or write a template file, header or footer."},
    {411, u"Impossible to find </head> tag in %s"},
    {412, u"Impossible to find <body> or </body> tag in %s"},
    {439, u"Error! Impossible to convert %d X %d 3DView\n from bmp %x to jpg %x."},
    {440, u"Error! Impossible to generate the 3D view file: %s !!! %d X %d"},
    {441, u"Error! Failed to prepare printing / preview"},
    {756, u" is the file with the header.\nDo you want to conserve this file ?\nClick yes to conserve this file, no "
          u"to change or cancel to take no headers."},
    {759, u"The target point cloud size is very small. You want to keep only %d points. Click OK to continue or "
          u"CANCEL to enter another value."},
    {760, u"Sorry, impossible to drop this type of files because there are different type of CSV or 3PI files. "
          u"Please use the \"Add\" button to import these files."},
    {775, u"Error! Failed to load JPEG texture file."},
    {1070, u"Loading %s."},
    {1071, u"Note: your file contains more than one texture. So in order to preserve them, if you select the option "
           u"\"Make compound\" you will obtain one Mesh per Texture, and not only one Mesh as stated by the following "
           u"window."},
    {VTN_STR_STL_SHORT, u"%s: %d of %d triangles read (the file is cut short)."},
    {VTN_STR_UNKNOWN_EXPORT_EXT, u"Nothing was written: no file format of the list has the extension \"%s\"."},
};

}  // namespace

VtnString VtnFileString(unsigned int id)
{
    VtnString text;
    CVtnDCompApp& app = CVtnDCompApp::Get();
    // Identifiers from 0x7F000000 up belong to this program's own texts and skip the language
    // module, which could otherwise answer with an unrelated string. For the others the module's
    // text wins over the table.
    if (id < 0x7F000000u && app.m_Ui && app.m_Ui->LoadString(id, text))
        return text;
    for (const FileString& s : kStrings)
        if (s.id == id)
            return VtnString(s.text);
    // Numbers that the table lacks are left to the application's own lookup.
    return CVtnDCompApp::LoadString(id);
}

// Values are taken strictly in order, so a translated text must keep its directives in the same
// sequence. "%d triangles were suppressed while reading (%d %%)." with "12" and "3" becomes "12
// triangles were suppressed while reading (3 %)." Inserted values are not scanned again, so a
// percent sign in a file name survives.
VtnString VtnFileFormat(const VtnString& format, const std::vector<std::string>& args)
{
    // Working byte by byte on UTF-8 is sound because no byte of a multibyte character equals "%".
    const std::string in = format.ToUtf8();
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // A doubled percent sign prints one and uses up no argument.
        if (i + 1 < in.size() && in[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags, width and precision, then the conversion letter.
        std::size_t j = i + 1;
        // Width and precision are skipped, not applied: "%5.2d" inserts its argument unchanged. A
        // space counts as a flag, so in "100% done" the "d" would be taken as a conversion letter;
        // a literal percent sign has to be doubled.
        while (j < in.size() && std::strchr("-+ #0123456789.l", in[j]))
            ++j;
        // A directive cut off by the end of the text, such as a final "50%", is copied as it
        // stands.
        if (j >= in.size()) {
            out += in.substr(i);
            break;
        }
        // Missing arguments print as nothing and surplus ones are ignored, so a wrong count does
        // not read past the vector.
        out += next < args.size() ? args[next] : std::string();
        ++next;
        // Leaves i on the conversion letter; the loop's increment then steps over it.
        i = j;
    }
    return VtnString::FromUtf8(out.c_str());
}

int VtnFileMessage(unsigned int id, const std::vector<std::string>& args, unsigned int type)
{
    // Formatting runs even with an empty args, which is what turns "%%" into "%" in a text without
    // values.
    return VtnFileMessage(VtnFileFormat(VtnFileString(id), args), type);
}

int VtnFileMessage(const VtnString& text, unsigned int type)
{
    // The text is shown as given, with no directive handling, so callers can pass composed
    // messages that contain percent signs.
    return CVtnDCompApp::MessageBox(text, type);
}

VtnString VtnFileErrorText(const std::string& path, const VtnString& error)
{
    const std::string text = error.ToUtf8();
    const std::string name = VtnFilePath(path).m_FileName;
    // A path ending in "/" has an empty file name, and find would report an empty string as
    // present in any text; the first test sends that case to the prefixed form.
    if (!name.empty() && text.find(name) != std::string::npos)
        return error;
    // The whole path goes on the first line: "/scans/part.stl" with "Unexpected end" gives
    // "/scans/part.stl", a line break, then "Unexpected end".
    return VtnString::FromUtf8((path + "\n" + text).c_str());
}

VtnString VtnFileErrorText(const std::string& path)
{
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type. With
        // no exception in flight, a bare throw ends the program through std::terminate.
        throw;
    } catch (const E_Exception& e) {
        return VtnFileErrorText(path, VtnString(e.m_WideMessage));
    } catch (const std::bad_alloc&) {
        // The E_NotEnoughMemory object is built only for its message and is never thrown.
        return VtnFileErrorText(path, VtnString(E_NotEnoughMemory().m_WideMessage));
    } catch (const std::exception&) {
        return VtnFileErrorText(path, VtnString(E_OperatingSystem().m_WideMessage));
    }
}
