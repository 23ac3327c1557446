#pragma once
// A mount namespace of the test process's own, so a test can put a small file
// system (a tmpfs) under a folder and fill it: the mount is seen by no other
// process and goes with this one, even on a crash. As root it is a plain
// mount namespace; any other user gets it inside a user namespace of its own
// (mapped to root there), which Debian allows unprivileged users.
//
// Call it before main, while the process has one thread (a user namespace
// cannot be entered later), e.g. `const bool g_ownMounts = OwnMountNamespace();`.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>

namespace OwnMountsDetail {
inline bool writeProcFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = static_cast<ssize_t>(__builtin_strlen(text));
    const bool ok = ::write(fd, text, static_cast<size_t>(n)) == n;
    return ::close(fd) == 0 && ok;
}
} // namespace OwnMountsDetail

inline bool OwnMountNamespace()
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        char map[64];
        std::snprintf(map, sizeof map, "0 %u 1\n", unsigned(uid));
        if (!OwnMountsDetail::writeProcFile("/proc/self/uid_map", map)) return false;
        OwnMountsDetail::writeProcFile("/proc/self/setgroups", "deny\n");
        std::snprintf(map, sizeof map, "0 %u 1\n", unsigned(gid));
        if (!OwnMountsDetail::writeProcFile("/proc/self/gid_map", map)) return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
