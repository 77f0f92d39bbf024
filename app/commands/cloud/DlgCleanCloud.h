#pragma once
// DlgCleanCloud: the clean / separate cloud command. The user draws a
// polygon in a view; pushed along the viewing direction it makes a prism
// that splits every selected cloud into the points inside and outside.
// The split is previewed (Space swaps the highlight between the parts, the
// prism's two faces can be dragged along the direction after rotating the
// view), then the inside points are deleted, the outside points deleted or
// both parts kept. "OK Continue" chains polygons; the whole command is one
// undo step.
//
// The dialog never acts by itself: its buttons post keys to the current
// view, where the command's loops (Run) read them. Validate, Apply and
// Finish are the computation, callable without a window or a loop.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdNonMod.h"

class DCloud;
class DCompTree;
class DPoint;
class DSetMultiLine;
class GCloud;
class GMultiLine;
class OpenGLScene;
struct DAspect;
struct PickEvent;

class DlgCleanCloud : public VtnDialog, public CmdNonMod {
public:
    enum : int {
        IDD = 203,
        IDC_REMOVE_LAST = 3,
        IDC_OK_CONTINUE = 4,
        IDC_DELETE_INSIDE = 244,
        IDC_DELETE_OUTSIDE = 245,
        IDC_KEEP_BOTH = 246,
        IDC_ACTION_GROUP = 3000
    };
    enum : int { DeleteInside = 0, DeleteOutside = 1, KeepBoth = 2 };

    // The preferences the interaction reads; the program keeps them at
    // these values (no key stores them).
    static constexpr int kDispNbPtCloudInteract = 1000000;
    static constexpr unsigned long kColorInteract = 1;  // 1 random, 2 reversed, else a colour
    static constexpr unsigned long kColorHighlight = 0x0000FF;
    static constexpr int kSizeHighlight = 3;
    static constexpr int kSizeNormal = 1;
    static constexpr unsigned long kMarkerColour = 0x0080FF;
    static constexpr float kMarkerSize = 12.0f;

    // The command of the child frame: the dialog and its interaction, until
    // the command ends.
    static void Open(DCompTree& doc);

    explicit DlgCleanCloud(DCompTree& doc);
    ~DlgCleanCloud() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void StopCommand() override;
    void OnRemoveLastPoint();
    void OnOkContinue();

    // The interaction: creates the window (which prepares the clouds), then
    // polygons, previews and applies until the command ends.
    void Run();

    // Point sizes, colours and display budgets of the clouds in work for
    // the interaction; their looks are saved first.
    void PrepareClouds();
    // The split of the clouds in work by the prism of polygon along dir
    // (the polygon is closed and brought onto one plane across dir first).
    // True when the preview follows; false when the command ended (one
    // cloud wholly inside or outside, or a failure of the split).
    bool Validate(const GMultiLine& polygon, const GVector3& dir);
    // Swaps the highlight look between the two parts of every cloud.
    void SwapHighlight();
    // Moves one face of the prism (0 the polygon, 1 its copy) by move,
    // along the direction of the validation only.
    void MoveFace(int face, const GVector3& move);
    // Splits again between the two faces after a face was dragged; false
    // when the command ended on a failure.
    bool SplitBetweenFaces();
    // The action on the previewed parts; then the next polygon (true, after
    // "OK Continue") or the end of the command (false).
    bool Apply();
    // Records what the polygons changed as one undo step and ends the
    // command.
    void Finish();
    // Gives the clouds in work back their entities and looks.
    void RestoreClouds();
    bool Ended() const { return m_Ended; }

    int m_TypeAction = DeleteInside;

    const std::vector<DCloud*>& WorkClouds() const { return m_WorkClouds; }
    const std::vector<DCloud*>& OutsidePreviews() const { return m_OutsidePreviews; }
    const std::vector<DCloud*>& InsidePreviews() const { return m_InsidePreviews; }
    const std::vector<DCloud*>& DiskClouds() const { return m_DiskClouds; }
    float PointSize() const { return m_PointSize; }
    float HighlightSize() const { return m_HighlightSize; }
    bool Swapped() const { return m_Swapped != 0; }
    bool InPreview() const { return m_PreviewMode != 0; }
    DPoint* Marker(int i) const { return m_Markers[i]; }
    const GMultiLine* Face(int i) const;
    DSetMultiLine* Edges() const { return m_Edges; }

private:
    enum class Pass { Next, End, Abandon };
    // One polygon: picking, validation, preview loop and apply.
    Pass RunPass();
    Pass PickPolygon(OpenGLScene*& view);
    Pass PreviewLoop(OpenGLScene* view);
    void Abandon();
    void AddByPlaneRule(const GPointDouble& point);
    void RemoveMarkers();
    void RemovePolygon();
    void ShowValidationButtons(bool polygonReady);
    void SetPreviewStill(DCloud* preview, const GCloud& part, size_t i);
    void DeleteParts();
    void DeleteTemporary(const std::vector<DCloud*>& keep);
    void RebuildEdges();
    void DropCloud(DCloud* cloud);
    bool IsOriginal(const DCloud* cloud) const;
    void PostKey(int key);
    void Failure(const char* text, bool restore);

    std::vector<DCloud*> m_OrigClouds;
    std::vector<DCloud*> m_WorkClouds;
    std::vector<GCloud*> m_SavedEntities;
    std::vector<GCloud*> m_OutsideParts;
    std::vector<DCloud*> m_OutsidePreviews;
    std::vector<GCloud*> m_InsideParts;
    std::vector<DCloud*> m_InsidePreviews;
    float m_PointSize = 0.0f;
    float m_HighlightSize = 0.0f;
    std::vector<std::unique_ptr<DAspect>> m_SavedAspects;
    short m_Continue = 0;
    short m_Swapped = 0;
    unsigned char m_PreviewMode = 0;
    unsigned char m_OwnsParts = 1;
    // Left out of the command: their points live in the cloud file, which
    // the split cannot cut.
    std::vector<DCloud*> m_DiskClouds;

    // The interaction's scene objects, in the temporary group.
    DPoint* m_Markers[2] = {nullptr, nullptr};
    DSetMultiLine* m_Faces = nullptr;  // the polygon and its copy
    DSetMultiLine* m_Edges = nullptr;  // the lateral edges once a face moved
    GMultiLine* m_Polygon = nullptr;   // owned by m_Faces
    GVector3 m_Off;                    // the view direction times its scale / 100
    float m_DMax = 0.0f;
    GVector3 m_Dir;                    // the viewing direction at validation
    std::string m_OkText;              // button 1's text before "Preview"
    bool m_OkTextStored = false;
    bool m_Ended = false;
};
