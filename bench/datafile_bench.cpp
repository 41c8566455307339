// Loading and saving a parameter data file, in files per second: the file as this program
// writes it (about 11 KB), and the same file grown to 1 MB with lines of other programs
// before its own.
#include "params/factorydefaults.h"
#include "params/parmfile.h"
#include "params/radiostartup.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace DidararIVSpecial;

struct Files {
    QTemporaryDir dir;
    std::string small;
    std::string large;

    Files()
    {
        const std::string folder = dir.path().toStdString();
        InitRadioData(folder + "/no-radspecs.cfg");
        small = folder + "/small.dat";
        large = folder + "/large.dat";
        ModemParmImage image;
        DefaultParmImage(image, true);
        SaveParmFile(small, image);
        std::ifstream in(small, std::ios::binary);
        const std::string own((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string padding = "[Other Program]\r\n";
        for (int n = 0; padding.size() + own.size() < 1024 * 1024; ++n)
            padding += "Foreign Key " + std::to_string(n) + "=a value another program keeps here\r\n";
        std::ofstream out(large, std::ios::binary | std::ios::trunc);
        out << padding << own;
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

const std::string& FileOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? TheFiles().small : TheFiles().large;
}

void BM_LoadDataFile(benchmark::State& state)
{
    const std::string& file = FileOf(state);
    for (auto _ : state) {
        ModemParmImage image;
        benchmark::DoNotOptimize(LoadParmFile(image, file));
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_SaveDataFile(benchmark::State& state)
{
    const std::string& file = FileOf(state);
    ModemParmImage image;
    LoadParmFile(image, file);
    for (auto _ : state) {
        // A changed value each time, so that every save writes the file.
        ++image.Identity.shortId;
        benchmark::DoNotOptimize(SaveParmFile(file, image));
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

} // namespace

// Argument 0: the 11 KB file; 1: the 1 MB file.
BENCHMARK(BM_LoadDataFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDataFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
