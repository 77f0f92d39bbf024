/*
 * Loads a CAD file through the reader matching its kind, going from parse to root transfer to a
 * single shape, and stops at the first stage that yields nothing.
 */
#include "cad/exchange/VtnStepIgesModel.h"

#include <mutex>

#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <XSControl_Reader.hxx>

namespace {

std::mutex& TranslatorLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

VtnStepIgesModel::Result VtnStepIgesModel::ReadFile(const std::string& path, Kind kind, TopoDS_Shape& shape)
{
    shape.Nullify();
    if (kind != Iges && kind != Step)
        return Unreadable;
    // Taken before the readers are built and released after they are destroyed, so their
    // constructors and destructors also run under the lock.
    std::lock_guard<std::mutex> guard(TranslatorLock());
    try {
        STEPControl_Reader step;
        IGESControl_Reader iges;
        XSControl_Reader& reader = kind == Step ? static_cast<XSControl_Reader&>(step) : iges;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
            return Unreadable;
        if (reader.NbRootsForTransfer() <= 0)
            return NothingTransferred;
        reader.TransferRoots();
        if (reader.NbShapes() <= 0)
            return NothingTransferred;
        // Several transferred shapes come back as one compound, a lone one as itself.
        shape = reader.OneShape();
        return shape.IsNull() ? NothingTransferred : Read;
    } catch (const Standard_Failure&) {
        shape.Nullify();
        return TranslatorFailure;
    }
}
