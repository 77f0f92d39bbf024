#pragma once
// CloudFileGuard: closes the file of a disk-backed cloud that a meshing run
// opened, on every way out of the run. Set cloud once the file is open.
#include "core/cloud/GCloud.h"

struct CloudFileGuard {
    GCloud* cloud = nullptr;
    CloudFileGuard() = default;
    CloudFileGuard(const CloudFileGuard&) = delete;
    CloudFileGuard& operator=(const CloudFileGuard&) = delete;
    ~CloudFileGuard()
    {
        if (cloud)
            cloud->CloseCloudFile();
    }
};
