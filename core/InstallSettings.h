#pragma once
// Installation settings that stand in for keys and passwords the program
// used to carry as constants. They live in config.ini [SYS] and fall back to
// their defaults; read once per run (reload() re-reads them).
#include <QByteArray>
#include <QString>

// The eight-letter key of the text cipher ([SYS] DesKey).
QString DesKey();
// The key of every account database and of the template ([SYS] DbPassword).
QByteArray DbPassword();
// The documents password of an account that has none ([SYS] DefaultDocPassword).
QString DefaultDocPassword();

class InstallSettings {
public:
    static constexpr const char* kDefaultDesKey = "inkboats";
    static constexpr const char* kDefaultDbPassword = "zodrk6283";
    static constexpr const char* kDefaultDocPassword = "507938";
    static void reload();
};
