#pragma once
// Birthdays and wedding anniversaries of contacts, each in the Gregorian
// (阳历) or the Chinese lunar calendar (阴历), with an optional reminder a
// number of days ahead: how the stored columns become the editor's values
// and display texts, how the birthday dialog's answer changes them, and what
// a save writes back. Also the zodiac animal and the star sign of a birthday.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// One date as the editor holds it between load and save.
struct ContactDate {
    QString kind;      // udtfmt / jnrfmt: "阳历", "阴历", "阳历阴历" (read as 阳历) or ""
    QString dateText;  // uhsr / jnrylrq: "yyyy-MM-dd", lunar "yyyy-MM-dd", or as stored
    QString monthDay;  // srmd / jnrmd: "MM-dd" in the date's own calendar
    QString display;   // the read-only text beside 生日 or 婚纪念日
    int daysAhead = -1; // srtxsj / jnrtxsj: -1 none, 0 on the day, n days ahead

    bool isGregorian() const;
};

// What the birthday dialog "设置生日提醒" hands back.
struct ContactDateAnswer {
    enum Result { Cancelled, Saved, Deleted };
    Result result = Cancelled;
    bool lunar = false;
    QDate solar;          // the picked Gregorian date
    QString yearText;     // the lunar year box as typed
    int month = 0;        // lunar month 1..12 (正月..腊月); 0 none chosen
    int day = 0;          // lunar day 1..30; 0 none chosen
    QString monthText;    // the month list's text ("八月")
    QString dayText;      // the day list's text ("初五")
    bool remind = true;   // the box "提前 天提醒"
    int days = 0;         // its number of days
};

// What the dialog is opened with.
struct ContactDateRequest {
    bool anniversary = false; // caption "设置纪念日提醒" instead of "设置生日提醒"
    QString kind;             // "阳历" or "阴历" (trimmed stored kind)
    QString value;            // the trimmed date text
    int daysAhead = -1;       // -1 opens with the reminder box unticked
};

class ContactDates {
public:
    // The animal of a lunar year: (year - 4) mod 12 ("鼠" for 1984).
    static QString zodiacOfYear(int lunarYear);
    // "阴历" + year + "年" + month name + day name of a lunar text "Y-M-D"
    // (Y from 1936 to 2031, M and D at least 1); empty otherwise.
    static QString lunarDateCaption(const QString& text);

    // The birthday as a contact row gives it (udtfmt, uhsr, glrq, srtxsj):
    // a date text of only month and day takes the year of glrq; a Gregorian
    // birthday shows "yyyy年M月d日", a lunar one its lunar caption. A value
    // that cannot be read leaves the rest of the display empty.
    static ContactDate loadBirthday(const QString& kind, const QString& uhsr, const QString& glrq, int daysAhead);
    // The anniversary (jnrfmt, jnrylrq, ujhjnr, jnrtxsj); the Gregorian date
    // comes from ujhjnr.
    static ContactDate loadAnniversary(const QString& kind, const QString& jnrylrq, const QString& ujhjnr,
                                       int daysAhead);

    // The dialog's answer for the birthday; zodiac and starSign receive the
    // animal and the star sign of a chosen date. True when the editor counts
    // as modified (saved or deleted).
    static bool applyBirthday(ContactDate& date, const ContactDateAnswer& answer, QString* zodiac, QString* starSign);
    // The same for the anniversary (no animal, no star sign; a lunar date
    // needs a day).
    static bool applyAnniversary(ContactDate& date, const ContactDateAnswer& answer);

    // The Gregorian column a save writes (glrq, ujhjnr): the date text read
    // as a date for a Gregorian date that is not blank, else NULL ("no
    // date"). None when the text cannot be read as a date.
    static std::optional<QVariant> gregorianColumn(const ContactDate& date);
    // A stored or typed date ("yyyy-M-d", optional time); invalid otherwise.
    static QDate readDate(const QString& text);
};
