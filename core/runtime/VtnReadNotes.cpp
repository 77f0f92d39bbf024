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
    Notes().push_back(std::move(text));
}

std::vector<std::string> VtnReadNotes::Take()
{
    std::vector<std::string> taken;
    taken.swap(Notes());
    return taken;
}
