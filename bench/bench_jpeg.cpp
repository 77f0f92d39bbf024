// JPEG encode and decode of a 24-megapixel photograph-like picture: the
// library's own codec against libjpeg (libjpeg-turbo on Debian) on the same
// pixels, quality 80, 4:2:0.
#include <benchmark/benchmark.h>

#include <random>

#include "core/runtime/Util1.h"
#include "tests/core/texture/JpegTestImages.h"

namespace {

// Times four benchmarks over one shared picture, which is built on first use and kept for the
// whole process. Each benchmark fetches its input before its loop, so making the picture, or the
// stream the decoders read, stays out of the measured time. Both decoders read a stream from the
// library's own encoder, so they work on equal input.
const TestBitmap& Photo()
{
    static const TestBitmap photo = [] {
        TestBitmap b = SmoothPicture(6000, 4000);
        std::mt19937 random(3);
        // The noise runs from -4 to 4, and the fixed seed repeats it on each run. The sum is
        // clamped as an int because a value of 2 with noise -4 would otherwise wrap to 254.
        for (uint8_t& v : b.bytes)  // sensor noise, so the coder has work to do
            v = uint8_t(std::clamp(int(v) + int(random() % 9) - 4, 0, 255));
        return b;
    }();
    return photo;
}

std::vector<uint8_t> OwnJpeg()
{
    const TestBitmap& p = Photo();
    std::vector<uint8_t> out(p.bytes.size() + 2);
    long size = 0;
    Util1::BmpToJpg(p.bytes.data(), p.width, p.height, 80, out.data(), size, long(out.size()));
    // The buffer starts at the raw picture's size plus 2, so it is cut to the length the encoder
    // reported.
    out.resize(size_t(size));
    return out;
}

void BM_EncodeOwn(benchmark::State& state)
{
    const TestBitmap& p = Photo();
    std::vector<uint8_t> out(p.bytes.size() + 2);
    for (auto _ : state) {
        long size = 0;
        benchmark::DoNotOptimize(Util1::BmpToJpg(p.bytes.data(), p.width, p.height, 80, out.data(), size, long(out.size())));
    }
}

void BM_EncodeLibjpeg(benchmark::State& state)
{
    const TestBitmap& p = Photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibjpegEncode(p, {80, true, false, 0, false}));
}

void BM_DecodeOwn(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = OwnJpeg();
    std::vector<uint8_t> out(Photo().bytes.size());
    for (auto _ : state) {
        long w = 0, h = 0;
        benchmark::DoNotOptimize(Util1::JpgToBmp(jpeg.data(), long(jpeg.size()), out.data(), long(out.size()), w, h));
    }
}

void BM_DecodeLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = OwnJpeg();
    std::vector<uint8_t> rgb;
    for (auto _ : state) {
        long w = 0, h = 0;
        benchmark::DoNotOptimize(LibjpegDecode(jpeg, rgb, w, h, state.range(0) != 0));
    }
}

}  // namespace

BENCHMARK(BM_EncodeOwn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOwn)->Unit(benchmark::kMillisecond);
// Runs twice, passing false and then true as the decoder's last argument.
BENCHMARK(BM_DecodeLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
