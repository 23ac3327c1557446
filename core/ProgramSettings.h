#pragma once
// Installation-wide values the main window reads from config.ini when it is
// created; the settings dialog changes them afterwards.
#include "core/ModuleView.h"

#include <QColor>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

struct ProgramSettings {
    int rowHeight = 20;
    int rowFontSize = 9;
    QColor todoDoneFontColor = QColor(0x99, 0x99, 0x99);
    QColor doneFontColor = QColor(0x99, 0x99, 0x99);
    QColor listBgColor = QColor(0xDC, 0xED, 0xED);
    QColor navBarColor = QColor(0xC0, 0xC0, 0xC0);
    QString backupDir;
    int subjectLength = 10;
    QString subjectHint;
    int backupMinutes = 30;
    int backupKeepCount = 3;
    bool autoBackupOn = true;
    bool exitOnClose = true;
    bool showHolidays = true;
    bool showContactDates = true;
    QString reminderSoundFile;
    bool sysPsdOff = false;
    bool showTopCollector = true;
    int showModeIndex = 0;
    int winViewIndex = 0;
    // The view WinViewIndex names, mapped once when it is read; none for a
    // number that names no view (the start then falls back to the first
    // navigation button).
    std::optional<ViewKind> startView = ViewKind::Today;
    bool minimizeToTray = true; // mintoico
    bool showStatusInfo = true;
    QString mainFormState = QStringLiteral("Normal");
    int formHeight = 660, formWidth = 900, formTop = 70, formLeft = 70;
    bool openPsd = false;
    QString currentDbFile;
    QString navOrder;
    bool navVisible[8] = {true, true, true, true, true, true, true, true};
    // column name -> caption of the contact table, in their fixed order
    QVector<QPair<QString, QString>> userFieldCaptions;
    // The values have been read (the main window reads them when it is
    // created); until then each reader takes config.ini itself.
    bool loaded = false;

    // Reads everything from config.ini (the defaults where a key is missing).
    void load();
    QString userFieldCaption(const QString& column) const;

    static QString defaultNavOrder();
    static QString subjectHintFor(int length);
};

// The values of this run.
ProgramSettings& Settings();
