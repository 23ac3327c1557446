#pragma once
// Work the program starts by itself on a thread of its own (the automatic
// backup's copy) gives way to the user's own reads and writes on the disk:
// the calling thread takes the lowest disk priority of the best-effort
// class (where the disk's scheduler honours it). Its CPU share stays as it
// is: the copy holds the account's read lock in its steps, and a save
// waits for the step under way, so a step must not be starved.
// Quietly nothing where the system refuses.
void LowerThisThreadsDiskPriority();
