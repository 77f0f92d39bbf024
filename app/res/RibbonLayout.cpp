/*
 * Holds the ribbon as one table of categories, panels and buttons, and supplies the English texts
 * and two drop-down menus it refers to by number. Build makes the table through small helper
 * functions, and Categories keeps the single copy that Commands and Icons flatten into sorted id
 * lists. Commands also looks up menus by resource number, so Register has to run before it for the
 * ids in menus 316 and 317 to be found. A number used in Build and its counterpart in the string
 * table or in Register must be changed together.
 */
#include "app/res/RibbonLayout.h"

#include <algorithm>

#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResourceSet.h"
#include "platform/ui/VtnResources.h"

namespace {

using B = RibbonButtonDesc;

// A button with its pictures: small and large present or not, and whether
// it keeps its large picture at every width.
B Btn(int command, int text, bool small, bool large, bool alwaysLarge)
{
    // Fields not set here keep the descriptor's own defaults; Check, PairOf and MenuOf change the
    // kind and the menu fields on the returned copy.
    B b;
    b.command = command;
    b.text = text;
    b.small = small;
    b.large = large;
    b.alwaysLarge = alwaysLarge;
    return b;
}
// The wrappers from here to Bare differ just in the three flags. Large keeps its large picture at
// every width, while Both has the same two pictures but leaves alwaysLarge off.
B Large(int command, int text) { return Btn(command, text, true, true, true); }
B Both(int command, int text) { return Btn(command, text, true, true, false); }
B SmallOnly(int command, int text) { return Btn(command, text, true, false, false); }
// Sets alwaysLarge although no large picture is present, so code that shows a button large can't
// take alwaysLarge as proof that a large picture exists.
B SmallOnlyLarge(int command, int text) { return Btn(command, text, true, false, true); }
B Bare(int command, int text) { return Btn(command, text, false, false, false); }
B Check(int command, int text)
{
    // Starts from Bare, so a check box carries no picture at either size.
    B b = Bare(command, text);
    b.kind = B::CheckBox;
    return b;
}
B PairOf(int command, int text)
{
    B b = Bare(command, text);
    b.kind = B::Pair;
    return b;
}
B MenuOf(int text, int icon, int label, std::vector<RibbonMenuItemDesc> items, int resource = 0)
{
    // The command is 0 because this button itself runs nothing, and Commands skips that 0. The
    // picture is therefore named by the separate icon number. The entries come either from items,
    // given inline, or from a menu resource; a resource of 0 means there is none.
    B b = Btn(0, text, true, true, false);
    b.kind = B::Menu;
    b.icon = icon;
    b.menuLabel = label;
    b.items = std::move(items);
    b.menuResource = resource;
    return b;
}

// The windows dialog's button, with the new-window menu beside it.
B WindowsButton()
{
    // No inline items are passed: the drop-down is menu 316, which Register fills.
    B b = MenuOf(1051, RibbonLayout::IconWindows, 0, {}, 316);
    // Unlike the other menu buttons this one also has a command of its own, so Commands lists 131
    // as well as the ids inside menu 316.
    b.command = 131;
    b.alwaysLarge = false;
    return b;
}

std::vector<RibbonCategoryDesc> Build()
{
    // Each level opens with a text id: a category holds its id and its panels, a panel its id and
    // its buttons. In a button or an inline menu entry the command comes first and the text id
    // second. For example category 939 is "Edit", its panel 940 is "Clipboard", and Large(33083,
    // 941) there is the button "Cut".
    std::vector<RibbonCategoryDesc> c;
    // The application button's panel.
    c.push_back({0,
                 {{RibbonLayout::IdsFileCategory,
                   {Large(57600, 1079), Large(57601, 1080),
                    MenuOf(1081, RibbonLayout::IconImport, 1082,
                           {{32775, 1083}, {32791, 1084}, {32818, 1085}, {32811, 1086}}),
                    MenuOf(1087, RibbonLayout::IconExport, 1088,
                           {{32798, 1089}, {32797, 1090}, {32799, 1092}, {33105, 1091}, {33076, 1103}}),
                    Large(57603, 1093), Large(57604, 1094),
                    MenuOf(1095, RibbonLayout::IconPrint, 1096,
                           {{57606, 1097}, {57609, 1098}, {32974, 1099}, {57607, 1095}}),
                    Large(57602, 1100), SmallOnly(32950, 953), Large(57665, 1102)}}}});
    // A command may stand in more than one place: 32950 is a small button in the application panel
    // and a large one here. The lists made from this table therefore have to remove duplicates.
    c.push_back({939,
                 {{940, {Large(33083, 941), Large(33084, 942), Large(33085, 943), Large(32885, 944)}},
                  {1077, {Large(33112, 1078)}},
                  {945, {Large(32880, 946), Large(32878, 947), Large(32907, 948), Check(32904, 949)}},
                  {950, {Large(32822, 950), Large(33055, 951)}},
                  {952, {Large(32950, 953), PairOf(32909, 954), PairOf(33021, 955)}}}});
    c.push_back({956,
                 {{957, {Large(32886, 958), Large(32890, 959), Large(32893, 960), Large(33003, 961)}},
                  {962, {Large(33051, 963), Large(32910, 964), Large(32912, 965), SmallOnly(32891, 966),
                         SmallOnly(32939, 967)}}}});
    // Text ids are shared freely between levels: 970, "Polylines", names both a button of the
    // first panel and a later panel. Rewording such a string changes every place that uses it.
    c.push_back({968,
                 {{1055, {Large(32816, 969), Large(32824, 970), Large(32825, 971)}},
                  {972, {Large(32905, 973), Both(33001, 976), Large(32956, 974), Large(32962, 975),
                         Large(33110, 1074)}},
                  {978, {Large(32975, 979), Large(32976, 980)}},
                  {1058, {SmallOnlyLarge(32896, 981), SmallOnlyLarge(32895, 1057)}},
                  {970, {Large(32785, 982), Large(33109, 1076), Large(32902, 983)}},
                  {1054, {Large(33028, 1056)}}}});
    c.push_back({984,
                 {{985, {Large(32794, 986), Large(32808, 987)}},
                  {988, {Large(32792, 989), Large(33091, 990), Large(32809, 991)}}}});
    // Panel ids needn't be unique across categories either: 988, "Creation", heads a panel here
    // and one under "Cloud", so a panel can't be identified by its text id alone.
    c.push_back({992,
                 {{988, {Large(32800, 993), Large(32802, 995), Large(32807, 996), SmallOnly(32826, 994),
                         SmallOnly(33000, 997), SmallOnly(33015, 998)}},
                  {999, {Large(32821, 1000), Large(32803, 1001), Large(32828, 1002), Large(32827, 1003),
                         Large(32812, 1004)}},
                  {1005, {SmallOnly(32841, 1006), SmallOnly(33002, 1007), SmallOnly(33016, 1008)}},
                  {1009, {Large(32823, 1010), SmallOnly(32996, 1011), SmallOnly(32914, 1012),
                          SmallOnly(32916, 1013)}},
                  {1014, {Large(33060, 1015), Both(33019, 1016)}},
                  {950, {PairOf(33066, 1017), PairOf(32951, 1018), Bare(32810, 1019)}}}});
    c.push_back({1020,
                 {{1021, {Large(32820, 1022), Large(33018, 1023), Large(32788, 1024), Large(33025, 1025)}},
                  {1026, {Large(33029, 1027), Large(32817, 1028), SmallOnlyLarge(32995, 1029),
                          SmallOnly(32805, 1030), SmallOnly(32786, 1031)}},
                  {999, {Large(32931, 1032), Large(33059, 1033), SmallOnly(33014, 1034), SmallOnly(32919, 1035)}}}});
    // The six view directions are pairs without pictures, while the zoom and split commands are
    // large buttons. The last panel holds two menu buttons without inline entries, whose contents
    // come from menus 316 and 317.
    c.push_back({1036,
                 {{1037, {Large(32898, 1038), Large(32901, 1039)}},
                  {1040, {PairOf(32983, 1041), PairOf(32984, 1042), PairOf(32985, 1043), PairOf(32986, 1044),
                          PairOf(32981, 1045), PairOf(32982, 1046), Large(33027, 1047), Large(33094, 1060),
                          Large(33093, 1059), Large(33104, 1061)}},
                  {1048, {Check(59393, 1049)}},
                  {1051, {WindowsButton(),
                          // The look menu: the tab row has no room of its own here.
                          MenuOf(1105, RibbonLayout::IconStyle, 0, {}, 317)}}}});
    c.push_back({1052, {{1052, {Large(57670, 1052), Bare(57664, 1053)}}}});
    return c;
}

// Appends the command ids of a menu and its submenus, depth first. A popup adds its children but
// not its own id, and separators add nothing. Repeats are kept, since Commands sorts and reduces
// the whole list afterwards.
void AddMenuCommands(const std::vector<VtnMenuItemDesc>& items, std::vector<int>& ids)
{
    for (const VtnMenuItemDesc& item : items) {
        if (item.IsPopup())
            AddMenuCommands(item.items, ids);
        else if (!item.separator)
            ids.push_back(item.id);
    }
}

// The text pointers refer to string literals, which live as long as the program, so the table owns
// nothing.
struct StringEntry {
    int id;
    const char* text;
};

// Needs an entry for each text id that Build uses. The entries are found by id, not by position,
// so gaps in the numbers and entries out of order do no harm.
const StringEntry kRibbonStrings[] = {
    {939, "Edit"}, {940, "Clipboard"}, {941, "Cut"}, {942, "Copy"}, {943, "Paste"}, {944, "Delete"},
    {945, "Undo & Redo"}, {946, "Undo"}, {947, "Redo"}, {948, "Empty Recycle Bin"}, {949, "Full Undo"},
    {950, "Properties"}, {951, "Colors and Aspect"}, {952, "Options"}, {953, "Settings"},
    {954, "Clear Settings"}, {955, "Language"}, {956, "Move - Align"}, {957, "Transformation"},
    {958, "Translation"}, {959, "Rotation"}, {960, "Mirror"}, {961, "Scale"}, {962, "Alignment"},
    {963, "Align Coordinate System"}, {964, "Best Align N Points"}, {965, "Best Fit Registration"},
    {966, "Align Axis"}, {967, "3-2-1 Registration"}, {968, "Construction"}, {969, "Points"},
    {970, "Polylines"}, {971, "Triangles"}, {972, "Measure"}, {973, "Measure With Mouse"},
    {974, "Compare / Inspect"}, {975, "Create / Edit Label"}, {976, "Measure Shape / Digitize"},
    {978, "Shape"}, {979, "Best Shape"}, {980, "Extract Shape"}, {981, "Projection"},
    {982, "Explode Polylines"}, {983, "Chain / Group Polylines"}, {984, "Cloud"}, {985, "Clean"},
    {986, "Clean / Separate Cloud(s)"}, {987, "Filter / Explode Cloud(s)"}, {988, "Creation"},
    {989, "Extract Cloud(s)"}, {990, "Merge Clouds"}, {991, "Grid Projection"}, {992, "Mesh"},
    {993, "3D Mesh"}, {994, "2D Mesh"}, {995, "Deviation Error Refine"}, {996, "Constraint Meshing"},
    {997, "Join Two Contours"}, {998, "Bridge"}, {999, "Improvment"}, {1000, "Clean / Separate"},
    {1001, "Smooth"}, {1002, "Eliminate Spikes"}, {1003, "Fill Holes"}, {1004, "Reduce"},
    {1005, "Deformation"}, {1006, "Offset"}, {1007, "Strech Globally"}, {1008, "Stretch Locally"},
    {1009, "Management"}, {1010, "Merge Common Borders"}, {1011, "Boolean Operations"},
    {1012, "Group In Compound Mesh"}, {1013, "Find Contour Restrictions"}, {1014, "Rendering"},
    {1015, "Texture Mapping"}, {1016, "Update Color Mesh"}, {1017, "Show Curvatures"},
    {1018, "Volume / Cubature"}, {1019, "Verify Integrity"}, {1020, "Contour / Section"},
    {1021, "Sections"}, {1022, "Planar Sections"}, {1023, "Radial Sections"}, {1024, "Freehand Sections"},
    {1025, "Sections Along Curve"}, {1026, "Extraction"}, {1027, "Extract Feature Line"},
    {1028, "Extract Contour Hole"}, {1029, "Intersect Two Meshes"}, {1030, "External Contour"},
    {1031, "Convex Hull"}, {1032, "Smooth Contour"}, {1033, "Stretch Contour"}, {1034, "Join Two Polylines"},
    {1035, "Offset Contour"}, {1036, "Window"}, {1037, "Zoom"}, {1038, "Zoom All"}, {1039, "Zoom Window"},
    {1040, "View"}, {1041, "Front"}, {1042, "Back"}, {1043, "Right"}, {1044, "Left"}, {1045, "Top"},
    {1046, "Bottom"}, {1047, "Enter View Direction"}, {1048, "Interface"}, {1049, "Status Bar"},
    {1051, "Windows"}, {1052, "Help"}, {1053, "About 3DVortana Application"}, {1054, "Coordinate System"},
    {1055, "Object"}, {1056, "Local Coordinate System"}, {1057, "Intersection"}, {1058, "Compute"},
    {1059, "Split View Horizontally"}, {1060, "Split View Vertically"}, {1061, "Split Remove"},
    {1074, "Label Tools"}, {1076, "Cut Polylines"}, {1077, "Selection"}, {1078, "Selection Filter"},
    {1079, "New"}, {1080, "Open"}, {1081, "Import"}, {1082, "Import File(s)"}, {1083, "Import Cloud(s)"},
    {1084, "Import Mesh(es)"}, {1085, "Import Polyline(s)"}, {1086, "Import CAD object(s) - IGES/STEP"},
    {1087, "Export"}, {1088, "Export File(s)"}, {1089, "Export Cloud(s)"}, {1090, "Export Mesh(es)"},
    {1091, "Export CAD object(s) - IGES/STEP"}, {1092, "Export Polyline(s)"}, {1093, "Save"},
    {1094, "Save As"}, {1095, "Print"}, {1096, "Print commands"}, {1097, "Print Setup"},
    {1098, "Print Preview"}, {1099, "Print Html"}, {1100, "Close"}, {1102, "Exit"},
    {1103, "Export Ortho-Image"}, {RibbonLayout::IdsFileCategory, "File"}, {1105, "Style"},
};

}  // namespace

