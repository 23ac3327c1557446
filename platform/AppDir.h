#pragma once
// Where the installation keeps config.ini, data/ and the writable copies of
// res/: QUILLMARCH_HOME when set; else the executable's folder when a file
// named "portable" stands beside the executable (a portable copy) and the
// folder is writable; else the user's data folder ($XDG_DATA_HOME/quillmarch,
// ~/.local/share/quillmarch by default). A build folder is thus never the
// data folder by accident: deleting it loses no account.
#include <QString>

// The folder with a trailing "/".
QString AppDir();
// AppDir() + "config.ini".
QString ConfigIniPath();
// Forgets the resolved folder so the next call resolves it again (tests).
void ResetAppDir();
