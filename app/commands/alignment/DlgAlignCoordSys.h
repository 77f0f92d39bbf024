#pragma once
// DlgAlignCoordSys: "Align Coordinate System" (modeless). The user builds a
// coordinate system on the data (an origin, a main axis and a second axis,
// each from a clicked point, a polyline segment or a surface normal, or one
// of the initial axes; typed offsets move the origin along the built axes)
// and the selected components move so that it comes onto the reference:
// the document's active local system when there is one, else the world
// frame. Its preview hides the sources without an undo record; OK applies
// first, then writes the matrix file and the stored system.
#include <memory>
#include <string>

#include "app/commands/alignment/CoorSysBuilder.h"
#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DCoorSys;

class DlgAlignCoordSys : public CmdModelessDialog {
public:
    enum : int { IDD = 324, IDC_PREVIEW = 3 };

    static std::unique_ptr<DlgAlignCoordSys> Start(DCompTree& doc);

    explicit DlgAlignCoordSys(DCompTree& doc);
    ~DlgAlignCoordSys() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // False when the preview failed (the command then ends).
    bool OnPreview();
    void CancelPreview();
    // The transform that brings the built system onto the reference.
    Matrix3x4 Transform() const;

    DCoorSys* Built() const { return m_Builder.Built(); }
    DCoorSys* Reference() const { return m_Reference; }

    TransformFrame m_Frame;
    CoorSysBuilder m_Builder;

private:
    // The previews and the picks given up, the views repainted.
    void OnStop() override;

    DCompTree& m_Doc;
    DCoorSys* m_Reference;
};
