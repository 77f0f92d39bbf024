/*
 * Sets up lit, filled, smooth-shaded state for a component, then hands its tables to
 * VtnGlTableDraw with every option off, so the one current colour paints them all.
 */
#include "scene/components/VtnGlSetDraw.h"

#include <GL/gl.h>

#include "core/mesh/VtnGlSet.h"
#include "scene/components/VtnGlTableDraw.h"
#include "scene/document/DComp.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

void VtnDrawGlSet(const VtnGlSet& tables, const GPointDouble& centre, DComp& comp, OpenGLScene* view)
{
    if (comp.m_SelectionState >= 2)
        DAspect::SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
    else
        glColor3f(comp.m_Red, comp.m_Green, comp.m_Blue);
    comp.SetMaterial();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPushMatrix();
    GPointDouble origin = centre;
    // The subtraction is done in double before OpenGL sees it: centre.x 1000 with target.x 990
    // translates by 10. Without a view the centre is used as it is.
    if (view)
        origin = GPointDouble(centre.x - view->m_Target.x, centre.y - view->m_Target.y, centre.z - view->m_Target.z);
    glTranslated(origin.x, origin.y, origin.z);
    VtnGlTableDraw::Draw(tables, false, false, false, false);
    glPopMatrix();
    glDisable(GL_LIGHTING);
}
