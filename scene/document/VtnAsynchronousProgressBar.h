#pragma once
// VtnAsynchronousProgressBar: runs a function on a worker of the pool while
// the calling (user-interface) thread keeps a 100-step progress bar moving,
// quickly at first and ever more slowly, so that it never reaches its end
// before the work does.
#include "core/runtime/VtnThreadFunc.h"
#include "scene/VtnDCompApi.h"

class Thermometer;

// The waits between two steps; tests inject one that does not sleep.
class VTNDCOMP_API VtnProgressClock {
public:
    virtual ~VtnProgressClock();
    virtual void Sleep(long milliseconds) = 0;
};

class VTNDCOMP_API VtnAsynchronousProgressBar : public VtnThreadFunc {
public:
    typedef void (*Function)(void*);

    VtnAsynchronousProgressBar(Function function, void* argument);
    ~VtnAsynchronousProgressBar() override;
    void Run() override;

    // Runs function(argument) on the pool and waits for it, stepping the
    // progress of thermometer (which may be null). 0 when the function has
    // finished (its own exceptions stay in the task); 1 when the wait ended
    // by an exception, a cancel of the progress in particular. A function
    // still running then keeps its task, which is freed once it has ended.
    static long StartFunction(Thermometer* thermometer, Function function, void* argument);

    // The clock of the waits (null: the real one).
    static void SetClock(VtnProgressClock* clock);
    // Frees the tasks of abandoned waits whose function has ended; with
    // wait, first waits for them all. Returns how many are still running.
    static unsigned long ReapAbandoned(bool wait);

private:
    Function m_Function;
    void* m_Argument;
};
