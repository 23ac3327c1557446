#pragma once
// 新资料 and 新日记 open the template wizard by default; tests of the blank
// article editor set them to start blank ([DForm] NewMode1/NewMode2 = 1).
#include "platform/AppDir.h"
#include "platform/IniFile.h"

inline void newDocumentsStartBlank()
{
    IniFile ini(ConfigIniPath());
    ini.writeInteger(QStringLiteral("DForm"), QStringLiteral("NewMode1"), 1);
    ini.writeInteger(QStringLiteral("DForm"), QStringLiteral("NewMode2"), 1);
}
