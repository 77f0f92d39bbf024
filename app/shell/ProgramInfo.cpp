/*
 * Assembles the text the program prints for a help or version request. Answer scans the arguments
 * and hands the first request it recognises to Usage or VersionText, so nothing is built on a
 * normal start; the functions keep no state between calls.
 */
#include "app/shell/ProgramInfo.h"

#include "app/shell/VersionInfoMap.h"
#include "scene/document/CIniFile.h"

std::string ProgramInfo::VersionText()
{
    const VersionInfoMap& v = VersionInfoMap::Program();
    std::string text = v.Value("ProductName") + " " + v.Value("ProductVersion") + " (" + v.Value("InternalName") +
                       ", file version " + v.Value("FixedFileVersion") + ")\n";
    text += "3DVortana Library Version " + VtnLibraryVersionText() + "\n";
    return text;
}

std::string ProgramInfo::Usage(const std::string& helpFile)
{
    std::string text =
        "Usage: Vtnapp60 [option] [project.vtn ...]\n"
        "Turns 3D scans into usable geometry: imports point clouds and meshes, cleans\n"
        "and meshes clouds, repairs, reduces and edits meshes, cuts sections, aligns and\n"
        "inspects, and exports points, polylines, meshes and CAD files. Each project\n"
        "named opens in a page of its own; without one an empty project starts.\n"
        "\n"
        "Options:\n"
        "  -h, --help          show this text and exit\n"
        "  --version           show the version and exit\n"
        "  -nologo             start without the splash window\n"
        "  -sc2, -Tsc2, -Dsc2  accepted and ignored (also written with \"/\")\n"
        "\n"
        "Settings (preferences, dialogs, recent files, look):\n  " + CIniFile::ProfilePath() + "\n"
        "Settings shared by the dialogs saved to file, and the language:\n  " + CIniFile::SettingsFilePath() + "\n"
        "Help: " + (helpFile.empty() ? std::string("not found (file Index.htm)") : helpFile) + "\n";
    return text;
}

bool ProgramInfo::Answer(const std::vector<std::string>& args, const std::string& helpFile, std::string& text)
{
    // Starts at 1 because the first argument is the program name. The earliest request wins:
    // "--version --help" gives the version.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only a whole argument matches, so project names and other options are passed over.
        if (a == "--help" || a == "-h" || a == "-?" || a == "/?") {
            text = Usage(helpFile);
            return true;
        }
        if (a == "--version") {
            text = VersionText();
            return true;
        }
    }
    // Here text is left as the caller gave it.
    return false;
}
