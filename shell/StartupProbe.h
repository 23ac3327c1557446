#pragma once
// Start-up's own timing, for bench/bench_startup: with the environment
// variable QUILLMARCH_STARTUP_PROBE set, the program paints its main window
// whole once the event loop runs and writes "painted" on standard output.
// A value "watch:S" then leaves the program running as it runs for anyone
// for S seconds, watching its event loop with a heartbeat of 5 ms, and
// writes a line "qm-watch longest=<ms> at=<ms> stops=<at>:<ms>,..." (the
// longest stretch in which the loop turned not, when it began counted from
// the paint, and every stretch over 100 ms); any other value ends at once.
// Either way the program then ends through its normal close.
class MainWindow;

namespace StartupProbe {

// Arms the probe when the variable is set; call once, before the event loop.
void armIfAsked(MainWindow& main);

} // namespace StartupProbe
