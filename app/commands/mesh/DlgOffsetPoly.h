#pragma once
// DlgOffsetPoly: the offset mesh command (modeless). For every selected mesh
// a new mesh at a distance along the vertex normals (or on the other side),
// previewed beside the sources; OK inserts the offsets as new meshes named
// "Offset <name>", one undo step. A mesh whose offset fails gets no preview
// and no result: the failures are named in one message.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DPolyhedron;

class DlgOffsetPoly : public CmdModelessDialog {
public:
    enum : int { IDD = 253, IDC_DISTANCE = 1247, IDC_OTHER_SIDE = 1246, IDC_UNBUCKLE = 1788, IDC_PREVIEW = 1066,
                 IDC_DISTANCE_LABEL = 3801 };
    enum : int { IdsOffsetName = 257, IdsFailed = 3802 };

    // The command: null when no mesh is selected.
    static std::unique_ptr<DlgOffsetPoly> Start(DCompTree& doc);
    // The menu's handler (also the chooser's): the dialog lets go of itself.
    static void Command(DCompTree& doc);

    explicit DlgOffsetPoly(DCompTree& doc);
    ~DlgOffsetPoly() override;

    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnPreView();
    void ComputePreview();
    void ShowPreview();
    void DiscardPreview();

    // One per source whose offset succeeded, with its source.
    struct Preview {
        DPolyhedron* source;
        DPolyhedron* result;
    };
    const std::vector<Preview>& Previews() const { return m_Previews; }
    bool Computed() const { return m_Computed; }

    float m_Distance = 0.0f;
    int m_OtherSide = 0;
    int m_Unbuckle = 0;

private:
    void OnStop() override;

    DCompTree& m_Doc;
    TableSimpleOf<DPolyhedron> m_Sources;
    std::vector<Preview> m_Previews;
    bool m_Computed = false;
    bool m_Writing = false;
};
