#pragma once
// The exploration engine shared by the octree (VoxOcUtil3D::Explore) and the
// quadtree (VoxBaseSegment2D::Explore) searches. Internal to the library.
//
// Pending cells form a double-ended queue: cells whose priority is 0 go to
// the front and are explored depth first, cells with a positive priority go
// to the back and the queue is kept sorted so that the front holds the most
// promising cell (best-first search). In a nearest search each accepted
// element shrinks the best value and the pending cells that cannot beat it
// are dropped from the back.
#include <atomic>
#include <memory>

#include "core/spatial/SelectHit.h"
#include "core/spatial/SelectProc.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadQueue.h"

namespace VoxOcExplore {

// The work of one leaf-content task: tests every element of a list leaf, last
// first, and files the accepted ones inside and the rejected ones outside. An
// element whose test raises leaves the leaf; answers 1 and 2 end the task.
template <class Proc>
void TestLeafTable(TableSimple& table, Proc* proc, void* inside, void* outside, std::atomic<int>* accepted,
                   std::atomic<int>* rejected)
{
    for (unsigned long pos = table.m_Count; pos-- > 0;) {
        void* element = table.m_Slots[table.m_Start + pos];
        int r;
        try {
            r = proc->TestElement(element, nullptr);
        } catch (...) {
            table.RemoveElm(pos, 0);
            continue;
        }
        if (r == 1 || r == 2)
            return;
        if (r == 3) {
            accepted->store(1, std::memory_order_relaxed);
            if (inside)
                proc->AddResult(element, nullptr, 0, inside);
        } else if (r == 4) {
            rejected->store(1, std::memory_order_relaxed);
            if (outside)
                proc->AddResult(element, nullptr, 1, outside);
        }
    }
}

using Cell = VoxOcUtil3D::Cell;

// Pending cells and their records. A small search allocates nothing: the
// queue is a fixed array that starts filling at its middle and the first
// records come from a reserve; only larger searches spill into a growable
// pointer table and a paged store of records.
class CellQueue {
public:
    CellQueue() = default;
    ~CellQueue() { delete m_Extra; }
    CellQueue(const CellQueue&) = delete;
    CellQueue& operator=(const CellQueue&) = delete;

    Cell* NewCell()
    {
        if (m_FreeCount > 0)
            return m_Free[--m_FreeCount];
        if (m_FreeOverflow.m_Count > 0) {
            Cell* c = static_cast<Cell*>(m_FreeOverflow.m_Slots[m_FreeOverflow.m_Start + m_FreeOverflow.m_Count - 1]);
            --m_FreeOverflow.m_Count;
            return c;
        }
        if (m_ReserveUsed < ReserveSize)
            return &m_Reserve[m_ReserveUsed++];
        if (!m_Extra)
            m_Extra = new TableCluster(sizeof(Cell), 2000);
        return new (m_Extra->New(true)) Cell();
    }

    void Release(Cell* c)
    {
        if (m_FreeCount < Slots)
            m_Free[m_FreeCount++] = c;
        else
            m_FreeOverflow.RecordNewElm_I(c);
    }

    unsigned long Count() const { return m_Grown ? m_Table.m_Count : m_Tail - m_Head; }
    bool Empty() const { return Count() == 0; }

    Cell* Front() const
    {
        return m_Grown ? static_cast<Cell*>(m_Table.m_Slots[m_Table.m_Start]) : m_Fixed[m_Head];
    }
    Cell* Back() const
    {
        return m_Grown ? static_cast<Cell*>(m_Table.m_Slots[m_Table.m_Start + m_Table.m_Count - 1])
                       : m_Fixed[m_Tail - 1];
    }
    Cell* PopFront()
    {
        Cell* c = Front();
        if (m_Grown)
            m_Table.RemoveElm(0ul, 0);
        else
            ++m_Head;
        return c;
    }
    Cell* PopBack()
    {
        Cell* c = Back();
        if (m_Grown)
            --m_Table.m_Count;
        else
            --m_Tail;
        return c;
    }

    void PushFront(Cell* c)
    {
        if (!m_Grown && m_Head == 0)
            Grow();
        if (m_Grown)
            m_Table.RecordNewElm_I(c, 1);
        else
            m_Fixed[--m_Head] = c;
    }
    void PushBack(Cell* c)
    {
        if (!m_Grown && m_Tail == Slots) {
            const unsigned long n = Count();
            if (n > Slots / 2) {
                Grow();
            } else {
                const unsigned long start = (Slots - n) / 2;
                for (unsigned long i = 0; i < n; ++i)
                    m_Fixed[start + i] = m_Fixed[m_Head + i];
                m_Head = start;
                m_Tail = start + n;
            }
        }
        if (m_Grown)
            m_Table.RecordNewElm_I(c, 0);
        else
            m_Fixed[m_Tail++] = c;
    }

