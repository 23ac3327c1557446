#pragma once
// A test program that hangs is killed by CTest with nothing said about where
// it stood. The hang watch gives it its say first: shortly before CTest's
// limit it prints the running test function and the stacks of every thread
// (through gdb when present, else the main thread's own backtrace) to
// standard error, then aborts. QM_TEST_HANG_SECONDS sets the delay (0: off).
namespace HangWatch {
void start();
}
