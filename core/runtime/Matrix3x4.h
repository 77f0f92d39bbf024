#pragma once
// Matrix3x4: an affine transform mapping p to R·p + t. Its twelve doubles in
// storage order are R row by row, then t. A * B applies B first.
//
// Operations that map one set onto another take the target first: InitAlign
// and InitBestAlign map the second points onto the first.
#include <cstddef>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GComp;
class Thermometer;

class VTNCORE_API Matrix3x4 {
public:
    // Heap objects come from the 128-byte size class.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const char* file, int line);
    static void operator delete(void* p);
    static void operator delete(void* p, const char* file, int line);
    static void operator delete(void* p, std::size_t size);

    // Identity.
    Matrix3x4();
    Matrix3x4(const Matrix3x3& r, const GVector3& tr);
    Matrix3x4(const Matrix3x3& r);
    explicit Matrix3x4(const GVector3& tr);
    Matrix3x4(const Matrix3x4&) = default;
    // r applied about the centre c.
    Matrix3x4(const GPointDouble& c, const Matrix3x3& r);
    // The rotation of InitRot(p1, p2, angle, degrees); its status is dropped.
    Matrix3x4(const GPointDouble& p1, const GPointDouble& p2, double angle, long degrees);
    Matrix3x4& operator=(const Matrix3x4&) = default;

    void InitIdentity();

    // Applies b first, then this transform.
    Matrix3x4 operator*(const Matrix3x4& b) const;
    GPointDouble operator*(const GPointDouble& p) const;
    // out = R·in + t; in and out may be the same object.
    static void ProductMatrixPoint(const Matrix3x4& m, const GPointDouble& in, GPointDouble& out);

    // This := m^-1 and 1; a singular linear part gives R = 0, t = 0 and 0.
    long InitInverse(Matrix3x4 m);

    // Matrix3x3::InitRot(axis, angle, degrees) about the centre c; identity
    // and 1 for an exactly null axis or angle.
    long InitRot(const GPointDouble& c, const GVector3& axis, double angle, long degrees);
    // Rotation about the line p1p2 (axis p2 - p1 through p1); identity and 1
    // when p1 and p2 are equal or the angle is exactly 0.
    long InitRot(const GPointDouble& p1, const GPointDouble& p2, double angle, long degrees);
    // Turns the direction c->p2 onto c->p1 about the normal of (c, p1, p2);
    // identity and 1 on failure.
    long InitRot(const GPointDouble& c, const GPointDouble& p1, const GPointDouble& p2);
    // Elementary rotations about the axes through c.
    void InitRotX(const GPointDouble& c, double t);
    void InitRotY(const GPointDouble& c, double t);
    void InitRotZ(const GPointDouble& c, double t);
    // Linear part Rz(a) Ry(b) Rx(g) (angles in radians); t is kept.
    void InitRotZYX(double a, double b, double g);

    void InitScale(const GPointDouble& c, double s);
    void InitScaleXYZ(const GPointDouble& c, double sx, double sy, double sz);
    // Scale by s along the axis through c, or within the plane through c
    // normal to it; identity and 1 for an exactly null axis or factor.
    long InitScaleAxis(const GPointDouble& c, GVector3 axis, double s);
    long InitScalePlane(const GPointDouble& c, GVector3 axis, double s);

    // Point symmetry about c.
    void InitMirrorPnt(const GPointDouble& c);
    // Half-turn about the line p1p2.
    void InitMirrorAxis(const GPointDouble& p1, const GPointDouble& p2);
    // Reflection in the plane through c normal to normal, or through p1, p2, p3.
    void InitMirrorPlane(const GPointDouble& c, const GVector3& normal);
    void InitMirrorPlane(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3);

    // Maps q1 onto p1 and the direction q1->q2 onto p1->p2; identity and 1
    // on failure.
    long InitAlign(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& q1,
                   const GPointDouble& q2);
    // 3-2-1 alignment: q1 onto p1, the line q1q2 onto the line p1p2, the
    // plane q1q2q3 onto the plane p1p2p3 with q3 on the side of p3; identity
    // and 1 on failure.
    long InitAlign(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                   const GPointDouble& q1, const GPointDouble& q2, const GPointDouble& q3);

    // Least-squares transform T with target_i ~ T(source_i): mode 0 rigid,
    // 2 affine, any other value rigid with a uniform scale. 1 with the
    // identity when the tables are empty or of different counts, or when
    // mode 2 meets a source scatter with no volume; else 0.
    long InitBestAlign(TableSimpleOf<GPointDouble>& target, TableSimpleOf<GPointDouble>& source,
                       long mode);

    // What the rigid and scaled fits of InitBestAlign take of the n pairs:
    // the centroids of the targets and of the sources, s[j][k] = the sum of
    // (source - cs)[j] (target - ct)[k], the sums of the squared norms of
    // the centred targets (qa) and sources (qb), and the first two pairs
    // (read when the turn is left undetermined).
    struct AlignSums {
        unsigned long n = 0;
        GPointDouble ct, cs;
        double s[3][3] = {};
        double qa = 0.0, qb = 0.0;
        GPointDouble t0, t1, s0, s1;
    };
    // InitBestAlign from those sums, modes 0 and 1 (any mode but 2 is 1).
    long InitBestAlign(const AlignSums& sums, long mode);

    // Multi-entity best fit (defined with the measurement code). The list
    // holds clouds, polylines, meshes and surface sets; entity 0 is the
    // reference and keeps its matrix. BestFitInit prepares the list (an
    // attachment per entity) and leaves one start matrix per entity in the
    // table; spacing 0 asks for the automatic search distance, returned.
    // BestFitCompute fits (type 0 each onto entity 0, 1 all together over
    // their overlap graph, 2 as 0 with a uniform scale), preparing and
    // releasing an unprepared list itself; BestFitEnd releases. Results: 0
    // done, 1 an exception occurred, 2 the list or the arguments are invalid.
    static long BestFitInit(const TableSimpleOf<GComp>& list, TableSimpleOf<Matrix3x4>& matrices, float& spacing,
                            float probeRadius, long type, Thermometer* progress);
    static long BestFitCompute(const TableSimpleOf<GComp>& list, TableSimpleOf<Matrix3x4>& matrices, float distance,
                               float probeRadius, long type, TableSimpleOf<GPointDouble>* targets,
                               TableSimpleOf<GPointDouble>* sources, long stepIndex, long timeMode,
                               Thermometer* progress, long attraction, float* deviations);
    static long BestFitEnd(const TableSimpleOf<GComp>& list);

    Matrix3x3 R;    // linear part
    GVector3 t;     // translation
};
