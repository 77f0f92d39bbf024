#pragma once
// The polyline export command: the polylines of the selected polyline
// components, then those of the selected polyline sets, into one file.
#include <string>

class DCompTree;

class CmdExportPolylines {
public:
    explicit CmdExportPolylines(DCompTree* doc) : m_Doc(doc) {}

    bool IsEnabled() const;
    void OnExportPolylines();
    void ExportPolylines(const std::string& path);

private:
    DCompTree* m_Doc;
};