    // Smallest priority first, ties by the smaller edge, equal cells in
    // the order they were queued.
    void Sort()
    {
        Cell** first = m_Grown ? reinterpret_cast<Cell**>(m_Table.m_Slots + m_Table.m_Start) : m_Fixed + m_Head;
        const unsigned long n = Count();
        if (n < 2)
            return;
        if (n <= Slots) {
            MergeSort(first, n, m_SortBuffer);
            return;
        }
        std::unique_ptr<Cell*[]> buffer(new Cell*[n]);
        MergeSort(first, n, buffer.get());
    }

private:
    static constexpr unsigned long Slots = 1000;
    static constexpr int ReserveSize = 50;

    // -1, 0 or 1; a priority that is not a number compares above
    // everything, itself included, whichever side it is on.
    static int ComparePriority(const Cell* x, const Cell* y)
    {
        if (x->priority != y->priority)
            return x->priority < y->priority ? -1 : 1;
        if (x->edge != y->edge)
            return x->edge < y->edge ? -1 : 1;
        return 0;
    }

    // A stable top-down merge sort: the first half is the smaller one, and
    // a tie takes the element of the first half. The queue is sorted after
    // nearly every cell split, so the comparisons are inline here; the
    // split and the tie rule are those of the library sort this replaces,
    // so that cells whose comparison is not an order (a priority that is
    // not a number) come out in the same order as before.
    static void MergeSort(Cell** b, unsigned long n, Cell** tmp)
    {
        if (n <= 1)
            return;
        unsigned long n1 = n / 2;
        unsigned long n2 = n - n1;
        Cell** b1 = b;
        Cell** b2 = b + n1;
        MergeSort(b1, n1, tmp);
        MergeSort(b2, n2, tmp);
        Cell** out = tmp;
        while (n1 > 0 && n2 > 0) {
            if (ComparePriority(*b1, *b2) <= 0) {
                *out++ = *b1++;
                --n1;
            } else {
                *out++ = *b2++;
                --n2;
            }
        }
        while (n1 > 0) {
            *out++ = *b1++;
            --n1;
        }
        // What is left of the second half is in place already.
        for (unsigned long i = 0; i < n - n2; ++i)
            b[i] = tmp[i];
    }

    // The rest of the exploration runs on a growable table.
    void Grow()
    {
        m_Table.Init(reinterpret_cast<void* const*>(m_Fixed + m_Head), Count());
        m_Grown = true;
    }

    Cell* m_Fixed[Slots];
    unsigned long m_Head = Slots / 2;
    unsigned long m_Tail = Slots / 2;
    bool m_Grown = false;
    TableSimple m_Table;

