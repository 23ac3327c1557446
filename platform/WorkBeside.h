#pragma once
// Work that would hold the windows too long (freeing 100 000 rows, listing
// a large folder on a slow disk), run on a thread of its own while the
// caller keeps its windows painting: the caller ticks every few
// milliseconds until the work is done. The work touches nothing the caller
// uses meanwhile.
#include <functional>

// Runs work on a thread of its own and returns once it is done, calling
// tick (when set) on the calling thread every few milliseconds meanwhile.
void RunBeside(const std::function<void()>& work, const std::function<void()>& tick);

// Hands drop (the freeing of what a finished piece of work held) to a
// thread of its own and returns at once; drops run one after the other, in
// the order given. The program's end waits for those still to run.
void DropBeside(std::function<void()> drop);
