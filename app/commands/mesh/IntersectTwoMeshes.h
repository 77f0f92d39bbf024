#pragma once
// The "Intersect two meshes" command: the lines along which the two
// selected meshes cut each other become one polyline component (several
// lines one polyline set), named "Intersection n", in one undo step.
class DComp;
class DCompTree;

// Asks whether tangent contacts count, intersects the first two selected
// meshes and inserts the result; the inserted component, or null when
// there was nothing (told to the user).
DComp* OnIntersectTwoMeshes(DCompTree& doc);
