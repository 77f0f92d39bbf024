/*
 * Presents a CAD shell as a scene component with its own colour and a property text of face count
 * and closedness. Construction passes through VtnDT_Surface first, which loads the CAD functions,
 * and only then applies the shell preferences. Copying has to leave m_Typed and m_Object on one
 * object, because the inherited drawing and picking see only m_Object.
 */
#include "scene/components/VtnDT_Shell.h"

#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Shell*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Shell* c = dynamic_cast<const VtnDT_Shell*>(comp);
    return c && c->m_Object;
}

DComp* Make()
{
    return new VtnDT_Shell();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_SHELL, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_CAD_SHELL, &Make), true);

using Io = VtnCadIoOf<GT_Shell, &VtnCAD_Lib::GT_Shell_Ctor0, &VtnCAD_Lib::GT_Shell_SaveInExternalFile,
                      &VtnCAD_Lib::GT_Shell_LoadFromExternalFile>;

}  // namespace

VtnDT_Shell::VtnDT_Shell()
{
    m_Name = CVtnDCompApp::LoadString(937);
    // The base constructor runs its own InitGraphicParam, never this override, so the shell colour
    // has to be set here, over the surface colour.
    VtnDT_Shell::InitGraphicParam();
}

VtnDT_Shell::VtnDT_Shell(GT_Shell* object) : VtnDT_Surface(object), m_Typed(object)
{
    m_Name = CVtnDCompApp::LoadString(937);
    VtnDT_Shell::InitGraphicParam();
}

VtnDT_Shell::VtnDT_Shell(const VtnDT_Shell& other) : VtnDT_Surface(other), m_Typed(VtnCadCopy(other.m_Typed))
{
    m_Object = m_Typed;
}

DComp* VtnDT_Shell::GetCopy() const
{
    return new VtnDT_Shell(*this);
}

int VtnDT_Shell::SaveBin(FILE* file, int, Thermometer* progress)
{
    // Set at each save, so the preference in force at that moment counts and not what the flag
    // held before.
    if (m_Typed)
        m_Typed->m_StoreDiscretisation = PrefGlobal.m_SaveCADDiscretization ? 1 : 0;
    Io io(m_Typed, m_Object, false);
    return VtnCadSaveBlock(*this, m_Object, FB_CAD_SHELL, 1, io, file, progress);
}

int VtnDT_Shell::ReadBin(FILE* file, int, Thermometer* progress)
{
    Io io(m_Typed, m_Object, true);
    return VtnCadReadBlock(*this, 1, false, io, file, progress);
}

void VtnDT_Shell::InitGraphicParam()
{
    // The CAD library is not loaded here; this relies on the base constructor having done so.
    SetColors(PrefGlobal.m_ColorCADShell);
    m_PointSize = static_cast<float>(PrefGlobal.m_CADPointSize);
    m_LineWidth = static_cast<float>(PrefGlobal.m_CADLineWidth);
    m_Deviation = static_cast<float>(PrefGlobal.m_DefaultCADSurfaceDeviation);
}

VtnString VtnDT_Shell::GetProperty(int)
{
    if (!m_Typed)
        return VtnString(u"");
    // The values must follow the order the format string expects: a closed shell of 6 faces passes
    // 6 and string 242, an open one 6 and string 243.
    return VtnFormatProperty(CVtnDCompApp::LoadString(881),
                             {static_cast<long>(m_Typed->FaceCountGet()), CVtnDCompApp::LoadString(m_Typed->IsClosed() ? 242 : 243)});
}
