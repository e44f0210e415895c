// Decoding speed of the MicroType Express decoder in MB/s of TrueType output, beside zlib's
// inflate of the same fonts as a yardstick. The streams come from the tests' encoder (literal
// LZCOMP, the decoder's slowest case since every byte is one Huffman symbol).
#include "fontfile/mtx/quilloncomp.h"
#include "mtxtestencoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
};

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string baseName(const std::string &path)
{
    return path.substr(path.find_last_of('/') + 1);
}

void decodeMTX(benchmark::State &state, std::vector<uint8_t> stream)
{
    std::vector<uint8_t> ttf;
    for (auto _ : state) {
        if (mtx::unpackMTX(stream.data(), stream.size(), ttf) != 0) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(ttf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ttf.size()));
}

void inflateZlib(benchmark::State &state, std::vector<uint8_t> compressed, size_t originalSize)
{
    std::vector<uint8_t> out(originalSize);
    for (auto _ : state) {
        uLongf length = uLongf(out.size());
        if (uncompress(out.data(), &length, compressed.data(), uLong(compressed.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(originalSize));
}

// Prints the usual table, then per font the MTX speed beside zlib's and their ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes == run.counters.end())
                continue;
            const auto slash = name.find('/');
            m_speeds[name.substr(slash + 1)][name.substr(0, slash)] = bytes->second.value / 1e6;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %12s %12s %8s\n", "font", "MTX MB/s", "zlib MB/s", "ratio");
        for (const auto &[font, speeds] : m_speeds) {
            const double mtxSpeed = speeds.count("MTX") ? speeds.at("MTX") : 0;
            const double zlibSpeed = speeds.count("zlib") ? speeds.at("zlib") : 0;
            std::printf("%-32s %12.1f %12.1f %8.3f\n", font.c_str(), mtxSpeed, zlibSpeed,
                        zlibSpeed > 0 ? mtxSpeed / zlibSpeed : 0.0);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_speeds;
};

} // namespace

int main(int argc, char **argv)
{
    for (const char *path : kFonts) {
        const std::vector<uint8_t> ttf = readFile(path);
        if (ttf.empty())
            continue;
        const std::string name = baseName(path);
        benchmark::RegisterBenchmark(("MTX/" + name).c_str(), decodeMTX, mtxtest::encodeMTX(ttf))
            ->Unit(benchmark::kMillisecond);
        std::vector<uint8_t> compressed(compressBound(uLong(ttf.size())));
        uLongf compressedLength = uLongf(compressed.size());
        compress2(compressed.data(), &compressedLength, ttf.data(), uLong(ttf.size()), 9);
        compressed.resize(compressedLength);
        benchmark::RegisterBenchmark(("zlib/" + name).c_str(), inflateZlib, compressed, ttf.size())
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
