// DMIS measurement files (".dms"): the points of the point lines after the
// first output text statement, and the writer of point sets.
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "core/cloud/CloudFileUse.h"
#include "core/cloud/CloudPointFile.h"
#include "core/cloud/CloudTextScan.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/TextLineReader.h"
#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"

namespace {

// The name goes inside a quoted text statement that measuring software
// runs: without quotes and line breaks it cannot end the text early or
// start a statement of its own.
std::string StatementText(const VtnString& name)
{
    const std::string utf8 = name.ToUtf8();
    std::string kept;
    kept.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F || c == '\'' || c == '"')
            continue;
        // U+0085, U+2028 and U+2029 break lines too.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x85) {
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
            i += 2;
            continue;
        }
        kept.push_back(static_cast<char>(c));
    }
    return kept;
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = "";
    if (localtime_r(&now, &local) && std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &local) > 0)
        return text;
    return std::string();
}

}  // namespace

void GCloud::LoadCloudDmis(VtnString path)
{
    TextLineReader text(path);
    CloudTextScan::RefuseBinary(text, path);
    long nearIndex = -1;
    bool started = false;
    std::string_view line;
    while (text.Next(line)) {
        if (!started) {
            started = TextLineReader::StartsWith(line, "TEXT/OUTFIL");
            continue;
        }
        if (line.empty() || line[0] != '/')
            continue;
        // A point and its direction: exactly six numbers.
        double v[7];
        if (CloudTextScan::Leading(line, v, 7) == 6)
            AddPointDensity(GPointDouble(v[0], v[1], v[2]), nearIndex, 0);
    }
}

long GCloud::SaveDmis(VtnString path, VtnString name, short append, Thermometer* progress)
{
    const std::unique_ptr<TextLineWriter> out = CloudPointFile::CreateText(path, append != 0);
    if (!out)
        return 1;
    try {
        const CloudFileUse use(*this);
        const unsigned long n = GetNumber();
        ThermProgress steps(progress, VtnString("Exporting Dmis point cloud file..."), static_cast<unsigned int>(n));
        const std::string comments[4] = {StatementText(name), std::string(), LocalTimeText(),
                                         "7 4 3 0.000 110 8 0 0"};
        for (int k = 0; k < 4; ++k) {
            out->Text("TEXT/OUTFIL,'(").Char(static_cast<char>('a' + k)).Text(") ");
            out->Text(comments[k]).Text("'\n");
        }
        out->Text("UNITS/MM,ANGDEC\n");
        out->Text("SNSDEF/PROBE, 333.1551, 480.3269, -140.6690, 0.0532034, -0.0970167, 0.9938597 0\n");
        for (unsigned long i = 0; i < n; ++i) {
            steps.Progress(1.0, 2);
            const GPointDouble p = GetPoint(i);
            out->Format("/ %11f,%11f,%11f,          0,          0,          1\n", p.x, p.y, p.z);
        }
        out->Text("ENDAT\n\n");
        out->Close();
    } catch (...) {
        return 4;
    }
    return 0;
}
