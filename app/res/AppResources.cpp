/*
 * Fills the English resource set with the program's texts, menus and drawn bitmaps, and looks up
 * command labels in the menus. Register copies the string tables and the two built menus into the
 * set under their numbers, then has the ribbon and toolbar layouts register themselves.
 * CommandText and CommandShortcut load those menus back and split a label at its tab, so the menu
 * tables are their only source for names and shortcut texts. Both give an empty string until the
 * menus are registered.
 */
#include "app/res/AppResources.h"

#include <algorithm>

#include "app/res/NotifierSkin.h"
#include "app/res/InterfaceLookPicture.h"
#include "app/res/RibbonLayout.h"
#include "app/res/ShapeTabPictures.h"
#include "app/res/SplashPicture.h"
#include "app/res/ToolbarLayout.h"

#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"

namespace {

using M = VtnMenuItemDesc;

// One row of the tables below. The rows hold plain pointers to string literals, which live as long
// as the program, so nothing has to be freed.
struct StringEntry {
    // The number the text is stored under. The three tables share one number space, because
    // Register puts them all into the same set; no number occurs twice in them today, and a new
    // row should keep it so.
    int id;
    // UTF-8 text. Characters outside ASCII are written as byte escapes, as in entry 191, whose
    // \xC2\xB0 is the degree sign. A hex escape runs on over following hex digits, so a letter
    // from a to f or a digit right after one would change the character; there the % ends it.
    const char* text;
};

// The rows need no order, since each is stored by its number. Some texts have a structure that
// rewording must keep. Entries such as 380 and 1063 carry a %s or %d placeholder for a value.
// Entry 129 has seven fields separated by line breaks, in the manner of an MFC document template
// string: the first is empty, the fourth names the file type and the fifth is the extension .vtn,
// so adding or dropping a break shifts the rest. Entry 685 is a file dialog filter, a description
// and a pattern split by bars and closed by two.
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
    // The entries sit one level down, inside a single outer popup, because a context menu shows
    // the content of a popup and not the menu bar that holds it. The "Active view..." entries
    // repeat the captions Hide, Show and Show only under numbers of their own (33098, 33099,
    // 33101), so the number, not the caption, tells the two groups apart. Commands that also
    // appear in the main menu, such as 33083 for Cut, use the same number there.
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
    // A label can carry two marks. An ampersand precedes the letter that serves as keyboard
    // mnemonic, and a tab separates the caption from the shortcut, as in "&Save\tCtrl+S". The
    // shortcut part is text only: no key is bound here, so changing it changes what the user reads
    // and what CommandShortcut returns, not which key works.
    VtnMenuDesc menu;
    // The number is what ties an entry to its command, and for many commands also to the prompt in
    // kCommandPrompts: 32775 is both Import Cloud(s) and its status-bar text. Entries such as
    // 57603 for Save or 57665 for Exit carry MFC's standard command numbers. Renumbering an entry
    // here alone would cut it off from its prompt and from whatever handles the command.
    menu.items = {
        M::Popup("&File",
                 {M::Command(57600, "&New\tCtrl+N"), M::Command(57601, "&Open...\tCtrl+O"),
                  M::Command(57602, "&Close"), M::Command(57603, "&Save\tCtrl+S"), M::Command(57604, "Save &As..."),
                  M::Separator(), M::Command(32775, "Import Cloud(s)..."), M::Command(32791, "Import Mesh(es)..."),
                  M::Command(32818, "Import Polyline(s)..."), M::Command(32811, "Import IGES - STEP..."),
                  M::Command(32776, "Import Box"), M::Separator(), M::Command(32797, "Export Mesh(es)..."),
                  M::Command(32798, "Export Cloud(s)..."), M::Command(32799, "Export Polyline(s)..."),
                  M::Command(33105, "Export IGES-STEP file"), M::Command(33076, "Export Ortho-image..."),
                  M::Separator(), M::Command(57607, "&Print...\tCtrl+P"), M::Command(57609, "Print Pre&view"),
                  M::Command(57606, "P&rint Setup..."), M::Command(32974, "Print Html..."), M::Separator(),
                  M::Command(57665, "E&xit")}),
        M::Popup("&Edit",
                 {M::Command(32880, "&Undo\tCtrl+Z"), M::Command(32878, "&Redo\tCtrl+Y"),
                  M::Command(32904, "Full Undo", true), M::Separator(), M::Command(33083, "Cut"),
                  M::Command(33084, "Copy"), M::Command(33085, "Paste"), M::Command(32885, "&Delete"),
                  M::Command(32907, "Empty Recycle Bin"), M::Separator(), M::Command(32777, "Hide"),
                  M::Command(32778, "Show"), M::Command(32875, "Show only"), M::Separator(),
                  M::Command(33112, "Rectangle selection filter"), M::Separator(),
                  M::Command(32822, "Properties..."), M::Command(33055, "Colors and Aspect..."),
                  M::Command(32795, "Background color"), M::Command(32845, "Cloud aspect")}),
        M::Popup("&View",
                 {M::Command(32771, "&Explorer", true),
                  M::Popup("&Toolbars",
                           {M::Command(59392, "Main toolbar", true), M::Command(32863, "Construction toolbar", true),
                            M::Command(33048, "Move toolbar", true), M::Command(32866, "Cloud toolbar", true),
                            M::Command(32867, "Mesh toolbar", true),
                            M::Command(32865, "Contour / Section toolbar", true), M::Separator(),
                            M::Command(59393, "Status Bar", true)}),
                  M::Separator(), M::Command(32898, "Zoom &All"), M::Command(32901, "Zoom &Window"), M::Separator(),
                  M::Command(32981, "&Top"), M::Command(32982, "&Bottom"), M::Command(32983, "&Front"),
                  M::Command(32984, "B&ack"), M::Command(32985, "&Right"), M::Command(32986, "&Left"),
                  M::Command(33027, "Enter View direction..."), M::Separator(),
                  M::Command(33093, "Split &Horizontally"), M::Command(33094, "Split &Vertically"),
                  M::Command(33104, "Remove Split"), M::Separator(),
                  M::Popup("Representation",
                           {M::Command(32868, "Smooth"), M::Command(32869, "Flat"), M::Command(32870, "Wire"),
                            M::Command(32871, "Smooth + Wire"), M::Command(32872, "Flat + Wire"),
                            M::Command(32873, "Smooth + rotation wire"), M::Command(32874, "Flat + rotation wire"),
                            M::Command(32952, "Textured"), M::Command(32953, "Inspection")}),
                  M::Command(32970, "Auto rotation", true)}),
        M::Popup("C&onstruction",
                 {M::Command(32816, "Point creation..."), M::Command(32824, "Polyline creation..."),
                  M::Command(32825, "Triangle creation..."), M::Separator(),
                  M::Command(32905, "Measure with mouse..."), M::Command(33001, "Measure Shape / Digitize..."),
                  M::Separator(), M::Command(32896, "Projection"), M::Command(32895, "Planar intersection"),
                  M::Separator(), M::Command(32785, "Explode Polylines"), M::Command(33109, "Cut Polylines"),
                  M::Command(32902, "Chain/group Polylines..."), M::Separator(),
                  M::Command(33028, "Create local coordinate system..."), M::Separator(),
                  M::Command(32975, "Best Shape..."), M::Command(32976, "Extract Shape..."), M::Separator(),
                  M::Command(32956, "Compare / Inspect..."), M::Command(32955, "Inspection colors..."),
                  M::Command(32962, "Create / Edit Label..."), M::Command(33110, "Label Tools..."),
                  // Developer tests: each takes itself out of the menu.
                  M::Command(33017, "Test"), M::Command(33062, "Test: constrained offset"),
                  M::Command(33063, "Test: save state"), M::Command(33068, "Test: exact normals"),
                  M::Command(33072, "Test: registration report"), M::Command(33106, "Test: feature lines")}),
        M::Popup("Move - &Align",
                 {M::Command(32886, "Translation..."), M::Command(32890, "Rotation..."),
                  M::Command(32893, "Mirror..."), M::Command(33003, "Scale..."), M::Separator(),
                  M::Command(33051, "Align Coordinate System..."), M::Command(32910, "Best align N points..."),
                  M::Command(32912, "Best fit registration..."), M::Command(32891, "Align axis..."),
                  M::Command(32939, "3-2-1 registration...")}),
        M::Popup("&Cloud",
                 {M::Command(32794, "Clean / Separate Cloud(s)..."), M::Command(32808, "Filter / Explode Cloud(s)..."),
                  M::Command(32793, "Clean Cloud(s) Fixed box"), M::Separator(), M::Command(32792, "Extract Cloud(s)"),
                  M::Command(33091, "Merge Clouds"), M::Command(32809, "Grid Projection...")}),
        M::Popup("&Mesh",
                 {M::Command(32800, "3D Mesh Creation..."), M::Command(32826, "&2D Mesh Creation..."),
                  M::Command(32802, "&Deviation error refine..."), M::Command(32807, "&Constraint meshing..."),
                  M::Command(33000, "Join 2 contours by surface..."),
                  M::Command(33015, "&Bridge between free borders..."), M::Command(32784, "Mesh Cloud(s) Scenario"),
                  M::Separator(), M::Command(32821, "Clean / Separate Mesh..."), M::Command(32803, "Smooth Mesh..."),
                  M::Command(32828, "Eliminate spikes..."), M::Command(32827, "Fill holes / smooth borders..."),
                  M::Command(32812, "Mesh reduction..."), M::Separator(), M::Command(32841, "Offset Mesh..."),
                  M::Command(33002, "Stretch Mesh globally..."), M::Command(33016, "Stretch Mesh locally..."),
                  M::Command(32948, "Smooth mesh(es) or polyline(s)"),
                  M::Command(32949, "Offset mesh(es) or polyline(s)"), M::Separator(),
                  M::Command(32823, "Merge common borders / Convert..."), M::Command(32996, "Boolean Operation..."),
                  M::Command(32994, "Boolean Self"), M::Command(32914, "&Group in Compound Mesh"),
                  M::Command(32916, "Find contour restrictions..."), M::Separator(),
                  M::Command(33060, "Texture mapping..."), M::Command(33019, "Update colored mesh..."),
                  M::Separator(), M::Command(33066, "Show curvature on mesh"),
                  M::Command(32951, "&Volume / Cubature"), M::Command(32810, "Verify Integrity")}),
        M::Popup("Contour / &Section",
                 {M::Command(32820, "Planar sections..."), M::Command(33018, "Radial sections..."),
                  M::Command(32788, "Freehand planar section..."), M::Command(33025, "Sections along curve..."),
                  M::Separator(), M::Command(33029, "Extract Feature Line..."),
                  M::Command(32817, "Extract contour(s) / hole(s)"), M::Command(32995, "Intersect two meshes"),
                  M::Command(32805, "External contour; silhouette..."), M::Command(32786, "Convex Hull..."),
                  M::Command(33013, "Planar intersection (planar polylines or meshes)"), M::Separator(),
                  M::Command(32931, "Smooth Contour..."), M::Command(33059, "Stretch MultiLine..."),
                  M::Command(33014, "Join two polylines..."), M::Command(32919, "Offset Contour...")}),
        M::Popup("&Tools",
                 {M::Command(32950, "Settings..."), M::Command(33021, "Language..."),
                  M::Command(32909, "Clear Settings"), M::Separator(),
                  M::Popup("Application Look",
                           {M::Command(213, "Classical", true), M::Command(215, "Modern (Blue)", true),
                            M::Command(216, "Modern (Black)", true), M::Command(217, "Modern (Silver)", true),
                            M::Command(218, "Modern (Aqua)", true)})}),
        M::Popup("&Window", {M::Command(131, "&Windows...")}),
        M::Popup("&Help", {M::Command(57670, "&Help\tF1"), M::Command(57664, "&About 3DVortana...")}),
    };
    return menu;
}

}  // namespace

