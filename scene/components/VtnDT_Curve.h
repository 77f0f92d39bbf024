#pragma once
// VtnDT_Curve: the abstract base of the CAD display components of the
// curve-like objects (edges and wires). It owns its CAD object (unless the
// object belongs to a parent), makes sure the CAD library is loaded when it
// is made, and draws the object's cached polylines through temporary
// polyline components, so that CAD curves draw exactly like polylines.
#include "cad/topology/GTopology.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API VtnDT_Curve : public DComp {
public:
    // Both run InitGraphicParam: E_ExplicitLoading without the CAD library.
    VtnDT_Curve();
    explicit VtnDT_Curve(GTopology* object);
    // The aspect; the concrete class copies the object.
    VtnDT_Curve(const VtnDT_Curve& other);
    // The object goes with the component unless a parent holds it.
    ~VtnDT_Curve() override;

    int Display(short still, OpenGLScene* view) override;
    int DeleteDisplayList() override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void Invert() override {}
    void SetShadingType(RepresentationType) override {}
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;
    // Colour, point size, line width and deviation from the preferences.
    virtual void InitGraphicParam();
    // Fills lines with the object's cached polylines at the component's
    // deviation (owned by the object, computed when the cache is stale).
    void Polylines(TableSimpleOf<GMultiLine>& lines);

    GTopology* m_Object = nullptr;

protected:
    // The pick kind bit of the class (0x80 edges, 0x100 wires).
    virtual unsigned long KindBit() const = 0;
};
