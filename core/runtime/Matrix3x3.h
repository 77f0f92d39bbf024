#pragma once
// Matrix3x3: a 3 x 3 matrix of doubles, applied to column vectors. It serves
// as a rotation, as a local frame (its rows are the frame's axes), as a scale
// and as a general linear map.
//
// Operations that map one direction onto another take the target first:
// InitRot(u, w) turns w onto u. Status results are 0 on success, except
// InitInverse, which returns 1 on success. Angle triples carry a unit code
// (0 radians, 1 degrees, 2 grads) and an order code (0, 1 or 2):
//   order 0: M = (Rx(ax) Ry(ay) Rz(az))^T
//   order 1: M = (Ry(ay) Rx(ax) Rz(az))^T
//   order 2: M = (Rz(az) Rx(ax) Ry(ay))^T
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GPointSimple;
class GVector3;
class GVertex1;

class VTNCORE_API Matrix3x3 {
public:
    // Identity.
    Matrix3x3();
    // Row by row.
    Matrix3x3(const double& a00, const double& a01, const double& a02,
              const double& a10, const double& a11, const double& a12,
              const double& a20, const double& a21, const double& a22);
    Matrix3x3(const Matrix3x3&) = default;
    Matrix3x3& operator=(const Matrix3x3&) = default;

    void InitIdentity();
    void InitNull();
    // Exact comparison with the identity.
    bool IsIdentity() const;

    Matrix3x3 operator*(const Matrix3x3& b) const;
    GPointDouble operator*(const GPointDouble& p) const;
    GVector3 operator*(const GVector3& v) const;

    // out = m·in; in and out may be the same object.
    static void ProductMatrixPoint(const Matrix3x3& m, const GPointDouble& in, GPointDouble& out);
    static void ProductMatrixPoint(const Matrix3x3& m, const GVertex1& in, GPointDouble& out);
    static void ProductMatrixVector(const Matrix3x3& m, const GVector3& in, GVector3& out);
    // out.x = row 0 · in, out.y = row 1 · in; out.z is left as it was.
    void ProductMatrixPoint2D(const GPointDouble& in, GPointDouble& out) const;
    void ProductMatrixPoint2D(const GPointSimple& in, GPointSimple& out) const;
    void ProductMatrixPoint2D(const GPointSimple& in, GPointDouble& out) const;

    // Row i (1 to 3) := v. An index outside 1 to 3 changes nothing.
    void InitLine(const GVector3& v, unsigned char i);
    // Column i (1 to 3); outside 1 to 3 nothing is written and the read
    // gives the zero vector.
    void setColomn(const GVector3& v, unsigned char i);
    GVector3 getColomn(unsigned char i) const;

    double Determinant() const;
    // The transposed matrix; this one is unchanged.
    Matrix3x3 Transpose() const;
    // This := m^-1 and 1; when det(m) is exactly 0, the zero matrix and 0.
    long InitInverse(Matrix3x3 m);
    // Solves a·x = b by Cramer's rule: 0, or 1 with x untouched when
    // |det a| is below the double null threshold.
    static long Solve3Equations(Matrix3x3 a, const GVector3& b, GVector3& x);

    // Elementary right-handed rotations.
    void InitRotOx(double t);
    void InitRotOy(double t);
    void InitRotOz(double t);
    // The rotation about Z turning the XY direction of w onto +X; identity
    // and 1 when that direction has no length.
    long InitRotOz(const GVector3& w);
    long InitRotOz(const GPointDouble& w);
    // The rotation about Z turning the XY direction of w onto that of u.
    long InitRotOz(const GVector3& u, const GVector3& w);
    long InitRotOz(const GPointDouble& u, const GPointDouble& w);
    // The right-handed frame whose third row is d normalised, so that
    // M·d points along +Z; identity and 1 for a null d.
    long InitLandmarkZ(GVector3 d);
    // The rotation turning the direction of w onto that of u. Opposite
    // directions give a half-turn about an axis perpendicular to u.
    long InitRot(const GVector3& u, const GVector3& w);
    long InitRot(const GPointDouble& u, const GPointDouble& w);
    // Turns w1 onto the direction of u1 and the half-plane of w2 (bounded by
    // the line of w1) onto the half-plane of u2 (bounded by the line of u1).
    long InitRot(const GVector3& u1, const GVector3& u2, const GVector3& w1, const GVector3& w2);
    long InitRot(const GPointDouble& u1, const GPointDouble& u2, const GPointDouble& w1,
                 const GPointDouble& w2);
    // Rotation by angle about the axis through the origin (degrees != 0: the
    // angle is in degrees); identity and 1 for an exactly null axis or angle.
    long InitRot(const GVector3& axis, double angle, long degrees);
    // Rotation from angles about X, Y and Z; identity and 1 for an unknown
    // unit or order.
    long InitRot(double ax, double ay, double az, short unit, short order);

    // Inverse of InitRot(ax, ay, az, 0, 0); scales (may be null) receives
    // the column lengths. 1 when the columns are not orthogonal enough.
    long GetEuler(double& ax, double& ay, double& az, double* scales) const;
    // Inverse of InitRot(ax, ay, az, 0, order); 2 for an unknown order.
    long AngleGet(short order, double& ax, double& ay, double& az, double* scales) const;
    // Converts angles[0] (orders[0], units[0]) into angles[1] (orders[1],
    // units[1]).
    static long AnglePhotogrammetric(short orders[2], short units[2], double angles[2][3]);

    // Row R, column C.
    double m00, m01, m02;
    double m10, m11, m12;
    double m20, m21, m22;
};
