#pragma once
// VtnDT_Wire: the CAD display component of a wire (block 26).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Curve.h"

class VTNDCOMP_API VtnDT_Wire : public VtnDT_Curve {
public:
    // The default name is the component's string (840).
    VtnDT_Wire();
    explicit VtnDT_Wire(GT_Wire* wire);
    VtnDT_Wire(const VtnDT_Wire& other);

    DComp* GetCopy() const override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    void InitGraphicParam() override;

    GT_Wire* GetWire() const { return m_Wire; }

protected:
    unsigned long KindBit() const override { return 0x100; }

private:
    GT_Wire* m_Wire = nullptr;  // the same object as m_Object
};
