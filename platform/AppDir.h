#pragma once
// Where the installation keeps config.ini, data/ and the writable copies of
// res/: QUILLMARCH_HOME when set; else the executable's folder when it is
// writable; else the user's data folder (~/.local/share/quillmarch).
#include <QString>

// The folder with a trailing "/".
QString AppDir();
// AppDir() + "config.ini".
QString ConfigIniPath();
// Forgets the resolved folder so the next call resolves it again (tests).
void ResetAppDir();
