// The memory sources of the topology rebuild: vertex and index arrays,
// point triples and indexed vertices, one triangle per call.
#include <cstdint>
#include <cstring>

#include "core/mesh/SoupParser.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"

namespace {

// The position counter of the memory parsers.
struct CounterState : SoupState {
    long next = 0;
};

// The first call, with a null state, makes the record with next at 0; later calls get the same
// record back, so a source must stay with the parser that began it.
CounterState* Counter(void** state)
{
    if (!*state)
        *state = new CounterState;
    return static_cast<CounterState*>(*state);
}

// Returns the parsers' end result, 0, so that they can end with a single return. With the state
// null again, another call would start over at the first triangle.
long EndCounter(void** state)
{
    // The delete goes through the base class, whose virtual destructor frees the whole
    // CounterState.
    delete static_cast<SoupState*>(*state);
    *state = nullptr;
    return 0;
}

// Three numbers per vertex: index 2 reads numbers 6, 7 and 8. The index is not checked here, and
// of the corner only x, y and z are written.
void SetCorner(GVertex1* c, const void* vertices, long verticesAreDouble, long index)
{
    if (verticesAreDouble) {
        const double* v = static_cast<const double*>(vertices) + 3 * index;
        c->x = v[0];
        c->y = v[1];
        c->z = v[2];
    } else {
        const float* v = static_cast<const float*>(vertices) + 3 * index;
        c->x = v[0];
        c->y = v[1];
        c->z = v[2];
    }
}

}  // namespace

long ReadSoupGlArrays(const char16_t*, FILE**, const char16_t*, FILE**, const void* source, long* suppressed,
                      long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    const SoupGlArrays* a = static_cast<const SoupGlArrays*>(source);
    CounterState* s = Counter(state);
    GVertex1* corners[3] = {c0, c1, c2};
    for (;;) {
        const long p = s->next;
        // next counts index entries here, not triangles: with triangleCount 2, p = 0 and p = 3 are
        // read, and p = 6 ends the source since 6 / 3 is 2.
        if (!a || !a->vertices || p < 0 || p / 3 >= a->triangleCount)
            return EndCounter(state);
        long index[3];
        for (int k = 0; k < 3; ++k) {
            if (!a->indices)
                index[k] = p + k;
            else if (a->indicesAre32Bit)
                index[k] = static_cast<const int32_t*>(a->indices)[p + k];
            else
                index[k] = static_cast<const int16_t*>(a->indices)[p + k];
            // Consecutive vertices already count from 0, so only indices that were read are
            // shifted.
            if (a->oneBased && a->indices)
                --index[k];
        }
        // Moved on before the range test: a dropped triangle would otherwise be read again
        // forever. position thus counts dropped triangles too.
        s->next = p + 3;
        ++*position;
        if (index[0] < 0 || index[1] < 0 || index[2] < 0 || index[0] >= a->vertexCount ||
            index[1] >= a->vertexCount || index[2] >= a->vertexCount) {
            // An index that names no vertex drops its triangle.
            ++*suppressed;
            continue;
        }
        // Reached only when all three indices are valid, so a dropped triangle leaves the corners
        // untouched.
        for (int k = 0; k < 3; ++k)
            SetCorner(corners[k], a->vertices, a->verticesAreDouble, index[k]);
        return 1;
    }
}

long ReadSoupPointTriples(const char16_t*, FILE**, const char16_t*, FILE**, const void* source, long*,
                          long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2, void** state)
{
    const TableCluster* points = static_cast<const TableCluster*>(source);
    CounterState* s = Counter(state);
    const long a = s->next;
    // An incomplete last triple is ignored: with 7 points, a = 6 would need 9, so the source ends
    // after two triangles.
    if (!points || points->GetElementSize() != 3 * sizeof(double) || a < 0 ||
        static_cast<unsigned long>(a) + 3 > points->GetCount())
        return EndCounter(state);
    GVertex1* corners[3] = {c0, c1, c2};
    for (int k = 0; k < 3; ++k) {
        double v[3];
        std::memcpy(v, points->GetElm(static_cast<unsigned long>(a + k)), sizeof v);
        corners[k]->x = v[0];
        corners[k]->y = v[1];
        corners[k]->z = v[2];
    }
    s->next = a + 3;
    ++*position;
    return 1;
}

long ReadSoupIndexedVertices(const char16_t*, FILE**, const char16_t*, FILE**, const void* source,
                             long* suppressed, long* position, GVertex1* c0, GVertex1* c1, GVertex1* c2,
                             void** state)
{
    const SoupIndexedVertices* iv = static_cast<const SoupIndexedVertices*>(source);
    CounterState* s = Counter(state);
    GVertex1* corners[3] = {c0, c1, c2};
    for (;;) {
        const long t = s->next;
        // The element sizes are tested before the copies below rely on them. The smaller of
        // triangleCount and the table's own count ends the source.
        if (!iv || !iv->vertices || !iv->triangles || iv->vertices->GetElementSize() != sizeof(GVertex1) ||
            iv->triangles->GetElementSize() != 3 * sizeof(int32_t) || t < 0 || t >= iv->triangleCount ||
            static_cast<unsigned long>(t) >= iv->triangles->GetCount())
            return EndCounter(state);
        // Here next counts whole triangles, one element each.
        s->next = t + 1;
        ++*position;
        int32_t index[3];
        std::memcpy(index, iv->triangles->GetElm(static_cast<unsigned long>(t)), sizeof index);
        bool valid = true;
        for (int32_t i : index)
            valid = valid && i >= 0 && static_cast<unsigned long>(i) < iv->vertices->GetCount();
        if (!valid) {
            ++*suppressed;
            continue;
        }
        // Assigns the whole GVertex1, where the other two parsers set only its coordinates.
        for (int k = 0; k < 3; ++k)
            *corners[k] = *static_cast<const GVertex1*>(iv->vertices->GetElm(static_cast<unsigned long>(index[k])));
        return 1;
    }
}
