#pragma once
// DCoorSys: the coordinate-system component. This is its least form: a frame
// (a Matrix3x4 placing the system's axes) kept in its record of block type
// 15, and the document's active system cleared when it goes; its drawing and
// the commands that use it come with the display components.
#include "core/runtime/Matrix3x4.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API DCoorSys : public DComp {
public:
    DCoorSys() = default;
    DCoorSys(const DCoorSys& other) : DComp(other), m_Frame(other.m_Frame) {}
    ~DCoorSys() override;

    DComp* GetCopy() const override;
    int Display(short, OpenGLScene*) override { return 0; }
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int, const OpenGLScene*) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    Matrix3x4 m_Frame;
};
