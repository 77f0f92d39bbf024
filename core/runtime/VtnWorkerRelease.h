#pragma once
// VtnWorkerRelease<T>: frees an object (a mesh, a search structure, a cell
// structure) on a worker while the caller goes on, when splitting work pays;
// on the calling thread otherwise. Freeing a structure of millions of small
// records takes a noticeable part of some operations, and nothing waits for
// it but the next use of what it shared.
#include <memory>

#include "core/runtime/VtnThreadFunc.h"

template <class T>
class VtnWorkerRelease : public VtnThreadFunc {
public:
    VtnWorkerRelease() : VtnThreadFunc(0.0f, nullptr) {}
    // The object is freed, and the worker done with it, once the release is
    // gone.
    ~VtnWorkerRelease() override { Finish(); }
    VtnWorkerRelease(const VtnWorkerRelease&) = delete;
    VtnWorkerRelease& operator=(const VtnWorkerRelease&) = delete;

    // Takes the object and starts freeing it. A release frees one object.
    void Start(std::unique_ptr<T> object)
    {
        m_Object = std::move(object);
        m_Submitted = VtnThreadFunc::SubmitGain() && Submit(0) == 0;
        if (!m_Submitted)
            m_Object.reset();
    }
    // Waits until the object is freed: for callers whose next step touches
    // what the object shared (counts, pooled records).
    void Finish()
    {
        if (m_Submitted) {
            m_Submitted = false;
            Wait(-1, 0);
        }
    }
    void Run() override { m_Object.reset(); }

private:
    std::unique_ptr<T> m_Object;
    bool m_Submitted = false;
};
