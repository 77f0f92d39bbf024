#pragma once
// DlgConvertToCloud: the options of the extract and merge cloud commands:
// how points come from meshes (vertices only, or sampled at a spacing) and
// which kind of cloud to make (plain, or keeping colours and values). Each
// group is shown only when the command has something to ask there.
#include <string>

#include "platform/ui/VtnDialog.h"

class DlgConvertToCloud : public VtnDialog {
public:
    enum : int {
        IDD = 209,
        IDC_SAMPLING = 243,
        IDC_VERTICES_ONLY = 1249,
        IDC_SAMPLED = 1250,
        IDC_PLAIN = 1251,
        IDC_TEXTURED = 1252,
        IDC_TYPE_GROUP = 1253,
        IDC_EXTRACT_GROUP = 1254
    };

    explicit DlgConvertToCloud(std::string caption);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    float m_SamplingDistance = 0.0f;
    int m_CloudType = 0;     // saved: 0 plain, 1 colours and values kept
    int m_ExtractMode = 0;   // 0 vertices only, 1 sampled
    std::string m_Caption;
    bool m_ShowExtraction = true;
    bool m_ShowCloudType = true;
};
