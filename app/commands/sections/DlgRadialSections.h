#pragma once
// DlgRadialSections: the radial sections command (modeless). The selected
// meshes and surface sets are cut by a fan of half-planes that all hold one
// axis, given by two clicked points; optionally the fan becomes a grid of
// closed quadrangles. A marker (the axis and an arc around it) follows in
// the temporary group; Preview shows the result there; OK moves it into the
// contour group as one component, one undo record.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class GMultiLine;
class GPolyhedron;

class DlgRadialSections : public CmdModelessDialog {
public:
    enum : int {
        IDD = 383,
        IDC_NB_SECTIONS = 1262,
        IDC_NB_LABEL = 1542,
        IDC_COMP_PARAL = 1540,
        IDC_MINI_PARAL = 1529,
        IDC_MINI_LABEL = 1543,
        IDC_MAXI_PARAL = 1541,
        IDC_MAXI_LABEL = 1544,
        IDC_DEFINE_AXIS = 1089,
        IDC_PREVIEW = 1066
    };
    enum : int {
        IdsNoResult = 153,
        IdsExtracted = 221,
        IdsNoneDetected = 222,
        IdsRadialSections = 520,
        IdsQuadrangles = 521
    };
    static constexpr int kMarkerPixels = 100;
    static constexpr int kMaxSections = 32766;

    // The command: null (nothing opened) when nothing can be cut.
    static std::unique_ptr<DlgRadialSections> Start(DCompTree& doc);

    explicit DlgRadialSections(DCompTree& doc);
    ~DlgRadialSections() override;

    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnDefineAxis();
    void OnCompParal();
    void OnPreview();
    void UpdateAxisMarker();
    // Cuts every mesh; the preview (if any polyline) in the temporary group.
    void ComputeSections();
    void SaveSettings();
    bool AxisDefined() const;
    // The closed quadrangles between consecutive grid lines, the last line
    // paired with the first; the grid's lines and table are deleted.
    static TableSimpleOf<GMultiLine>* Quadrangles(TableSimpleOf<GMultiLine>* radial);

    DComp* Preview() const { return m_Preview; }
    DMultiLine* AxisMarker() const { return m_Marker; }
    const std::string& Report() const { return m_Report; }
    const TableSimpleOf<GPolyhedron>& Meshes() const { return m_Meshes; }

    GPointDouble m_FirstPoint{0, 0, 0};
    GPointDouble m_SecondPoint{0, 0, 0};
    int m_OrigineZ = 8;
    int m_CompParal = 0;
    float m_OrigineY = 1.0f;
    float m_MaxiParal = 2.0f;

private:
    void LoadSettings();
    void DeletePreview();
    void ShowComputing(bool show);
    void OnStop() override;

    DCompTree& m_Doc;
    DMultiLine* m_Marker = nullptr;
    DComp* m_Preview = nullptr;
    TableSimpleOf<GPolyhedron> m_Meshes;
    std::vector<std::unique_ptr<GPolyhedron>> m_Compounds;
    float m_PreviewWidth = 1.0f;
    std::string m_Report;
};
