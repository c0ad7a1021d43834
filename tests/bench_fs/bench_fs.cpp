/*
 * Speed of the file calls: reading a file one byte at a time (as the
 * CONFIG.SYS line reader does) through DosRead and through the host's
 * stdio, and copying a file in 64,000-byte pieces through DosRead and
 * DosWrite and through read/write.
 */
#include "layer_machine.h"

#include "machine.h"
#include "os2.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 1,048,576 bytes: a copy in 64,000-byte pieces takes 16 full pieces and a last one of 24,576.
constexpr size_t FILE_SIZE = 1 << 20;

// The machine and its BIG.DAT are built on the first call and shared by the benchmarks after that.
// Each benchmark calls this before its timed loop, so the setup is not measured.
TestMachine& bench_machine() {
    static TestMachine m("", 256u << 20, 2048);
    static bool made = false;
    if (!made) {
        m.put("drives/C/BIG.DAT", std::string(FILE_SIZE, 'x'));
        made = true;
    }
    return m;
}

void BM_DosReadByteAtATime(benchmark::State& state) {
    bench_machine();
    for (auto _ : state) {
        HFILE hf;
        USHORT action;
        DosOpen("C:\\BIG.DAT", &hf, &action, 0, 0, FILE_OPEN,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
        char c;
        USHORT got;
        size_t n = 0;
        // At the end of the file DosRead still returns NO_ERROR but reads 0 bytes, so the count
        // ends the loop. One pass makes 1,048,576 reads of one byte and a final empty one.
        while (DosRead(hf, &c, 1, &got) == NO_ERROR && got == 1) {
            n++;
        }
        DosClose(hf);
        // Keeps the counter in use, so the compiler cannot drop the counting as dead work.
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
BENCHMARK(BM_DosReadByteAtATime)->Unit(benchmark::kMillisecond);

void BM_StdioReadByteAtATime(benchmark::State& state) {
    std::string path = bench_machine().host("drives/C/BIG.DAT");
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t n = 0;
        // stdio answers most of these calls from its own buffer, which makes this the baseline for
        // byte reads without a system call each.
        while (std::fgetc(f) != EOF) {
            n++;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
BENCHMARK(BM_StdioReadByteAtATime)->Unit(benchmark::kMillisecond);

void BM_DosCopy64000(benchmark::State& state) {
    bench_machine();
    // A piece of 64,000 bytes stays below 65,535, the most a USHORT byte count can hold.
    static char buf[64000];
    for (auto _ : state) {
        HFILE in, out;
        USHORT action;
        DosOpen("C:\\BIG.DAT", &in, &action, 0, 0, FILE_OPEN,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
        // The first pass creates COPY.DAT and later passes truncate it. The size is given at the
        // open, so the file has its full length before the first write.
        DosOpen("C:\\COPY.DAT", &out, &action, FILE_SIZE, 0, FILE_CREATE | FILE_TRUNCATE,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0);
        USHORT got, done;
        while (DosRead(in, buf, sizeof buf, &got) == NO_ERROR && got > 0) {
            DosWrite(out, buf, got, &done);
        }
        DosClose(in);
        DosClose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
BENCHMARK(BM_DosCopy64000)->Unit(benchmark::kMillisecond);

void BM_HostCopy64000(benchmark::State& state) {
    TestMachine& m = bench_machine();
    std::string src = m.host("drives/C/BIG.DAT"), dst = m.host("drives/C/COPY2.DAT");
    static char buf[64000];
    for (auto _ : state) {
        int in = open(src.c_str(), O_RDONLY);
        int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sets the full length before the data is written, to match the initial size that the
        // DosOpen copy asks for.
        ftruncate(out, FILE_SIZE);
        ssize_t got;
        while ((got = read(in, buf, sizeof buf)) > 0) {
            // A short or failed write ends the copy loop, and both descriptors are still closed
            // below.
            if (write(out, buf, static_cast<size_t>(got)) != got) {
                break;
            }
        }
        close(in);
        close(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}
BENCHMARK(BM_HostCopy64000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
