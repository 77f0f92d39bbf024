#pragma once
// DlgTranslation: "Translation" (modeless). The selected components move
// along the vector from a first to a second clicked point, by the distance
// between them or by a typed length; with copies, copy k lies k vectors
// away. The vector is drawn as an arrow in the temporary group.
#include <memory>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;

class DlgTranslation : public CmdModelessDialog {
public:
    enum : int { IDD = 168, IDC_DEFINE = 1089, IDC_REVERSE = 1090, IDC_SET_LENGTH = 1096, IDC_LENGTH = 1097 };

    static std::unique_ptr<DlgTranslation> Start(DCompTree& doc);

    explicit DlgTranslation(DCompTree& doc);
    ~DlgTranslation() override;

    void OpenModeless();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnDefinePoints();
    void OnReversePoints();
    void OnSetLengthCheck();
    void OnValueChange();
    void UpdateVectorDisplay();
    // False when the preview failed (the command then ends).
    bool OnPreview();
    // The move of one instance.
    GVector3 Vector() const;
    void SetPoints(const GPointDouble& first, const GPointDouble& second);

    DMultiLine* Display() const { return m_Display; }

    TransformFrame m_Frame;
    GPointDouble m_FirstPoint;
    GPointDouble m_SecondPoint;
    float m_Length = 0.0f;
    double m_TypedLength = 0.0;
    int m_SetLength = 0;

private:
    void LoadSettings();
    void SaveSettings();
    // The previews and the picks given up, the views repainted.
    void OnStop() override;

    DCompTree& m_Doc;
    DMultiLine* m_Display = nullptr;
};
