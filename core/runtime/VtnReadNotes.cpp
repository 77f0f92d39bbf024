#include "core/runtime/VtnReadNotes.h"

#include <utility>

namespace {

std::vector<std::string>& Notes()
{
    thread_local std::vector<std::string> notes;
    return notes;
}

}  // namespace

void VtnReadNotes::Add(std::string text)
{
    // Reads whose notes nobody takes (a batch, a test) keep a bounded list.
    constexpr std::size_t Kept = 64;
    std::vector<std::string>& notes = Notes();
    if (notes.size() < Kept)
        notes.push_back(std::move(text));
}

std::vector<std::string> VtnReadNotes::Take()
{
    std::vector<std::string> taken;
    taken.swap(Notes());
    return taken;
}
