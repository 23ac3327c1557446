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
    int RowHeight = 20;
    int RowFontSize = 9;
    QColor TodoDoneFontColor = QColor(0x99, 0x99, 0x99);
    QColor DoneFontColor = QColor(0x99, 0x99, 0x99);
    QColor ListBgColor = QColor(0xDC, 0xED, 0xED);
    QColor NavBarColor = QColor(0xC0, 0xC0, 0xC0);
    QString BackupDir;
    int SubjectLength = 10;
    QString SubjectHint;
    int BackupMinutes = 30;
    int BackupKeepCount = 3;
    bool AutoBackupOn = true;
    bool ExitOnClose = true;
    bool ShowHolidays = true;
    bool ShowContactDates = true;
    QString ReminderSoundFile;
    bool SysPsdOff = false;
    bool ShowTopCollector = true;
    int ShowModeIndex = 0;
    int WinViewIndex = 0;
    // The view WinViewIndex names, mapped once when it is read; none for a
    // number that names no view (the start then falls back to the first
    // navigation button).
    std::optional<ViewKind> StartView = ViewKind::Today;
    bool MinimizeToTray = true; // mintoico
    bool ShowStatusInfo = true;
    QString MainFormState = QStringLiteral("Normal");
    int FormHeight = 660, FormWidth = 900, FormTop = 70, FormLeft = 70;
    bool OpenPsd = false;
    QString CurrentDbFile;
    QString NavOrder;
    bool NavVisible[8] = {true, true, true, true, true, true, true, true};
    // column name -> caption of the contact table, in their fixed order
    QVector<QPair<QString, QString>> UserFieldCaptions;
    // The values have been read (the main window reads them when it is
    // created); until then each reader takes config.ini itself.
    bool Loaded = false;

    // Reads everything from config.ini (the defaults where a key is missing).
    void load();
    QString userFieldCaption(const QString& column) const;

    static QString defaultNavOrder();
    static QString subjectHintFor(int length);
};

// The values of this run.
ProgramSettings& Settings();
