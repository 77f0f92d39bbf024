#pragma once
// Picture files and a display layer stand-in for the texture tests.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "core/texture/VtnTextureManager.h"

// A small PNG written by libpng; seed varies the pixels.
inline bool WriteTestPng(const std::string& path, int seed = 0, unsigned width = 4, unsigned height = 3)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 37 + size_t(seed) * 101);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Hands out display ids 1, 2, 3, ... and records every call of the hooks.
struct CountingTextureManager : VtnTextureManager {
    uint32_t nextId = 1;
    int loads = 0;
    std::vector<uint32_t> deleted;
    long lastWidth = 0, lastHeight = 0;

    long LoadTexture(unsigned char*, long& width, long& height, uint32_t& displayId, bool force) override
    {
        ++loads;
        lastWidth = width;
        lastHeight = height;
        if (displayId == 0 || force)
            displayId = nextId++;
        return 0;
    }
    void DeleteTexture(uint32_t displayId) override { deleted.push_back(displayId); }
};
