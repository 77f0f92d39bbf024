#include "app/res/AppResources.h"

#include "app/res/NotifierSkin.h"
#include "app/res/SplashPicture.h"

#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"

namespace {

using M = VtnMenuItemDesc;

struct StringEntry {
    int id;
    const char* text;
};

const StringEntry kStrings[] = {
    {100, "The program's interface services could not start."},
    {124, "&Windows..."},
    {128, "3DVortana Application"},
    {1101, "Recent documents"},
    {129, "\n3DVortana\n3DVortana\n3DVortana Application Files (*.vtn)\n.vtn\n3DVortanaAppli.Document\n3DVortanaAppli.Document"},
    {139, "ERROR ! an exception has interrupted the treatment."},
    {291, "Documentation not found (file Index.htm)\n You should reinstall the 3DVortana Application and documentation."},
    {292, "Caution: This command will clear all your saved parameters\nand restore default parameters\n\nAre you sure ?"},
    {367, "You must close the dialog box using one of the buttons."},
    {380, "Error occured while making display of object %s\n\n--> Hiding this object !"},
    {397, "Error! Invalid temporary directory.\n \n -> Previous directory will be restored."},
    {537, "3DVortana Library Version"},
    {538, "Error ! Impossible to load the langage DLL."},
    {539, "3DVortana Application must restart in order to apply changes.\n\nDo you want to CLOSE and RESTART 3DVortana now ?"},
    {540, "Do you want to SAVE now ?"},
    {545, "Version"},
    {556, "Creating new 3D Scene..."},
    {641, "Loading software"},
    {685, "Bmp file (*.bmp)|*.bmp||"},
    {686, "Open texture"},
    {696, "This command is now replaced by \"Edit > Colors and Aspect\""},
    {779, "Show or hide plugin toolbar"},
    {1063, "You cannot create more than %d views."},
    {1064, "Panel %d"},
    {1070, "Loading %s."},
    {57344, "3DVortana Application"},
};

// The explorer's, the edit commands', the view-direction tool's and the
// rectangle selection's texts.
const StringEntry kEditStrings[] = {
    {191, "Element n\xC2\xB0%d -> "},
    {269, "Copy %s"},
    {290, "Caution ! You intent to disable full undo to save memory.\nThe recycle bin will be empty before each "
          "command.\nIf you answer YES, only one undo level will be possible.\n\nAre you sure ?"},
    {590, "Click target point on surface or mesh"},
    {591, "Click first point (eye location)"},
    {592, "Click second point (target location)"},
    {890, "Moving to left => Inside of crossing"},
    {891, "Moving to right => Strictly inside"},
    {938, "New Group"},
};

// The commands' status-bar prompts: the string with the command's number
// holds the prompt, then after a line break the tooltip (none when the
// string has no line break).
const StringEntry kCommandPrompts[] = {
    {32775, "Import cloud. Several cloud files can be imported together\nImport cloud(s)"},
    {32785, "Explode polylines AND set of polylines"},
    {32786, "Calculate the convex hull of a point set"},
    {32788, "Calculate the section passing through the clicked points\nFreehand planar section"},
    {32791, "Import mesh. Several meshes can be imported at the same time\nImport mesh"},
    {32792, "Convert meshes, polylines, points, etc. into clouds"},
    {32794, "Clean or cut cloud(s) using a polygonal stretchable box"},
    {32795, "Change background color\nBackground color"},
    {32797, "Export mesh(es)\nExport mesh(es)"},
    {32798, "Export Cloud(s) for an external use\nExport Cloud(s)"},
    {32799, "Export polylines: contour(s), section(s), etc.\nExport polylines"},
    {32800, "Create a 3D mesh\n3D Mesh Creation"},
    {32802, "Chordal/Deviation error refine\nDeviation error refine"},
    {32803, "Smoothing mesh"},
    {32805, "Calculate the external contour silhouette of a mesh or line set\nExternal contour; silhouette"},
    {32807, "Mesh Contours  to provide a surface with holes\nConstraint meshing"},
    {32808, "Analyse the cloud density and eliminante scattered points or to explode a cloud\nFilter / Explode Cloud(s)"},
    {32809, "Create cloud(s) by projecting grid(s) onto mesh(es)\nGrid projection"},
    {32810, "To verify the mesh integrity\nVerify Integrity"},
    {32811, "Import IGES-STEP file\nImport IGES-STEP file"},
    {32812, "Mesh reduction\nMesh reduction"},
    {32817, "Extract contour(s) / hole(s)"},
    {32818, "Import polyline: contour(s), section(s)\nImport polylines"},
    {32820, "Planar sections\nPlanar sections."},
    {32823, "Recreate topology to merge/sew common borders / convert surfaces to meshes"},
    {32826, "2D Mesh creation (along a direction)\n2D Mesh Creation"},
    {32827, "Filling / smooth borders\nFill holes / smooth borders"},
    {32828, "Eliminate spikes"},
    {32841, "To make an offset of the mesh"},
    {32845, "To modify the number and size of points to display\nCloud aspect"},
    {32886, "Translation of the selected entity with a vector"},
    {32890, "Rotation of the selected entity with an angle"},
    {32891, "Align one, two or three points on one two or three matching points"},
    {32893, "To make point mirror OR axis mirror OR planar mirror"},
    {32895, "Intersection Plane/Line OR Plane/Plane OR Plane/Plane/Plane\nPlanar intersection"},
    {32896, "Projection onto line, plane or mesh"},
    {32902, "Chaining polylines and group to make set of polylines"},
    {32910, "Best fit alignment giving N source points and N target points.\nBest align N points"},
    {32912, "Make a best fit of all the selected entities. The first entity selected is kept immobile.\nBest fit registration"},
    {32914, "\nMake compound mesh"},
    {32916, "Restricts the selected meshes to better approximate the contours\nFind contour restrictions..."},
    {32919, "Calculate the parallel contour of existing contours"},
    {32931, "Recalculates polyline vertices for smoothing"},
    {32948, "Recalculates vertices to smooth mesh(es) or polyline(s)"},
    {32949, "Make offset of mesh(es) or polyline(s)"},
    {32951, "Compute closed mesh volume or cubature between two surfaces having the same contour\nCompute Volume / Cubature."},
    {32955, "Edit inspection color and values\nEdit inspection colors"},
    {32962, "To Create an Inspection Label or to Edit an existing Label (change values to show, comment, tolerance, ...)\nInspection Label"},
    {32975, "Create best plane/cylinder/sphere/circle from the selected entities\nBest shape"},
    {32989, "Boolean Fusion\nBoolean Fusion"},
    {33000, "Mesh two contours to provide a cylindrical surface\nMesh two contours / cylinder"},
    {33001, "To measure/digitize a shape with a scanner\nMeasure Shape / Digitize"},
    {33003, "To mutiply the size of selected object by a scale"},
    {33013, "Intersect planar polylines or meshes\nPlanar intersection"},
    {33014, "Calculate a curve polyline to join two polyline endpoints"},
    {33018, "Radial sections\nRadial sections"},
    {33025, "Section along polyline or curve\nSection along curve"},
    {33028, "Create local coordinate sytem\nCreate local coordinate sytem"},
    {33029, "Extract Feature Line"},
    {33051, "To do a registration with coordinate system."},
    {33055, "Change entities and/or background aspect\nColors and Aspect"},
    {33059, "To modify a part of the polyline with a curve or a segment"},
    {33076, "Create an ortho-image from the current 3D View\nExport ortho-image to a file"},
    {33091, "Merge all the clouds together to provide one cloud"},
    {33105, "Export IGES-STEP file\nExport IGES-STEP file"},
    {33109, "Cut a polyline in 2 or more parts by clicking points on the polyline"},
    {33110, "To customize, print or export Labels\nLabel Tools"},
};

// The context menu of the explorer and the views (its first popup shows).
VtnMenuDesc ContextMenu()
{
    VtnMenuDesc menu;
    menu.items = {M::Popup(
        "Context",
        {M::Command(32777, "Hide"), M::Command(32778, "Show"), M::Command(32875, "Show only"),
         M::Popup("Active view...", {M::Command(33098, "Hide"), M::Command(33099, "Show"),
                                     M::Command(33101, "Show only")}),
         M::Separator(), M::Command(33090, "New folder"), M::Command(33086, "Move to active folder"),
         M::Command(33088, "Set as active folder"), M::Command(33087, "Undo set as active folder"), M::Separator(),
         M::Command(33083, "Cut"), M::Command(33084, "Copy"), M::Command(33085, "Paste"),
         M::Command(33108, "Rename"), M::Separator(), M::Command(32779, "Delete"), M::Command(32780, "Restore"),
         M::Separator(), M::Command(32876, "Reverse"),
         M::Popup("Representation",
                  {M::Command(32868, "Smooth"), M::Command(32869, "Flat"), M::Command(32870, "Wire"),
                   M::Command(32871, "Smooth + Wire"), M::Command(32872, "Flat + Wire"),
                   M::Command(32873, "Smooth + rotation wire"), M::Command(32874, "Flat + rotation wire"),
                   M::Command(32952, "Textured"), M::Command(32953, "Inspection")}),
         M::Command(32970, "Auto rotation", true), M::Separator(), M::Command(33024, "Properties")})};
    return menu;
}

VtnMenuDesc MainMenu()
{
    VtnMenuDesc menu;
    menu.items = {
        M::Popup("&File", {M::Command(57600, "&New\tCtrl+N"), M::Command(57601, "&Open...\tCtrl+O"),
                           M::Command(57602, "&Close"), M::Command(57603, "&Save\tCtrl+S"),
                           M::Command(57604, "Save &As..."), M::Separator(),
                           M::Command(32775, "Import Cloud(s)..."), M::Command(32791, "Import Mesh(es)..."),
                           M::Command(32818, "Import Polyline(s)..."), M::Command(32811, "Import IGES - STEP..."),
                           M::Separator(), M::Command(32797, "Export Mesh(es)..."),
                           M::Command(32798, "Export Cloud(s)..."), M::Command(32799, "Export Polyline(s)..."),
                           M::Separator(), M::Command(57607, "&Print...\tCtrl+P"),
                           M::Command(57609, "Print Pre&view"), M::Command(57606, "P&rint Setup..."),
                           M::Separator(), M::Command(57665, "E&xit")}),
        M::Popup("&Edit", {M::Command(32880, "&Undo\tCtrl+Z"), M::Command(32878, "&Redo\tCtrl+Y"),
                           M::Command(32904, "Full Undo", true), M::Separator(), M::Command(32885, "&Delete"),
                           M::Command(32907, "Empty Recycle Bin"), M::Separator(), M::Command(32777, "Hide"),
                           M::Command(32778, "Show"), M::Command(32875, "Show only"), M::Separator(),
                           M::Command(33112, "Rectangle selection filter")}),
        M::Popup("&View", {M::Command(32771, "&Explorer", true), M::Separator(),
                           M::Command(32898, "Zoom &All"), M::Command(32901, "Zoom &Window"), M::Separator(),
                           M::Command(32981, "&Top"), M::Command(32982, "&Bottom"), M::Command(32983, "&Front"),
                           M::Command(32984, "B&ack"), M::Command(32985, "&Right"), M::Command(32986, "&Left"),
                           M::Separator(), M::Command(33093, "Split &Horizontally"),
                           M::Command(33094, "Split &Vertically"), M::Command(33104, "Remove Split"),
                           M::Separator(), M::Command(32868, "Smooth"), M::Command(32869, "Flat"),
                           M::Command(32870, "Wire"), M::Command(32871, "Smooth + Wire"),
                           M::Command(32872, "Flat + Wire")}),
        M::Popup("&Cloud", {M::Command(32794, "Clean / Separate Cloud(s)..."), M::Command(32808, "Filter / Explode Cloud(s)...")}),
        M::Popup("&Mesh", {M::Command(32800, "3D Mesh Creation..."), M::Command(32826, "&2D Mesh Creation..."),
                           M::Command(32807, "&Constraint meshing..."), M::Separator(),
                           M::Command(32812, "Mesh reduction..."), M::Command(32802, "&Deviation error refine..."),
                           M::Command(32827, "Fill holes / smooth borders..."),
                           M::Command(33015, "&Bridge between free borders..."),
                           M::Command(32828, "Eliminate spikes..."), M::Command(32841, "Offset Mesh..."),
                           M::Command(32914, "&Group in Compound Mesh"), M::Separator(),
                           M::Command(32951, "&Volume / Cubature")}),
        M::Popup("C&ontour / Section", {M::Command(32820, "Planar sections...")}),
        M::Popup("&Tools", {M::Command(32950, "Settings..."), M::Command(33021, "Language..."),
                            M::Command(33055, "Colors and Aspect..."), M::Command(32909, "Clear Settings"),
                            M::Separator(),
                            M::Popup("Application Look",
                                     {M::Command(213, "Classical", true), M::Command(215, "Modern (Luna Blue)", true),
                                      M::Command(216, "Modern (Blue)", true), M::Command(217, "Modern (Black)", true),
                                      M::Command(218, "Modern (Silver)", true)})}),
        M::Popup("&Window", {M::Command(57648, "&New Window"), M::Command(57650, "&Cascade"),
                             M::Command(57651, "&Tile")}),
        M::Popup("&Help", {M::Command(57670, "&Help\tF1"), M::Command(57664, "&About 3DVortana...")}),
    };
    return menu;
}

}  // namespace

void AppResources::Register()
{
    VtnResourceSet& english = VtnResources::English();
    for (const StringEntry& s : kStrings)
        english.SetString(s.id, s.text);
    for (const StringEntry& s : kEditStrings)
        english.SetString(s.id, s.text);
    for (const StringEntry& s : kCommandPrompts)
        english.SetString(s.id, s.text);
    english.SetMenu(IDR_MAINFRAME, MainMenu());
    english.SetMenu(IDR_CONTEXT, ContextMenu());
    english.SetBitmap(NotifierSkin::IDB_NOTIFIER, NotifierSkin::Draw());
    english.SetBitmap(IDB_SPLASH, SplashPicture::Draw());
}
