#pragma once
// The main of the window benchmarks: Qt on the offscreen platform unless the caller chose one, a
// QApplication for the windows, then the benchmarks selected on the command line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace benchmain {

inline int RunWithQApplication(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchmain
