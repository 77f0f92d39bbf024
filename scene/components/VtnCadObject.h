#pragma once
// What the CAD display components share besides their class tree: the copy
// of a CAD object as its own class, the block of the project file around
// the CAD library's save and load functions, and drawing a discretisation
// through temporary polyline components.
#include <cstdio>

#include "cad/topology/GTopology.h"
#include "core/runtime/TableSimple.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/document/DComp.h"
#include "scene/document/FileBlocType.h"

class OpenGLScene;
struct ReadWrite;

// A copy of object as its own class. GetCopy answers a GComp, and run-time
// type tests of CAD classes do not cross into the CAD library; the copy is
// of the same class, so the class's part sits at the same offset from the
// start of the whole object.
template <class T>
T* VtnCadCopy(const T* object)
{
    if (!object)
        return nullptr;
    GComp* copy = object->GetCopy();
    const char* whole = static_cast<const char*>(dynamic_cast<const void*>(object));
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(object) - whole;
    return reinterpret_cast<T*>(static_cast<char*>(dynamic_cast<void*>(copy)) + offset);
}

// The CAD object's part of a component block: the save or load function of
// its class over the project file.
struct VtnCadIo {
    virtual ~VtnCadIo() = default;
    // Creates the object (the class's constructor function) when missing.
    virtual void Create() = 0;
    virtual long Save(ReadWrite& stream, char* error) = 0;
    virtual long Load(ReadWrite& stream, char* error) = 0;
    // Deletes the object after a failed load.
    virtual void Drop() = 0;
};

// The io of one CAD class: its constructor, save and load functions of the
// CAD library, on the component's typed and topology pointers to the same
// object. fresh: reading always makes a new object.
template <class T, T* (*Ctor)(), long (*SaveFn)(T*, ReadWrite&, Thermometer*, char*),
          long (*LoadFn)(T*, ReadWrite&, Thermometer*, char*)>
struct VtnCadIoOf : VtnCadIo {
    VtnCadIoOf(T*& typed, GTopology*& object, bool fresh = false) : m_Typed(typed), m_Object(object), m_Fresh(fresh) {}
    void Create() override
    {
        if (m_Typed && !m_Fresh)
            return;
        delete m_Typed;
        m_Typed = Ctor();
        m_Object = m_Typed;
    }
    long Save(ReadWrite& s, char* e) override { return SaveFn(m_Typed, s, nullptr, e); }
    long Load(ReadWrite& s, char* e) override { return LoadFn(m_Typed, s, nullptr, e); }
    void Drop() override
    {
        delete m_Typed;
        m_Typed = nullptr;
        m_Object = nullptr;
    }
    T*& m_Typed;
    GTopology*& m_Object;
    bool m_Fresh;
};

// Version byte, common record, the object: 0, 1 (no object or a failed
// write) or the common record's code. Nothing is written without object.
int VtnCadSaveBlock(DComp& comp, GTopology* object, FileBlocType type, uint8_t version, VtnCadIo& io, FILE* file,
                    Thermometer* progress);
// The body after the header; versions accepted from 1 to maxVersion. A
// face of version 2 skips the old discretisation that may follow. 0, 1
// (the object could not be read), 2 (short) or 3 (version).
int VtnCadReadBlock(DComp& comp, uint8_t maxVersion, bool face, VtnCadIo& io, FILE* file, Thermometer* progress);

// Draws every polyline of lines through a temporary polyline component that
// takes comp's state, colour (unless colour is VTN_NO_COLOR) and width.
void VtnCadDrawLines(const DComp& comp, TableSimpleOf<GMultiLine>& lines, unsigned long colour, float width,
                     short still, OpenGLScene* view);
