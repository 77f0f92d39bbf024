#pragma once
// VtnDT_Shell: the CAD display component of a shell (block 28).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Surface.h"

class VTNDCOMP_API VtnDT_Shell : public VtnDT_Surface {
public:
    // The default name is the component's string (937).
    VtnDT_Shell();
    explicit VtnDT_Shell(GT_Shell* object);
    VtnDT_Shell(const VtnDT_Shell& other);

    DComp* GetCopy() const override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    void InitGraphicParam() override;
    GT_Shell* GetShell() const { return m_Typed; }

private:
    GT_Shell* m_Typed = nullptr;  // the same object as m_Object
};
