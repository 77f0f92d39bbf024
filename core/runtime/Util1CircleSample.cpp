// Util1::CircleSample: points sampled on a circle, for seeding circle
// searches on picked geometry and for building round contours.
#include <cstring>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

// Returns 0 when the walk completes, 1 when it stops before the first point is in, and 2 when an
// exception comes later, so 2 means out already holds part of a circle. Only the catch paths write
// error; a degenerate plane returns 1 without text.
long Util1::CircleSample(GPointDouble centre, GVector3 axis, double radius, float startAngle, float step,
                         const GPointDouble* start, TableSimpleOf<GPointDouble>& out, char* error)
{
    bool sampled = false;
    auto fail = [&](const char* text) {
        if (error) {
            std::strncpy(error, text, E_Exception::MessageSize - 1);
            error[E_Exception::MessageSize - 1] = '\0';
        }
        return sampled ? 2L : 1L;
    };
    try {
        // Without a start, shifting the axis components gives a direction off the axis: (0, 0, 1)
        // yields (0, 1, 0), which the projection then brings into the circle's plane.
        GPointDouble direction = start ? *start : centre + GVector3(axis.y, axis.z, axis.x);
        GPointDouble projected;
        if (ProjPtPlane(projected, centre, axis, direction) != 0)
            return 1;
        GVector3 u = projected - centre;
        if (u.SquareNorm() > 0.0)
            u.SetNormed();
        GPointDouble sample = centre + u * radius;
        if (startAngle != 0.0f) {
            Matrix3x4 turn;
            turn.InitRot(centre, axis, startAngle, 1);
            sample = turn * sample;
        }
        out.RecordNewElm_I(new GPointDouble(sample));
        sampled = true;
        // A zero, negative or NaN step asks for the first point alone. A step of 90 runs the
        // counter below through 1, 91, 181 and 271, adding four points.
        if (!(step > 0.0f))
            return 0;
        Matrix3x4 turn;
        turn.InitRot(centre, axis, step, 1);
        // A step too small to move the float counter would never end the walk.
        for (float angle = 1.0f; angle < 360.0f && angle + step != angle; angle += step) {
            sample = turn * sample;
            out.RecordNewElm_I(new GPointDouble(sample));
        }
        return 0;
    } catch (const E_Exception& e) {
        return fail(e.m_Message);
    } catch (...) {
        return fail(E_OperatingSystem().m_Message);
    }
}
