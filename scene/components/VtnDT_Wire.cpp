/*
 * Presents a CAD wire as a scene component with its own colour, drawn and picked by VtnDT_Curve
 * through m_Object. The base constructor loads the CAD functions before the wire preferences are
 * applied, so InitGraphicParam here can leave that out. A copy is detached from any parent so that
 * the new component owns it.
 */
#include "scene/components/VtnDT_Wire.h"

#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Wire*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Wire* c = dynamic_cast<const VtnDT_Wire*>(comp);
    return c && c->m_Object;
}

DComp* Make()
{
    return new VtnDT_Wire();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_WIRE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_CAD_WIRE, &Make), true);

using Io = VtnCadIoOf<GT_Wire, &VtnCAD_Lib::GT_Wire_Ctor0, &VtnCAD_Lib::GT_Wire_SaveInExternalFile,
                      &VtnCAD_Lib::GT_Wire_LoadFromExternalFile>;

}  // namespace

VtnDT_Wire::VtnDT_Wire()
{
    m_Name = CVtnDCompApp::LoadString(840);
    // Replaces the curve colour set by the base constructor, whose qualified call never reaches
    // this override.
    VtnDT_Wire::InitGraphicParam();
}

VtnDT_Wire::VtnDT_Wire(GT_Wire* wire) : VtnDT_Curve(wire), m_Wire(wire)
{
    m_Name = CVtnDCompApp::LoadString(840);
    VtnDT_Wire::InitGraphicParam();
}

VtnDT_Wire::VtnDT_Wire(const VtnDT_Wire& other) : VtnDT_Curve(other), m_Wire(VtnCadCopy(other.m_Wire))
{
    m_Object = m_Wire;
    // Without this the destructor would treat the copied wire as a parent's property and leave it
    // undeleted.
    if (m_Wire)
        m_Wire->m_Parent = nullptr;
}

void VtnDT_Wire::InitGraphicParam()
{
    SetColors(PrefGlobal.m_ColorCADWire);
    m_PointSize = static_cast<float>(PrefGlobal.m_CADPointSize);
    m_LineWidth = static_cast<float>(PrefGlobal.m_CADLineWidth);
    m_Deviation = static_cast<float>(PrefGlobal.m_DefaultCADCurveDeviation);
}

DComp* VtnDT_Wire::GetCopy() const
{
    return new VtnDT_Wire(*this);
}

VtnString VtnDT_Wire::GetProperty(int)
{
    if (!m_Wire)
        return VtnString(u"");
    // The library answers with a pointer; anything but null means closed. An open wire of 4 edges
    // passes 4 and string 243, a closed one 4 and string 242.
    const bool closed = VtnCAD_Lib::GT_Wire_IsClosed(m_Wire) != nullptr;
    return VtnFormatProperty(CVtnDCompApp::LoadString(876),
                             {static_cast<long>(m_Wire->EdgeCountGet()), CVtnDCompApp::LoadString(closed ? 242 : 243)});
}

int VtnDT_Wire::SaveBin(FILE* file, int, Thermometer* progress)
{
    Io io(m_Wire, m_Object);
    return VtnCadSaveBlock(*this, m_Object, FB_CAD_WIRE, 1, io, file, progress);
}

int VtnDT_Wire::ReadBin(FILE* file, int, Thermometer* progress)
{
    // After reading, m_Wire and m_Object must again name one object, since destruction goes
    // through m_Object and GetProperty through m_Wire.
    Io io(m_Wire, m_Object);
    return VtnCadReadBlock(*this, 1, false, io, file, progress);
}
