#pragma once
// A task whose work is a lambda, and a gate that holds tasks until a test
// opens it, for the tests of tasks, queues and the worker pool.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnEvent.h"

class TestTask : public VtnThreadFunc {
public:
    explicit TestTask(std::function<void(TestTask&)> body, float fraction = 0.0f, Thermometer* parent = nullptr)
        : VtnThreadFunc(fraction, parent), m_Body(std::move(body))
    {
    }
    ~TestTask() override
    {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    void Run() override
    {
        m_Started.Set();
        m_Body(*this);
    }

    std::function<void(TestTask&)> m_Body;
    VtnEvent m_Started;
    std::atomic<bool>* m_Destroyed = nullptr;  // set by the destructor
};

// Polls cond for at most two seconds.
inline bool Eventually(const std::function<bool()>& cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
