/*
 * Supplies the lists' look from the loaded program settings, or straight from config.ini while
 * those are not loaded yet. Both ways fill the same struct, so a caller need not know which one
 * answered.
 */
#include "tasks/TaskListLook.h"

#include "core/ProgramSettings.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/VclColor.h"

TaskListLook ReadTaskListLook()
{
    TaskListLook look;
    IniFile ini(ConfigIniPath());
    look.rowHeight = ini.readInteger(QStringLiteral("SYS"), QStringLiteral("ROWH"), 20);
    look.rowFontSize = ini.readInteger(QStringLiteral("SYS"), QStringLiteral("ROWFS"), 9);
    look.doneFontColor = VclColor::decode(ini.readString(QStringLiteral("TASK"), QStringLiteral("EndFontColor"),
                                                         QStringLiteral("$00999999")),
                                          look.doneFontColor);
    look.listBgColor = VclColor::decode(ini.readString(QStringLiteral("SYS"), QStringLiteral("ListbgColor"),
                                                       QStringLiteral("$00EDEDDC")),
                                        look.listBgColor);
    // Values that make no sense keep the defaults.
    if (look.rowHeight < 8 || look.rowHeight > 200) look.rowHeight = 20;
    // A value out of range is replaced, not clamped to the nearer limit: 3 or 73 gives 9, while 4
    // and 72 are kept.
    if (look.rowFontSize < 4 || look.rowFontSize > 72) look.rowFontSize = 9;
    return look;
}

TaskListLook CurrentTaskListLook()
{
    const ProgramSettings& s = Settings();
    // The range checks belong to the reading of the file; loaded settings are taken as they stand.
    if (!s.loaded) return ReadTaskListLook();
    TaskListLook look;
    look.rowHeight = s.rowHeight;
    look.rowFontSize = s.rowFontSize;
    look.doneFontColor = s.doneFontColor;
    look.listBgColor = s.listBgColor;
    return look;
}
