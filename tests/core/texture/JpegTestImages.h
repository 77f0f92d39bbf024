#pragma once
// Pictures and libjpeg round trips shared by the JPEG codec tests. libjpeg is
// the independent reference: it decodes what the encoder writes and encodes
// what the decoder reads.
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// A bitmap pixel array: B, G, R, rows padded to 4 bytes, bottom row first.
struct TestBitmap {
    long width = 0, height = 0;
    size_t stride = 0;
    std::vector<uint8_t> bytes;

    TestBitmap(long w, long h) : width(w), height(h), stride(((size_t(w) * 3 + 3) / 4) * 4), bytes(stride * size_t(h)) {}
    // Pixel of the picture at column x, row y counted from the top.
    uint8_t* At(long x, long yFromTop) { return &bytes[size_t(height - 1 - yFromTop) * stride + size_t(x) * 3]; }
    const uint8_t* At(long x, long yFromTop) const
    {
        return &bytes[size_t(height - 1 - yFromTop) * stride + size_t(x) * 3];
    }
};

// Smooth colour fields with a few soft shapes: a photograph-like picture.
inline TestBitmap SmoothPicture(long w, long h)
{
    TestBitmap b(w, h);
    for (long y = 0; y < h; ++y) {
        for (long x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double disc = std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)) * 30);
            uint8_t* p = b.At(x, y);
            p[2] = uint8_t(40 + 150 * u + 60 * disc);                      // R
            p[1] = uint8_t(60 + 100 * v + 40 * std::sin(6 * u) * 0.5);     // G
            p[0] = uint8_t(90 + 80 * (1 - u) * v + 70 * disc);             // B
        }
    }
    return b;
}

// PSNR in dB between a bitmap and libjpeg's top-down RGB rows.
inline double Psnr(const TestBitmap& b, const std::vector<uint8_t>& rgbTopDown)
{
    double sum = 0;
    for (long y = 0; y < b.height; ++y)
        for (long x = 0; x < b.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(b.At(x, y)[2 - c]) - rgbTopDown[(size_t(y) * size_t(b.width) + size_t(x)) * 3 + size_t(c)];
                sum += d * d;
            }
    const double mse = sum / (double(b.width) * double(b.height) * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct TestJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
inline void TestJpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TestJpegError*>(info->err)->jump, 1); }
inline void TestJpegQuiet(j_common_ptr, int) {}

// libjpeg's decode to top-down RGB; false when libjpeg refuses the data.
// fast: the integer AAN transform and sample replication, as this library's
// decoder does them.
inline bool LibjpegDecode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& rgb, long& w, long& h, bool fast)
{
    jpeg_decompress_struct info{};
    TestJpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = TestJpegErrorExit;
    error.mgr.emit_message = TestJpegQuiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (fast) {
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&info);
    w = long(info.output_width);
    h = long(info.output_height);
    rgb.assign(size_t(w) * size_t(h) * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &rgb[size_t(info.output_scanline) * size_t(w) * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

struct LibjpegOptions {
    int quality = 90;
    bool subsample = true;  // 4:2:0, else 4:4:4
    bool progressive = false;
    unsigned restartRows = 0;
    bool grey = false;
};

// libjpeg's encoding of a bitmap.
inline std::vector<uint8_t> LibjpegEncode(const TestBitmap& b, const LibjpegOptions& o)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = JDIMENSION(b.width);
    info.image_height = JDIMENSION(b.height);
    info.input_components = o.grey ? 1 : 3;
    info.in_color_space = o.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, o.quality, TRUE);
    if (!o.grey && !o.subsample)
        for (int c = 0; c < 3; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (o.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = int(o.restartRows);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(b.width) * 3);
    while (info.next_scanline < info.image_height) {
        const long y = long(info.next_scanline);
        for (long x = 0; x < b.width; ++x) {
            const uint8_t* p = b.At(x, y);
            if (o.grey) {
                row[size_t(x)] = p[1];
            } else {
                row[size_t(x) * 3] = p[2];
                row[size_t(x) * 3 + 1] = p[1];
                row[size_t(x) * 3 + 2] = p[0];
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}
