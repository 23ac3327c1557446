#pragma once
// Entry points of the exchange folder for the rest of the program: the
// column mapping page that the import wizards share, the field mapping
// lists, and the import engine that writes mapped rows.
#include "exchange/ColumnMapPage.h"
#include "exchange/CsvImport.h"
#include "exchange/FieldMaps.h"
#include "exchange/ImportWizardFrame.h"
