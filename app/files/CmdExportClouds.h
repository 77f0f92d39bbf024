#pragma once
// The cloud export command: the selected clouds written by extension, one
// file per cloud (named after each cloud) or, for .pts and .dms, all into the
// chosen file. ExportClouds is the work on the document's selection.
#include <string>
#include <vector>

class DCompTree;

class CmdExportClouds {
public:
    explicit CmdExportClouds(DCompTree* doc) : m_Doc(doc) {}

    // Enabled when a cloud is selected.
    bool IsEnabled() const;
    void OnExportClouds();
    void ExportClouds(const std::string& path, int filter);

    // Each cloud's share of the progress: its points over all points.
    static std::vector<float> Shares(const std::vector<unsigned long>& counts);

private:
    DCompTree* m_Doc;
};

// Asks string 165 before objects go to files of their own; true on Yes.
bool VtnAskSeveralObjects();
// Tells the user that no writer takes the typed extension.
void VtnTellUnknownExtension(const std::string& ext);
