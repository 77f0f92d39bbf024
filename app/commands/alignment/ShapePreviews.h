#pragma once
// ShapePreviews: the forced inputs of a shape page shown in the views: a
// point marker (size 10) and a line for an axis or a normal, both in the
// document's temporary group, in yellow or its complement, whichever stands
// out more from the background. Hidden while their page is not shown.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

class DCompTree;
class DMultiLine;
class DPoint;

class ShapePreviews {
public:
    explicit ShapePreviews(DCompTree& doc) : m_Doc(doc) {}
    ~ShapePreviews();
    ShapePreviews(const ShapePreviews&) = delete;
    ShapePreviews& operator=(const ShapePreviews&) = delete;

    // The marker at a world point (replacing the former one).
    void PlacePoint(const GPointDouble& world);
    // The line between two world points.
    void DrawLine(const GPointDouble& start, const GPointDouble& end);
    // The line from the current view's centre along a world direction for
    // 300 pixels at the view's zoom (fallback world units without a view);
    // none for a null direction.
    void DrawDirection(const GVector3& direction, double fallback);
    void DeletePoint();
    void DeleteLine();
    // Both shown in every view, or hidden.
    void SetShown(bool shown);
    // The line's direction reversed (its display rebuilt).
    void ReverseLine();

    DPoint* Point() const { return m_Point; }
    DMultiLine* Line() const { return m_Line; }

private:
    unsigned long Colour() const;
    void Insert(DMultiLine* line);

    DCompTree& m_Doc;
    DPoint* m_Point = nullptr;
    DMultiLine* m_Line = nullptr;
    bool m_Shown = false;
};
