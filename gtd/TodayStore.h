#pragma once
// The records of the today page: what a period lists (schedule occurrences,
// contact reminders, birthdays, tasks, in-basket items), the text of each
// row, the link text a row copies, and the deletes and done / not done
// writes of its commands. No widgets here.
//
// Every day text is made here and bound as a parameter. Each write runs in
// one transaction and announces what it committed; a false result means
// nothing changed.
#include "gtd/TodayPeriod.h"
#include "gtd/TodayRow.h"

#include <QString>
#include <QVariantList>
#include <QVector>

class Database;

// The lists of the page by their tag (the dream board's goal list is 3).
enum class TodayListTag { Schedule = 0, Task = 1, InBasket = 2, Goal = 3 };

// Kinds of the schedule list's rows (TodayRow::Kind).
enum TodayScheduleKind : int { TodayOccurrence = 1, TodayContactReminder = 2, TodayBirthday = 3 };

class TodayStore {
public:
    explicit TodayStore(Database& db);

    // ---- loading (a failed statement leaves that list empty; *ok tells)
    // Contact reminders and birthdays in load order, then the occurrences
    // that overlap the period by their start.
    QVector<TodayRow> scheduleRows(const TodayPeriod& period, bool* ok = nullptr) const;
    // Tasks started, due or completed in the period, each keeping the one
    // date it is listed by (completion, else due, else start).
    QVector<TodayRow> taskRows(const TodayPeriod& period, bool* ok = nullptr) const;
    // In-basket items created in the period (newest first on a day tab).
    QVector<TodayRow> inBasketRows(const TodayPeriod& period, bool* ok = nullptr) const;

    // The lunar key of a day: lunar month and day, two digits each, "MM-DD"
    // (a leap month counts as its number); empty outside the lunar tables.
    static QString lunarKey(const QDate& day);

    // The selects of the period's lists that the page runs on every open and
    // switch (occurrences, contact reminders, tasks, in-basket items), each
    // found through an index: their texts and values, as the loads run them.
    struct Select {
        QString sql;
        QVariantList params;
    };
    static Select occurrenceSelect(const TodayPeriod& period);
    static Select contactReminderSelect(const TodayPeriod& period);
    static Select taskSelect(const TodayPeriod& period);
    static Select inBasketSelect(const TodayPeriod& period);
    // The birthdays of a day: Gregorian ones by the stored day's month and
    // day, lunar ones by their stored lunar key.
    static Select solarBirthdaySelect(const QDate& day);
    static Select lunarBirthdaySelect(const QString& lunarKey);

    // ---- texts
    static QString rowText(TodayListTag list, const TodayRow& row);
    // The clipboard text of 复制链接地址: " {kind name}title \\Quillmarch:Kind_id ".
    // Empty where no link is offered (in-basket items).
    static QString linkText(TodayListTag list, const TodayRow& row);
    // The lists read the first part of a long title (what they show); this
    // is the whole title of a row, read again where it was cut.
    QString wholeTitle(TodayListTag list, const TodayRow& row) const;
    // Whether a row shows as finished (struck out, hidden by 隐藏已完成的).
    static bool isFinished(TodayListTag list, const TodayRow& row);

    // ---- writes
    // One occurrence; when it was the last of its series the series goes
    // too, with its label links, contact links and attachments.
    bool deleteOccurrence(qint64 id, qint64 groupId, bool* seriesGone = nullptr);
    // A task with its subtasks, each with its label links, delegates,
    // attachments and reminder rows (the task module's delete).
    bool deleteTask(qint64 id);
    // 已完成 (done) / 未完成 (not done) of an occurrence; a series of one
    // occurrence follows it.
    bool setOccurrenceDone(qint64 id, qint64 groupId, bool done);
    // 已完成 / 未完成 of a task and its reminder rows; the completion time
    // is set by 已完成 and kept by 未完成.
    bool setTaskDone(qint64 id, bool done);

private:
    bool contactRows(const TodayPeriod& period, QVector<TodayRow>& rows) const;
    bool birthdayRows(const TodayPeriod& period, QVector<TodayRow>& rows) const;
    bool occurrenceRows(const TodayPeriod& period, QVector<TodayRow>& rows) const;

    Database& db_;
};
