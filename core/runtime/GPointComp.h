#pragma once
// GPointComp: a single point as an entity.
#include "core/runtime/BlockPool.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GCompSel;
class GMultiLine;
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
    // Whether the point lies in the picking rectangle spanned by the first
    // three vertices c0, c1, c2 of the polyline (edges included), seen along
    // the polyline's plane normal: 0 when the kind mask lacks points (bit 3)
    // or the polyline has no plane. The mode is not used. Deliberately not
    // the virtual polyline test (int, not long): through the GComp
    // interface a point answers 0 to a picking polyline.
    long IsSelected(GMultiLine& polyline, int mode, unsigned long kindMask);
};
