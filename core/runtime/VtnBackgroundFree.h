#pragma once
// VtnBackgroundFree: gives large structures back on a thread of its own, so
// that the thread letting one go (a command's OK, an undo, a cloud hidden)
// does not wait while its memory goes back. What is handed over must be
// destroyable on its own: its destructor may follow no reference to an
// object that lives on (a search tree holding pointers into a point store
// frees its nodes without reading the points). Everything handed over is
// destroyed in the order it came; Drain waits for it, and the process's end
// does too. Without the thread (it could not start, or the process is
// ending) the destruction runs at once on the calling thread.
#include <functional>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnBackgroundFree {
public:
    // free destroys what it holds; it must not throw.
    static void Hand(std::function<void()> free);
    template <class T>
    static void Delete(T* object)
    {
        if (object)
            Hand([object] { delete object; });
    }
    // Returns once everything handed over before the call is destroyed.
    static void Drain();
};
