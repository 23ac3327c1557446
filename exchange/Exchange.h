#pragma once
// Entry points of the exchange folder for the rest of the program: the
// column mapping page that the import wizards share.
#include "exchange/ColumnMapPage.h"
