// Appends lines to a trace log, for the tests of concurrent writers:
//   trace_writer <log path> <tag> <line count>
// Each line carries the tag and its number; the exit status is 1 when any
// line could not be written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/runtime/Util1.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: trace_writer <log path> <tag> <line count>\n");
        return 2;
    }
    const long count = std::strtol(argv[3], nullptr, 10);
    int status = 0;
    for (long i = 0; i < count; ++i) {
        const std::string text = std::string(argv[2]) + " " + std::to_string(i);
        const long numbers[2] = {i, -i};
        if (Util1::TraceDebug(nullptr, argv[1], 0, nullptr, 123456789, numbers, 2, nullptr, 123456789,
                              nullptr, 123456789, text.c_str()) == nullptr)
            status = 1;
    }
    return status;
}
