#include "scene/components/VtnGlSetDraw.h"

#include <GL/gl.h>

#include "core/mesh/VtnGlSet.h"
#include "core/runtime/GPointSimple.h"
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
    if (view)
        origin = GPointDouble(centre.x - view->m_Target.x, centre.y - view->m_Target.y, centre.z - view->m_Target.z);
    glTranslated(origin.x, origin.y, origin.z);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (unsigned long i = 0; i < tables.m_Count; ++i) {
        const VtnGlTable* table = tables.GetAt(i);
        if (!table || table->m_NbTriangles == 0)
            continue;
        glVertexPointer(3, GL_FLOAT, sizeof(GPointSimple), table->m_Positions);
        glNormalPointer(GL_SHORT, 0, table->m_Normals);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(table->m_NbTriangles * 3), GL_UNSIGNED_SHORT,
                       table->m_Indices);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glDisable(GL_LIGHTING);
}
