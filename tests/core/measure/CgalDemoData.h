#pragma once
// Files of the geometry library's demo data (Debian's libcgal-demo), taken
// out of its packaged archive into a folder of this test process.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cgaldemo {

constexpr const char* Archive = "/usr/share/doc/libcgal-demo/data.tar.gz";

// The path of member (for example "data/meshes/cylinder.off"), empty when
// the archive or the member is missing.
inline std::string File(const std::string& member)
{
    namespace fs = std::filesystem;
    if (!fs::exists(Archive))
        return {};
    const fs::path folder = fs::temp_directory_path() / ("vtn-cgal-demo-" + std::to_string(getpid()));
    const fs::path path = folder / member;
    if (!fs::exists(path)) {
        fs::create_directories(folder);
        const std::string cmd = std::string("tar xzf ") + Archive + " -C '" + folder.string() + "' '" + member + "'";
        if (std::system(cmd.c_str()) != 0 || !fs::exists(path))
            return {};
    }
    return path.string();
}

// The first three numbers of every line of a point file.
inline std::vector<std::array<double, 3>> Points(const std::string& path)
{
    std::vector<std::array<double, 3>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::array<double, 3> p;
        if (s >> p[0] >> p[1] >> p[2])
            out.push_back(p);
    }
    return out;
}

// The vertices of an OFF file.
inline std::vector<std::array<double, 3>> OffVertices(const std::string& path)
{
    std::vector<std::array<double, 3>> out;
    std::ifstream in(path);
    std::string head;
    long nv = 0, nf = 0, ne = 0;
    if (!(in >> head) || head != "OFF" || !(in >> nv >> nf >> ne))
        return out;
    for (long i = 0; i < nv; ++i) {
        std::array<double, 3> p;
        if (!(in >> p[0] >> p[1] >> p[2]))
            return {};
        out.push_back(p);
    }
    return out;
}

}  // namespace cgaldemo
