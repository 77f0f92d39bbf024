#pragma once
// The open and save file dialogs. The command gives the filter in its own
// form ("Text (*.txt)|*.txt||"), a default extension, a first file name, a
// title and options (OFN_...); DoModal returns IDOK or IDCANCEL, and the
// chosen paths and the 1-based index of the chosen filter can be read after.
// A name typed without an extension in a save dialog gets the chosen
// filter's extension, or else the default extension.
#include <string>
#include <vector>

#include "platform/ui/VtnUiIds.h"

struct VtnFileDialogRequest {
    bool open = true;
    std::string defaultExt;     // without the dot
    std::string fileName;       // first file name (may hold a folder)
    unsigned flags = 0;
    std::string filter;         // the command's form
    std::string title;
    std::string initialFolder;
    int filterIndex = 1;        // 1-based, chosen at opening

    // Results.
    std::vector<std::string> paths;
    int chosenFilter = 1;
};

class VtnFileDialog {
public:
    VtnFileDialog(bool openFileDialog, std::string defaultExt = {}, std::string fileName = {}, unsigned flags = 0,
                  std::string filter = {});

    void SetTitle(const std::string& title) { m_request.title = title; }
    void SetInitialFolder(const std::string& folder) { m_request.initialFolder = folder; }
    void SetFilterIndex(int index) { m_request.filterIndex = index; }
    const VtnFileDialogRequest& Request() const { return m_request; }

    int DoModal();

    // The first chosen path, its parts, and all chosen paths.
    std::string GetPathName() const;
    std::string GetFileName() const;  // name with extension
    std::string GetFileExt() const;   // extension without the dot
    std::string GetFileTitle() const; // name without extension
    std::string GetFolderPath() const;
    const std::vector<std::string>& GetPathNames() const { return m_request.paths; }
    int GetFilterIndex() const { return m_request.chosenFilter; }

private:
    VtnFileDialogRequest m_request;
};
