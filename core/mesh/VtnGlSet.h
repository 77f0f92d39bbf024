#pragma once
// VtnGlSet: the display tables that together draw one mesh or a set of
// meshes. The set owns its tables (created with new) and deletes them.
#include "core/mesh/VtnGlTable.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GVector3;
class Matrix3x4;

class VTNCORE_API VtnGlSet : public TableSimpleOf<VtnGlTable> {
public:
    VtnGlSet() = default;
    // A copy of every table, in the same order (a null entry stays null);
    // E_NotEnoughMemory when a copy cannot be allocated, nothing kept.
    VtnGlSet(const VtnGlSet& other);
    // Two sets owning the same tables would delete them twice.
    VtnGlSet& operator=(const VtnGlSet&) = delete;
    ~VtnGlSet();

    // Appends the table (null too); the set becomes its owner.
    void AddTable(VtnGlTable* table) { RecordNewElm_I(table); }
    // Deletes every table, last first, going on past a failing deletion;
    // leaves the set empty with no slot array.
    void Delete();

    // Each applies the table operation of the same name to every table, in order.
    void Invert();
    VtnGlSet& operator*=(const Matrix3x4& m);
    VtnGlSet& operator+=(const GVector3& v);

    static void Swap(VtnGlSet& a, VtnGlSet& b) { TableSimple::Swap(a, b); }
};
