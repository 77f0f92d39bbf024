#include "core/meshedit/ReorgTriData.h"

#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

VTN_BLOCKPOOL_DEFINE(ReorgTriData, 4096)

std::atomic<bool> ReorgTriData::s_NonFinite{false};

void ReorgTriData::Clear()
{
    for (long k = 0; k < 3; ++k) {
        m_Normal[k] = 0.0f;
        m_Value[k] = 0.0f;
        for (long c = 0; c < 3; ++c)
            m_Dir[k][c] = 0.0f;
    }
    m_Flags = 0;
}

void ReorgTriData::Release(GTriangle1* t)
{
    ReorgTriData* r = Of(t);
    t->m_Link = nullptr;
    if (r && !(r->m_Flags & Stored))
        delete r;
}

void ReorgTriData::SetDir(long k, const GVector3& d)
{
    m_Dir[k][0] = static_cast<float>(d.x);
    m_Dir[k][1] = static_cast<float>(d.y);
    m_Dir[k][2] = static_cast<float>(d.z);
    NoteValues(m_Dir[k], 3);
}

void ReorgTriData::SetNormal(const GVector3& n)
{
    m_Normal[0] = static_cast<float>(n.x);
    m_Normal[1] = static_cast<float>(n.y);
    m_Normal[2] = static_cast<float>(n.z);
    NoteValues(m_Normal, 3);
}

void ReorgTriData::InitGeometry(GTriangle1* t, bool unitNormal)
{
    const float* copied[3] = {nullptr, nullptr, nullptr};
    for (long k = 0; k < 3; ++k) {
        const GTriangle1* n = t->m_Neighbour[k];
        const ReorgTriData* other = Of(n);
        long j = -1;
        if (other && (!unitNormal || (other->m_Flags & UnitNormal)))
            for (long m = 0; m < 3; ++m)
                if (n->m_Neighbour[m] == t)
                    j = m;
        if (j >= 0)
            copied[k] = other->m_Dir[j];
    }
    SetGeometry(t, copied, unitNormal);
}

void ReorgTriData::SetGeometry(const GTriangle1* t, const float* const copied[3], bool unitNormal)
{
    for (long k = 0; k < 3; ++k) {
        if (copied[k]) {
            for (long c = 0; c < 3; ++c)
                m_Dir[k][c] = -copied[k][c];
        } else {
            const GVertex1& a = *t->m_Vertex[k];
            const GVertex1& b = *t->m_Vertex[(k + 1) % 3];
            float d[3] = {static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y),
                          static_cast<float>(b.z - a.z)};
            GVector3::SetNormed(d);
            for (long c = 0; c < 3; ++c)
                m_Dir[k][c] = d[c];
        }
    }
    NoteValues(&m_Dir[0][0], 9);
    GVector3 n = Dir(0) ^ Dir(1);
    if (unitNormal) {
        n.SetNormed();
        m_Flags |= UnitNormal;
    }
    SetNormal(n);
}

void ReorgTriData::FillMissingValues(GTriangle1* t)
{
    for (long k = 0; k < 3; ++k) {
        GTriangle1* n = t->m_Neighbour[k];
        if (!n || m_Value[k] != 0.0f)
            continue;
        m_Value[k] = static_cast<float>(GPolyhedron::ReorgEdgeValue(t, static_cast<unsigned long>(k)));
        if (ReorgTriData* rn = Of(n)) {
            const long m = n->GetNeighbourIndex(t);
            if (m >= 0)
                rn->m_Value[m] = m_Value[k];
        }
    }
}
