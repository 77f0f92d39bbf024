/*
 * Weigh fills per-start arrays and per-chunk note lists on the workers, and Settled later reads
 * them by the same start index, either replaying a proven search's changes or returning false so
 * that the search has to be made. Each Weigh replaces the results of the one before. The notes
 * hold plain pointers, so the triangles, vertices and smoothing records they name must outlive the
 * turns.
 */
#include "core/meshedit/ReorgScreen.h"

#include <algorithm>
#include <memory>

#include "core/mesh/GTriangle1.h"
#include "core/meshedit/ReorgTriData.h"
#include "core/meshedit/SmoothRecordLog.h"
#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnParallelSlices.h"

std::atomic<bool> ReorgScreen::s_Enabled{true};

bool ReorgScreen::Enabled()
{
    return s_Enabled.load(std::memory_order_relaxed);
}

void ReorgScreen::SetEnabled(bool on)
{
    s_Enabled.store(on, std::memory_order_relaxed);
}

void ReorgScreen::Weigh(GTriangle1* const* starts, const float* top, float threshold, std::size_t count, long budget,
                        double paralTol)
{
    // Every start needs a record here, as the link is followed without a null test; the other flag
    // bits are kept.
    VtnParallelSlices(count, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            ReorgTriData::Of(starts[k])->m_Flags &=
                ~(ReorgTriData::Touched | ReorgTriData::ValueTouched | ReorgTriData::ValueLeft);
    }, 4096);
    // Read before the searches, so that a non-finite value met during or after them makes Settled
    // refuse every proof.
    m_FiniteWhenWeighed = ReorgTriData::AllFinite();
    m_Proven.assign(count, 0);
    m_Begin.assign(count, 0);
    m_Reads.assign(count, 0);
    m_End.assign(count, 0);
    // Rounded up: 600 starts make 3 chunks, the last holding 512 to 599. A chunk's notes are
    // appended by one worker alone, so they need no lock.
    const std::size_t chunks = (count + Chunk - 1) / Chunk;
    m_Notes.assign(chunks, ReorgScreenNotes{});
    VtnParallelSlices(chunks, [&](std::size_t from, std::size_t to) {
        const std::unique_ptr<Work, void (*)(Work*)> work(NewWork(), DeleteWork);
        for (std::size_t c = from; c < to; ++c) {
            ReorgScreenNotes& notes = m_Notes[c];
            for (std::size_t k = c * Chunk; k < std::min(count, (c + 1) * Chunk); ++k) {
                if (top[k] < threshold)
                    continue;
                const std::size_t mark = notes.notes.size();
                std::size_t reads = mark;
                bool proven = false;
                try {
                    proven = Search(starts[k], budget, paralTol, notes, *work, &reads);
                } catch (...) {
                    proven = false;  // left to the search in place
                }
                if (!proven) {
                    // Drops whatever a failed or throwing search appended, so that the next
                    // start's notes begin at mark.
                    notes.notes.resize(mark);
                    continue;
                }
                m_Proven[k] = 1;
                m_Begin[k] = static_cast<uint32_t>(mark);
                m_Reads[k] = static_cast<uint32_t>(reads);
                // With mark 10, 3 changes and 5 reads, reads is 13, the end is 18 and changes
                // grows by 3.
                notes.changes += reads - mark;
                m_End[k] = static_cast<uint32_t>(notes.notes.size());
            }
        }
    }, 1);
}

bool ReorgScreen::Settled(std::size_t k) const
{
    if (k >= m_Proven.size() || !m_Proven[k] || ReorgTriData::AllFinite() != m_FiniteWhenWeighed)
        return false;
    const std::vector<ReorgScreenNote>& notes = m_Notes[k / Chunk].notes;
    for (uint32_t n = m_Reads[k]; n < m_End[k]; ++n) {
        // A shape-only read survives a changed edge value, but not a swap of the triangle itself.
        const uint32_t changed = notes[n].kind == ReorgScreenNote::Read
                                     ? ReorgTriData::Touched | ReorgTriData::ValueTouched | ReorgTriData::ValueLeft
                                     : ReorgTriData::Touched;
        const ReorgTriData* r = ReorgTriData::Of(notes[n].t);
        if (r && (r->m_Flags & changed))
            return false;
    }
    // Nothing is written until every read has passed, so a false return leaves the mesh as it was.
    SmoothRecordLog* log = SmoothRecordLog::Current();
    for (uint32_t n = m_Begin[k]; n < m_Reads[k]; ++n) {
        const ReorgScreenNote& note = notes[n];
        if (note.kind == ReorgScreenNote::Link)
            note.v->m_Triangle = note.t;
        else if (log)
            log->Note(note.d, note.t, note.w, note.kind == ReorgScreenNote::Gain);
        else
            note.d->Change(note.t, note.w, note.kind == ReorgScreenNote::Gain);
    }
    return true;
}

std::size_t ReorgScreen::Changes() const
{
    std::size_t changes = 0;
    for (const ReorgScreenNotes& notes : m_Notes)
        changes += notes.changes;
    return changes;
}

std::size_t ReorgScreen::Proven() const
{
    return static_cast<std::size_t>(std::count(m_Proven.begin(), m_Proven.end(), uint8_t{1}));
}
