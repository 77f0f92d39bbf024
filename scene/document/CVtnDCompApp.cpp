#include "scene/document/CVtnDCompApp.h"

#include <cstdint>

CVtnDCompApp& CVtnDCompApp::Get()
{
    static CVtnDCompApp app;
    return app;
}

void CVtnDCompApp::SetMainAppli(VtnMainApp* app, void* module)
{
    Get().m_MainApp = app;
    Get().m_ResourceModule = module;
}

void CVtnDCompApp::SetUi(VtnDCompUi* ui)
{
    Get().m_Ui = ui;
}

VtnString CVtnDCompApp::LoadString(unsigned int id)
{
    VtnString text;
    if (Get().m_Ui && Get().m_Ui->LoadString(id, text))
        return text;
    const char16_t* builtIn = VtnBuiltInString(id);
    return builtIn ? VtnString(builtIn) : VtnString();
}

int CVtnDCompApp::MessageBox(const VtnString& text, unsigned int type)
{
    if (Get().m_Ui)
        return Get().m_Ui->MessageBox(text, type);
    switch (type & 0xF) {
    case VTN_MB_OKCANCEL:
    case VTN_MB_YESNOCANCEL:
        return VTN_IDCANCEL;
    case VTN_MB_YESNO:
        return VTN_IDNO;
    default:
        return VTN_IDOK;
    }
}

void CVtnDCompApp::MessageBeep(unsigned int type)
{
    if (Get().m_Ui)
        Get().m_Ui->MessageBeep(type);
}

namespace {

struct BuiltInString {
    unsigned int id;
    const char16_t* text;
};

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
};

}  // namespace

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
