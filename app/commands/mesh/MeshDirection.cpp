/*
 * Turns a dialog's direction choice into a unit vector, with Axis supplying the coordinate axes
 * and the document the view direction.
 */
#include "app/commands/mesh/MeshDirection.h"

#include "scene/components/DCoorSys.h"
#include "scene/document/DCompTree.h"

GVector3 MeshDirection::Axis(const DCompTree& doc, int axis)
{
    if (doc.m_ActiveCoorSys)
        return doc.m_ActiveCoorSys->Axis(axis);
    return GVector3(axis == X ? 1.0 : 0.0, axis == Y ? 1.0 : 0.0, axis == Z ? 1.0 : 0.0);
}

bool MeshDirection::FromChoice(DCompTree& doc, int choice, GVector3& out)
{
    GVector3 d;
    if (choice >= X && choice <= Z)
        d = Axis(doc, choice);
    else if (choice == Screen)
        d = doc.GetViewDirection();
    else
        return false;
    const double l = d.Norm();
    // Written as a negation so that a NaN length is refused along with a zero one, before the
    // division.
    if (!(l > 0.0))
        return false;
    out = d / l;
    return true;
}
