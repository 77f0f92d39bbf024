#include "core/runtime/WorkArray.h"

#include <algorithm>
#include <mutex>

#include "platform/system/VtnMemoryAdvice.h"

namespace {

constexpr std::size_t HugeBytes = std::size_t(2) << 20;

struct Block {
    void* address;
    std::size_t bytes;
};

// The large blocks handed out (to know their size when they come back) and
// those kept for reuse.
struct WorkBlocks {
    std::mutex lock;
    std::vector<Block> live;
    std::vector<Block> kept;
    std::size_t keptBytes = 0;
};

WorkBlocks& Blocks()
{
    static WorkBlocks* blocks = new WorkBlocks;  // never destroyed: freed blocks may come after exit
    return *blocks;
}

}  // namespace

void* WorkBlockTake(std::size_t bytes, bool keep)
{
    const std::size_t rounded = (bytes + HugeBytes - 1) & ~(HugeBytes - 1);
    WorkBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    Block block{nullptr, 0};
    if (keep) {
        // The smallest kept block that fits.
        auto best = b.kept.end();
        for (auto it = b.kept.begin(); it != b.kept.end(); ++it)
            if (it->bytes >= rounded && (best == b.kept.end() || it->bytes < best->bytes))
                best = it;
        if (best != b.kept.end()) {
            block = *best;
            b.keptBytes -= block.bytes;
            b.kept.erase(best);
        }
    }
    if (!block.address) {
        block = Block{std::aligned_alloc(HugeBytes, rounded), rounded};
        if (!block.address)
            return nullptr;
        // Huge pages only where the request fills them: a huge page is
        // resident whole from its first touch, and a table of 1.1 MiB made
        // 2 MiB of a small run's peak.
        if (const std::size_t whole = bytes & ~(HugeBytes - 1))
            VtnAdviseHugePages(block.address, whole);
    }
    try {
        b.live.push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block.address);
        return nullptr;
    }
    return block.address;
}

void WorkBlockGive(void* address, bool keep)
{
    if (!address)
        return;
    WorkBlocks& b = Blocks();
    std::lock_guard<std::mutex> guard(b.lock);
    const auto it = std::find_if(b.live.begin(), b.live.end(), [&](const Block& x) { return x.address == address; });
    if (it == b.live.end()) {
        std::free(address);
        return;
    }
    const Block block = *it;
    *it = b.live.back();
    b.live.pop_back();
    if (keep && block.bytes <= WorkBlocksKeptBytes) {
        // Make room, largest kept blocks first.
        while (b.keptBytes + block.bytes > WorkBlocksKeptBytes && !b.kept.empty()) {
            auto largest = std::max_element(b.kept.begin(), b.kept.end(),
                                            [](const Block& x, const Block& y) { return x.bytes < y.bytes; });
            std::free(largest->address);
            b.keptBytes -= largest->bytes;
            b.kept.erase(largest);
        }
        try {
            b.kept.push_back(block);
            b.keptBytes += block.bytes;
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    std::free(block.address);
}
