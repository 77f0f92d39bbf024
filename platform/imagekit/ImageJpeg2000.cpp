// JPEG 2000 pictures (JP2 files and bare codestreams) through OpenJPEG: grey,
// grey with alpha and colour components, any precision scaled to 8 bits.
#include <cstdio>
#include <cstring>

#include <openjpeg.h>

#include "platform/imagekit/ImageDecoders.h"

namespace {
// Takes the place of OpenJPEG's message handlers, so that decoding prints nothing.
void Quiet(const char*, void*) {}
}  // namespace

bool VtnDecodeJpeg2000(const std::string& path, VtnImage::Pixels& out)
{
    uint8_t head[4] = {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        const size_t n = std::fread(head, 1, 4, f);
        std::fclose(f);
        if (n != 4)
            return false;
    } else {
        return false;
    }
    // A bare codestream begins with these two markers. Anything else is tried as a JP2 file, and a
    // wrong guess fails when the header is read.
    const bool codestream = std::memcmp(head, "\xFF\x4F\xFF\x51", 4) == 0;
    opj_codec_t* codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_image_t* image = nullptr;
    bool ok = codec && stream;
    if (ok) {
        opj_set_info_handler(codec, Quiet, nullptr);
        opj_set_warning_handler(codec, Quiet, nullptr);
        opj_set_error_handler(codec, Quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // The order is the one OpenJPEG needs: set up, header, decode, end. The size is tested
        // between header and decode, so that an oversized picture is refused before its samples
        // are decoded.
        ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image
            && image->x1 > image->x0 && image->y1 > image->y0
            && uint64_t(image->x1 - image->x0) * (image->y1 - image->y0) <= VtnImage::kMaxPixels
            && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    }
    ok = ok && image->numcomps >= 1;
    // The arithmetic below depends on these checks: dx and dy are divisors, and a precision of 0
    // would make maxValue 0, a divisor as well.
    for (OPJ_UINT32 c = 0; ok && c < image->numcomps; ++c)
        ok = image->comps[c].data && image->comps[c].dx > 0 && image->comps[c].dy > 0 && image->comps[c].prec >= 1
            && image->comps[c].prec <= 31;
    if (ok)
        ok = out.Allocate(long(image->x1 - image->x0), long(image->y1 - image->y0));
    if (ok) {
        // Grey pictures (with or without alpha) repeat their one channel.
        const int colour = image->numcomps >= 3 ? 3 : 1;
        for (int k = 0; k < 3; ++k) {
            const opj_image_comp_t& comp = image->comps[colour == 3 ? k : 0];
            // Signed samples are moved up to start at 0: with 8 bits, -128..127 becomes 0..255.
            const int64_t offset = comp.sgnd ? int64_t(1) << (comp.prec - 1) : 0;
            // With 12 bits this is 4095, and a sample of 2048 becomes 2048 * 255 / 4095 = 127.
            const int64_t maxValue = (int64_t(1) << comp.prec) - 1;
            for (long y = 0; y < out.height; ++y) {
                // Components may be stored at lower resolution than the picture. With dy = 2 and
                // no offsets, output rows 4 and 5 both read component row 2.
                const size_t cy = (size_t(y) + image->y0) / comp.dy - (comp.y0 ? comp.y0 : 0);
                for (long x = 0; x < out.width; ++x) {
                    const size_t cx = (size_t(x) + image->x0) / comp.dx - (comp.x0 ? comp.x0 : 0);
                    int64_t v = 0;
                    // A position outside the component keeps v = 0, which leaves this channel
                    // dark.
                    if (cx < comp.w && cy < comp.h)
                        v = int64_t(comp.data[cy * comp.w + cx]) + offset;
                    // Clamped first, because the cast to 8 bits would wrap a value out of range.
                    v = v < 0 ? 0 : (v > maxValue ? maxValue : v);
                    out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3 + size_t(k)] = uint8_t(v * 255 / maxValue);
                }
            }
        }
    }
    // Each object is released on its own test, since a failure can leave any of the three null.
    if (image)
        opj_image_destroy(image);
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    return ok;
}
