#pragma once
// What the schedule view shows, read from the account: the occurrences of a
// 42-day window, the built-in Gregorian and lunar holidays, the contacts'
// birthdays, anniversaries and contact reminders, and the entries of one day
// for the day tree. No widgets here: the view turns the entries into planner
// items and tree nodes.
//
// Every statement is built from dates the view computes, bound as values.
// One bad row never stops its pass: a date that cannot be formed is moved
// (29 February onto the 28th in common years) or skipped.
#include "core/AccountState.h"
#include "schedule/PlanTime.h"
#include "schedule/ScheduleEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>

class Database;

// The icons of a planner item, in drawing order: at most five (an
// occurrence's type image, reminder, importance, repeat, attachment), kept
// in the entry itself. Image indexes are those of the view's image list.
class ScheduleIcons {
public:
    static constexpr int Capacity = 5;
    ScheduleIcons() = default;
    ScheduleIcons(std::initializer_list<int> icons)
    {
        for (int icon : icons) append(icon);
    }
    // Beyond Capacity an icon is left out.
    void append(int icon)
    {
        if (count_ < Capacity) at_[count_++] = qint16(icon);
    }
    int size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    const qint16* begin() const { return at_; }
    const qint16* end() const { return at_ + count_; }
    QVector<int> toVector() const { return QVector<int>(begin(), end()); }
    friend bool operator==(const ScheduleIcons& a, const ScheduleIcons& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    qint16 at_[Capacity] = {};
    quint8 count_ = 0;
};

// One planner item as the view adds it. A window holds up to a hundred
// thousand of these, so an entry keeps each value once and no empty text of
// the record: record() makes the ScheduleEntry the item carries.
struct PlannerEntry {
    enum class Kind : quint8 { Occurrence, Holiday, Contact };
    // "日程", "节日" or "人脉".
    static const QString& kindText(Kind kind);
    const QString& kindText() const { return kindText(kind); }

    QString caption;        // also the record's Title
    QString text;           // the record's Text (contact entries: the e-mail address)
    // Where the planners draw it.
    PlanTime planStart;
    PlanTime planEnd;
    // The record's Start and End: the stored moments (the stored end may
    // lie at or before the start, where planEnd does not).
    QDateTime recordStart;
    QDateTime recordEnd;
    QColor color;           // invalid: no colour of its own
    qint32 id = 0;          // the record's Id
    qint32 groupId = 0;     // the record's GroupId
    qint32 progress = 0;
    ScheduleIcons icons;
    Kind kind = Kind::Occurrence;
    quint8 status = 0;
    bool allDay = false;
    bool marked = false;
    bool readOnly = false;
    bool hasRecord = false; // holidays carry no record
    // The record's flags.
    bool recurring = false;
    bool inSeries = false;
    bool titleCut = false;
    bool recordAllDay = false;

    // The record the item carries (when hasRecord).
    ScheduleEntry record() const;
};

// Its parts move as bytes, so a growing list moves entries without copying.
Q_DECLARE_TYPEINFO(PlannerEntry, Q_RELOCATABLE_TYPE);

// One node below the day tree's root.
struct DayTreeEntry {
    QString caption;
    int image = 0;
    ScheduleEntry info;
};

Q_DECLARE_TYPEINFO(DayTreeEntry, Q_RELOCATABLE_TYPE);

// The occurrence nodes of one day's tree, picked out of a window's rows as
// eachOccurrence reads them, so a tree of a day inside a window just read
// needs no statement of its own. A row is picked by the day statement's own
// conditions on the stored texts (DayOccurrenceSql), and the window's
// statement returns every row of a day it holds in the same order (start
// text, then id), so the nodes are those the statement gives. Where a text
// is one the conditions could read otherwise (a NUL or a non-ASCII
// character where characters are counted), the pick gives up.
class DayTreePick {
public:
    // day: the day and its minute, as dayTree takes them.
    explicit DayTreePick(const QDateTime& day);
    const QDateTime& day() const { return day_; }
    // Whether the nodes are the whole list: the window's statement held
    // the day, ran to its end, and every row could be judged.
    bool complete() const { return complete_; }
    const QVector<DayTreeEntry>& nodes() const { return nodes_; }

private:
    friend class ScheduleLoader;
    // Whether a row with these stored texts is an occurrence of the day;
    // sure_ drops when one cannot be judged.
    bool matches(QByteArrayView start, QByteArrayView end);

    QDateTime day_;
    QByteArray dayText_, nextDayText_, minuteText_, lowestEnd_;
    QVector<DayTreeEntry> nodes_;
    bool sure_ = true;
    bool complete_ = false;
};

class ScheduleLoader {
public:
    explicit ScheduleLoader(Database& db);

