#pragma once
// The temporary home of a test program: QUILLMARCH_HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME all point into one folder removed at exit.
#include <QString>

class TestHome {
public:
    // Called by QM_TEST_MAIN before the QApplication exists.
    static void prepareEnvironment();
    // The current home, with a trailing "/".
    static QString path();
    // Starts over with an empty home (for tests that need a clean slate).
    static QString reset();
};
