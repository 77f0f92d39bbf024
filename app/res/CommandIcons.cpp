/*
 * The lookups scan one flat table from start to end, so a new entry there reaches all of them.
 */
#include "app/res/CommandIcons.h"

#include <algorithm>

bool CommandIcons::Find(int command, int size, const unsigned char*& png, size_t& length)
{
    for (unsigned i = 0; i < kCount; ++i)
        if (kEntries[i].command == command && kEntries[i].size == size) {
            // Both outputs are written on a hit alone; after false they keep the caller's old
            // values.
            png = kEntries[i].png;
            length = kEntries[i].length;
            return true;
        }
    return false;
}

bool CommandIcons::Has(int command, int size)
{
    const unsigned char* png = nullptr;
    size_t length = 0;
    return Find(command, size, png, length);
}

std::vector<int> CommandIcons::Commands()
{
    std::vector<int> ids;
    for (unsigned i = 0; i < kCount; ++i)
        ids.push_back(kEntries[i].command);
    std::sort(ids.begin(), ids.end());
    // unique drops just neighbouring duplicates, hence the sort before it.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
