#pragma once
// The task folder's small dialogs are declared with the folder's other entry
// points in tasks/Tasks.h; this header stays for the files that include it.
#include "tasks/Tasks.h"
