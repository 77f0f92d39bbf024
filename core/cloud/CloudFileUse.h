#pragma once
// CloudFileUse: keeps the NSD file of a disk-backed cloud open while a
// writer walks its points, and closes it however the writer ends.
#include "core/cloud/GCloud.h"

class CloudFileUse {
public:
    explicit CloudFileUse(GCloud& cloud) : m_Cloud(cloud)
    {
        if (m_Cloud.m_OnDisk)
            m_Cloud.OpenCloudFile();
    }
    ~CloudFileUse()
    {
        if (m_Cloud.m_OnDisk)
            m_Cloud.CloseCloudFile();
    }
    CloudFileUse(const CloudFileUse&) = delete;
    CloudFileUse& operator=(const CloudFileUse&) = delete;

private:
    GCloud& m_Cloud;
};
