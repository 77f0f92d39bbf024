/*
 * Gives the document model one process-wide place to reach its host: the application object, the
 * resource module and the user-interface services. The setters store plain pointers in that single
 * object, and the text and message calls read them afresh each time, so their behaviour follows
 * whatever is installed at that moment. A text is sought in the services first and then in
 * constant tables, which need no set-up, so names and messages are available even with no user
 * interface.
 */
#include "scene/document/CVtnDCompApp.h"

#include <cstdint>

// Made on first use, so static objects elsewhere may call in during their own construction without
// depending on the order in which source files are initialised. The language runs the construction
// once even when two threads arrive together; later writes to the members carry no lock.
CVtnDCompApp& CVtnDCompApp::Get()
{
    static CVtnDCompApp app;
    return app;
}

// Both members are replaced on each call. A second call that only means to change the module must
// pass the application again, since a null app would overwrite the one kept before. The pointers
// are stored as they are, and nothing here deletes them.
void CVtnDCompApp::SetMainAppli(VtnMainApp* app, void* module)
{
    Get().m_MainApp = app;
    Get().m_ResourceModule = module;
}

// The object stays the caller's: it is not deleted here, so it must live until another one, or
// null, is installed. The change takes effect at the next text, box or beep.
void CVtnDCompApp::SetUi(VtnDCompUi* ui)
{
    Get().m_Ui = ui;
}

VtnString CVtnDCompApp::LoadString(unsigned int id)
{
    VtnString text;
    // The services' text counts only when they return true, so a text they lack falls through to
    // the built-in English for that number alone.
    if (Get().m_Ui && Get().m_Ui->LoadString(id, text))
        return text;
    const char16_t* builtIn = VtnBuiltInString(id);
    // A number absent from the tables ends as an empty text, so the caller gets no other sign that
    // the lookup missed.
    return builtIn ? VtnString(builtIn) : VtnString();
}

int CVtnDCompApp::MessageBox(const VtnString& text, unsigned int type)
{
    if (Get().m_Ui)
        return Get().m_Ui->MessageBox(text, type);
    // The low four bits of type select the button set and the higher ones are dropped, so 0x31 is
    // treated like 0x1. With nobody to ask, the answer is the one that declines: Cancel where the
    // set has it, No for a yes/no question. A caller that deletes only after Yes therefore deletes
    // nothing when no services are installed.
    switch (type & 0xF) {
    case VTN_MB_OKCANCEL:
    case VTN_MB_YESNOCANCEL:
        return VTN_IDCANCEL;
    case VTN_MB_YESNO:
        return VTN_IDNO;
    // All remaining sets are answered OK, so a new set in which OK means consent needs its own
    // case above.
    default:
        return VTN_IDOK;
    }
}

void CVtnDCompApp::MessageBeep(unsigned int type)
{
    // Without services the beep is dropped, as no answer is expected from it.
    if (Get().m_Ui)
        Get().m_Ui->MessageBeep(type);
}

