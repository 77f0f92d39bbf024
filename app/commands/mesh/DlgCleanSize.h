#pragma once
// DlgCleanSize: the selection of facets by size, over the clean / separate
// mesh dialog. Two logarithmic sliders set a band of longest-edge lengths;
// each move of a slider takes the band's triangles out of the host's
// selection (adds them when the host's selection mode is 2), after undoing
// the pass before. Cancel gives back the selection it started from.
#include <string>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DlgCleanSeparate;
class GPolyhedron;
class GTriangle1;

class DlgCleanSize : public CmdModelessDialog {
public:
    enum : int { IDD = 160, IDC_LOWER = 1049, IDC_LOWER_LABEL = 1051, IDC_UPPER = 1050, IDC_UPPER_LABEL = 1053 };

    // Made by the host, which keeps a pointer to it until it goes: the
    // dialog deletes itself when its window closes.
    DlgCleanSize(DCompTree& doc, DlgCleanSeparate* host);
    ~DlgCleanSize() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    float MinSize() const { return m_MinSize; }
    float MaxSize() const { return m_MaxSize; }
    float Lower() const { return m_Lower; }
    float Upper() const { return m_Upper; }
    const TableSimpleOf<GTriangle1>& Changed() const { return m_Changed; }
    // A slider moved (pos read from the controls): its bound and label, then
    // the filter pass.
    void OnSlider();

    // The filter pass: the previous pass (changed) undone, then every
    // triangle of meshes whose bit 0 differs from the mode's target (1 in
    // mode 2, else 0) and whose longest edge lies strictly inside
    // (lower, upper), or outside it when upper < lower, takes the target
    // and is listed in changed. Equal bounds match nothing.
    static void Filter(TableSimpleOf<GPolyhedron>& meshes, int mode, float lower, float upper,
                       TableSimpleOf<GTriangle1>& changed);
    // Flips back the triangles of changed and empties it.
    static void UndoPass(TableSimpleOf<GTriangle1>& changed);

private:
    float Bound(int pos) const;

    DlgCleanSeparate* m_Host;
    float m_MinSize = 1e38f;
    float m_MaxSize = 0.0f;
    float m_Lower = 0.0f;
    float m_Upper = 0.0f;
    int m_SliderRange = 1000;
    double m_StepFactor = 1.0;
    TableSimpleOf<GTriangle1> m_Changed;
    int m_PosLower = 1000;
    int m_PosUpper = 0;
};
