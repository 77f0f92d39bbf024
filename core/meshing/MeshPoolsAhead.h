#pragma once
// MeshPoolsAhead: keeps the vertex and triangle pools ahead of a mesh that
// grows by many single insertions. Each time the vertex count passes a mark
// (one step of vertices after the last, 131,072 unless asked otherwise),
// the pool gets room for two steps of vertices and four of triangles, whose
// pages a worker faults while the insertions go on: the growth does not
// wait for fresh pages one after another, and at most about 60 MB (at the
// usual step) wait unused. What is left unused at the end is given back.
class MeshPoolsAhead {
public:
    // limit: the most vertices the run can still add (the readied memory
    // never goes past it). step: vertices between marks; a smaller one
    // keeps less memory waiting, for runs that cannot bound their growth.
    explicit MeshPoolsAhead(unsigned long limit = ~0ul, unsigned long step = 1ul << 17)
        : m_Limit(limit), m_Step(step)
    {
    }
    ~MeshPoolsAhead();
    MeshPoolsAhead(const MeshPoolsAhead&) = delete;
    MeshPoolsAhead& operator=(const MeshPoolsAhead&) = delete;

    // vertices: the mesh's vertex count now; added: vertices added by the
    // run so far (counted against the limit).
    void Check(unsigned long vertices, unsigned long added)
    {
        if (vertices >= m_Mark && added < m_Limit)
            Ready(vertices, added);
    }

private:
    void Ready(unsigned long vertices, unsigned long added);

    unsigned long m_Limit;
    unsigned long m_Step;
    unsigned long m_Mark = 0;
};
