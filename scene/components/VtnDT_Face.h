#pragma once
// VtnDT_Face: the CAD display component of a face (block 27).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Surface.h"

class VTNDCOMP_API VtnDT_Face : public VtnDT_Surface {
public:
    // The default name is the component's string (839).
    VtnDT_Face();
    explicit VtnDT_Face(GT_Face* object);
    VtnDT_Face(const VtnDT_Face& other);

    DComp* GetCopy() const override;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;

    GT_Face* GetFace() const { return m_Typed; }

private:
    GT_Face* m_Typed = nullptr;  // the same object as m_Object
};
