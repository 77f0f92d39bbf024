#include "app/commands/construction/DevTestCommands.h"

#include <cstdio>

#include "platform/system/VtnOwnerFile.h"
#include "platform/system/VtnRemoveFile.h"
#include "platform/system/VtnTempFile.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {
// The computations these commands call are not part of the program yet.
constexpr bool kOffsetConstrainedAvailable = false;
constexpr bool kReorgExactNormalAvailable = false;
constexpr bool kBestFitAvailable = false;
constexpr bool kFeatureLineToolAvailable = false;
}

bool DevTestCommands::IsEnabled(int id, const DCompTree& doc)
{
    switch (id) {
    case ID_OFFSET:
        return kOffsetConstrainedAvailable && doc.m_SelPoly.m_Count == 2;
    case ID_REORG_NORMALS:
        return kReorgExactNormalAvailable && doc.m_SelPoly.m_Count == 1;
    case ID_REGISTRATION:
        return kBestFitAvailable && doc.m_SelCloud.m_Count >= 2;
    case ID_FEATURE_LINES:
        return kFeatureLineToolAvailable && (doc.m_SelPoly.m_Count == 1 || doc.m_SelSurf.m_Count == 1) &&
               doc.m_SelMultiLine.m_Count <= 1;
    default:
        return true;
    }
}

void DevTestCommands::Update(int id, const DCompTree& doc, VtnCmdUI& ui)
{
    ui.RemoveFromMenu();
    ui.Enable(IsEnabled(id, doc));
}

std::string DevTestCommands::RegistrationReportText(const double matrices[2][12])
{
    std::string text;
    char line[256];
    for (int m = 0; m < 2; ++m) {
        const double* v = matrices[m];
        for (int row = 0; row < 3; ++row) {
            std::snprintf(line, sizeof line, "%lf\t%lf\t%lf\t\n", v[row * 3], v[row * 3 + 1], v[row * 3 + 2]);
            text += line;
        }
        std::snprintf(line, sizeof line, "translate= %lf, %lf, %lf\n", v[9], v[10], v[11]);
        text += line;
    }
    return text;
}

std::string DevTestCommands::WriteRegistrationReport(const double matrices[2][12], const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string path = folder + "/result-XXXXXX";
    const int fd = VtnOpenTempFile(path);
    if (fd < 0)
        return {};
    const std::string text = RegistrationReportText(matrices);
    const bool written = VtnWriteAll(fd, text.data(), text.size());
    if (!VtnCloseFile(fd) || !written) {
        VtnRemoveFile(path);
        return {};
    }
    return path;
}
