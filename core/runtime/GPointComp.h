#pragma once
// GPointComp: a single point as an entity.
#include "core/runtime/BlockPool.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GCompSel;
class GVector3;
class Matrix3x4;
class Thermometer;
struct ReadWrite;

class VTNCORE_API GPointComp : public GPointDouble, public virtual GComp {
    VTN_BLOCKPOOL_CLASS(GPointComp)

public:
    enum { ChunkType = 57, ClassVersion = 1 };

    // At the origin.
    GPointComp();
    GPointComp(const GPointDouble& point);
    GPointComp(const GPointComp& other);
    GPointComp& operator=(const GPointComp& other);
    ~GPointComp() override;

    // Chunk 57: base body, version byte 1, x, y, z as doubles.
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    GComp* GetCopy() const override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // Takes the record when its kind mask admits points (bit 3), the point
    // lies within the pick distance of the ray (any distance without a ray)
    // and it beats the record's projected point: along the ray it must not
    // lie behind it (behind a picked polyline by at most the pick distance);
    // without a ray it must be strictly nearer the pick point.
    long IsSelected(GCompSel& selection) override;
    using GComp::IsSelected;
};
