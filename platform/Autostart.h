#pragma once
// Starting the program with the desktop session: an XDG autostart entry
// that runs the program with the argument "start".
#include <QString>

class Autostart {
public:
    // $XDG_CONFIG_HOME/autostart/quillmarch.desktop (~/.config when unset).
    static QString entryPath();
    // Writes the entry for the running executable, or removes it.
    static bool setEnabled(bool enabled, const QString& argument = QStringLiteral("start"));
    static bool isEnabled();
};
