#include "scene/components/DMultiLine.h"

#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompRegistry.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DMultiLine*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DMultiLine* c = dynamic_cast<const DMultiLine*>(comp);
    return c && c->m_Entity;
}

// A polyline of one point is a point component.
DComp* Wrap(GComp* entity)
{
    GMultiLine* line = dynamic_cast<GMultiLine*>(entity);
    if (!line)
        return nullptr;
    if (line->GetNumber() == 1) {
        const GVertex* v = line->GetElm(0);
        DPoint* point = new DPoint(new GPointComp(GPointDouble(v->x, v->y, v->z)));
        delete line;
        return point;
    }
    return new DMultiLine(line);
}

DComp* Make()
{
    return new DMultiLine();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DMULTILINE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_MULTILINE, &Make), VtnRegisterDCompCreator(FB_MULTILINE_OLD, &Make), VtnRegisterEntityWrapper(&Wrap), true);

}  // namespace

DComp* DMultiLine::GetCopy() const
{
    return new DMultiLine(*this);
}

int DMultiLine::SaveBin(FILE* file, int, Thermometer* progress)
{
    return VtnSaveEntityRecord(*this, m_Entity, FB_MULTILINE, file, progress);
}

int DMultiLine::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!m_Entity || !GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_MULTILINE))
        return 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}
