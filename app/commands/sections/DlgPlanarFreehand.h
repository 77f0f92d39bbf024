#pragma once
// DlgPlanarFreehand: the freehand planar section (a small modeless panel
// that drives a picking loop in the view). Each click on the selected
// meshes or CAD surfaces adds a point; the section by the best plane of the
// points is recomputed and shown. OK (or Enter) stores the section, one undo
// record; "OK Continue" stores it and starts a new one; Backspace drops the
// last point; Escape or Cancel discard everything. Stores no settings.
#include <memory>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DPoint;
class DSetMultiLine;
class GPolyhedron;

class DlgPlanarFreehand : public CmdModelessDialog {
public:
    enum : int { IDD = 1080, IDC_OK_CONTINUE = 3, IDC_TEXT = 3201 };
    enum : int { IdsSetOfSections = 155, IdsSection = 156 };

    // The command: the dialog on the heap, its picking loop run; it returns
    // when the picking ends, the dialog gone.
    static void Command(DCompTree& doc);

    explicit DlgPlanarFreehand(DCompTree& doc);
    ~DlgPlanarFreehand() override;

    // Gathers the meshes, shows the panel and runs the picking loop; the
    // dialog is deleted on every way out.
    void Run();
    void OnOK() override;
    void OnOKContinue();

    const std::vector<DPoint*>& Points() const { return m_Points; }
    DSetMultiLine* Preview() const { return m_Preview; }
    GPolyhedron* Mesh() const { return m_Mesh; }

private:
    bool GatherMeshes();
    void Recompute();
    void DeletePreview();
    void DeletePoints();
    void OnStop() override;

    DCompTree& m_Doc;
    std::vector<DPoint*> m_Points;
    DSetMultiLine* m_Preview = nullptr;
    DComp* m_Source = nullptr;
    GPolyhedron* m_Mesh = nullptr;
    std::unique_ptr<GPolyhedron> m_Merged;
    bool m_Chain = false;
    int m_Continue = 0;
};
