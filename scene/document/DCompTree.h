#pragma once
// DCompTree: the document. Every component lives in one tree under a root
// group with six standard groups ("Temporary objects", clouds, meshes,
// contours, CAD, recycle bin); the document also holds the selection as the
// commands read it (one table per kind), the undo stack, the views, the tree
// window, the background settings and the hook tables through which the
// views call back into running commands. User-interface thread only.
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DAspect.h"
#include "scene/document/VtnDocTreeCtrl.h"

class CmdNonMod;
class DCloud;
class DComp;
class DCoorSys;
class DGroup;
class DLabel;
class DMultiLine;
class DPoint;
class DPolyhedron;
class DSetMultiLine;
class DSurf;
class GCloud;
class GPointDoubleCol;
class OpenGLScene;
class Thermometer;
class UndoAction;
class VtnDT_Edge;
class VtnDT_Surface;
class VtnDT_Wire;
class VtnTextureManager;
class VtnWndTree;
class VtnPickService;
class GMultiLine;
class GCompSel;

class VTNDCOMP_API DCompTree {
public:
    // Identifiers of the standard groups.
    enum : uint64_t { ID_TEMP = 1000, ID_CLOUD = 1001, ID_MESH = 1002, ID_CONTOUR = 1003, ID_CAD = 1004, ID_TRASH = 1005 };

