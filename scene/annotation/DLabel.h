#pragma once
// DLabel: the 3D annotation label component. This is its least form: it
// exists as a kind (selection table, tree icon, block type 14) and holds the
// point it annotates; its rows, layout, drawing and record come with the
// annotation labels.
#include "core/runtime/GPointDouble.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API DLabel : public virtual DComp {
public:
    DLabel() = default;
    DLabel(const DLabel& other) : DComp(other), m_Anchor(other.m_Anchor), m_HasAnchor(other.m_HasAnchor) {}

    DComp* GetCopy() const override;
    int Display(short, OpenGLScene*) override { return 0; }
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int, const OpenGLScene*) override;
    // Writes nothing yet: 1, and the group leaves it out.
    int SaveBin(FILE*, int, Thermometer*) override { return 1; }
    int ReadBin(FILE*, int, Thermometer*) override { return 3; }
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    GPointDouble m_Anchor;
    bool m_HasAnchor = false;  // the label's content: what the selection asks of it
};
