#pragma once
// DEntityComp: what the components that own one core entity share until
// each grows its own drawing and record: the owned entity, its copy, its
// transform, and a record of the component's block type holding the
// component's version byte, the common record and the entity's chunk. A
// component without its entity writes nothing and returns 1.
#include <cstdio>

#include "core/runtime/GComp.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "scene/document/DComp.h"
#include "scene/document/FileBlocType.h"

class Thermometer;

// The record of an entity component; 0 on success.
int VtnSaveEntityRecord(DComp& comp, GComp* entity, FileBlocType type, FILE* file, Thermometer* progress);
// Its body after the header: the version byte (1), the common record and
// the entity, which replaces entity. 0, 2 (damaged) or 3 (unknown version).
int VtnReadEntityRecord(DComp& comp, GComp*& entity, FILE* file, Thermometer* progress);

// The kind test and content test a component class registers with the
// document (DCompRegistry), for classes that hold their entity in m_Entity.
template <class Comp>
void* VtnAsComp(DComp* comp)
{
    return dynamic_cast<Comp*>(comp);
}
template <class Comp>
bool VtnCompHasEntity(const DComp* comp)
{
    const Comp* c = dynamic_cast<const Comp*>(comp);
    return c && c->m_Entity;
}

template <class Entity>
class DEntityComp : public virtual DComp {
public:
    DEntityComp() : m_Entity(nullptr) {}
    explicit DEntityComp(Entity* entity) : m_Entity(entity) {}
    DEntityComp(const DEntityComp& other)
        : DComp(other), m_Entity(other.m_Entity ? dynamic_cast<Entity*>(other.m_Entity->GetCopy()) : nullptr)
    {
    }
    DEntityComp& operator=(const DEntityComp&) = delete;
    ~DEntityComp() override { delete m_Entity; }

    int Display(short, OpenGLScene*) override { return 0; }
    int GetBoundingBox(GPointDouble&, GPointDouble&, int, const OpenGLScene*) override { return 1; }
    void operator+=(const GVector3& translation) override
    {
        if (m_Entity)
            *m_Entity += translation;
    }
    void operator*=(const Matrix3x4& transform) override
    {
        if (m_Entity)
            *m_Entity *= transform;
    }
    bool SwapGeometry(DComp& other) override
    {
        auto* o = dynamic_cast<DEntityComp*>(&other);
        if (!o || o == this)
            return false;
        Entity* mine = m_Entity;
        m_Entity = o->m_Entity;
        o->m_Entity = mine;
        DeleteDisplayList();
        o->DeleteDisplayList();
        return true;
    }
    int ReadBin(FILE* file, int, Thermometer* progress) override
    {
        GComp* read = m_Entity;
        const int result = VtnReadEntityRecord(*this, read, file, progress);
        if (read != m_Entity) {
            Entity* typed = dynamic_cast<Entity*>(read);
            if (!typed) {
                delete read;
                return result ? result : 2;
            }
            delete m_Entity;
            m_Entity = typed;
        }
        return result;
    }

    Entity* m_Entity;  // owned
};
