#pragma once
// Work the program starts by itself on a thread of its own (the automatic
// backup's copy) gives way to the windows and to the user's own reads and
// writes: the calling thread takes the lowest CPU share (nice 10) and the
// lowest disk priority of the best-effort class. Quietly nothing where the
// system refuses.
void LowerThisThreadsPriority();
