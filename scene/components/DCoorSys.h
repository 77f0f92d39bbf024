#pragma once
// DCoorSys: a local coordinate system (origin and three orthonormal axes),
// drawn as three coloured axis lines labelled X', Y', Z' of constant screen
// size. At most one system of a document is active: showing one makes it
// the active one and hides the one active before.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API DCoorSys : public DComp {
public:
    DCoorSys();
    DCoorSys(const DCoorSys& other);
    ~DCoorSys() override;

    void SetDefaultAspect();
    // Moves the origin, keeping the axes.
    void Init(const GPointDouble& origin);
    // Places the system: axis1 becomes local axis index1 exactly
    // (normalised), axis2 fixes the plane of index2; indices 0, 1, 2 are X,
    // Y, Z. Parallel axes build the frame from axis1 alone.
    void Init(const GPointDouble& origin, GVector3 axis1, int index1, GVector3 axis2, int index2);

    GPointDouble Origin() const;
    // Local axis i (0, 1, 2) in world coordinates.
    GVector3 Axis(int i) const;
    // A world point in the system's coordinates.
    GPointDouble ToLocal(const GPointDouble& world) const { return m_WorldToLocal * world; }

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void SetVisible(bool undo, const OpenGLScene* view) override;
    void SetInvisible(bool undo, const OpenGLScene* view) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    uint8_t m_AutoActivate = 1;
    uint8_t m_ShowArrows = 0;
    uint32_t m_AxisColors[3] = {0x000000FF, 0x00009000, 0x00FF0000};
    float m_AxisLength = 1.0f;
    Matrix3x4 m_WorldToLocal;  // rows of R: the local axes; translation -R.o
    Matrix3x4 m_LocalToWorld;  // R^-1 and the origin o
};

class DCompTree;
// A world point in the document's active coordinate system (unchanged
// without one).
VTNDCOMP_API GPointDouble VtnToActiveCoorSys(const DCompTree* document, const GPointDouble& world);
