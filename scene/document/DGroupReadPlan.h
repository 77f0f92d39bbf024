#pragma once
// DGroupReadPlan: a project's tree read in two steps, so that its large
// records (meshes, clouds) are read side by side. The group walk reads every
// other record as usual and notes, for each large one, its component (created
// and placed in the tree) and where its block lies; Run then reads those
// blocks on the workers, each through a stream of its own, and Settle makes,
// in tree order on the calling thread, the decisions the group walk would
// have made on each result: the tree and the result equal those of a walk
// that reads everything in place.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/VtnDCompApi.h"

class DComp;
class DGroup;
class Thermometer;

class VTNDCOMP_API DGroupReadPlan {
public:
    // The block of a component to read later: its body runs from start to
    // end, at the nesting depth given.
    void Defer(DGroup* group, DComp* child, int64_t start, int64_t end, int depth);
    // A child read in place, with its reader's result (a group's own
    // result is settled from its record).
    void Record(DGroup* group, DComp* child, int result);
    // The result a group's walk stopped with before its last child, if any.
    void Stop(DGroup* group, int result);
    bool Empty() const { return m_Jobs.empty(); }

    // Reads the noted blocks, the largest on the calling thread and the
    // others on the workers, each opening path itself; a block whose
    // stream cannot be opened is read from file on the calling thread.
    void Run(const std::string& path, FILE* file, Thermometer* progress);
    // The result of group's ReadBin, its children's results taken as the
    // walk takes them (failed children deleted). Raises what a reader raised.
    int Settle(DGroup* group);

private:
    struct Job {
        DComp* child;
        int64_t start;
        int64_t end;
        int depth;
        int result = 0;
        bool done = false;
        std::exception_ptr error;
    };
    struct Entry {
        DComp* child;
        int result;  // of a child read in place
        long job;    // the job reading it, -1 when read in place
    };
    struct Walk {
        std::vector<Entry> entries;
        int stopped = -1;
    };
    void ReadJob(Job& job, FILE* file, Thermometer* progress);

    std::unordered_map<const DGroup*, Walk> m_Walks;
    std::vector<Job> m_Jobs;
};
