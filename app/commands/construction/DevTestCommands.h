#pragma once
// DevTestCommands: the developer test commands of the Construction menu
// (33017, 33062, 33063, 33068, 33072, 33106). They never show in a menu:
// each update removes its own item; sent by number they run when their
// selection rule allows. The ones that need computations this program has
// not got yet (best fit, the feature-line tool) stay disabled until those
// exist.
#include <string>

class DCompTree;
class DPolyhedron;
class Thermometer;
class VtnCmdUI;

class DevTestCommands {
public:
    enum : int { ID_TEST = 33017, ID_OFFSET = 33062, ID_SAVE_STATE = 33063, ID_REORG_NORMALS = 33068,
                 ID_REGISTRATION = 33072, ID_FEATURE_LINES = 33106 };

    // The update of every test command: out of the menu, enabled by its rule.
    static void Update(int id, const DCompTree& doc, VtnCmdUI& ui);
    static bool IsEnabled(int id, const DCompTree& doc);

    // 33062: a copy of the first selected mesh pushed out until the second
    // lies 5 units inside it, named "Nouveau"; inserted with the second mesh
    // hidden, as one undo step. Null (nothing changed) without exactly two
    // selected meshes or when the offset fails.
    static DPolyhedron* ConstrainedOffset(DCompTree& doc, Thermometer* progress);
    // 33068: a copy of the first selected mesh with its triangle normals
    // made to agree with its vertex normals replaces it (the original goes
    // to the recycle bin). Null without exactly one selected mesh.
    static DPolyhedron* ReorganiseNormals(DCompTree& doc);

    // The registration report of two result matrices (rotation row by row,
    // then translation).
    static std::string RegistrationReportText(const double matrices[2][12]);
    // Writes it to a new file of a unique name in the temporary folder,
    // created for the owner alone and never through a link; the path, or
    // empty when it could not be written.
    static std::string WriteRegistrationReport(const double matrices[2][12], const std::string& folder);
};
