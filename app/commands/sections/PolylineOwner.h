#pragma once
// PolylineOwner: the document component that shows a polyline, a polyline
// component or the polyline set that holds it, found under the root group
// (the temporary group and the recycle bin left out). Picks give entities;
// the commands that edit what was picked need the component.
class DComp;
class DCompTree;
class DGroup;
class GMultiLine;

class PolylineOwner {
public:
    // Null when no live component shows line.
    static DComp* Find(DCompTree& doc, const GMultiLine* line);

private:
    static DComp* Find(DCompTree& doc, DGroup& group, const GMultiLine* line);
};