// Has to run before a text, menu or bitmap is asked for, and before CommandText or CommandShortcut
// can find a label.
void AppResources::Register()
{
    // Held by reference, so that the calls below change the shared set and not a copy of it.
    VtnResourceSet& english = VtnResources::English();
    for (const StringEntry& s : kStrings)
        english.SetString(s.id, s.text);
    for (const StringEntry& s : kEditStrings)
        english.SetString(s.id, s.text);
    // The prompts are stored whole, line break included; whoever shows one has to split it. Entry
    // 32914 starts with the break, which means an empty prompt and the tooltip "Make compound
    // mesh".
    for (const StringEntry& s : kCommandPrompts)
        english.SetString(s.id, s.text);
    // MenuItemText loads the menus by these same two numbers, so a menu registered under another
    // number would drop out of the label lookup.
    english.SetMenu(IDR_MAINFRAME, MainMenu());
    english.SetMenu(IDR_CONTEXT, ContextMenu());
    english.SetBitmap(NotifierSkin::IDB_NOTIFIER, NotifierSkin::Draw());
    english.SetBitmap(IDB_SPLASH, SplashPicture::Draw());
    // One drawing routine makes both previews; the flag chooses the classical look (false) or the
    // modern one (true), and it has to agree with the number it is stored under.
    english.SetBitmap(InterfaceLookPicture::IDB_CLASSICAL, InterfaceLookPicture::Draw(false));
    english.SetBitmap(InterfaceLookPicture::IDB_MODERN, InterfaceLookPicture::Draw(true));
    english.SetBitmap(ShapeTabPictures::IDB_SHAPE_TABS, ShapeTabPictures::Draw());
    RibbonLayout::Register();
    ToolbarLayout::Register();
}