namespace {

// One row of the tables below: a text and the number it is asked for by. The text points to a
// literal, which lives as long as the program.
struct BuiltInString {
    unsigned int id;
    const char16_t* text;
};

// Rows need no order, because the lookup scans them. 233 and 447 stand both here and in the next
// table with equal texts; the row here is the one returned, so an edit must be made here to be
// seen. Many texts are printf formats whose fields must agree in number, order and type with the
// code that fills them: 237 takes an integer, two texts and a float.
const BuiltInString kStrings[] = {
    {130, u"Cloud Group"},
    {131, u"Mesh Group"},
    {132, u"Contour Group"},
    {133, u"Recycle bin"},
    {134, u"Component %04d"},
    {139, u"ERROR ! an exception has interrupted the treatment."},
    {146, u"Some of the component to delete are in the recycle bin and will\n be definitively deleted.\n"
          u"No restore or undo will be possible on these components\n\n Are you sure?"},
    {162, u"Original %s"},
    {168, u"Error opening the file: %s"},
    {199, u"CAD group"},
    {225, u"Incomplete read, some object could not be read because the\n version of the file is too recent or "
          u"because some\n object types are unknown. The software version should be\n upgraded."},
    {226, u"Impossible to read some (or all) data.\n The file may be written by a newer version\n or premature End "
          u"Of File\n or corrupted file."},
    {380, u"Error occured while making display of object %s\n\n--> Hiding this object !"},
    {477, u"Stretched"},
    {823, u"Curve"},
    {839, u"Face"},
    {840, u"Contour"},
    {853, u"CAD Compound"},
    {934, u"Caution! The folder is not empty. Delete anyway ?"},
    {935, u"Error! Impossible to delete the active folder."},
    {937, u"Shell"},
    // Polylines, polyline sets, surface sets and CAD components.
    {233, u"Bad integrity"},
    {235, u"SET OF POLYLINES\r\n\tNumber of Polylines: %d"},
    {236, u"SET OF POLYLINES\r\n\tNo geometrical object attached !"},
    {237, u"POLYLINE\r\n\tNumber of points: %d\r\n\tClosed: %s\r\n\tPlanar: %s\r\n\tLength (perimeter): %f"},
    {238, u"POLYLINE\r\n\tNo geometrical object attached !"},
    {239, u"SURFACE\r\n\tNumber of faces: %d\r\n\tClosed: %s\r\n\tDeviation representation error: "},
    {240, u"SURFACE\r\n\tNo geometrical object attached !"},
    {242, u"yes"},
    {243, u"no"},
    {245, u"Polyline"},
    {370, u"Adapted to local curvature"},
    {447, u"Surface: %f"},
    {787, u"CIRCLE Curve3D\r\n\tRadius: %f\r\n\tLength (perimeter): %f\r\n\tNormal: %f %f %f\r\n\tCenter: %f, %f, %f"},
    {824, u"Curve CAD: \r\n"},
    {843, u"Face CAD : \n"},
    {844, u"Sphere Surface \r\n\t Center: %f, %f, %f\r\n\t Radius: %f\r\n "},
    {856, u"CAD Compound: %u elements\n"},
    {861, u"TRIMMED CURVE \r\n\tFirst Point: %f %f %f\r\n\tLast Point: %f %f %f\r\n\t Base Curve :\r\n\t"},
    {876, u"Contour CAD :\r\n\t Nb Curves : %d \r\n\t Closed : %s "},
    {881, u"Shell CAD :\r\n\t Nb Faces : %d \r\n\t Closed : %s "},
};


// Texts of the mesh, cloud, point and coordinate-system components.
const BuiltInString kDisplayComponentStrings[] = {
    {151, u"Mesh"},
    {197, u"POLYHEDRON\r\n\tNo geometrical object attached !"},
    {228, u"POINT\r\n\tcoordinate: %f,%f,%f"},
    {229, u"POINT\r\n\tNo geometrical object attached !"},
    {230, u"CLOUD\r\n\t%d points\r\n\tMax dimension:%f\r\n\tBounding box min: %f,%f,%f\r\n\tBounding box max: "
          u"%f,%f,%f\r\n\tSize: DX%f, DY%f, DZ%f"},
    {231, u"CLOUD\r\n\tNo geometrical object attached !"},
    {232, u"POLYHEDRON\r\n\t%d points ; %d triangles."},
    {233, u"Bad integrity"},
    {234, u"Number of independent pieces: %d\r\n\tNumber of holes or free contours: %d"},
    {311, u"Bounding box min: %f,%f,%f\r\n\tBounding box max: %f,%f,%f\r\n\tSize: DX%f, DY%f, DZ%f"},
    {332, u"(normal reversed)"},
    {333, u"Volume: %g "},
    {443, u"Error ! Failed to compute smooth representation.\n   -> Tying another representation mode.\n   -> Object "
          u"may be corrupted, use \"Mesh -> Verify integrity\" to check."},
    {445, u"Error ! Failed to compute representation.\n  -> Object has been hidden.\n  -> Object may be corrupted; "
          u"Use \"Mesh -> Verify integrity\" to check."},
    {447, u"Surface: %f"},
    {589, u"Warning: the number of cloud point to display was reduced \n because there is not enough memory "
          u"available."},
    {636, u"Volume Centroid: %f, %f, %f"},
    {637, u"Surface Centroid: %f, %f, %f"},
};

// Texts of the annotation labels, the legend and the point input.
const BuiltInString kAnnotationStrings[] = {
    {353, u"Undefined"},
    {383, u"Label"},
    {289, u"Measure with mouse"},
    {623, u"Point"},
    {209, u"Previous point: X%f   Y%f   Z%f"},
    {210, u"This point: X%f   Y%f   Z%f"},
    {211, u"POINT-POINT Distance"},
    {246, u"Next / End"},
    {247, u"Triangle"},
    {248, u"Set of triangles"},
    {308, u"  > Ax=Normal angle with X axis (YoZ plane): %f°\r\n     Ay=Normal angle with Y axis (XoZ plane): "
          u"%f°\r\n     Az=Normal angle with Z axis (XoY plane): %f°\r\n"},
    {481, u"  > Cx=Complementary angle with X axis (Ax+Cx=90°): %f°\r\n     Cy=Complementary angle with Y axis "
          u"(Ay+Cy=90°): %f°\r\n     Cz=Complementary angle with Z axis (Az+Cz=90°): %f°\r\n"},
    {482, u"  > Sx=Supplementary angle with X axis (Ax+Sx=180°): %f°\r\n     Sy=Supplementary angle with Y axis "
          u"(Ay+Sy=180°): %f°\r\n     Sz=Supplementary angle with Z axis (Az+Sz=180°): %f°"},
    {483, u"POINT-PLANE Distance"},
    {484, u"Distance from THIS point to PREVIOUS plane: %f"},
    {485, u"Distance from PREVIOUS point to THIS plane: %f"},
    {486, u"PLANE-PLANE Measurement"},
    {487, u"The two planes are PARALLEL\r\nDistance between the two planes: %f"},
    {488, u"A=Angle between the two planes: %f°\r\nC=Complementary angle (A+C=90°): %f°\r\nS=Supplementary angle "
          u"(A+S=180°): %f°"},
    {489, u"Average distance between the two planes: %f"},
    {490, u"SEGMENT Direction"},
    {491, u"  > Cx=Angle with YoZ planes (Ax+Cx=90°): %f°\r\n     Cy=Angle with XoZ plane (Ay+Cy=90°): %f°\r\n     "
          u"Cz=Angle with XoY plane (Az+Cz=90°): %f°\r\n"},
    {492, u"POINT-SEGMENT Distance"},
    {493, u"Distance from THIS point to PREVIOUS segment: %f"},
    {494, u"Distance from PREVIOUS point to THIS segment: %f"},
    {495, u"SEGMENT-SEGMENT Measurement"},
    {496, u"The two segments are PARALLEL\r\nDistance between the two segments: %f"},
    {497, u"A=Angle between the two segments: %f°\r\nC=Complementary angle (A+C=90°): %f°\r\nS=Supplementary angle "
          u"(A+S=180°): %f°\r\n"},
    {498, u"Minimum distance between the two segments: %f"},
    {499, u"SEGMENT-PLANE Measurement"},
    {500, u"A1=Angle THIS segment / PREVIOUS plane: %f°\r\nC1=THIS segment / PREVIOUS plane normal (A1+C1=90°): "
          u"%f°\r\nS1=Supplementary angle (A1+S1=180°): %f°"},
    {501, u"A2=Angle PREVIOUS segment / THIS plane: %f°\r\nC2=PREVIOUS segment / THIS plane normal (A2+C2=90°): "
          u"%f°\r\nS2=Supplementary angle (A2+S2=180°): %f°"},
    {502, u"THIS plane is PARALLEL to PREVIOUS segment"},
    {503, u"THIS segment is PARALLEL to PREVIOUS plane"},
    {516, u"LOCAL CIRCLE"},
    {517, u"Center: X%f   Y%f   Z%f"},
    {518, u"Radius: %f"},
    {519, u"Curvature ( 1/R ): %g"},
    {522, u"POINT Coordinates"},
    {523, u"Distance: %f\r\nDX%f    DY%f    DZ%f"},
    {524, u"PLANE Direction"},
    {525, u"  > Ax=Angle with X axis: %f°\r\n     Ay=Angle with Y axis: %f°\r\n     Az=Angle with Z axis: %f°\r\n"},
    {526, u"Show circle"},
    {527, u"Show distance"},
    {528, u"Point just clicked belongs to a planar object"},
    {529, u"Point just clicked belongs to a segment"},
    {530, u"THIS click\r\nPREVIOUS click"},
    {531, u"THIS point and\r\nPREVIOUS point both belong to planes"},
    {532, u"THIS point and\r\nPREVIOUS point both belong to segments"},
    {633, u"Caution!\nNo real intersection between segments. Computing 3D approximation with error of %f"},
    {32772, u"Create Triangle"},
    {32773, u"Create Polyline"},
};

}  // namespace

// Scans the three tables in turn and returns the first match, so an earlier table hides a repeated
// number in a later one. The pointer leads to constant storage: it stays valid for the whole run
// and must not be freed or written through.
const char16_t* VtnBuiltInString(unsigned int id)
{
    for (const BuiltInString& s : kStrings)
        if (s.id == id)
            return s.text;
    for (const BuiltInString& s : kDisplayComponentStrings)
        if (s.id == id)
            return s.text;
    for (const BuiltInString& s : kAnnotationStrings)
        if (s.id == id)
            return s.text;
    return nullptr;
}
