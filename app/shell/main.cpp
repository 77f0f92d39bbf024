// The program's entry point. "--help" and "--version" are answered before
// the window toolkit starts (no display needed); otherwise the application
// object does the rest.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/shell/ProgramInfo.h"
#include "app/shell/VortanaAppliApp.h"
#include "platform/system/VtnModulePath.h"

wxIMPLEMENT_APP_NO_MAIN(VortanaAppliApp);

namespace {
const char kAnchor[] = "Vtnapp60";
}

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    std::string text;
    if (ProgramInfo::Answer(args, VortanaAppliApp::FindHelpFile(VtnModulePathOf(kAnchor)), text)) {
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return wxEntry(argc, argv);
}
