/*
 * Loads the CAD library on demand and forwards calls to it by function name. A wrapper first runs
 * LoadPtrFunctionsGlobal, which fills the shared handle m_HInstance or throws, then asks Bind for
 * the address and keeps it in its own static pointer. That order matters because Bind uses the
 * handle without testing it. The cached addresses rely on the handle staying loaded for the rest
 * of the process.
 */
#include "scene/components/VtnCAD_Func.h"

#include <filesystem>

#include "platform/system/VtnLibrary.h"
#include "platform/system/VtnModulePath.h"
#include "scene/components/E_ExplicitLoading.h"

const char* const VtnCAD_Func::FileName = "libVtnShape10.so";
void* VtnCAD_Func::m_HInstance = nullptr;

namespace {

// The function-local static is constructed at first use, so the folder can be set or read even
// while other static objects are being initialised.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

int g_LoadCount = 0;

}  // namespace

std::string VtnCAD_Func::LibraryFolder()
{
    if (!Folder().empty())
        return Folder();
    // The address of a function compiled into this module identifies the module, whatever the
    // working directory or the program's own location.
    const std::string module = VtnModulePathOf(reinterpret_cast<const void*>(&VtnCAD_Func::LoadPtrFunctionsGlobal));
    return module.empty() ? std::string() : std::filesystem::path(module).parent_path().string();
}

bool VtnCAD_Func::SetLibraryFolder(const std::string& folder)
{
    // An empty string passes and restores the default folder. A relative path is refused and
    // leaves the previous setting in place. A change made after the library has loaded has no
    // effect on the loaded library.
    if (!folder.empty() && folder[0] != '/')
        return false;
    Folder() = folder;
    return true;
}

int VtnCAD_Func::LoadCount()
{
    return g_LoadCount;
}

short VtnCAD_Func::LoadPtrFunctionsGlobal()
{
    if (m_HInstance)
        return 0;
    const std::string folder = LibraryFolder();
    // With no folder known, no load is attempted: a bare file name would let the system loader
    // search its own paths. The handle then stays null and the call throws below.
    if (!folder.empty())
        m_HInstance = VtnLoadLibrary((std::filesystem::path(folder) / FileName).string());
    if (!m_HInstance)
        throw E_ExplicitLoading(VtnString(FileName));
    // Reached only after a successful load; failed attempts are not counted.
    ++g_LoadCount;
    return 0;
}

void* VtnCAD_Func::Bind(const char* name)
{
    void* address = VtnGetProcAddress(m_HInstance, name);
    if (!address)
        throw E_ExplicitLoading::MissingFunction(name);
    return address;
}

// Each wrapper loads the library when needed, binds its function once and
// forwards the call unchanged.
#define VTN_CAD_WRAPPER(Result, Name, Params, Args)                                   \
    Result VtnCAD_Lib::Name Params                                                   \
    {                                                                                \
        typedef Result(*Function) Params;                                            \
        static Function bound = nullptr;                                             \
        VtnCAD_Func::LoadPtrFunctionsGlobal();                                       \
        if (!bound)                                                                  \
            bound = reinterpret_cast<Function>(VtnCAD_Func::Bind(#Name));           \
        return bound Args;                                                           \
    }

// The macro turns the name into the lookup string, here "GShape_BoundingBoxGet", so the library
// must export exactly that name. The cast checks nothing: result and parameter types must match
// the library's function. When Bind throws, the static pointer stays null and the next call looks
// the function up again.
VTN_CAD_WRAPPER(short, GShape_BoundingBoxGet, (GShape * shape, GPointDouble& min, GPointDouble& max, short mode),
                (shape, min, max, mode))
VTN_CAD_WRAPPER(short, GTopology_Invert, (GTopology * topology), (topology))
VTN_CAD_WRAPPER(GT_Edge*, GT_Edge_Ctor0, (), ())
VTN_CAD_WRAPPER(long, GT_Edge_LoadFromExternalFile, (GT_Edge * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(long, GT_Edge_SaveInExternalFile, (GT_Edge * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(GT_Wire*, GT_Wire_Ctor0, (), ())
VTN_CAD_WRAPPER(GT_Edge*, GT_Wire_IsClosed, (GT_Wire * wire), (wire))
VTN_CAD_WRAPPER(long, GT_Wire_LoadFromExternalFile, (GT_Wire * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(long, GT_Wire_SaveInExternalFile, (GT_Wire * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(GT_Face*, GT_Face_Ctor0, (), ())
VTN_CAD_WRAPPER(long, GT_Face_LoadFromExternalFile, (GT_Face * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(long, GT_Face_SaveInExternalFile, (GT_Face * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(GT_Shell*, GT_Shell_Ctor0, (), ())
VTN_CAD_WRAPPER(long, GT_Shell_LoadFromExternalFile, (GT_Shell * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(long, GT_Shell_SaveInExternalFile, (GT_Shell * o, ReadWrite& s, Thermometer* p, char* e), (o, s, p, e))
VTN_CAD_WRAPPER(GT_Compound*, GT_Compound_Ctor0, (), ())
VTN_CAD_WRAPPER(unsigned int, GT_Compound_GetNumber, (const GT_Compound* compound), (compound))
VTN_CAD_WRAPPER(long, GT_Compound_LoadFromExternalFile, (GT_Compound * o, ReadWrite& s, Thermometer* p, char* e),
                (o, s, p, e))
VTN_CAD_WRAPPER(long, GT_Compound_SaveInExternalFile, (GT_Compound * o, ReadWrite& s, Thermometer* p, char* e),
                (o, s, p, e))
VTN_CAD_WRAPPER(unsigned long, GT_Compound_Append_List,
                (GT_Compound * compound, TableSimpleOf<GTopology>& list, short a, short b, Thermometer* progress),
                (compound, list, a, b, progress))