    Cell m_Reserve[ReserveSize];
    int m_ReserveUsed = 0;
    TableCluster* m_Extra = nullptr;
    Cell* m_Free[Slots];
    Cell* m_SortBuffer[Slots];
    unsigned long m_FreeCount = 0;
    TableSimple m_FreeOverflow;
};

// Waits for every submitted task and deletes them. With rethrow, a failed
// task is raised again, after all of them were deleted.
inline void AwaitTasks(VtnThreadQueue& tasks, bool rethrow)
{
    if (tasks.m_Count == 0)
        return;
    struct Deleter {
        VtnThreadQueue& q;
        ~Deleter()
        {
            for (unsigned long i = 0; i < q.m_Count; ++i)
                delete q.GetAt(i);
            q.Clear();
        }
    } deleter{tasks};
    tasks.Wait(-1, rethrow ? 1 : 0);
}

// Hands a task to the pool; a task the pool refuses runs here.
inline void SubmitTask(VtnThreadQueue& tasks, VtnThreadFunc* task)
{
    std::unique_ptr<VtnThreadFunc> owned(task);
    if (task->Submit(0) != 0) {
        task->Run();
        return;
    }
    tasks.insert(owned.release());
}

// Tr supplies: Node, Proc, ChildCount, ListKind, RootNode(cell), SetNode(cell,
// node), Child(node, i), ChildCentre(cell, i, centre), Elements(node) (the
// table an exploration tests, or null), Single(node) (the element of a
// single-element leaf, or null), NewCollectTask and NewContentTask.
template <class Tr>
int Run(Cell* root, typename Tr::Proc* proc, void* inside, void* outside, SelectHit* bestOut)
{
    using Node = typename Tr::Node;
    // An empty index: nothing to search.
    if (!root || !Tr::RootNode(*root))
        return 0;
    int code = proc->TestCell(root);
    if (code >= 1 && code <= 4)
        return code;

    bool priorityMode = root->priority != 0.0;
    SelectHit best{nullptr, 1e38f};
    std::atomic<int> accepted{0};
    std::atomic<int> rejected{0};
    const int parallel = VtnThreadFunc::SubmitGain() ? proc->m_ParallelMode : 0;
    VtnThreadQueue tasks;
    code = -1;

    try {
        CellQueue queue;
        bool sorted = true;
        Cell* first = queue.NewCell();
        *first = *root;
        queue.PushFront(first);

        auto prune = [&]() {
            while (!queue.Empty() && priorityMode) {
                if (!sorted) {
                    queue.Sort();
                    sorted = true;
                }
                if (static_cast<double>(best.value) > queue.Back()->priority)
                    break;
                queue.Release(queue.PopBack());
            }
        };

        while (code < 0 && !queue.Empty()) {
            Cell* cell = queue.PopFront();
            Node* node = Tr::RootNode(*cell);

            if (node->kind == 0) {
                const unsigned long before = queue.Count();
                for (int i = 0; i < Tr::ChildCount && code < 0; ++i) {
                    Node* child = Tr::Child(node, i);
                    if (!child)
                        continue;
                    Cell* c = queue.NewCell();
                    Tr::SetNode(*c, child);
                    Tr::ChildCentre(*cell, i, c->centre);
                    c->edge = cell->edge * 0.5;
                    c->priority = 0.0;
                    const int r = proc->TestCell(c);
                    if (r == 0) {
                        if (c->priority == 0.0) {
                            queue.PushFront(c);
                        } else {
                            queue.PushBack(c);
                            priorityMode = true;
                        }
                        continue;
                    }
                    queue.Release(c);
                    if (r == 3) {
                        accepted.store(1, std::memory_order_relaxed);
                        if (inside) {
                            if (parallel & SelectProc::ParallelAccepted)
                                SubmitTask(tasks, Tr::NewCollectTask(child, proc, 0, inside));
                            else
                                proc->CollectNode(child, 0, inside);
                        }
                    } else if (r == 4) {
                        rejected.store(1, std::memory_order_relaxed);
                        if (outside) {
                            if (parallel & SelectProc::ParallelRejected)
                                SubmitTask(tasks, Tr::NewCollectTask(child, proc, 1, outside));
                            else
                                proc->CollectNode(child, 1, outside);
                        }
                    } else if (r == 1 || r == 2) {
                        code = r;
                    }
                }
                if (code < 0 && queue.Count() != before && priorityMode) {
                    if (!queue.Empty() && queue.Front()->priority != 0.0) {
                        queue.Sort();
                        sorted = true;
                    } else {
                        sorted = false;
                    }
                }
            } else if (node->kind == Tr::ListKind && (parallel & SelectProc::ParallelLeaves)) {
                SubmitTask(tasks, Tr::NewContentTask(node, proc, inside, outside, &accepted, &rejected));
            } else {
                TableSimple* table = Tr::Elements(node);
                void* single = Tr::Single(node);
                unsigned long pos = table ? table->m_Count : (single ? 1 : 0);
                while (code < 0 && pos-- > 0) {
                    void* element = table ? table->m_Slots[table->m_Start + pos] : single;
                    int r;
                    try {
                        r = proc->TestElement(element, &best);
                    } catch (...) {
                        // The index loses an element whose test fails, so
                        // that later searches do not fail on it again.
                        if (table)
                            table->RemoveElm(pos, 0);
                        continue;
                    }
                    if (r == 1) {
                        if (bestOut)
                            *bestOut = best;
                        code = 1;
                    } else if (r == 2) {
                        code = 2;
                    } else if (r == 3) {
                        accepted.store(1, std::memory_order_relaxed);
                        if (bestOut)
                            *bestOut = best;
                        if (inside)
                            proc->AddResult(element, &best, 0, inside);
                        else
                            prune();
                    } else if (r == 4) {
                        rejected.store(1, std::memory_order_relaxed);
                        if (outside)
                            proc->AddResult(element, &best, 1, outside);
                    }
                }
            }
            queue.Release(cell);
        }
    } catch (...) {
        AwaitTasks(tasks, false);
        throw;
    }
    AwaitTasks(tasks, true);
    if (code >= 0)
        return code;

    const bool acc = accepted.load() != 0;
    const bool rej = rejected.load() != 0;
    if (acc && !rej)
        return inside ? 5 : 1;
    if (rej && !acc)
        return inside ? 6 : 2;
    if (acc && rej)
        return bestOut ? 1 : 0;
    return 0;
}

}  // namespace VoxOcExplore
