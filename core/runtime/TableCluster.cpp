#include "core/runtime/TableCluster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "platform/system/VtnMemoryAdvice.h"

namespace {
// Writes a zero into every memory page of the given store pages, which hold
// no element yet.
struct TouchPagesTask : VtnThreadFunc {
    TouchPagesTask(std::vector<char*> pages, std::size_t bytes)
        : VtnThreadFunc(0.0f, nullptr), m_Pages(std::move(pages)), m_Bytes(bytes)
    {
    }
    void Run() override
    {
        for (char* page : m_Pages) {
            volatile char* c = page;
            for (std::size_t at = 0; at < m_Bytes; at += 4096)
                c[at] = 0;
            c[m_Bytes - 1] = 0;
        }
    }
    std::vector<char*> m_Pages;
    std::size_t m_Bytes;
};
}  // namespace

TableCluster::TableCluster(unsigned short size, unsigned long elementsPerPage)
    : perPage(elementsPerPage), count(0), elementSize(size)
{
    // An element of no bytes would make every index computation divide by 0.
    if (perPage < 3 || elementSize == 0) {
        pages.Clear();
        throw E_InconsistentValue();
    }
}

TableCluster::TableCluster(unsigned short size, unsigned long elementsPerPage, unsigned long n, bool zero)
    : perPage(elementsPerPage < 100 ? 100 : elementsPerPage), count(0), elementSize(size)
{
    if (elementSize == 0) {
        pages.Clear();
        throw E_InconsistentValue();
    }
    try {
        while (pages.m_Count * perPage < n)
            AddPage(zero);
    } catch (...) {
        Clear();
        throw;
    }
    count = n;
}

TableCluster::~TableCluster()
{
    Clear();
}

void TableCluster::Clear()
{
    WaitAhead();
    for (unsigned long p = 0; p < pages.m_Count; ++p)
        std::free(Page(p));
    pages.Clear();
    count = 0;
    Recount();
}

void TableCluster::AlignPages(std::size_t a)
{
    if (pages.m_Count != 0 || (a & (a - 1)) != 0)
        throw E_InconsistentValue();
    alignment = a;
}

unsigned long TableCluster::RunPerPage(unsigned short elementSize, unsigned long expected)
{
    // Below four huge pages' worth, the last one partly used would be a
    // large part of the store.
    const unsigned long huge = HugePerPage(elementSize);
    if (expected == 0 || expected / 4 >= huge)
        return huge;
    return std::max(expected, 3ul);
}

void* TableCluster::AllocatePage(bool zero) const
{
    if (alignment <= 16)
        return zero ? std::calloc(perPage, elementSize) : std::malloc(PageBytes());
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t bytes = (PageBytes() + alignment - 1) & ~(alignment - 1);
    void* page = std::aligned_alloc(alignment, bytes);
    if (page && alignment >= (std::size_t(2) << 20))
        VtnAdviseHugePages(page, bytes);
    if (page && zero)
        std::memset(page, 0, bytes);
    return page;
}

void TableCluster::AddPage(bool zero)
{
    if (perPage > (SIZE_MAX - alignment) / elementSize)
        throw E_NotEnoughMemory();
    void* page = AllocatePage(zero);
    if (!page)
        throw E_NotEnoughMemory();
    try {
        pages.RecordNewElm_I(page, 0);
    } catch (...) {
        std::free(page);
        throw;
    }
    Recount();
}

void TableCluster::Recount()
{
    usable = (ahead ? aheadFrom : pages.m_Count) * perPage;
}

void TableCluster::WaitAhead()
{
    if (!ahead)
        return;
    // Writes no worker has started are dropped: the pages serve as well
    // untouched, and a pool busy with long tasks (or a crowded machine)
    // could keep the store's thread waiting far longer than the faults.
    VtnThreadPool* pool = VtnThreadPool::Global();
    if (!(pool && pool->Withdraw(ahead)))
        ahead->Wait(-1, 0);
    delete ahead;
    ahead = nullptr;
    Recount();
}

void TableCluster::Grow(bool zero)
{
    WaitAhead();
    if (count == pages.m_Count * perPage)
        AddPage(zero);
}

