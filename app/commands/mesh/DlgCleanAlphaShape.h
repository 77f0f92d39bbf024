#pragma once
// DlgCleanAlphaShape: the find contour restrictions command (modeless). Seen
// along a direction, the triangles whose circumscribed circle is too large
// are trimmed from the selected meshes (the core alpha shape), so that a
// mesh built over a concave outline follows it instead of its convex hull.
// One slider chooses the threshold on a logarithmic scale: absolute radii to
// the left of a neutral middle band, relative thresholds to its right. The
// restricted meshes are previewed in place of their sources; OK replaces the
// changed ones in one undo step.
//
// Opened by the 2D mesh creation, the direction is the meshing direction
// and cannot change. Opened by the clean / separate dialog (its parent), no
// mesh is made: the border triangles of the parent's meshes are marked in
// the parent's selection mode, the parent being disabled meanwhile.
#include <memory>
#include <string>

#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DlgCleanSeparate;
class DPolyhedron;
class GPolyhedron;
class GTriangle1;

class DlgCleanAlphaShape : public CmdModelessDialog {
public:
    enum : int {
        IDD = 353,
        IDC_GROUP_DIRECTION = 1120,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DIR_NONE = 1119,
        IDC_SLIDER = 1117,
        IDC_THRESHOLD = 1118,
        IDC_ABSOLUTE = 1121,
        IDC_RELATIVE = 1122
    };
    enum : int {
        IdsError = 139,
        IdsProcessing = 252,
        IdsSomeUnchanged = 253,
        IdsRelative = 299,
        IdsNoRestriction = 300,
        IdsAbsolute = 301,
        IdsUnsuitable = 302
    };
    enum : int { NoDirection = 4, FixedDirection = -1 };
    static constexpr int kSliderMax = 1000;
    static constexpr int kMiddleBand = 2;  // half-width of the neutral band, in percent
    static constexpr float kRelativeMax = 8.0f;
    // The neutral band: positions from BandLow to BandHigh compute nothing.
    static constexpr int BandLow = (100 - kMiddleBand) * kSliderMax / 200;   // 490
    static constexpr int BandHigh = (100 + kMiddleBand) * kSliderMax / 200;  // 510

    // The command: the selected meshes; direction (the 2D mesh creation's)
    // fixes the view direction. Null when no selected mesh has a triangle.
    static std::unique_ptr<DlgCleanAlphaShape> StartContourRestrictions(DCompTree& doc, const GVector3* direction);
    // The same, the dialog owning itself from here (the menu command and the
    // 2D mesh creation's hook); null when nothing opened.
    static DlgCleanAlphaShape* Open(DCompTree& doc, const GVector3* direction);

    DlgCleanAlphaShape(DCompTree& doc, DlgCleanSeparate* parent = nullptr);
    ~DlgCleanAlphaShape() override;

    // Takes the sources and opens the window; false (nothing opened) when
    // there is no mesh with triangles.
    bool Start(const GVector3* direction);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnDirection();
    void OnThreshold();
    void ShowThreshold();
    // 1 when a triangle faces away along the direction (or on a failure).
    int TestDirection();
    void ComputeRadiusRange();
    void Compute();
    void ShowPreview();
    void HidePreview();

    // The threshold of slider position p: absolute below the band (from
    // rmin at 0 to rmax at BandLow - 1), relative (negative) above it; 0
    // inside the band.
    static float AlphaOf(int p, float rmin, float rmax);
    static bool InBand(int p) { return p >= BandLow && p <= BandHigh; }
    static std::string Text(int id);

    int m_Direction = NoDirection;  // 0 X, 1 Y, 2 Z, 3 screen, 4 none, -1 fixed
    int m_Position = kSliderMax / 2;
    std::string m_ThresholdText;

    float SmallestRadius() const { return m_RadiusMin; }
    float LargestRadius() const { return m_RadiusMax; }
    float Alpha() const { return m_Alpha; }
    const TableSimpleOf<DPolyhedron>& Sources() const { return m_Sources; }
    const TableSimpleOf<DPolyhedron>& Previews() const { return m_Previews; }
    const TableSimpleOf<GTriangle1>& Marked() const { return m_Marked; }

private:
    // The direction of the choice; false for none.
    bool DirectionVector(GVector3& out);
    void DeletePreviews();
    void OnStop() override;

    DCompTree& m_Doc;
    DlgCleanSeparate* m_Parent;
    TableSimpleOf<GPolyhedron> m_Meshes;
    TableSimpleOf<DPolyhedron> m_Sources;
    TableSimpleOf<DPolyhedron> m_Previews;
    TableSimpleOf<GTriangle1> m_Marked;
    GVector3 m_FixedDirection;
    float m_Alpha = 0.0f;
    float m_RadiusMin = 0.0f;
    float m_RadiusMax = 0.0f;
    int m_LastPosition = -1;
};
