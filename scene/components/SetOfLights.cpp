/*
 * Owns a view's lights and sends their state to OpenGL. The light's m_Index, not its loop
 * position, picks the OpenGL slot, both in SetLightsGl and in the destructor of Light.
 */
#include "scene/components/SetOfLights.h"

#include <GL/gl.h>

#include "scene/document/OpenGLScene.h"

SetOfLights::~SetOfLights()
{
    while (m_Lights.GetCount() > 0) {
        const unsigned long last = m_Lights.GetCount() - 1;
        Light* light = m_Lights[last];
        // Taken out of the table before deletion, so the table never holds a dangling pointer.
        m_Lights.RemoveElmRenumber(last, 0);
        delete light;
    }
}

Light* SetOfLights::CreateNewLight()
{
    if (m_Lights.GetCount() >= MaxLights)
        return nullptr;
    Light* light = new Light();
    m_Lights.RecordNewElm(light);
    return light;
}

void SetOfLights::SetLightsGl(OpenGLScene& view)
{
    for (unsigned long i = 0; i < m_Lights.GetCount(); ++i) {
        const Light* light = m_Lights[i];
        if (!light || light->m_Index > 7)
            continue;
        const GLenum id = GLenum(GL_LIGHT0 + light->m_Index);
        glEnable(id);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        const double scale = view.GetViewScale();
        // With a view scale of 2, the default position (0, 0, 10) becomes view point (0, 0, 20).
        const GPointDouble p(light->m_Position.x * scale, light->m_Position.y * scale, light->m_Position.z * scale);
        const GPointDouble w = view.ViewToWorld(p, 0);
        const GLfloat position[4] = {float(w.x), float(w.y), float(w.z), 1.0f};
        // OpenGL transforms this position by the modelview matrix current at the call, so the
        // camera transform must already be loaded.
        glLightfv(id, GL_POSITION, position);
        const float a = light->m_Ambient, d = light->m_Diffuse, s = light->m_Specular;
        const GLfloat ambient[4] = {a, a, a, 0.0f}, diffuse[4] = {d, d, d, 0.0f}, specular[4] = {s, s, s, 0.0f};
        glLightfv(id, GL_AMBIENT, ambient);
        glLightfv(id, GL_DIFFUSE, diffuse);
        glLightfv(id, GL_SPECULAR, specular);
    }
}