void TableCluster::ReadyAhead(unsigned long n)
{
    if (ahead) {
        if (ahead->Wait(0, 0) != VtnThreadFunc::Done)
            return;
        WaitAhead();
    }
    if (n == 0 || !VtnThreadFunc::SubmitGain())
        return;
    const unsigned long first = pages.m_Count;
    std::vector<char*> fresh;
    TouchPagesTask* task = nullptr;
    // Memory too short for the pages ahead leaves the store as it is: the
    // elements themselves may still fit later.
    try {
        while (pages.m_Count * perPage < count + n)
            AddPage(false);
        for (unsigned long p = first; p < pages.m_Count; ++p)
            fresh.push_back(Page(p));
        if (!fresh.empty())
            task = new TouchPagesTask(std::move(fresh), PageBytes());
    } catch (const E_NotEnoughMemory&) {
    } catch (const std::bad_alloc&) {
    }
    if (!task)
        return;
    if (task->Submit(0) != 0) {
        delete task;
        return;
    }
    ahead = task;
    aheadFrom = first;
    Recount();
}

void* TableCluster::New(bool zero)
{
    if (count >= usable)
        Grow(zero);
    char* element = Page(count / perPage) + (count % perPage) * elementSize;
    if (zero)
        std::memset(element, 0, elementSize);
    ++count;
    return element;
}

void* TableCluster::New(const void* source)
{
    void* element = New(false);
    std::memcpy(element, source, elementSize);
    return element;
}

void* TableCluster::NewRun(unsigned long n, unsigned long& got)
{
    got = 0;
    if (n == 0)
        return nullptr;
    if (count >= usable)
        Grow(false);
    const unsigned long inPage = count % perPage;
    got = std::min(n, perPage - inPage);
    char* first = Page(count / perPage) + inPage * elementSize;
    count += got;
    return first;
}

void* TableCluster::GetElm(unsigned long i) const
{
    if (i >= count)
        return nullptr;
    return Page(i / perPage) + (i % perPage) * elementSize;
}

long TableCluster::GetIndex(const void* p) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    for (unsigned long k = 0; k < pages.m_Count; ++k) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(Page(k));
        if (address < base || address - base >= PageBytes())
            continue;
        const unsigned long i = k * perPage + (address - base) / elementSize;
        return i < count ? static_cast<long>(i) : -1;
    }
    return -1;
}

void TableCluster::Delete(unsigned int i)
{
    if (i >= count)
        return;
    const unsigned long last = count - 1;
    if (i != last)
        std::memcpy(GetElm(i), GetElm(last), elementSize);
    --count;
    if (count % perPage == 0) {
        WaitAhead();
        void* page = Page(count / perPage);
        pages.RemoveElm(page);
        std::free(page);
        Recount();
    }
}

void TableCluster::Truncate(unsigned long n)
{
    if (n >= count)
        return;
    WaitAhead();
    const unsigned long keep = (n + perPage - 1) / perPage;
    while (pages.m_Count > keep) {
        void* page = Page(pages.m_Count - 1);
        pages.RemoveElm(page);
        std::free(page);
    }
    count = n;
    Recount();
}

TableCluster& TableCluster::operator=(const TableCluster& other)
{
    if (this == &other)
        return *this;
    Clear();
    elementSize = other.elementSize;
    perPage = other.perPage;
    // A copy's pages start on the same boundary as the original's.
    alignment = other.alignment;
    try {
        // The pages that hold elements: others may still be written in the
        // background.
        const unsigned long used = (other.count + other.perPage - 1) / other.perPage;
        for (unsigned long k = 0; k < used; ++k) {
            AddPage(false);
            std::memcpy(Page(k), other.Page(k), PageBytes());
        }
    } catch (...) {
        Clear();
        throw;
    }
    count = other.count;
    return *this;
}

TableCluster& TableCluster::operator+=(const TableCluster& other)
{
    // Elements of another size would be read past their end.
    if (other.elementSize != elementSize)
        throw E_InconsistentValue();
    const unsigned long n = other.count;
    for (unsigned long i = 0; i < n; ++i)
        New(other.GetElm(i));
    return *this;
}
