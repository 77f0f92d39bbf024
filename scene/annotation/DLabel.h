#pragma once
// DLabel: the display component of a 3D annotation: an anchor point of the
// scene with a text box joined to it by a leader line. The box shows the
// label's text and its information rows (LabelInfo), graded against their
// tolerance bands. Where the box sits in each view is computed by the
// overlay pass (DrawInit and Draw, run from the document's drawing hooks)
// and kept per view, for up to eight views.
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DPoint.h"
#include "scene/document/DComp.h"

struct CommandKey;
class DLabelBatch;

// The kind of label a label dialog was opened for.
enum LabelType : int32_t { LABELTYPE_DEFAULT = 0 };

class VTNDCOMP_API DLabel : public virtual DComp {
public:
    enum : int { MaxViews = 8, LayoutCount = 5 };
    // The headline value that means "none".
    static constexpr float NoHeadline = 1e10f;
    // The deviation argument of AddInfo that asks for reference - measured.
    static constexpr double ComputeDeviation = 1e10;

    DLabel();
    DLabel(const GPointDouble& anchor, float tolMax, float tolMin);
    // Copies everything but the attached component (the copy has none).
    DLabel(const DLabel& other);
    DLabel& operator=(const DLabel& other);
    ~DLabel() override;

    // Replaces the first row of the kind (the last row takes its place)
    // and appends the new one, shown; deviation ComputeDeviation means
    // reference - measured. The new row's index, or -2 on an exception.
    int AddInfo(LabelInfoType type, double ref, double meas, float tolMax, float tolMin, double dev);
    // Rows X, Y and Z from the reference and measured points.
    void ConvertDataToXYZInfo();

    // Grades value against the band: 5 "++++ !" above (red), -5 "- - - - !"
    // below (cyan), else 0 to +-4 by its distance from the band's middle.
    // The OpenGL colour is set only out of the band.
    static VtnString GetNote(float tolMin, float tolMax, double value, int html, int* grade);
    // The same text and grade without touching the OpenGL colour.
    static VtnString GradeText(float tolMin, float tolMax, double value, int* grade, int html = 0);
    // Label numbers ascending, for tables of DLabel pointers.
    static int Compare(const void* a, const void* b);

    // Text and box colours by the view's background (light when nearer
    // than 217.6 to white).
    static unsigned long GetDefCol(const OpenGLScene* view);
    static unsigned long GetDefColBack(const OpenGLScene* view);
    static void SetDefCol(const OpenGLScene* view, unsigned long colour);
    static void SetDefColBack(const OpenGLScene* view, unsigned long colour);
    static bool IsLightBackground(const OpenGLScene* view);

    // --- Component operations ---
    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void SetVisible(bool undo, const OpenGLScene* view) override;
    void SetInvisible(bool undo, const OpenGLScene* view) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // The body of a version-4 record (after the block header), and its
    // reader for versions 1 to 4 within limit bytes: 0, 2 short, 3 version.
    int WriteBody(FILE* file, Thermometer* progress);
    int ReadBody(FILE* file, int64_t limit, Thermometer* progress);

    // --- Overlay pass ---
    // The two drawing hooks; the key's data is the document.
    static void DrawInit(CommandKey* key);
    static void Draw(CommandKey* key);
    // Places one box per label of the view's table along the viewport's
    // borders; boxes and leaders receive the boxes' lower-left corners and
    // the leader ends in label order. The total capacity of the sides.
    static int PlaceBoxes(OpenGLScene* view, int type, int n, double H, double W, double e, double f, double s,
                          std::vector<GPointDouble>& boxes, std::vector<GPointDouble>& leaders);
    // The same on the boxes' heights and their common width.
    static int PlaceBoxes(const std::vector<double>& heights, double w, double H, double W, double e, double f,
                          double s, std::vector<GPointDouble>& boxes, std::vector<GPointDouble>& leaders);
    // Box size in a layout; 1 for a type outside 0..4.
    int GetBoxSize(int type, const OpenGLScene* view, double* width, double* height) const;
    // Draws the box content of a layout with the box's lower-left corner at
    // the model-view origin.
    void DrawBox(int type, OpenGLScene* view);
    // The same into a batch, the box's lower-left corner at the batch's
    // origin, in the batch's colour and line width.
    void DrawBox(int type, OpenGLScene* view, DLabelBatch& batch);
    // The slot of a view among its document's views (0..7), or -1.
    static int ViewIndex(const OpenGLScene* view);
    // The labels the last overlay pass laid out in a view slot.
    static TableSimple& LaidOut(int slot);

    // Rows that are shown.
    int ShownCount() const;
    // The attached component (owned); replaces and deletes the former one.
    void SetAttached(DComp* comp);
    DComp* GetAttached() const { return m_Attached; }

    float m_BoxPos[MaxViews][3];
    float m_AnchorScreen[3];
    float m_LeaderEnd[MaxViews][3];
    TableSimple* m_ViewTables[MaxViews];
    uint32_t* m_ViewFlags[MaxViews];
    double m_RefPoint[3];
    double m_MeasPoint[3];
    DPoint m_AnchorComp;
    double m_Deviations[3];
    float m_Headline;
    TableSimpleOf<LabelInfo> m_Infos;
    float m_TolMax;
    float m_TolMin;
    int32_t m_Number;
    int32_t m_LabelType;
    int32_t m_LayoutTypes[MaxViews];
    VtnString m_Text;

private:
    void InitFields();
    void CopyFields(const DLabel& other);
    void ClearInfos();
    void Register(OpenGLScene* view, int slot);
    void Unregister(OpenGLScene* view, int slot);
    void DrawLayout(int type, OpenGLScene* view, double w, double h, DLabelBatch& batch);
    // Leader, box and background into the batch.
    void AddLeaderAndBox(OpenGLScene* view, int slot, int type, bool background, DLabelBatch& batch);

    // The batch of the running overlay pass; null outside it.
    static DLabelBatch* s_PassBatch;

    DComp* m_Attached;
};
