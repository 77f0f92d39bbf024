#pragma once
// VtnToothJunc: designs the junctions (connectors) between neighbouring
// teeth of a dental model. From the tooth meshes it orders the teeth along
// the arch, finds a contact point on each tooth of every neighbour pair,
// computes for every junction three closed contours (one on each tooth and
// the cross-section between them) or takes them from the caller, builds a
// tube-like junction mesh through them, cuts the junction footprints out of
// copies of the teeth and fuses everything into one result.
//
// The teeth stay the caller's and must outlive the design; the contour
// computations change them in place (a tooth facing away from its neighbour
// is turned inside out, its normals, selection bits and triangle marks are
// rewritten).
#include <cstddef>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class Thermometer;
class ToothJunction;

class VTNCORE_API VtnToothJunc {
public:
    // Allocation on the library's heap; a failure raises E_NotEnoughMemory.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    static void* operator new[](std::size_t size);
    static void operator delete[](void* p);
    static void* operator new(std::size_t size, const char* file, int line);
    static void operator delete(void* p, const char* file, int line);

    // Any number of teeth in any order: arch order, contact points, one
    // junction per neighbour pair.
    explicit VtnToothJunc(TableSimpleOf<GPolyhedron> teeth);
    // One junction whose contours are all given (copies are taken).
    VtnToothJunc(GPolyhedron* toothA, const GPointDouble& contactA, const GMultiLine& realA, GPolyhedron* toothB,
                 const GPointDouble& contactB, const GMultiLine& realB, const GMultiLine& junctionLine);
    virtual ~VtnToothJunc();
    VtnToothJunc(const VtnToothJunc&) = delete;
    VtnToothJunc& operator=(const VtnToothJunc&) = delete;

    // The two contact points of junction i into out[0] and out[1]: 0, or 1.
    long GetCenterLine(long i, GPointDouble* out);
    // Junction i through two new points, each given to the tooth it is
    // nearer to (its contours are lost): 0, or 1.
    long SetCenterLine(long i, GPointDouble* points);
    // The two teeth of junction i: 0, or 1.
    int ToothMeshJunction(long i, GPolyhedron*& toothA, GPolyhedron*& toothB);
    // The junction line and both real contours of junction i (still the
    // design's): 0, or 1 when any is missing.
    long GetRealContours(long i, GMultiLine*& junctionLine, GMultiLine*& realA, GMultiLine*& realB);
    // Gives a contour to junction i (k 0 real contour A, 1 real contour B,
    // 2 junction line): 0 taken (the design owns it, type 3); 1 refused (the
    // caller keeps it).
    long SetRealContour(GMultiLine* contour, unsigned short i, unsigned short k);
    // Computes the three contours of junction i in shape type (0, 1, 2) and
    // appends copies of real contour A, real contour B and the junction line
    // to out: 0, 1 (no middle or section contour) or 2.
    long ContourJunction(long i, long type, float flare, float facing, float& area, float& sideArea,
                         TableSimpleOf<GMultiLine>& out);
    void GetJuncParam(unsigned int i, long& type, float& spread, float& facing, float& smallest, float& largest);
    // A new junction mesh, or null.
    GPolyhedron* MeshJunction(long i);
    // New copies of the teeth with every junction footprint cut out, or null.
    TableSimpleOf<GPolyhedron>* GetTeethWithHoles(Thermometer* progress);
    // The fusion of the cut teeth and every junction mesh, or null.
    TableSimpleOf<GPolyhedron>* GetMergedResult(Thermometer* progress);

private:
    ToothJunction* Junction(long i) const;

    TableSimpleOf<GPolyhedron> m_Teeth;
    GMultiLine m_CenterLine;
    TableSimpleOf<ToothJunction> m_Junctions;
};
