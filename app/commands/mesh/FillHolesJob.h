#pragma once
// The work of the fill holes / smooth borders command, apart from its
// window: the selected meshes that have free borders with their border
// loops, the limit-length scale of the slider, the computation on copies
// (the preview), and the application of the results to the document as one
// undo step. The dialog drives it; tests drive it on a document built in
// memory.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

class DCompTree;
class DMultiLine;
class DPolyhedron;
class GMultiLine;
class GPolyhedron;

// The values of the dialog, with the defaults of a first run. The first
// eight are the saved settings (section "DlgFillHoles", keys as named).
struct FillHolesValues {
    int m_Direction = 5;      // 0 X, 1 Y, 2 Z, 3 normal to screen, 4 a direction per hole, 5 3D
    float m_WallThickness = 0.0f;
    int m_LimitLength = 0;
    int m_Unconditionnal = 0;
    int m_WallThicknessBool = 0;
    int m_WhichContour = 2;   // 0 selected contours, 1 limit edge number, 2 all free borders
    int m_CurvFill = 0;
    int m_AddPt = 0;
    int m_EdgePos = 0;        // edge-number slider
    int m_LengthPos = 100;    // length slider
    int m_CurvPos = 100;      // curvature slider, -200 to 400

    // 0; 0.001 to add points only; the tension of curvature filling, never
    // 0 or 0.001 (both become 0.002), which wins over adding points.
    float CurvatureParameter() const;
    // Reads the saved settings, each index clamped to its range.
    void Load();
    void Save() const;
};

class FillHolesJob {
public:
    // String numbers of the command's messages.
    enum : int {
        IdsError = 139,
        IdsAllClosed = 250,
        IdsClosedRemoved = 251,
        IdsProcessing = 252,
        IdsSomeUnchanged = 253
    };
    // The text of a string number: the program's resources when they hold
    // it, else the built-in English text.
    static std::string Text(int id);

    explicit FillHolesJob(DCompTree& doc);
    // Discards the preview and deletes the temporary borders.
    ~FillHolesJob();
    FillHolesJob(const FillHolesJob&) = delete;
    FillHolesJob& operator=(const FillHolesJob&) = delete;

    // Takes the selected meshes that have a free border (the closed ones are
    // dropped, and counted) with their loops, the distinct loop sizes and
    // the length scale, and the selected polylines. false when no mesh is
    // left: string 250 has been shown.
    bool Collect();

    size_t MeshCount() const { return m_Meshes.size(); }
    int Dropped() const { return m_Dropped; }
    // Distinct loop sizes in points, smallest first.
    const std::vector<unsigned long>& Sizes() const { return m_Sizes; }
    // The limit length at a length-slider position: Lmin x factor^pos.
    double LimitLength(int pos) const;
    double Lmin() const { return m_Lmin; }

    // Edge-number preview of mode 1: temporary copies of the loops of at
    // most Sizes()[pos] points in the document's temporary group; an empty
    // preview for pos < 0.
    void ShowEdgePreview(int pos);
    size_t EdgePreviewCount() const { return m_EdgePreview.size(); }

    // Mode 0: borders are picked in the views only when no polyline was
    // selected at the start.
    bool PickingAllowed() const { return m_SelectedContours.empty(); }
    enum PickResult { PickNone = -1, PickRemoved = 0, PickAdded = 1 };
    // The border loop nearest to the clicked point seen along the viewing
    // direction, within tolerance of the line of sight: picked (a temporary
    // copy shown in the document) or, when it already was, unpicked.
    PickResult PickBorder(const GPointDouble& point, const GVector3& viewDirection, double tolerance);
    size_t PickedCount() const { return m_Picked.size(); }
    void ClearPicked();

    // The computation on copies: one result per mesh when it ran through (a
    // mesh whose filling failed gets a fresh copy, its error shown); false
    // after an exception (shown), with the results made so far discarded.
    // When it leaves holes open, a notice tells how many and which limit
    // kept them open.
    bool Compute(const FillHolesValues& values);
    // Of the last computation: the free-border loops it was asked to close
    // and those of them still open in the results.
    int HolesProcessed() const { return m_HolesProcessed; }
    int HolesLeftOpen() const { return m_HolesLeftOpen; }
    bool HasResults() const { return !m_Results.empty() && m_Results.size() == m_Meshes.size(); }
    const std::vector<DPolyhedron*>& Results() const { return m_Results; }
    // The results shown in place of their sources.
    void ShowPreview();
    bool PreviewShown() const { return m_PreviewShown; }
    // Sources shown again, results deleted.
    void DiscardPreview();
    // OK: computes unless a preview covers every mesh, then replaces each
    // changed mesh by its result in one undo step and saves the settings.
    // false when nothing was applied.
    bool Apply(const FillHolesValues& values);

private:
    std::unique_ptr<GMultiLine> BorderPolyline(const FillHolesValues& values) const;
    bool Direction(const FillHolesValues& values, GVector3& direction) const;
    void ClearEdgePreview();
    // How many of a mesh's loops the computation covers (all without a
    // border polyline, else those through one of its points) and how many
    // of those still have a free edge in the result.
    void CountLeftOpen(size_t mesh, const GMultiLine* border, const GPolyhedron& result);
    // The notice of holes left open under the values.
    static std::string LeftOpenText(const FillHolesValues& values, int left, int processed, double limitLength);

    DCompTree& m_Doc;
    std::vector<DPolyhedron*> m_Meshes;
    std::vector<std::unique_ptr<GMultiLine>> m_Loops;  // sorted by size, largest first
    std::vector<std::vector<const GMultiLine*>> m_MeshLoops;  // each mesh's loops
    int m_HolesProcessed = 0;
    int m_HolesLeftOpen = 0;
    std::vector<unsigned long> m_Sizes;
    std::vector<const GMultiLine*> m_SelectedContours;
    double m_Lmin = 0.0;
    double m_Factor = 1.0;
    int m_Dropped = 0;
    std::vector<DMultiLine*> m_EdgePreview;
    struct Picked {
        const GMultiLine* loop;
        DMultiLine* shown;
    };
    std::vector<Picked> m_Picked;
    std::vector<DPolyhedron*> m_Results;
    bool m_PreviewShown = false;
};
