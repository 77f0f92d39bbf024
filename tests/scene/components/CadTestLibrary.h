#pragma once
// Points the CAD binding at the small CAD library the tests build
// (VtnShape10 in the test build's cadlib folder).
#include "scene/components/VtnCAD_Func.h"

inline void UseTestCadLibrary()
{
    VtnCAD_Func::SetLibraryFolder(VTN_TEST_CAD_DIR);
}
