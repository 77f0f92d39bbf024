#pragma once
// A decoded picture: the image kit loads a file of any format it recognises
// from the file's own bytes (JPEG, PNG, TIFF, GIF, BMP, PNM, JPEG 2000, MNG/JNG)
// and answers its size and the colour of each pixel. Pixel (0, 0) is the lower
// left corner of the picture.
#include <cstdint>
#include <string>
#include <vector>

enum class VtnImageFormat { Unknown, Jpeg, Png, Tiff, Gif, Bmp, Pnm, Jpeg2000, Mng };

class VtnImage {
public:
    // Largest picture accepted, in pixels: a header cannot make the kit
    // allocate more than this.
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

    VtnImage() = default;

    // Loads the file named by its UTF-8 path; false (and an empty image) when
    // the file cannot be read or its format is not recognised or is damaged.
    bool Load(const std::string& utf8Path);

    long GetWidth() const { return m_width; }
    long GetHeight() const { return m_height; }
    bool IsValid() const { return m_width > 0 && m_height > 0 && !m_rgb.empty(); }
    VtnImageFormat GetFormat() const { return m_format; }

    // Colour of pixel (x, y), y counted from the bottom row; black outside.
    void GetPixelColor(long x, long y, uint8_t& blue, uint8_t& green, uint8_t& red) const;

    // Recognises the format from the first bytes of a file.
    static VtnImageFormat Detect(const uint8_t* head, size_t size);

    // Filled by the format decoders: top row first, R, G, B per pixel.
    struct Pixels {
        long width = 0;
        long height = 0;
        std::vector<uint8_t> rgb;
        // Sizes the buffer; false when the size is not positive or too large.
        bool Allocate(long w, long h);
    };

    // Takes a picture drawn in memory; false (and an empty image) when the
    // buffer does not hold width x height pixels.
    bool SetPixels(Pixels&& pixels);

private:
    long m_width = 0;
    long m_height = 0;
    VtnImageFormat m_format = VtnImageFormat::Unknown;
    std::vector<uint8_t> m_rgb;
};
