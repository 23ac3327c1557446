#pragma once
// The installation-wide look of the task lists: row height and font size,
// the colour of completed rows and the background of every other row.
//
// Once the program's settings are read (core/ProgramSettings.h, read when
// the main window is created) they are the values the settings dialog
// keeps; until then they are read from config.ini with their defaults:
// [SYS] ROWH 20, [SYS] ROWFS 9, [TASK] EndFontColor "$00999999",
// [SYS] ListbgColor "$00EDEDDC" (a text that is no colour keeps the default).
#include <QColor>
#include <functional>

struct TaskListLook {
    int rowHeight = 20;
    int rowFontSize = 9;
    QColor doneFontColor = QColor(0x99, 0x99, 0x99);
    QColor listBgColor = QColor(0xDC, 0xED, 0xED);
};

TaskListLook CurrentTaskListLook();
// Reads the values from config.ini.
TaskListLook ReadTaskListLook();
