#pragma once
// Explode polylines: the selected linear components broken into their parts
// at once, one undo step. A polyline set gives its polylines (in its own
// group), a polyline of three vertices or more its segments, a CAD edge the
// polylines of its discretisation and a CAD wire its edges; the sets and
// polylines go to the recycle bin, the CAD components are hidden.
class DCompTree;

class ExplodePolylines {
public:
    // The number of components made.
    static unsigned long Run(DCompTree& doc);
};
