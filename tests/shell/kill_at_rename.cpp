// Preloaded into the staged program by leftovers_after_kill.sh: the process is killed (SIGKILL,
// as a crash or power cut ends it) at the rename that would put the Nth save of a recording in
// place, after its new content is written whole beside it. N is BV_TEST_KILL_AT_RENAME; a rename
// of any other file goes through.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

namespace {

int g_renames = 0;

bool IsRecordingSave(const char* from)
{
    // ".../RawData/RAW*.new-*"
    const char* slash = from ? std::strrchr(from, '/') : nullptr;
    return slash && slash - from >= 8 && std::strncmp(slash - 8, "/RawData/RAW", 12) == 0 &&
           std::strstr(slash, ".new-") != nullptr;
}

} // namespace

extern "C" int rename(const char* from, const char* to)
{
    using RenameFn = int (*)(const char*, const char*);
    static const RenameFn next = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
    const char* at = std::getenv("BV_TEST_KILL_AT_RENAME");
    if (at && IsRecordingSave(from) && ++g_renames == std::atoi(at)) {
        std::fprintf(stderr, "kill_at_rename: killed before [%s] takes the name [%s]\n", from, to);
        ::kill(::getpid(), SIGKILL);
    }
    return next(from, to);
}
