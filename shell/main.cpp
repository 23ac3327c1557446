/*
 * Hands the command line to RunQuillmarch and returns its result as exit code.
 */
#include "shell/Startup.h"

int main(int argc, char** argv) { return RunQuillmarch(argc, argv); }
