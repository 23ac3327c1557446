#pragma once
// The contact reminder "人脉联系提醒": a message to get in touch with a
// contact at a time of day, repeated daily, weekly, monthly or yearly within
// a range that ends after a number of occurrences or at a date. The dialog
// 提醒设置 edits a ContactReminderForm; the rules here turn a stored rule into
// the form and back, keep the count and the end date in line, list the
// occurrences and write them as rows of usertable.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

class Database;

// The rule as the contact's row keeps it (txxhcs, txlevel, txstarttime,
// txendtime, txdaystr).
struct ContactRecurrence {
    int count = 0;       // number of occurrences
    int kind = 0;        // 0 none, 1 daily, 2 weekly, 3 monthly, 4 yearly
    QDateTime start;     // the range start with the time of day
    QDateTime end;       // the range end; invalid when the range is a count
    QString rule;        // "1"; "1,1,0,1,0,1,0,0"; "1,5,1"; "1,4,15"; "0"
    // What the rule "0" (the last day of a month) does not carry: the month
    // of a yearly rule (0 一月 ... 11) and the interval of a monthly one, as
    // the dialog held them; -1 and 0 when unknown (the presets apply).
    int heldMonth = -1;
    int heldInterval = 0;
};

// The dialog's controls as values (texts as typed).
struct ContactReminderForm {
    bool on = false;                    // 提醒
    QTime time{11, 0};                  // 提醒时间
    QString message;                    // 提醒信息
    int kind = 1;                       // 1 每天 ... 4 每年
    QString dayInterval = QStringLiteral("1");
    QString weekInterval = QStringLiteral("1");
    bool weekdays[7] = {false, false, false, false, false, false, false}; // Monday ... Sunday
    QString monthDay;                   // … 号
    QString monthInterval = QStringLiteral("1");
    bool monthLastDay = false;          // 月最后一天 of 每月
    int yearMonth = 0;                  // 0 一月 ... 11 十二月
    QString yearDay;
    bool yearLastDay = false;           // 月最后一天 of 每年
    QDate start;                        // 重复开始日期
    bool byCount = true;                // 重复 (else 重复截止日期)
    QString countText = QStringLiteral("10");
    QDate end;                          // 重复截止日期
};

class ContactReminderRule {
public:
    // The largest interval (days, weeks, months) a rule takes, typed or
    // stored, as the task and schedule repeat rules bound theirs.
    static constexpr int MaxInterval = 9999;

    // The contact editor's presets before a rule is loaded: cleared, count
    // 10, the intervals and the yearly day "1", the range from today.
    static ContactReminderForm presets(const QDateTime& now);

    // Sets the form from a stored rule, then brings the count and the end
    // date in line. now stands in for a rule of kind 0 (no reminder).
    static void load(ContactReminderForm& form, const ContactRecurrence& stored, const QDateTime& now);
    // The kind and the rule text the form stands for (kind 0 and "" without
    // 提醒).
    static void buildRule(const ContactReminderForm& form, int& kind, QString& rule);
    // What the contact's row keeps: the range start with the time of day,
    // the end date or none by count, the count, the kind and the rule.
    static ContactRecurrence settings(const ContactReminderForm& form);

    // Brings the other one of count and end date in line after a change:
    // by count the end date follows, by end date the count. May tick the
    // start's weekday (weekly, none ticked) or 月最后一天 (monthly, a day
    // above 28 taken from the start) and rewrites the yearly day.
    static void sync(ContactReminderForm& form);

    // The occurrences as date-times (the day with the time of day): at most
    // 100, none without 提醒.
    static QList<QDateTime> occurrences(const ContactReminderForm& form);

    // Rewrites the contact's usertable rows in one transaction (joining the
    // caller's when one is open): every row of the contact is deleted, then
    // one row per occurrence is written with the trimmed message; a row whose
    // moment lies before now counts as fired. False when a statement failed
    // (nothing is kept then).
    static bool write(Database& db, qint64 contactKey, const QString& message, const QList<QDateTime>& moments,
                      const QDateTime& now, QString* error = nullptr);

    // A number typed in a field; fallback when it is not one.
    static int number(const QString& text, int fallback);
};
