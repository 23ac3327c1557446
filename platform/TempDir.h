#pragma once
// The private working folder of this running copy (a QTemporaryDir). Working
// and temporary files live here only; it is removed when the program ends.
#include <QString>

// The folder with a trailing "/"; created on first use.
QString TempDir();
// Deletes what the folder holds, keeping the folder itself.
void ClearTempDir();
