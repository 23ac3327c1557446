#pragma once
// The one place that connects the modules: every view factory, tool, opener,
// picker, receiver and hook that one part of the program offers another is
// set here. The program calls it once at start-up; tests that need a wired
// program call it too.
void InstallModules();
