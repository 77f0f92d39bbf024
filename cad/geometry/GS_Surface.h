#pragma once
// GS_Surface: the base of the CAD library's surfaces (type codes in the
// 300s). Least form: the type code of GShape is all the scene asks of it.
#include "cad/geometry/GShape.h"

class GS_Surface : public GShape {
public:
    ~GS_Surface() override;
};
