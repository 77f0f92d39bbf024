/*
 * Gives the mesh commands their message texts, an information box, a combined list of selected
 * sources and a way to drop a component. Text looks an id up through CmdText with the table below,
 * and the caller fills in any placeholders before handing the finished string to ShowResult. The
 * two document helpers work directly on the tree they are given and keep no state.
 */
#include "app/commands/mesh/MeshCommandSupport.h"

#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"

namespace {

// Several entries are printf formats, so a change to a placeholder must be matched by the callers'
// arguments: IdsElement needs three ints (number, points, triangles), while IdsVolumeOf needs an
// int and then a double. The bytes C2 B0 are the degree sign in UTF-8, so the texts must be
// handled as UTF-8.
const CmdTextEntry kTexts[] = {
    {MeshCommandSupport::IdsError, "ERROR ! an exception has interrupted the treatment."},
    {MeshCommandSupport::IdsNullPolyhedron, "Warning ! A null polyhedron has been obtained (no facet !)."},
    {MeshCommandSupport::IdsComponent, "Component"},
    {MeshCommandSupport::IdsMesh, "Mesh"},
    {MeshCommandSupport::IdsPolyPart, "Poly part n\xC2\xB0%d"},
    {MeshCommandSupport::IdsElement, "Element n\xC2\xB0%d -> POLYHEDRON %d points ; %d triangles"},
    {MeshCommandSupport::IdsNotRelevant,
     "Error ! The entity(ies) selected is (are) not relevant.\n - For a VOLUME calculation, the mesh(es) must be "
     "closed.\n - For a CUBATURE calculation, you must have 2 surfaces with one unique border."},
    {MeshCommandSupport::IdsVolumeOf, "Volume of element number %d is: %f"},
    {MeshCommandSupport::IdsTotalVolume,
     "                                               ==========\r\n                           Total volume: %g"},
    {MeshCommandSupport::IdsNormalReversed, "(normal reversed)"},
    {MeshCommandSupport::IdsCubatureResult,
     "Biggest volume on red ball side: %g\r\nSmallest volume on green ball side: %g\r\nDifference of the two "
     "volumes: %g"},
    {MeshCommandSupport::IdsFusionNotClosed, "Error ! making a fusion of the 2 meshes do not provide a closed volume."},
    {MeshCommandSupport::IdsSurfaceClosed, "Error ! impossible to calculate cubature if one of the surface is closed"},
    {MeshCommandSupport::IdsOutsideContour, "Error ! all the vertices of the 2 polyhedrons are not inside the contour."},
    {MeshCommandSupport::IdsNoDirection,
     "Error ! Impossible to find an appropriate direction to see the\r\n entire 2 meshes without hidden parts."},
    {MeshCommandSupport::IdsSideVolume, "Side volume: %g"},
    {MeshCommandSupport::IdsApproxOutside,
     "The volumes are approximated because some parts of the\r\nsurface are outside of the free borders"},
    {MeshCommandSupport::IdsApproxHidden,
     "The volumes are approximated because some parts of the\r\nsurface are invisible from the computing direction."},
    {MeshCommandSupport::IdsVolumeBelow, "Volume below Z=%g is: %g"},
    {MeshCommandSupport::IdsEnterDirection, "You must enter a direction before click the OK Button."},
};

}  // namespace

std::string MeshCommandSupport::Text(int id) { return CmdText::Load(id, kTexts); }

void MeshCommandSupport::ShowResult(const std::string& text)
{
    VtnUi::MessageBox(text, MB_OK | MB_ICONINFORMATION);
}

TableSimpleOf<DComp> MeshCommandSupport::LineAndPointSources(const DCompTree& doc)
{
    // The three loops append one after the other, so two polylines, one set and three points give
    // indices 0 to 1, 2, and 3 to 5. An empty selection gives an empty table.
    TableSimpleOf<DComp> sources;
    for (unsigned long i = 0; i < doc.m_SelMultiLine.m_Count; ++i)
        sources.RecordNewElm_I(doc.m_SelMultiLine.GetAt(i));
    for (unsigned long i = 0; i < doc.m_SelSetMultiLine.m_Count; ++i)
        sources.RecordNewElm_I(doc.m_SelSetMultiLine.GetAt(i));
    for (unsigned long i = 0; i < doc.m_SelPoint.m_Count; ++i)
        sources.RecordNewElm_I(doc.m_SelPoint.GetAt(i));
    return sources;
}

void MeshCommandSupport::Discard(DCompTree& doc, DComp* comp)
{
    // Null is accepted, so a command can call this without checking whether it ever made a
    // component.
    if (!comp)
        return;
    // The component leaves the tree before it is deleted; in the other order the tree would be
    // handed a pointer to freed memory. The caller's pointer is dangling afterwards.
    doc.CompRemove(comp, 0);
    delete comp;
}
