#include "scene/components/DCloudDisplayListCreate.h"

#include <algorithm>
#include <cmath>

#include "core/cloud/GCloud.h"
#include "scene/components/VtnUiRequests.h"
#include "scene/document/DCompTree.h"

DCloudDisplayListCreate::DCloudDisplayListCreate(GCloud& cloud, unsigned long count, float step,
                                                 std::shared_ptr<DCloudNormalsJob> job)
    : VtnThreadFunc(0.0f, nullptr), m_Cloud(cloud), m_Count(count), m_Step(step), m_Job(std::move(job))
{
}

void DCloudDisplayListCreate::Compute()
{
    const unsigned long n = m_Cloud.GetNumber();
    if (n == 0)
        return;
    // A normal table made for the drawing alone when the cloud has none.
    bool ownTable = false;
    if (!m_Cloud.NormalTableGet()) {
        const GPointDouble lo = m_Cloud.m_Header.GetLowerPoint(), hi = m_Cloud.m_Header.GetUpperPoint();
        const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
        const double D = std::max({dx, dy, dz});
        const double Q = dx * dx + dy * dy + dz * dz;
        const double A = std::sqrt(D * std::sqrt(std::max(0.0, Q - D * D)));
        const double k = std::clamp(std::trunc(0.3 * std::sqrt(double(n))), 5.0, 70.0);
        const double size = A / k / (n <= 1000000 ? 30.0 : 6.0);
        m_Cloud.NormalTableCreate(float(size > 0.0 ? size : 1.0), &m_Job->stop);
        ownTable = true;
    }
    struct TableGuard {
        GCloud& cloud;
        bool own;
        ~TableGuard()
        {
            if (own)
                cloud.NormalTableDelete();
        }
    } guard{m_Cloud, ownTable};
    // On the workers as well: the table is only read from here on.
    m_Cloud.NormalsForDisplay(m_Count, m_Step, m_Job->normals.data(), &m_Job->stop);
}

void DCloudDisplayListCreate::Run()
{
    try {
        m_Job->normals.assign(size_t(m_Count) * 3, 0);
        Compute();
    } catch (...) {
        if (!m_Job->Stopped())
            std::fill(m_Job->normals.begin(), m_Job->normals.end(), int16_t(0));
    }
    if (m_Job->Stopped())
        return;
    m_Job->finished.store(true, std::memory_order_release);
    // The repaint is asked of the user-interface thread; the job may be gone
    // (or its document cleared) by the time it runs.
    std::weak_ptr<DCloudNormalsJob> weak = m_Job;
    VtnUiRequests::Post([weak] {
        if (auto job = weak.lock())
            if (DCompTree* document = job->document.load())
                document->RePaintLitPoints();
    });
}
