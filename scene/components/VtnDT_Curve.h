#pragma once
// VtnDT_Curve: the abstract base of the CAD display components of the
// curve-like objects. This is its least form: it owns the CAD object as a
// core entity and is a kind the document's selection and tree know; loading
// the CAD library, discretising, drawing and the records come with the CAD
// display components.
#include "core/runtime/GComp.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API VtnDT_Curve : public DComp {
public:
    VtnDT_Curve() = default;
    explicit VtnDT_Curve(GComp* object) : m_Object(object) {}
    VtnDT_Curve(const VtnDT_Curve& other);
    ~VtnDT_Curve() override;

    int Display(short, OpenGLScene*) override { return 0; }
    int GetBoundingBox(GPointDouble&, GPointDouble&, int, const OpenGLScene*) override { return 1; }
    // Nothing is written without the CAD library: 1, and the group leaves it out.
    int SaveBin(FILE*, int, Thermometer*) override { return 1; }
    int ReadBin(FILE*, int, Thermometer*) override { return 3; }
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    GComp* m_Object = nullptr;  // owned
};
