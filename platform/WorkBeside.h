#pragma once
// Work that would hold the windows too long (freeing 100 000 rows, listing
// a large folder on a slow disk), run on a thread of its own while the
// caller keeps its windows painting: the caller ticks every few
// milliseconds until the work is done. The work touches nothing the caller
// uses meanwhile.
#include <atomic>
#include <functional>

// Runs work on a thread of its own and returns once it is done, calling
// tick (when set) on the calling thread every few milliseconds meanwhile.
void RunBeside(const std::function<void()>& work, const std::function<void()>& tick);

// Runs work on a thread of its own and returns once it is done (true), or
// as soon as keepGoing, asked on the calling thread first and every few
// milliseconds meanwhile, answers false (the first answer false: work never
// starts): work is then told to stop (stop set) and left
// to end on its own (the program's end waits for it), and false returned.
// work must hold what it uses by value: it may outlive the call.
bool RunBesideUnlessStopped(const std::function<void(const std::atomic<bool>& stop)>& work,
                            const std::function<bool()>& keepGoing);

// Hands drop (the freeing of what a finished piece of work held) to a
// thread of its own and returns at once; drops run one after the other, in
// the order given. The program's end waits for those still to run.
void DropBeside(std::function<void()> drop);
