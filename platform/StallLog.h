#pragma once
// The stall log: with QUILLMARCH_STALL_LOG=<ms> in the environment, every
// stop of the user-interface thread longer than that many milliseconds (a
// stretch in which its event loop did not turn, so the window neither
// painted nor answered) is noted in the debug log (platform/DebugLog.h,
// category quillmarch.stall) once it is over: how long it lasted, the
// statements the thread ran meanwhile (their text with "?" for values,
// never the values) with how long each took, and where the thread stood
// while it was stopped (its stack, as addresses of the program and names
// of the libraries; `addr2line -Cfe <program> <address>` names the
// program's own). Any walk or bench so says where its time went.
//
// A beat of the event loop every few milliseconds measures the stops; a
// watch thread takes the stack of a stop that lasts. Nothing runs unless
// the variable is set.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStall)

namespace StallLog {

// Starts the log when QUILLMARCH_STALL_LOG holds a number of milliseconds
// over 0; call once the application object exists and before the account
// opens (its statements are watched from then on). True when started.
bool startFromEnvironment();

} // namespace StallLog
