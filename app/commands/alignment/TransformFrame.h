#pragma once
// TransformFrame: what every transform command shares, without a window of
// its own. The command works on the components selected when it opened;
// its preview is transformed copies in the temporary group, either in place
// (the sources hidden, one undo step the frame takes back before anything
// else happens) or as copies beside the sources (copy k transformed k
// times, pass by pass). OK turns the preview into one undo step: the
// sources to the recycle bin and the copies into the document, or the
// copies named "Copy <name>" beside the sources. The alignment commands
// also write the transform into a matrix file and compose it into one of
// the nine stored measurement coordinate systems.
//
// The shared controls (count, matrix file, stored system) are added to the
// command's dialog, bound and exchanged here; each command says which it
// has. A command feeds its transform as a step applied to one copy.
//
// A command dialog hands itself to the frame, which then also holds the
// tails every such command shares: the OK, Preview and Cancel row, the
// preview button (a failed preview ends the command), the OK road and what
// its OnStop does.
#include <functional>
#include <string>

#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "scene/annotation/CmdAliveToken.h"

class CmdModelessDialog;
class DComp;
class DCompTree;
class VtnDataExchange;
class VtnDialog;

class TransformFrame {
public:
    enum : int {
        IDC_PREVIEW = 1066,
        IDC_COPY = 1168,
        IDC_NB_COPY = 1091,
        IDC_SAVE_MATRIX = 1227,
        IDC_CHOOSE_MATRIX = 1228,
        IDC_UPDATE_COORDSYS = 1426,
        IDC_COORDSYS_NUM = 1436,
        IDC_COORDSYS_SPIN = 1425,
        IDC_DELETE_COORDSYS = 1427,
        IDC_COORDSYS_LABEL = 4200
    };
    enum : unsigned { Copies = 1, MatrixFile = 2, CoordSys = 4 };
    static constexpr unsigned long kMaxCopies = 99999999;

    // One transform step applied to a copy (once per instance).
    using Step = std::function<void(DComp& copy)>;
    // Called per source in an in-place preview, after its copy was made and
    // transformed: k from 1.
    using EachInPlace = std::function<void(unsigned long k, DComp& source, DComp& copy)>;

    TransformFrame(DCompTree& doc, VtnDialog& dialog, const char16_t* section, unsigned parts);
    // The frame of a command: m_Alive is the command's, and Ok, the preview
    // button and a failed preview end it.
    TransformFrame(DCompTree& doc, CmdModelessDialog& command, const char16_t* section, unsigned parts);
    ~TransformFrame();
    TransformFrame(const TransformFrame&) = delete;
    TransformFrame& operator=(const TransformFrame&) = delete;

    // The components the command works on, for its whole life.
    void TakeSelection();

    // --- Previews ---
    void CancelPreview();
    // In place when the count is 1, else with copies.
    void Preview(const Step& step, const EachInPlace& each = {});
    void PreviewInPlace(const Step& step, const EachInPlace& each = {});
    void PreviewCopies(const Step& step);

    // --- OK ---
    // The preview's components into the document as one undo step; a
    // failure shows its message and leaves one step of what was done.
    void ApplyTransformResults();
    // Writes section "MATRIX" of the file: "Mat[r][c]" for r, c of 1 to 3
    // the rotation, c = 4 the translation, values "%.16f". Raises
    // E_ImpossibleToOpenFile naming the file when it cannot be written.
    static void WriteMatrixFile(const std::string& path, const Matrix3x4& m);
    // As above with the failure shown (the road goes on).
    static void WriteMatrixFileShown(const std::string& path, const Matrix3x4& m);
    // Stored system n becomes m * S (S applied first).
    static void UpdateMeasCoordSys(int n, const Matrix3x4& m);

