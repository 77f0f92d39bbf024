#pragma once
// VtnDT_Edge: the CAD display component of an edge (block 25). An edge on a
// circle also shows the circle's centre.
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Curve.h"

class VTNDCOMP_API VtnDT_Edge : public VtnDT_Curve {
public:
    // The default name is the component's string (823).
    VtnDT_Edge();
    explicit VtnDT_Edge(GT_Edge* edge);
    VtnDT_Edge(const VtnDT_Edge& other);

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    using VtnDT_Curve::IsSelected;
    VtnString GetProperty(int) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;

    GT_Edge* GetEdge() const { return m_Edge; }
    // The centre of the circle the edge lies on; false when it lies on none.
    bool CircleCentre(GPointDouble& centre) const;

protected:
    unsigned long KindBit() const override { return 0x80; }

private:
    GT_Edge* m_Edge = nullptr;  // the same object as m_Object
};
