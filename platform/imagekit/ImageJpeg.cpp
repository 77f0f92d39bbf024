// JPEG pictures through libjpeg: any colour space libjpeg knows, CMYK and YCCK
// (Adobe's inverted form) converted to RGB here.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/imagekit/ImageDecoders.h"

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, which OnJpegError casts to
// the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that its error exit does not return, so this jumps back to the setjmp in
// Decode, which then returns false.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

// libjpeg longjmps out of errors: everything with a destructor lives outside
// the function that calls setjmp.
bool Decode(FILE* file, jpeg_decompress_struct& info, JpegError& error, VtnImage::Pixels& out,
            std::vector<JSAMPLE>& row)
{
    // Must come before the first libjpeg call, since an error in any of them jumps here.
    if (setjmp(error.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK but not into RGB, so both are requested as CMYK and the last
    // step is done in the loop below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Fills in the output size early, so that a picture that is too large is refused before
    // decompression starts.
    jpeg_calc_output_dimensions(&info);
    if (!out.Allocate(long(info.output_width), long(info.output_height)))
        return false;
    jpeg_start_decompress(&info);
    const int channels = info.output_components;
    // The loop steps through row by 4 or 3 samples a pixel, so any other count would misread it.
    if ((cmyk && channels != 4) || (!cmyk && channels != 3))
        return false;
    row.resize(size_t(info.output_width) * size_t(channels));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        const size_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        uint8_t* dst = &out.rgb[y * size_t(out.width) * 3];
        for (size_t x = 0; x < info.output_width; ++x) {
            if (cmyk) {
                // Adobe writes CMYK inverted: the stored value is 255 - ink.
                const unsigned k = row[x * 4 + 3];
                // The product darkens the stored colour by the stored black: 200 with k = 128
                // gives 200 * 128 / 255 = 100, and k = 0 gives black.
                dst[x * 3 + 0] = uint8_t(row[x * 4 + 0] * k / 255);
                dst[x * 3 + 1] = uint8_t(row[x * 4 + 1] * k / 255);
                dst[x * 3 + 2] = uint8_t(row[x * 4 + 2] * k / 255);
            } else {
                dst[x * 3 + 0] = row[x * 3 + 0];
                dst[x * 3 + 1] = row[x * 3 + 1];
                dst[x * 3 + 2] = row[x * 3 + 2];
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool VtnDecodeJpeg(const std::string& path, VtnImage::Pixels& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    // Set after jpeg_std_error, which fills in the defaults. The default error exit would end the
    // process.
    error.mgr.error_exit = OnJpegError;
    error.mgr.emit_message = OnJpegMessage;
    std::vector<JSAMPLE> row;
    bool ok = false;
    // Allocating the pixels or the row can throw. Catching it here lets the clean-up below run.
    try {
        ok = Decode(file, info, error, out, row);
    } catch (...) {
        ok = false;
    }
    // Needed on each way out of Decode, including the jump, because Decode itself frees nothing.
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return ok;
}
