#pragma once
// The values of the open account that the whole program reads.
#include <QColor>
#include <QIcon>
#include <QString>
#include <QVector>

// One calendar type of the account (table daystyle).
struct CalendarType {
    int id = 0;
    QString name;      // deciphered daystyle.myname
    QColor color;      // from the colour text daystyle.mycolor
    QString iconFile;  // file name in AppDir()/res/style/
    bool shown = false;
    bool builtIn = false;
    int indexnum = 0;  // the place in the calendar types dialog's order
    QIcon icon;        // empty when the file is no icon
};

// Image lists of the task and schedule views hold this many built-in images
// before the calendar-type icons: the icon of CalendarStyles[i] is image
// StyleImageBase + i.
constexpr int StyleImageBase = 12;

struct AccountState {
    bool accountOpen = false;
    QString currentDbFile;
    // Salted digest of the account password; empty when it has none.
    QString accountPasswordDigest;
    // Salted digest of the password safe's password; empty when it has none.
    QString safePasswordDigest;
    QString storedDataVersion;
    bool docNeedsPassword = false;
    QString docPassword;
    QString attachDir;
    QString attachDirCaption;
    QString photoDir;
    QVector<CalendarType> calendarStyles;
    // The main window asks for the account password before it shows.
    bool windowLocked = false;
};

// The program-wide values of the open account.
AccountState& Account();

// The data version this program writes into usermsg.field1.
inline constexpr const char* DataVersion = "520";
