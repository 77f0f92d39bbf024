#include "core/mesh/VtnGlSet.h"

#include <memory>
#include <new>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"

VtnGlSet::VtnGlSet(const VtnGlSet& other) : TableSimpleOf<VtnGlTable>(0)
{
    try {
        for (unsigned long i = 0; i < other.m_Count; ++i) {
            const VtnGlTable* src = other.GetAt(i);
            std::unique_ptr<VtnGlTable> copy;
            if (src != nullptr) {
                copy.reset(new (std::nothrow) VtnGlTable(*src));
                if (!copy)
                    throw E_NotEnoughMemory();
            }
            RecordNewElm_I(copy.get());
            copy.release();
        }
    } catch (...) {
        Delete();
        throw;
    }
}

VtnGlSet::~VtnGlSet()
{
    Delete();
}

void VtnGlSet::Delete()
{
    DeleteAll();
}

void VtnGlSet::Invert()
{
    for (unsigned long i = 0; i < m_Count; ++i) {
        if (VtnGlTable* t = GetAt(i))
            t->Invert();
    }
}

VtnGlSet& VtnGlSet::operator*=(const Matrix3x4& m)
{
    for (unsigned long i = 0; i < m_Count; ++i) {
        if (VtnGlTable* t = GetAt(i))
            *t *= m;
    }
    return *this;
}

VtnGlSet& VtnGlSet::operator+=(const GVector3& v)
{
    for (unsigned long i = 0; i < m_Count; ++i) {
        if (VtnGlTable* t = GetAt(i))
            *t += v;
    }
    return *this;
}
