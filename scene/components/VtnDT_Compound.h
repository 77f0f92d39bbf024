#pragma once
// VtnDT_Compound: the CAD display component of a compound of faces, shells and compounds (block 29).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Surface.h"

class VTNDCOMP_API VtnDT_Compound : public VtnDT_Surface {
public:
    // The default name is the component's string (853).
    VtnDT_Compound();
    explicit VtnDT_Compound(GT_Compound* object);
    VtnDT_Compound(const VtnDT_Compound& other);

    DComp* GetCopy() const override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    // Appends the object of every face, shell or compound component of
    // sources that holds one to the compound (flag passed on), listing
    // those components in used; the CAD library's result.
    unsigned long Append(const TableSimpleOf<VtnDT_Surface>& sources, TableSimpleOf<VtnDT_Surface>& used, short flag,
                         Thermometer* progress);
    GT_Compound* GetCompound() const { return m_Typed; }

private:
    GT_Compound* m_Typed = nullptr;  // the same object as m_Object
};