const std::vector<RibbonCategoryDesc>& RibbonLayout::Categories()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // C++ makes this first initialisation safe when several threads arrive together.
    static const std::vector<RibbonCategoryDesc> layout = Build();
    return layout;
}

std::vector<int> RibbonLayout::Commands()
{
    std::vector<int> ids;
    for (const RibbonCategoryDesc& category : Categories())
        for (const RibbonPanelDesc& panel : category.panels)
            for (const RibbonButtonDesc& b : panel.buttons) {
                // A menu button made by MenuOf has command 0, which must not get into the list as
                // an id.
                if (b.command)
                    ids.push_back(b.command);
                for (const RibbonMenuItemDesc& item : b.items)
                    ids.push_back(item.command);
                // A menu that can't be loaded is passed over silently and its ids are then absent.
                // Once registered, 316 adds 57648, and 317 adds 213 and 215 to 218.
                if (b.menuResource)
                    if (const VtnMenuDesc* menu = VtnResources::LoadMenu(b.menuResource))
                        AddMenuCommands(menu->items, ids);
            }
    // Equal ids must be neighbours for unique to remove them, so 32950, met twice in the layout,
    // comes out once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<int> RibbonLayout::Icons()
{
    std::vector<int> ids;
    for (const RibbonCategoryDesc& category : Categories())
        for (const RibbonPanelDesc& panel : category.panels)
            for (const RibbonButtonDesc& b : panel.buttons)
                ids.push_back(b.IconId());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void RibbonLayout::Register()
{
    // A reference to the shared set, so the calls below change the registry itself. Texts and
    // menus go into the English set alone.
    VtnResourceSet& english = VtnResources::English();
    for (const StringEntry& s : kRibbonStrings)
        english.SetString(s.id, s.text);
    using M = VtnMenuItemDesc;
    VtnMenuDesc windows;
    windows.items = {M::Command(57648, "&New Window")};
    // The number must equal the resource given in WindowsButton, or that button's menu won't be
    // found.
    english.SetMenu(316, windows);
    VtnMenuDesc looks;
    // The command ids skip 214, so a look can't be worked out as 213 plus its position in the
    // menu.
    looks.items = {M::Command(213, "Classical", true), M::Command(215, "Modern (Blue)", true),
                   M::Command(216, "Modern (Black)", true), M::Command(217, "Modern (Silver)", true),
                   M::Command(218, "Modern (Aqua)", true)};
    // Pairs with the resource number of the "Style" button in Build.
    english.SetMenu(317, looks);
}
