// RIPEMD-160 of a large file: the library's digest against nettle reading
// the same file. The file (1 GiB unless VTN_BENCH_RIPEMD_MB gives another
// size in MiB) is made in $TMPDIR or /tmp and deleted at the end.
#include <benchmark/benchmark.h>
#include <nettle/ripemd160.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/runtime/Ripemd160.h"
#include "core/runtime/VtnString.h"

namespace {

// Both benchmarks hash the one temporary file made here: the constructor writes it in full and the
// destructor unlinks it. Its size is a whole number of MiB, so the 1 MiB chunks written below end
// exactly on bytes.
struct BenchFile {
    std::string path;
    long long bytes = 0;

    BenchFile()
    {
        const char* mb = std::getenv("VTN_BENCH_RIPEMD_MB");
        // An unset, non-numeric, zero or negative value gives 1024, and the shift below turns that
        // into 1073741824 bytes.
        const long long megabytes = mb && std::atoll(mb) > 0 ? std::atoll(mb) : 1024;
        bytes = megabytes << 20;
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtn-bench-ripemd-XXXXXX";
        // mkstemp replaces the X's inside path's own buffer, so path then holds the real name that
        // the readers and the destructor use.
        const int fd = ::mkstemp(path.data());
        if (fd < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        std::vector<unsigned char> chunk(1 << 20);
        // The fixed start value gives the same contents on every run. Each byte comes from bits 16
        // to 23, as the low bits of such a generator repeat quickly: the first state is
        // 0x41C67EA6, the first byte 0xC6.
        unsigned state = 1;
        for (unsigned char& c : chunk) {
            state = state * 1103515245u + 12345u;
            c = static_cast<unsigned char>(state >> 16);
        }
        for (long long written = 0; written < bytes; written += static_cast<long long>(chunk.size())) {
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                std::perror("write");
                std::exit(1);
            }
        }
        ::close(fd);
    }
    ~BenchFile() { ::unlink(path.c_str()); }
};

BenchFile& File()
{
    // Built on the first call and destroyed at normal exit, which removes the file.
    static BenchFile file;
    return file;
}

void BM_Ripemd160FileDigest(benchmark::State& state)
{
    const VtnString path = VtnString::FromUtf8(File().path.c_str());
    unsigned char digest[20];
    for (auto _ : state) {
        if (Ripemd160FileDigest(path.m_Wide, digest) != 0)
            state.SkipWithError("digest failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * File().bytes);
}

void BM_NettleRipemd160(benchmark::State& state)
{
    std::vector<uint8_t> buffer(64 * 1024);
    uint8_t digest[RIPEMD160_DIGEST_SIZE];
    for (auto _ : state) {
        FILE* f = std::fopen(File().path.c_str(), "rb");
        struct ripemd160_ctx ctx;
        ripemd160_init(&ctx);
        size_t n;
        // The last read may fill only part of the buffer, so n, not the buffer's size, goes to the
        // hash.
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            ripemd160_update(&ctx, n, buffer.data());
        std::fclose(f);
        ripemd160_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * File().bytes);
}

} // namespace

BENCHMARK(BM_NettleRipemd160)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ripemd160FileDigest)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Creates the file before any benchmark runs; otherwise the first File() call, inside nettle's
    // timed loop, would count the writing too.
    File();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
