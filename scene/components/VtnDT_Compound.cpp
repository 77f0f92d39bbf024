/*
 * Registers the compound component and its creator at start-up, stores it, and gathers further
 * shapes into it. Drawing, picking and moving are inherited from VtnDT_Surface and work through
 * m_Object, while the code here uses the typed pointer m_Typed. Both pointers must therefore name
 * one object after construction, copying and reading.
 */
#include "scene/components/VtnDT_Compound.h"

#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnCadObject.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<VtnDT_Compound*>(comp);
}

bool HasContent(const DComp* comp)
{
    const VtnDT_Compound* c = dynamic_cast<const VtnDT_Compound*>(comp);
    return c && c->m_Object;
}

DComp* Make()
{
    return new VtnDT_Compound();
}

// The comma operator makes both registrations run during static initialisation; its last operand
// gives the constant its value.
const bool g_Registered = (VtnRegisterDCompKind(KIND_DT_COMPOUND, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_CAD_COMPOUND, &Make), true);

using Io = VtnCadIoOf<GT_Compound, &VtnCAD_Lib::GT_Compound_Ctor0, &VtnCAD_Lib::GT_Compound_SaveInExternalFile,
                      &VtnCAD_Lib::GT_Compound_LoadFromExternalFile>;

}  // namespace

VtnDT_Compound::VtnDT_Compound()
{
    m_Name = CVtnDCompApp::LoadString(853);

}

VtnDT_Compound::VtnDT_Compound(GT_Compound* object) : VtnDT_Surface(object), m_Typed(object)
{
    m_Name = CVtnDCompApp::LoadString(853);

}

VtnDT_Compound::VtnDT_Compound(const VtnDT_Compound& other) : VtnDT_Surface(other), m_Typed(VtnCadCopy(other.m_Typed))
{
    // The base copy constructor leaves m_Object null, so without this line the copy would hold an
    // object it neither draws nor deletes.
    m_Object = m_Typed;
}

DComp* VtnDT_Compound::GetCopy() const
{
    return new VtnDT_Compound(*this);
}

int VtnDT_Compound::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (m_Typed)
        m_Typed->m_StoreDiscretisation = PrefGlobal.m_SaveCADDiscretization ? 1 : 0;
    Io io(m_Typed, m_Object, false);
    return VtnCadSaveBlock(*this, m_Object, FB_CAD_COMPOUND, 1, io, file, progress);
}

int VtnDT_Compound::ReadBin(FILE* file, int, Thermometer* progress)
{
    Io io(m_Typed, m_Object, false);
    return VtnCadReadBlock(*this, 1, false, io, file, progress);
}

VtnString VtnDT_Compound::GetProperty(int)
{
    // Having no object counts as zero, so the text is still formatted.
    const unsigned long count = m_Typed ? VtnCAD_Lib::GT_Compound_GetNumber(m_Typed) : 0;
    return VtnFormatProperty(CVtnDCompApp::LoadString(856), {count});
}

unsigned long VtnDT_Compound::Append(const TableSimpleOf<VtnDT_Surface>& sources, TableSimpleOf<VtnDT_Surface>& used,
                                     short flag, Thermometer* progress)
{
    used.Clear();
    TableSimpleOf<GTopology> list;
    for (unsigned long i = 0; i < sources.m_Count; ++i) {
        VtnDT_Surface* source = sources.GetAt(i);
        if (!source || !source->m_Object)
            continue;
        const short type = source->m_Object->TypeGet();
        if (type != GT_TYPE_FACE && type != GT_TYPE_SHELL && type != GT_TYPE_COMPOUND)
            continue;
        // used and list grow in step, so both have the same order. With a face, a null entry, a
        // shell without an object and a compound as sources, each ends with two entries.
        used.RecordNewElm_I(source);
        list.RecordNewElm_I(source->m_Object);
    }
    return VtnCAD_Lib::GT_Compound_Append_List(m_Typed, list, 1, flag, progress);
}
