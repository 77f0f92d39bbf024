#pragma once
// The polyline import command: each chosen file becomes one component (a
// point for a single one-point polyline, a polyline, or a polyline set), all
// of one run as one undo step. ImportPolylines is the work.
#include <string>
#include <vector>

class DCompTree;

class CmdImportPolylines {
public:
    explicit CmdImportPolylines(DCompTree* doc) : m_Doc(doc) {}

    void OnImportPolylines();
    void ImportPolylines(const std::vector<std::string>& paths);

private:
    DCompTree* m_Doc;
};