    // The first day of the window of the month that holds `month`: the
    // latest day on or before its 1st whose weekday is weekStart (0 or 7
    // Sunday, 1 Monday .. 6 Saturday). The window is that day and the 41
    // days after it.
    static QDate windowStart(const QDate& month, int weekStart);
    // The end a planner draws for an occurrence: its stored end, or, for one
    // that ends at or before its start, a minute after the start (the next
    // midnight for an all-day item). The entry's record keeps the stored end.
    static QDateTime shownEnd(const QDateTime& start, const QDateTime& storedEnd, bool allDay);

    // Occurrence rows (rctable) whose span touches [first, last].
    // imageCount: the number of images the view has (type icons beyond it
    // are left out).
    QVector<PlannerEntry> occurrences(const QDate& first, const QDate& last, const QVector<CalendarType>& styles,
                                       int imageCount);
    // The same entries handed to take one by one as they are read, in the
    // same order; the entry is reused for the next row (take copies or moves
    // out what it keeps), so no list of them is built. pick, when given,
    // collects the day tree's occurrence nodes of its day on the way.
    void eachOccurrence(const QDate& first, const QDate& last, const QVector<CalendarType>& styles, int imageCount,
                        const std::function<void(PlannerEntry&)>& take, DayTreePick* pick = nullptr);
    // The same in steps, for work that lets the window turn between them:
    // each step reads up to rows more rows and hands their entries to take.
    class OccurrenceRead {
    public:
        OccurrenceRead(Database& db, const QDate& first, const QDate& last, const QVector<CalendarType>& styles,
                       int imageCount, std::function<void(PlannerEntry&)> take, DayTreePick* pick = nullptr);
        ~OccurrenceRead();
        OccurrenceRead(const OccurrenceRead&) = delete;
        OccurrenceRead& operator=(const OccurrenceRead&) = delete;
        // True once every row is read (the pick then complete when it can be).
        bool step(int rows);
        bool failed() const;

    private:
        struct State;
        std::unique_ptr<State> s_;
    };
    // One occurrence row as a planner item (paste adds its row this way).
    PlannerEntry occurrence(qint64 id, const QVector<CalendarType>& styles, int imageCount);

    // The holidays of the window beginning at first around shownMonth (the
    // 1st of the month the calendar shows). The tables are the built-in
    // ones unless given: "MMDD" + a marker character + the name.
    static QVector<PlannerEntry> holidays(const QDate& shownMonth, const QDate& first,
                                           const QStringList& solarTable = solarHolidays(),
                                           const QStringList& lunarTable = lunarHolidays());
    static const QStringList& solarHolidays();
    static const QStringList& lunarHolidays();

    // Birthdays, anniversaries and contact reminders of [first, first + 41].
    QVector<PlannerEntry> contactDates(const QDate& first, const QDate& last);

    // About how many rows a load of [first, last] reads, counted from the
    // indexes alone (no row is read): the occurrences starting in it and,
    // with contactDates, the contacts whose dates fall in it.
    qint64 windowRowCount(const QDate& first, const QDate& last, bool contactDates);

    // The day tree of day: its root caption and its nodes. A day set from
    // the clock carries its time: only occurrences ending at or after that
    // minute are listed.
    static QString dayTreeRootCaption(const QDate& day);
    QVector<DayTreeEntry> dayTree(const QDateTime& day, const QVector<CalendarType>& styles);
    // Its two parts: the contacts' nodes (reminders, birthdays,
    // anniversaries) and then the occurrences' (DayOccurrenceSql).
    QVector<DayTreeEntry> dayTreeContacts(const QDate& day);
    QVector<DayTreeEntry> dayTreeOccurrences(const QDateTime& day, const QVector<CalendarType>& styles);

    // The importance icon of a tasklevel (0 → 2, 1 → 3, 2 → 4, 3 → 7), -1 none.
    static int importanceIcon(int taskLevel);
    // The image of a calendar type id: StyleImageBase + its position, or -1.
    static int styleImage(const QVector<CalendarType>& styles, int styleId);
    // The time part of a day-tree node ("全天事件", "多日事件", "09:00-10:30").
    static QString timePart(const ScheduleEntry& info);

    // The statements the view runs on every open, switch and pick of a day,
    // each served by an index (the tests check their plans): ?1 the first
    // day "yyyy-MM-dd", ?2 the day after the last; the day tree's own adds
    // ?3, the minute "yyyy-MM-dd HH:mm" the day's occurrences end at or
    // after.
    static const char* const OccurrenceSql;
    static const char* const ContactReminderSql;
    static const char* const DayContactReminderSql;
    static const char* const DayOccurrenceSql;
    // The contacts' yearly dates, each found by its month and day ("MM-DD")
    // through an index: ?1 and ?2 the calendar marks the date is kept in
    // ("阳历" or "阴历", and "阳历阴历"); the window's ?3 and ?4 the first and
    // the last month-day (wraps: the window runs over the year's end, ?4 <
    // ?3), the day tree's ?3 the day's.
    enum class ContactDate { Birthday, LunarBirthday, LunarAnniversary, Anniversary };
    static QString contactDateSql(ContactDate kind, bool wraps);
    static QString dayContactDateSql(ContactDate kind);

private:
    Database& db_;
};
