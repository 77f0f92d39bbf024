#pragma once
// One OpenGL light of a view: its position in view units (scaled by the
// view), its number (GL_LIGHT0 + m_Index) and its three levels.
#include <cstdint>

#include "core/runtime/GPointDouble.h"
#include "scene/VtnDCompApi.h"

class VTNDCOMP_API Light {
public:
    Light() = default;
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;
    // Switches its OpenGL light off (for an index 0 to 7).
    virtual ~Light();

    GPointDouble m_Position{0.0, 0.0, 10.0};
    uint32_t m_Index = 0;  // kept by the owning set: the light's place in it
    float m_Ambient = 0.15f;
    float m_Diffuse = 0.7f;
    float m_Specular = 1.0f;
};