    DCompTree();
    ~DCompTree();
    DCompTree(const DCompTree&) = delete;
    DCompTree& operator=(const DCompTree&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // --- Views ---
    void InitScenes();
    void SetView(long type, double* params, bool activeOnly);
    void Invalidate(int erase);
    // 1 the tree window, 2 the views, 3 both, 4 draw every view now.
    void RePaint(short kind);
    // The views' repaint once a cloud's lit points have come (see
    // OpenGLScene::InvalidateLitPoints).
    void RePaintLitPoints();
    void DisplayImmediately(DComp& comp, bool flag);
    void DisplayImmediately(double* xyz, long count, float r, float g, float b, long size, bool flag);
    void DisplayImmediately(GPointDoubleCol* points, long* count, bool flag);
    GVector3 GetViewDirection();
    static OpenGLScene* AnyScene;

    // --- Tree editing ---
    int CompInsert(DComp* comp, long inheritAspect, DGroup* group, short refresh);
    int CompRemove(DComp* comp, short repaint);
    DGroup* AddGroup(VtnString name);
    void SetActiveGroup();
    DComp* GetCompFromName(const char16_t* name, int searchTrash, int searchTemp, int matchGroups);
    long SetObjectColor(unsigned long color, unsigned long match, unsigned int flags);
    void UpdateFrameColor();
    void SetRepresentation(RepresentationType mode);
    // Whether the group is one of the six standard ones.
    static bool IsStandardGroup(const DComp* comp);
    // Whether comp is the recycle bin or lies inside it.
    bool IsInTrash(const DComp* comp) const;

    // --- Selection ---
    int SelectionInsert(VtnDocTreeItem item);
    int SelectionInsert(DComp* comp);
    void SelectionInsert(TableSimpleOf<DComp>& comps);
    int SelectionRemove(VtnDocTreeItem item);
    int SelectionRemove(DComp* comp);
    void SelectionClear();
    // op 1 adds, 0 removes; -1 when nothing changed.
    int SelectionUpdate(DComp* comp, int op);
    void HideSel(const OpenGLScene* view);
    void DisplaySel(const OpenGLScene* view);

    // --- Undo and recycle bin ---
    long UndoStackClear();
    void UndoStackMerge(unsigned int mark);
    UndoAction* CompAspectUndo(DComp* comp);
    // Records the component's state and its geometry (a copy of it) before
    // the caller changes the geometry in place: one Undo brings both back,
    // the component keeping its identity.
    UndoAction* CompGeometryUndo(DComp* comp);
    int CompInsertUndo(DComp* comp, short inheritAspect, DGroup* group, short refresh, short useActive);
    int CompInsertUndo(DComp* comp, short inheritAspect, short refresh, short useActive);
    void CompMoveInTrash(DComp* comp, short rename);
    void DeleteSel();
    void RestoreSel();
    void ClearTrash();
    void Undo(bool onlyHooksWhileCommand);
    void Redo(bool onlyHooksWhileCommand);
    // The standard group of a component's kind.
    DGroup* GroupForKind(DComp* comp);

    // --- Project file ---
    long SaveBin(const char16_t* path, int, Thermometer* progress);
    long ReadBin(const char16_t* path, int, Thermometer* progress);

    // --- Picking: the loop is the program's (s_PickService); the result
    // codes are those of every interactive command (0 point, 1 Escape or
    // another command, 2 Enter, 3 right double-click, 4 Backspace or Delete,
    // 5 loop ended, 6 and 7 rectangle to the right or left, 8 no first point).
    long GetPointFromClick(OpenGLScene*& view, GPointDouble& point, TableSimpleOf<GPointDouble>* previous,
                           long useDepth, long dragThreshold, GMultiLine* line, long rectangle, void* window);
    int GetPolygon(GMultiLine& polygon, int dragThreshold, unsigned int maxPoints, unsigned long colour,
                   int showStart, void* window);
    // Forwarded to the current view.
    int GetEntFromClick(GPointDouble* ignored, long flags, unsigned long value, long makePoint, long tolerance,
                        TableSimpleOf<GPointDouble>* points, GPointDouble& result, long* kind, GCompSel** selection,
                        int filter, void* owner);
    GPointDouble& Get3DCoorFromMouse(const GPointDouble& windowPoint, int addTarget, int yUp, int useDepth);
    static VtnPickService* s_PickService;

    // The tree window while detached for a long operation; re-attached and
    // rebuilt by ReattachTree.
    VtnWndTree* DetachTree();
    void ReattachTree(VtnWndTree* tree);

    // --- Clouds from the selection (defined with the components) ---
    // Appends the points of every selected component of the kinds (0x1
    // meshes, 0x2 surface sets, 0x4 polylines and sets, 0x8 points, 0x10
    // clouds, 0x200/0x400/0x800 CAD surfaces) to cloud: meshes and surfaces
    // sampled at step, the others as they are. With keepColours the points
    // keep the colours of their components; colour and pointSize (each
    // optional) receive the sources' average colour and point size. The
    // number of points added.
    int GetCloudFromSel(GCloud& cloud, unsigned long kinds, float step, int keepColours, unsigned long* colour,
                        float* pointSize);
    // One component as a new plain cloud (the caller owns it); null when
    // the component holds no entity.
    GCloud* GetCloudsFromPoly(DPolyhedron* comp, float step, int keepColours, unsigned long* colour, float* pointSize);
    GCloud* GetCloudsFromMultiLine(DMultiLine* comp, float step, int keepColours, unsigned long* colour,
                                   float* pointSize);
    GCloud* GetCloudsFromCloud(DCloud* comp, float step, int keepColours, unsigned long* colour, float* pointSize);
    GCloud* GetCloudsFromSurf(DSurf* comp, float step, int keepColours, unsigned long* colour, float* pointSize);
    GCloud* GetCloudsFromSetMultiLine(DSetMultiLine* comp, float step, int keepColours, unsigned long* colour,
                                      float* pointSize);

    DGroup* m_Root;
    DGroup* m_GroupTemp;
    DGroup* m_GroupCloud;
    DGroup* m_GroupMesh;
    DGroup* m_GroupContour;
    DGroup* m_GroupCAD;
    DGroup* m_GroupTrash;
    DGroup* m_ActiveGroup;
    TableSimpleOf<void> m_SelTreeItems;
    TableSimpleOf<DComp> m_Sel;
    TableSimpleOf<DComp> m_SelComp;
    TableSimpleOf<DCloud> m_SelCloud;
    TableSimpleOf<DLabel> m_SelLabel;
    TableSimpleOf<DMultiLine> m_SelMultiLine;
    TableSimpleOf<DSetMultiLine> m_SelSetMultiLine;
    TableSimpleOf<DPolyhedron> m_SelPoly;
    TableSimpleOf<DSurf> m_SelSurf;
    TableSimpleOf<DPoint> m_SelPoint;
    TableSimpleOf<VtnDT_Edge> m_SelEdge;
    TableSimpleOf<VtnDT_Wire> m_SelWire;
    TableSimpleOf<VtnDT_Surface> m_SelCADSurf;
    uint8_t m_Modified;
    // The names of the components the last ReadBin could not read whole
    // (damaged records), in tree order, unnamed ones as empty texts; only
    // when it took the tree read (a result of 2 with names: the document
    // holds the rest).
    std::vector<VtnString> m_ReadLeftOut;
    TableSimpleOf<UndoAction> m_UndoStack;
    uint32_t m_UndoCursor;
    DCoorSys* m_ActiveCoorSys;
    TableSimpleOf<OpenGLScene> m_Scenes;
    OpenGLScene* m_CurScene;
    OpenGLScene* m_PaintingScene;
    uint8_t m_StopPicking;
    RepresentationType m_Representation;
    unsigned long m_BackColor1;
    unsigned long m_BackColor2;
    unsigned long m_FrameColor;
    int32_t m_BackType;
    uint32_t m_BackTexture;
    VtnWndTree* m_WndTree;
    TableSimpleOf<CommandKey> m_KeyDownKeys;
    TableSimpleOf<CommandKey> m_SysKeyKeys;
    TableSimpleOf<CommandKey> m_LButtonDownKeys;
    TableSimpleOf<CommandKey> m_LButtonUpKeys;
    TableSimpleOf<CommandKey> m_MouseMoveKeys;
    TableSimpleOf<CommandKey> m_RButtonDownKeys;
    TableSimpleOf<CommandKey> m_RButtonUpKeys;
    TableSimpleOf<CommandKey> m_DrawInitKeys;
    TableSimpleOf<CommandKey> m_DrawKeys;
    TableSimpleOf<CommandKey> m_UndoKeys;
    TableSimpleOf<CommandKey> m_RedoKeys;
    TableSimpleOf<CmdNonMod> m_RunningCmds;
    VtnTextureManager* m_TextureMgr;
    void* m_SharedContext;

private:
    DGroup* MakeStandardGroup(uint64_t id, unsigned int nameId);
    // Deletes a component with its tree item and its selection entry.
    void DeleteForGood(DComp* comp);
    void* KindTable(int kind);
};

// Gives the standard groups of a document their preference aspects.
VTNDCOMP_API void VtnApplyStandardGroupAspect(DGroup* group, uint64_t id);
