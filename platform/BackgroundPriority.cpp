#include "platform/BackgroundPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void LowerThisThreadsPriority()
{
    const pid_t thread = ::gettid();
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), 10);
    // ioprio_set(IOPRIO_WHO_PROCESS, thread, best-effort class, level 7).
    constexpr int kWhoProcess = 1;
    constexpr int kClassBestEffort = 2;
    constexpr int kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, thread, (kClassBestEffort << kClassShift) | 7);
}
