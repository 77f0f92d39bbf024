#pragma once
// Mesh records taken from their pool in one call and appended to a mesh's
// table in one run (within the library only): the bulk builders of meshes
// (the binary stream reader, the mesh copy) construct them in place on the
// workers in between.
#include "core/mesh/SoupPlan.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"

// count new records of a pooled class in one call to the pool. They still
// have to be constructed. E_NotEnoughMemory (nothing kept) when the pool
// cannot supply them all.
template <class T>
WorkArray<T*> TakeRecords(unsigned long count)
{
    WorkArray<T*> out(count);
    BlockPool& pool = T::GetBlockPool();
    const unsigned long got = count ? pool.AllocSeveral(reinterpret_cast<void**>(out.data()), count) : 0;
    if (got < count) {
        for (unsigned long i = 0; i < got; ++i)
            pool.Free(out[i]);
        throw E_NotEnoughMemory();
    }
    return out;
}

// Appends constructed records to the mesh's table in order; when the table
// cannot take them they are deleted before the error goes on.
template <class Table, class T>
void RegisterAll(Table& table, const WorkArray<T*>& made)
{
    try {
        table.RecordNewRun(made.data(), made.size());
    } catch (...) {
        for (T* r : made)
            delete r;
        throw;
    }
}
