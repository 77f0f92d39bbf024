#include "scene/components/DCoorSys.h"

#include "core/runtime/ReadWrite.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DCoorSys*>(comp);
}

DComp* Make()
{
    return new DCoorSys();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DCOORSYS, DCompKindInfo{&As, nullptr, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_COOR_SYS, &Make), true);

double* Coefficient(Matrix3x4& m, int i)
{
    double* all[12] = {&m.R.m00, &m.R.m01, &m.R.m02, &m.R.m10, &m.R.m11, &m.R.m12,
                       &m.R.m20, &m.R.m21, &m.R.m22, &m.t.x,   &m.t.y,   &m.t.z};
    return all[i];
}

}  // namespace

DCoorSys::~DCoorSys()
{
    if (m_Document && m_Document->m_ActiveCoorSys == this)
        m_Document->m_ActiveCoorSys = nullptr;
}

DComp* DCoorSys::GetCopy() const
{
    return new DCoorSys(*this);
}

int DCoorSys::GetBoundingBox(GPointDouble& min, GPointDouble& max, int, const OpenGLScene*)
{
    min = max = GPointDouble(m_Frame.t.x, m_Frame.t.y, m_Frame.t.z);
    return 0;
}

int DCoorSys::SaveBin(FILE* file, int, Thermometer* progress)
{
    FileBlocWrite block(file, FB_COOR_SYS);
    const uint8_t version = 1;
    bool ok = std::fwrite(&version, 1, 1, file) == 1 && SaveBinCommon(file, 0, progress) == 0;
    for (int i = 0; ok && i < 12; ++i) {
        unsigned char b[8];
        StoreLittleEndian<double>(b, *Coefficient(m_Frame, i));
        ok = std::fwrite(b, 1, 8, file) == 8;
    }
    return block.Close() == 0 && ok ? 0 : 1;
}

int DCoorSys::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return 2;
    if (version != 1)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    for (int i = 0; i < 12; ++i)
        if (!FileBlocRead::ReadValue(file, *Coefficient(m_Frame, i)))
            return 2;
    return 0;
}

void DCoorSys::operator+=(const GVector3& translation)
{
    m_Frame.t = m_Frame.t + translation;
}

void DCoorSys::operator*=(const Matrix3x4& transform)
{
    m_Frame = transform * m_Frame;
}
