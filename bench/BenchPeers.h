#pragma once
// Peers for the file benchmarks: the same file copied with cp and counted with wc -l, timed in the
// same run, so that a reader's or writer's figure can be set beside what the system tools do.
// The work of a child process is not this process's CPU time: every benchmark that runs one is
// registered with UseRealTime(), or its rate is of nothing.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchpeers {

// Runs a program found on PATH with its arguments, its output thrown away; false when it fails.
inline bool Run(std::initializer_list<const char*> args)
{
    std::vector<char*> argv;
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0
        && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

// cp of the file to a sibling "<file>.copy", bytes per second of the file.
inline void CopyWithCp(benchmark::State& state, const QString& file)
{
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = from + ".copy";
    for (auto _ : state)
        if (!Run({"cp", from.constData(), to.constData()}))
            state.SkipWithError("cp failed");
    QFile::remove(QFile::decodeName(to));
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}

// wc -l of the file, bytes per second of the file.
inline void CountWithWc(benchmark::State& state, const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    for (auto _ : state)
        if (!Run({"wc", "-l", path.constData()}))
            state.SkipWithError("wc failed");
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
}

// Peak resident memory of this process so far, in bytes.
inline double MaxRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

} // namespace benchpeers
