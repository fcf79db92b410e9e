#include "platform/HugePages.h"

#include <benchmark/benchmark.h>

// The one main of zolt_bench; every other file here only registers benchmarks.
// The heap gets the huge pages the program itself asks for, so that large-tree
// figures match the program's.
int main(int argc, char **argv)
{
    zolt::RequestHugePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
