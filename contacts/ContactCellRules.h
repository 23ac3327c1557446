#pragma once
// The texts of the contact list's cells: dates, Gregorian and lunar
// birthdays and anniversaries, the importance stars. Four sets of rules
// serve the different ways the list is filled.
#include <QDateTime>
#include <QString>
#include <QVariant>

class ContactRowReader;

enum class ContactCellRuleSet {
    Fill,     // the members of a group, all contacts, the name search
    Refresh,  // one row read again after it changed
    Simple,   // the letter bar and the all-fields search
    FieldSet, // the field-set searches of the quick search
};

class ContactCellRules {
public:
    // The text of one cell of the row under the rule set; empty when the
    // row lacks the column.
    static QString cell(ContactCellRuleSet set, const QString& column, const ContactRowReader& row);
    // The same for a column already lower-cased and found at position in
    // the row (a list of many rows looks its columns up once).
    static QString cellAt(ContactCellRuleSet set, const QString& lowerColumn, int position,
                          const ContactRowReader& row);

    // "阴历" + year + "年" + month name + day name of a lunar date text
    // "Y-M-D" (Y from 1936 to 2031, M and D at least 1); empty otherwise.
    static QString lunarDateText(const QString& text);
    // One to five stars for importance 0 to 4.
    static QString stars(const QVariant& importance);
    // A stored or typed date: "yyyy-M-d" or "yyyy/M/d", leading zeros
    // optional, with an optional time "H:mm" or "H:mm:ss". Invalid when it
    // is none.
    static QDateTime readDateTime(const QString& text);
    // "yyyy年M月d日"
    static QString chineseDate(const QDate& date);

    // The birthday cells of 生日 (glrq, uhsr) for rows as stored (rule A)
    // and for older rows and refreshed rows (rule B).
    static QString birthdayRuleA(const ContactRowReader& row);
    static QString birthdayRuleB(const ContactRowReader& row);
    // The anniversary cells (ujhjnr, and jnrylrq of rows as stored).
    static QString anniversaryText(const ContactRowReader& row);
    // activenewtime: the date and time in the short date form (no time at
    // midnight), for moments after 14 March 1905; empty otherwise.
    static QString contactTimeText(const QString& stored);
};