namespace {

// Searches depth first in menu order, stops at the first entry with the number and copies its raw
// label, marks included. The text has to come in empty, since a filled one is taken as already
// found. Without a match it returns false and leaves the text as it was.
bool FindText(const std::vector<VtnMenuItemDesc>& items, int id, std::string& text)
{
    for (const VtnMenuItemDesc& item : items) {
        // A popup is never matched by its own number, only searched for what it contains.
        // Separators are excluded explicitly, so that one cannot answer for a command whose number
        // equals its id field.
        if (item.IsPopup() ? FindText(item.items, id, text) : item.id == id && !item.separator) {
            // This body also runs in each enclosing popup once the inner search has succeeded. For
            // 32868 the innermost call stores "Smooth"; without the test, "Representation" and
            // then "&View" would overwrite it on the way out.
            if (text.empty())
                text = item.text;
            return true;
        }
    }
    return false;
}

// Asks the main menu first and the context menu only when the first has no such entry. Cut (33083)
// is in both and comes from the main menu, while Rename (33108) is found in the context menu
// alone. A menu that cannot be loaded is skipped, and an unknown number gives an empty string.
std::string MenuItemText(int id)
{
    std::string text;
    for (int menu : {int(AppResources::IDR_MAINFRAME), int(AppResources::IDR_CONTEXT)})
        if (const VtnMenuDesc* m = VtnResources::LoadMenu(menu))
            if (FindText(m->items, id, text))
                break;
    return text;
}

}  // namespace

// Gives the part behind the tab: for 57600 the label "&New\tCtrl+N" has its tab at index 4, so the
// result is "Ctrl+N".
std::string AppResources::CommandShortcut(int id)
{
    const std::string text = MenuItemText(id);
    const size_t tab = text.find('\t');
    // A label without a tab, such as "&Close", and the empty text of an unknown number both end
    // here with an empty result. The test is needed because npos + 1 wraps to 0 and would return
    // the whole label.
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Gives the caption as plain text, without shortcut and mnemonic marks: "&Save\tCtrl+S" becomes
// "Save", and "Save &As..." becomes "Save As...", with its dots kept.
std::string AppResources::CommandText(int id)
{
    std::string text = MenuItemText(id);
    // Without a tab, find returns npos, and substr then keeps the whole label, so no separate case
    // is needed.
    text = text.substr(0, text.find('\t'));
    // remove only moves the kept characters forward and returns their new end; erase then cuts off
    // the leftover tail. Every ampersand goes, a doubled one too, which no label in the two menus
    // uses.
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}
