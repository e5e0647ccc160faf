// Preloaded into the staged program by leftovers_after_kill.sh: the process is killed (SIGKILL, as a
// crash or power cut ends it) at a chosen step of a write in a RawData folder.
//
// BV_TEST_KILL_AT_RENAME=N: at the rename that would put the Nth save of a recording in place,
// after its new content is written whole beside it; a rename of any other file goes through.
//
// BV_TEST_KILL_AT="OP N [PART]": before the Nth call of OP on a file in a RawData folder whose name
// holds PART (any file there when PART is left out). OP is "rename" (a file moved from or to the
// folder), "unlink" (a file removed) or "create" (a file opened with O_CREAT, as the whole-file
// writer makes its new copy). Names are matched by their parts (".new-", "RAW00001"), never by a
// writer's random letters.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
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

// The kill point BV_TEST_KILL_AT names, read once.
struct SKillPoint {
    std::string op;
    int nth = 0;
    std::string part;
    int seen = 0;
};

SKillPoint& KillPoint()
{
    static SKillPoint point = [] {
        SKillPoint p;
        if (const char* at = std::getenv("BV_TEST_KILL_AT")) {
            char op[16] = {};
            char part[256] = {};
            const int read = std::sscanf(at, "%15s %d %255s", op, &p.nth, part);
            if (read >= 2) {
                p.op = op;
                if (read == 3)
                    p.part = part;
            } else {
                std::fprintf(stderr, "kill_at: BV_TEST_KILL_AT=[%s] is not \"OP N [PART]\"\n", at);
            }
        }
        return p;
    }();
    return point;
}

// A file directly in a RawData folder whose name holds the chosen part.
bool Chosen(const char* path, const SKillPoint& point)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash || slash - path < 8 || std::strncmp(slash - 8, "/RawData/", 9) != 0)
        return false;
    return point.part.empty() || std::strstr(slash + 1, point.part.c_str()) != nullptr;
}

// Killed here when this is the Nth call of op on a chosen file.
void Step(const char* op, const char* path, const char* other = nullptr)
{
    SKillPoint& point = KillPoint();
    if (point.op != op || !(Chosen(path, point) || Chosen(other, point)) || ++point.seen != point.nth)
        return;
    std::fprintf(stderr, "kill_at: killed before %s %d [%s]%s%s%s\n", op, point.nth, path, other ? " -> [" : "",
                 other ? other : "", other ? "]" : "");
    ::kill(::getpid(), SIGKILL);
}

template <typename Fn>
Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

void OpenStep(const char* path, int flags)
{
    if (flags & O_CREAT)
        Step("create", path);
}

} // namespace

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const char* at = std::getenv("BV_TEST_KILL_AT_RENAME");
    if (at && IsRecordingSave(from) && ++g_renames == std::atoi(at)) {
        std::fprintf(stderr, "kill_at_rename: killed before [%s] takes the name [%s]\n", from, to);
        ::kill(::getpid(), SIGKILL);
    }
    Step("rename", from, to);
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    Step("rename", from, to);
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    Step("rename", from, to);
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    static const auto next = Next<int (*)(const char*)>("unlink");
    Step("unlink", path);
    return next(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    if (!(flags & AT_REMOVEDIR))
        Step("unlink", path);
    return next(dir, path, flags);
}

// The opens are named by their symbols: the C library's headers may declare (or fortify) the
// functions themselves. The mode is there only with O_CREAT or O_TMPFILE.
#define BV_OPEN_MODE(flags, last)                                                                                     \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                             \
        va_list args;                                                                                                  \
        va_start(args, last);                                                                                          \
        mode = va_arg(args, mode_t);                                                                                   \
        va_end(args);                                                                                                  \
    }

int Bv_open(const char* path, int flags, ...) __asm__("open");
int Bv_open(const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    BV_OPEN_MODE(flags, flags)
    OpenStep(path, flags);
    return next(path, flags, mode);
}

int Bv_open64(const char* path, int flags, ...) __asm__("open64");
int Bv_open64(const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    BV_OPEN_MODE(flags, flags)
    OpenStep(path, flags);
    return next(path, flags, mode);
}

int Bv_openat(int dir, const char* path, int flags, ...) __asm__("openat");
int Bv_openat(int dir, const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    BV_OPEN_MODE(flags, flags)
    OpenStep(path, flags);
    return next(dir, path, flags, mode);
}

int Bv_openat64(int dir, const char* path, int flags, ...) __asm__("openat64");
int Bv_openat64(int dir, const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    BV_OPEN_MODE(flags, flags)
    OpenStep(path, flags);
    return next(dir, path, flags, mode);
}

} // extern "C"
