#pragma once
// DlgCleanSeparate: the clean / separate mesh command (32821, modeless, made
// without parent window). The user selects facets of the selected meshes in
// the view with one of seven methods (triangle by triangle, polygon,
// freehand contour, pencil, along a polyline, by size, by radius) in one of
// three modes (new, add, remove); a facet is selected while bit 0 of its
// flag word is clear, and the meshes show in "Flat + Wire" meanwhile. On OK
// a modal choice deletes the selected facets, keeps only them or separates
// the two parts; the results replace the sources in one undo step. Every
// way out sets the bit on every triangle again.
//
// The input comes through the document's view hooks; the polygon and the
// polyline close on Enter or on a double click (two clicks on one point
// within 400 ms of the steady clock).
#include <cstdint>
#include <memory>
#include <string>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"
#include "scene/document/DAspect.h"

class CommandKey;
class DCompTree;
class DlgCleanAlphaShape;
class DlgCleanSize;
class DMultiLine;
class DPolyhedron;
class GPolyhedron;
class OpenGLScene;
class VtnCursor;

class DlgCleanSeparate : public CmdModelessDialog {
public:
    enum : int {
        IDD = 453,
        IDC_GROUP_MODE = 1805,
        IDC_NEW = 1802,
        IDC_ADD = 1337,
        IDC_REMOVE = 1338,
        IDC_METHOD = 1791,
        IDC_GROUP_VISIBILITY = 1806,
        IDC_THROUGH = 1803,
        IDC_VISIBLE = 1057,
        IDC_VISIBLE_FACE = 1055,
        IDC_VISIBLE_BACK = 1056,
        IDC_FACE_COLOUR = 1800,
        IDC_CROSSING = 1736,
        IDC_GROUP_PENCIL = 1807,
        IDC_PENCIL_LABEL = 1809,
        IDC_PENCIL = 1808,
        IDC_PENCIL_SIZE = 1810,
        IDC_GROUP_COMMENT = 1811,
        IDC_COMMENT = 1265
    };
    enum : int { IdsError = 139, IdsPolyPart = 181 };
    enum Method : int {
        ByTriangle = 0,
        Polygon = 1,
        Freehand = 2,
        Pencil = 3,
        Polyline = 4,
        BySize = 5,
        ByRadius = 6
    };
    enum Crossing : int { InsideStrictly = 0, InsideOrCrossing = 1, OutsideStrictly = 2, OutsideOrCrossing = 3, CrossingOnly = 4 };
    enum Choice : int { DeleteSelected = 0, KeepSelected = 1, Separate = 2, NoChoice = 3 };
    // Two clicks on one point closer in time than this close the outline.
    static constexpr int64_t kDoubleClickMs = 400;

    explicit DlgCleanSeparate(DCompTree& doc);
    ~DlgCleanSeparate() override;

    // The command: null (nothing opened) without a selected mesh.
    static std::unique_ptr<DlgCleanSeparate> Command(DCompTree& doc);
    // Takes the selected meshes into facet display and opens the window;
    // false when no selected component has a mesh.
    bool Start();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The selection by triangle size: in mode 0 every triangle is selected
    // first; then the size dialog opens over this one.
    DlgCleanSize* OpenSizeSelection();
    // The contour restrictions over this dialog, marking border triangles
    // in the selection mode; null when none could open.
    DlgCleanAlphaShape* OpenContourRestrictions();

    void ChangeMethod();
    void SetSelectMode(int mode);
    // The facet selection of an outline (polygon or freehand) and along a
    // polyline; the line is emptied. 0 selected, 1 nothing, 2 or 3 failure
    // (shown, and the command stopped).
    long SelectInOutline(GMultiLine& line);
    long SelectAlongPolyline(GMultiLine& line);
    // The flags of the outline selection from the controls.
    unsigned long OutlineFlags() const;
    // The mode's deletion, keeping or separation of the selected facets as
    // one undo step; false when nothing was selected.
    bool Apply(int choice);

    // The view hooks (the record holds the mouse flags and position).
    void OnLeftDown(CommandKey* key);
    void OnLeftUp(CommandKey* key);
    void OnMouseMove(CommandKey* key);
    void OnDeleteKey();
    void OnEnterKey();

    static std::string Text(int id);
    unsigned long SelectedCount() const;

    DCompTree& m_Document;
    TableSimpleOf<GPolyhedron> m_Occluders;
    TableSimpleOf<GPolyhedron> m_Meshes;
    TableSimpleOf<DPolyhedron> m_Components;
    std::vector<DAspect> m_SavedAspects;
    int m_SelectMode = 1;  // 0 new, 1 add to, 2 remove from the selection
    int m_Choice = NoChoice;
    int m_Visibility = 1;  // 0 through, 1 visible, 2 visible show face, 3 visible show back
    int m_MethodType = Polygon;
    int m_CrossInOut = InsideStrictly;
    int m_PencilPos = 66;
    int m_CursorSize = 0;
    DlgCleanSize* m_SizeDialog = nullptr;         // cleared by the size dialog when it goes
    DlgCleanAlphaShape* m_AlphaDialog = nullptr;  // cleared by that dialog when it goes
    GMultiLine m_Outline;
    GMultiLine m_Freehand;
    unsigned long m_FaceColour = 0;
    unsigned long m_InvertedColour = 0;
    static constexpr unsigned long kRubberColour = 0x120080FF;

private:
    void ClearInput();
    void RestoreAspects();
    void ClearSelection();
    void SetPencilCursor();
    void ShowModeButtons();
    void ShowOutline();
    void OnStop() override;
    GPointDouble MousePoint(int x, int y);
    // The sight direction of the current view, for the core's selection.
    bool Sight(double view[3]);
    bool FocusElsewhere() const;
    void Beep();
    void Fail(const char* error);

    GPointDouble m_LastPoint;
    DMultiLine* m_OutlineDisplay = nullptr;
    std::unique_ptr<VtnCursor> m_Cursor;
    int64_t m_LastClick = 0;
    OpenGLScene* m_PickView = nullptr;
    bool m_Started = false;
};
