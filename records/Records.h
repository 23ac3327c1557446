#pragma once
// Entry points of the records folder for the rest of the program.
#include "records/AccountBook.h"
