#pragma once
// VtnCAD_Func and VtnCAD_Lib: the binding to the CAD library VtnShape10,
// which nothing links: it is loaded by absolute path from the folder of the
// scene library the first time a CAD function is needed, and stays loaded.
// Each wrapper of VtnCAD_Lib forwards to the library's function of the same
// name, bound at its first call. All CAD calls come from the user-interface
// thread.
#include <string>

#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"

class GPointDouble;
class GShape;
class GTopology;
class GT_Compound;
class GT_Edge;
class GT_Face;
class GT_Shell;
class GT_Wire;
class Thermometer;
struct ReadWrite;

class VTNDCOMP_API VtnCAD_Func {
public:
    // The library file's name.
    static const char* const FileName;
    // Makes sure the library is loaded: 0, or E_ExplicitLoading (tried again
    // at the next call).
    static short LoadPtrFunctionsGlobal();
    // The address of a function of the loaded library; E_ExplicitLoading
    // naming it when the library lacks it.
    static void* Bind(const char* name);
    // The folder the library is loaded from: by default the folder of the
    // module that holds the scene library. Only an absolute folder is
    // taken; tests point it at a library of their own.
    static std::string LibraryFolder();
    static bool SetLibraryFolder(const std::string& folder);
    // How many times the library was actually loaded (0 or 1).
    static int LoadCount();

    static void* m_HInstance;  // null until loaded; never reset
};

namespace VtnCAD_Lib {
VTNDCOMP_API short GShape_BoundingBoxGet(GShape* shape, GPointDouble& min, GPointDouble& max, short mode);
VTNDCOMP_API short GTopology_Invert(GTopology* topology);
VTNDCOMP_API GT_Edge* GT_Edge_Ctor0();
VTNDCOMP_API long GT_Edge_LoadFromExternalFile(GT_Edge* edge, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API long GT_Edge_SaveInExternalFile(GT_Edge* edge, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API GT_Wire* GT_Wire_Ctor0();
VTNDCOMP_API GT_Edge* GT_Wire_IsClosed(GT_Wire* wire);
VTNDCOMP_API long GT_Wire_LoadFromExternalFile(GT_Wire* wire, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API long GT_Wire_SaveInExternalFile(GT_Wire* wire, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API GT_Face* GT_Face_Ctor0();
VTNDCOMP_API long GT_Face_LoadFromExternalFile(GT_Face* face, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API long GT_Face_SaveInExternalFile(GT_Face* face, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API GT_Shell* GT_Shell_Ctor0();
VTNDCOMP_API long GT_Shell_LoadFromExternalFile(GT_Shell* shell, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API long GT_Shell_SaveInExternalFile(GT_Shell* shell, ReadWrite& stream, Thermometer* progress, char* error);
VTNDCOMP_API GT_Compound* GT_Compound_Ctor0();
VTNDCOMP_API unsigned int GT_Compound_GetNumber(const GT_Compound* compound);
VTNDCOMP_API long GT_Compound_LoadFromExternalFile(GT_Compound* compound, ReadWrite& stream, Thermometer* progress,
                                                   char* error);
VTNDCOMP_API long GT_Compound_SaveInExternalFile(GT_Compound* compound, ReadWrite& stream, Thermometer* progress,
                                                 char* error);
VTNDCOMP_API unsigned long GT_Compound_Append_List(GT_Compound* compound, TableSimpleOf<GTopology>& list, short a,
                                                   short b, Thermometer* progress);
}  // namespace VtnCAD_Lib
