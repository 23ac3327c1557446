#pragma once
// Entry points of the exchange folder for the rest of the program: the
// column mapping page that the import wizards share, the field mapping
// lists, the import engine that writes mapped rows, and the vCard codec
// (the contacts page writes its one-contact cards with it).
#include "exchange/ColumnMapPage.h"
#include "exchange/CsvImport.h"
#include "exchange/FieldMaps.h"
#include "exchange/ImportWizardFrame.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardRows.h"
