// The colour scale inside an aspect: deep copies, deletion and its body in a
// component's common record.
#include "core/runtime/ReadWrite.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/document/DAspect.h"
#include "scene/document/DGroup.h"

ColorGradient* VtnCopyColorScale(const ColorGradient* scale)
{
    return scale ? new ColorGradient(*scale) : nullptr;
}

void VtnDeleteColorScale(ColorGradient* scale)
{
    delete scale;
}

int VtnSaveColorScaleBody(FILE* file, ColorGradient* scale)
{
    if (!scale)
        return 1;
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    return scale->BinSaveBody(stream, nullptr, error) == 0 ? 0 : 1;
}

int VtnReadColorScaleBody(FILE* file, ColorGradient*& scale)
{
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    ColorGradient* read = new ColorGradient();
    // No further than the end of the component's block.
    const int64_t end = DGroup::ReadBoundsEnd();
    const off_t here = ::ftello(file);
    short result;
    if (end != INT64_MAX && here >= 0)
        result = read->BinRead(stream, nullptr, error, static_cast<uint64_t>(end > here ? end - here : 0));
    else
        result = read->BinRead(stream, nullptr, error);
    if (result != 0) {
        delete read;
        return result;
    }
    scale = read;
    return 0;
}