    // What OK does once the settings are saved: preview when there is
    // nothing yet (preview returns false when it failed: nothing more is
    // done), matrix file and stored system (with transform when given),
    // the undo step. False when the preview failed; nothing says whether
    // there was something to apply: see m_Applied.
    struct OkRoad {
        std::function<bool()> preview;
        std::function<Matrix3x4()> transform;  // for the file and the stored system
        bool beepWhenNothing = true;
    };
    bool RunOk(const OkRoad& road);
    bool m_Applied = false;
    // The command's OK: the controls read (a refused value keeps the dialog
    // open), save, RunOk with the bound preview, and the command ends
    // whatever came of it.
    void Ok(const std::function<void()>& save, bool beepWhenNothing,
            const std::function<Matrix3x4()>& transform = {});
    // What the command's OnStop does besides its own: the preview given up
    // and the views repainted.
    void EndPreview();

    // --- Reports ("\r\n" line ends) ---
    // "Transformation of all selection" and its underline.
    static std::string ReportHeader();
    // Roll, pitch and yaw in degrees and the translation of m; scales (may
    // be null) receives the column lengths.
    static std::string AngleText(const Matrix3x4& m, double* scales = nullptr);
    // How far a box moves under m at most (over its eight corners), and the
    // report line of object k saying it.
    static double MovedLessThan(const GPointDouble& lo, const GPointDouble& hi, const Matrix3x4& m);
    static std::string MovedLine(int k, double distance);
    // A report as its edit shows it (plain line ends).
    static std::string ForEdit(const std::string& report);

    // The colour, or its complement when that stands farther from the
    // background (a tie keeps the colour).
    static unsigned long VisibleColour(unsigned long colour, unsigned long background);
    // Asks up to count points through a point input docked under the
    // dialog, each after the first with the one before as rubber band;
    // accept may refuse a point (it beeps and the point is asked again).
    // The number of points taken; alive false when the command ended
    // meanwhile (nothing may be touched then).
    int PickPoints(GPointDouble* points, int count, bool& alive,
                   const std::function<bool(int index, const GPointDouble&)>& accept = {});
    // Set by the command before a pick: taken each time it ends.
    CmdAliveToken m_Alive;

    // --- Shared controls ---
    // Adds the controls of the frame's parts (one row each).
    void AddCopyControls(const std::string& copyCaption);
    void AddMatrixControls();
    void AddCoordSysControls();
    // The OK, Preview and Cancel buttons, in one row.
    void AddOkButtons();
    // Binds the handlers of the controls added.
    void Bind(const std::function<void()>& onCountChanged);
    // The preview button (id) runs preview; false from it (the preview
    // failed) ends the command. Ok previews with it when nothing is shown yet.
    void BindPreview(std::function<bool()> preview, int id = IDC_PREVIEW);
    void Exchange(VtnDataExchange& dx);
    // The controls' first states (the window exists).
    void InitControls();

    void OnCopyCheck();
    void OnUpdateCoordSysCheck();
    void OnCoordSysSpin();
    void UpdateDeleteButton();
    void OnDeleteCoordSys();
    void UpdateSaveMatrixText();
    void OnChooseMatrixFile();

    // Settings: the count (clamped into 1 .. 99999999) and the matrix file.
    void LoadCount();
    void SaveCount(unsigned long value);
    void LoadMatrixSettings();
    void SaveMatrixSettings(bool withFile);

    DCompTree& m_Doc;
    VtnDialog& m_Dialog;
    VtnString m_Section;
    unsigned m_Parts;

    TableSimpleOf<DComp> m_SelComps;
    TableSimpleOf<DComp> m_ResultComps;
    // Selected components an in-place preview and OK leave alone (no copy,
    // not hidden, not moved to the recycle bin).
    TableSimpleOf<DComp> m_Kept;
    bool m_PreviewApplied = false;
    unsigned long m_NbCopy = 1;
    unsigned long m_LastNbCopy = 1;
    int m_Copy = 0;
    int m_SaveMatrix = 0;
    std::string m_MatrixFile;
    int m_UpdateCoordSys = 0;
    int m_CoordSysNum = 1;
    std::string m_DeleteText = "Delete";

private:
    void DeleteResults();

    CmdModelessDialog* m_Command = nullptr;
    std::function<bool()> m_Preview;
};
