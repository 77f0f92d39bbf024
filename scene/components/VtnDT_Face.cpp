/*
 * Makes a CAD face usable as a scene component that can be created by the registry, copied,
 * described and stored. Display and picking come from VtnDT_Surface and reach the face through
 * m_Object; the methods here need m_Typed to get at face data such as m_Surface. The
 * discretisation preference affects both the face's own flag and the number given to the block
 * writer.
 */
#include "scene/components/VtnDT_Face.h"

#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnCadText.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    // The void pointer drops the type, so a caller must cast it back to VtnDT_Face and nothing
    // else; null means comp is null or of another class.
    return dynamic_cast<VtnDT_Face*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Face* c = dynamic_cast<const VtnDT_Face*>(comp);
    return c && c->m_Object;
}

DComp* Make()
{
    return new VtnDT_Face();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_FACE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_CAD_FACE, &Make), true);

using Io = VtnCadIoOf<GT_Face, &VtnCAD_Lib::GT_Face_Ctor0, &VtnCAD_Lib::GT_Face_SaveInExternalFile,
                      &VtnCAD_Lib::GT_Face_LoadFromExternalFile>;

}  // namespace

VtnDT_Face::VtnDT_Face()
{
    m_Name = CVtnDCompApp::LoadString(839);

}

VtnDT_Face::VtnDT_Face(GT_Face* object) : VtnDT_Surface(object), m_Typed(object)
{
    m_Name = CVtnDCompApp::LoadString(839);

}

VtnDT_Face::VtnDT_Face(const VtnDT_Face& other) : VtnDT_Surface(other), m_Typed(VtnCadCopy(other.m_Typed))
{
    m_Object = m_Typed;
}

DComp* VtnDT_Face::GetCopy() const
{
    return new VtnDT_Face(*this);
}

int VtnDT_Face::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (m_Typed)
        m_Typed->m_StoreDiscretisation = PrefGlobal.m_SaveCADDiscretization ? 1 : 0;
    Io io(m_Typed, m_Object, false);
    // With the preference on 3 is passed, otherwise 1; ReadBin passes 3, the higher of the two.
    return VtnCadSaveBlock(*this, m_Object, FB_CAD_FACE, static_cast<uint8_t>(PrefGlobal.m_SaveCADDiscretization ? 3 : 1), io, file, progress);
}

int VtnDT_Face::ReadBin(FILE* file, int, Thermometer* progress)
{
    Io io(m_Typed, m_Object, false);
    return VtnCadReadBlock(*this, 3, true, io, file, progress);
}

VtnString VtnDT_Face::GetProperty(int)
{
    // The surface is read through m_Typed below, so a component without a face has to leave here.
    if (!m_Typed)
        return VtnString(u"");
    VtnString text = CVtnDCompApp::LoadString(843);
    text += m_Name;
    text += VtnCadText::SurfaceText(m_Typed->m_Surface);
    return text;
}
