// Portable any-map pictures: grey and colour, text (P2, P3) and binary
// (P5, P6), 8 or 16 bits per sample.
#include <cctype>

#include "platform/imagekit/ImageDecoders.h"
#include "platform/imagekit/ImageFile.h"

namespace {

// Reads the next header or text number, skipping blanks and comments.
bool NextNumber(const std::vector<uint8_t>& f, size_t& i, unsigned long& value)
{
    // Goes round again after a comment, because blanks or another comment may follow it.
    for (;;) {
        while (i < f.size() && std::isspace(f[i]))
            ++i;
        if (i < f.size() && f[i] == '#') {
            while (i < f.size() && f[i] != '\n' && f[i] != '\r')
                ++i;
            continue;
        }
        break;
    }
    // The end of the data and any character other than a digit, such as a minus sign, are
    // failures.
    if (i >= f.size() || !std::isdigit(f[i]))
        return false;
    value = 0;
    while (i < f.size() && std::isdigit(f[i])) {
        value = value * 10 + unsigned(f[i++] - '0');
        // Checked after each digit, so value never grows past 167772159 and cannot overflow a
        // 32-bit unsigned long.
        if (value > 0xFFFFFFul)
            return false;
    }
    return true;
}

}  // namespace

bool VtnDecodePnm(const std::string& path, VtnImage::Pixels& out)
{
    std::vector<uint8_t> f;
    if (!VtnReadWholeFile(path, f) || f.size() < 3 || f[0] != 'P')
        return false;
    const char kind = char(f[1]);
    const bool colour = kind == '3' || kind == '6', binary = kind == '5' || kind == '6';
    size_t i = 2;
    unsigned long w, h, maxValue;
    // The three numbers must be read in this order. A maximum of 0 is refused because samples are
    // divided by it.
    if (!NextNumber(f, i, w) || !NextNumber(f, i, h) || !NextNumber(f, i, maxValue) || maxValue == 0
        || maxValue > 65535 || !out.Allocate(long(w), long(h)))
        return false;
    const size_t samples = size_t(w) * size_t(h) * (colour ? 3 : 1);
    const size_t bytesPerSample = maxValue > 255 ? 2 : 1;
    if (binary) {
        ++i;  // the single blank after the maximum value
        // The first test keeps the subtraction from wrapping when the file ends right after the
        // maximum. Passing both means the loop can read its binary samples unchecked.
        if (i > f.size() || (f.size() - i) / bytesPerSample < samples)
            return false;
    }
    for (size_t s = 0; s < samples; ++s) {
        unsigned long v;
        if (binary) {
            // Two-byte samples are stored high byte first.
            v = bytesPerSample == 2 ? (unsigned long)(f[i] << 8 | f[i + 1]) : f[i];
            i += bytesPerSample;
        } else if (!NextNumber(f, i, v)) {
            return false;
        }
        // Samples above the maximum are cut to it, then scaled: with a maximum of 15, a sample of
        // 7 gives 7 * 255 / 15 = 119.
        const uint8_t byte = uint8_t((v > maxValue ? maxValue : v) * 255 / maxValue);
        if (colour) {
            out.rgb[s] = byte;
        } else {
            // A grey sample fills all three channels of its pixel.
            out.rgb[s * 3] = out.rgb[s * 3 + 1] = out.rgb[s * 3 + 2] = byte;
        }
    }
    return true;
}
