/*
 * Gives the point file tests their names, data paths, whole-file reads and coordinate checks.
 */
#pragma once
// Helpers of the point file tests: paths, whole files, point checks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/cloud/GCloud.h"

inline VtnString Name(const std::string& path) { return VtnString::FromUtf8(path.c_str()); }

inline std::string DataFile(const char* name) { return std::string(VTN_TEST_DATA_DIR) + "/cloud/" + name; }

// Binary mode keeps line ends as stored. A file that can't be opened reads as an empty string, the
// same as an empty file.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void ExpectPoint(GCloud& c, unsigned long i, double x, double y, double z, double tol = 1e-5)
{
    const GPointDoubleCol p = c.GetPoint(i);
    EXPECT_NEAR(p.x, x, tol) << "point " << i;
    EXPECT_NEAR(p.y, y, tol) << "point " << i;
    EXPECT_NEAR(p.z, z, tol) << "point " << i;
}
