/*
 * Makes the raw system call, since glibc has no wrapper for it, and ignores the result.
 */
#include "platform/BackgroundPriority.h"

#include <sys/syscall.h>
#include <unistd.h>

void LowerThisThreadsDiskPriority()
{
    // ioprio_set(IOPRIO_WHO_PROCESS, this thread, best-effort class, level 7).
    constexpr int kWhoProcess = 1;
    constexpr int kClassBestEffort = 2;
    // (2 << 13) | 7 gives 16391.
    constexpr int kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, ::gettid(), (kClassBestEffort << kClassShift) | 7);
}
