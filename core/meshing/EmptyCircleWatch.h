#pragma once
// EmptyCircleWatch: lets the final swap pass of the direction meshing test
// only the triangles that may break the empty-circle rule, instead of every
// triangle of a mesh of millions.
//
// A triangle "breaks" at an edge when the far vertex of its neighbour there
// lies inside its circle in the meshing plane, beyond rounding (the test of
// BreakingEdge). The watch keeps one invariant through a run: every triangle
// that breaks carries a non-null work link. It holds because whether a
// triangle breaks at an edge depends only on the triangle and on its
// neighbour there, and every step of the run that changes triangles reports
// them:
// - a point insertion changes only the triangles around the new vertex and
//   the neighbour links of the triangles across their far edges (every
//   triangle it makes or reshapes has the new vertex for a corner, whether
//   it split in place, on an edge or through a cavity); MarkStar tests every
//   edge of that star and sets the links of the star afresh;
// - any other step (the constraint edges) is followed by MarkAll.
// Triangles no step changed keep both their neighbours' far vertices and
// their verdict, and so their link.
//
// The links are the only state: triangles made later start with a null
// link, and the pass clears every link it reads.
class GPolyhedron;
class GTriangle1;
class GVertex1;
class Matrix3x3;

class EmptyCircleWatch {
public:
    EmptyCircleWatch() = delete;

    // The edge of t, from edge first on, whose far vertex lies inside t's
    // circle: -1 when none, or when t is marked (bit 4 or 5). Edges flagged
    // as constraints and neighbours that are marked are not tested.
    static int BreakingEdge(const GTriangle1* t, int first, const Matrix3x3* frame);

    // After v was inserted: the links of the triangles around v are set to
    // whether one of their edges may break, the links of the triangles
    // across their far edges are set when that edge may. False when the
    // triangles around v do not close up within a sane count (a broken
    // mesh): the caller then cannot rely on the links.
    static bool MarkStar(GVertex1* v, const Matrix3x3* frame);
    // Every triangle's link set to whether one of its edges may break.
    static void MarkAll(GPolyhedron& mesh, const Matrix3x3* frame);
    // Every triangle's link cleared.
    static void ClearAll(GPolyhedron& mesh);
    static bool MayBreak(const GTriangle1* t);
};
