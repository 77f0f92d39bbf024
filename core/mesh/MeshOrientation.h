#pragma once
// The settling order shared by the two orientation passes over a set of
// meshes (GPolyhedron::Orient by geometry, GSurf::OrientPoly by shared
// positions): each mesh gets a record on its attachment pointer; the
// pending mesh with the largest sum of weights is settled next (inverted
// when its weights say so), and its border edges then spread weights onto
// the others. W is the type of the two weight sums.
#include <cassert>
#include <cstdint>
#include <vector>

#include "core/mesh/GPolyhedron.h"

template <class W>
struct MeshOrientRecord {
    long position = 0;
    uint8_t inverted = 0;
    uint8_t settled = 0;
    W keep = 0;
    W invert = 0;
};

// The record on a mesh during a pass.
template <class W>
MeshOrientRecord<W>* OrientRecordOf(const GPolyhedron* mesh)
{
    return static_cast<MeshOrientRecord<W>*>(mesh->m_Attachment);
}

// Puts the records on the meshes and takes them off again, also when an
// exception leaves the pass.
template <class W>
class MeshOrientRecords {
public:
    explicit MeshOrientRecords(const std::vector<GPolyhedron*>& meshes) : m_Meshes(meshes), m_Records(meshes.size())
    {
        for (size_t i = 0; i < meshes.size(); ++i) {
            m_Records[i].position = static_cast<long>(i);
            // One algorithm at a time hangs its data on an entity.
            assert(meshes[i]->m_Attachment == nullptr);
            meshes[i]->m_Attachment = &m_Records[i];
        }
    }
    ~MeshOrientRecords()
    {
        for (GPolyhedron* mesh : m_Meshes)
            mesh->m_Attachment = nullptr;
    }
    MeshOrientRecords(const MeshOrientRecords&) = delete;
    MeshOrientRecords& operator=(const MeshOrientRecords&) = delete;

    // Settles every mesh; spread(mesh) gives weights from a settled mesh
    // to the others while some are pending. Then the codes (when given)
    // and the summary: 4 disconnected, else 1 some inverted + 2 some
    // conflicting.
    template <class Spread>
    long Settle(short* codes, Spread spread)
    {
        std::vector<size_t> pending;
        for (size_t i = 0; i < m_Meshes.size(); ++i)
            pending.push_back(i);
        bool disconnected = false;
        while (!pending.empty()) {
            size_t chosen = 0;
            for (size_t k = 1; k < pending.size(); ++k) {
                const MeshOrientRecord<W>& r = m_Records[pending[k]];
                const MeshOrientRecord<W>& c = m_Records[pending[chosen]];
                if (r.keep + r.invert > c.keep + c.invert)
                    chosen = k;
            }
            const size_t index = pending[chosen];
            pending.erase(pending.begin() + static_cast<long>(chosen));
            MeshOrientRecord<W>& r = m_Records[index];
            if (r.keep + r.invert == 0 && r.position != 0)
                disconnected = true;
            if (r.keep < r.invert) {
                m_Meshes[index]->Invert(3);
                r.inverted = 1;
            }
            r.settled = 1;
            if (pending.empty())
                break;
            spread(m_Meshes[index]);
        }
        long result = disconnected ? 4 : 0;
        for (size_t i = 0; i < m_Meshes.size(); ++i) {
            const MeshOrientRecord<W>& r = m_Records[i];
            short code;
            if (r.keep * r.invert == 0 && (r.keep != 0 || r.invert != 0 || r.position == 0)) {
                code = r.inverted ? 1 : 0;
                if (r.inverted && (result == 0 || result == 2))
                    ++result;
            } else if (r.keep == 0 && r.invert == 0) {
                code = 4;
            } else if (r.inverted) {
                code = 3;
                if (result < 3)
                    result = 3;
            } else {
                code = 2;
                if (result < 2)
                    result += 2;
            }
            if (codes)
                codes[i] = code;
        }
        return result;
    }

private:
    const std::vector<GPolyhedron*>& m_Meshes;
    std::vector<MeshOrientRecord<W>> m_Records;
};
