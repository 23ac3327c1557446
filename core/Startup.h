#pragma once
// The program's start: settings, single copy, account and main window.
int RunQuillmarch(int argc, char** argv);
