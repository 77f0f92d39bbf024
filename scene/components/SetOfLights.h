#pragma once
// The lights of one view (at most the eight OpenGL guarantees). Positions
// are relative to the viewer, so the lighting follows the camera.
#include "core/runtime/TableIndex.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/Light.h"

class OpenGLScene;

class VTNDCOMP_API SetOfLights {
public:
    SetOfLights() = default;
    SetOfLights(const SetOfLights&) = delete;
    SetOfLights& operator=(const SetOfLights&) = delete;
    // Deletes the lights, last first.
    virtual ~SetOfLights();

    // A new light with the defaults, appended; null when eight exist.
    Light* CreateNewLight();
    // Sets every light up in the current context: positional, at the view
    // point position x view scale converted to world coordinates.
    void SetLightsGl(OpenGLScene& view);

    unsigned long GetCount() const { return m_Lights.GetCount(); }
    Light* GetLight(unsigned long i) const { return m_Lights[i]; }

    static constexpr unsigned long MaxLights = 8;

private:
    TableIndexOf<Light> m_Lights;
};
