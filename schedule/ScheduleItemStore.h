#pragma once
// What the schedule item editor reads and writes: the series row of
// rcmytask, its occurrence rows of rctable (one per date of its recurrence
// but the dates the series leaves out), its contact links (useraction rows
// of flag 5) and its label links.
//
// No widgets here. A save or a delete runs every statement in one
// transaction: all of it sticks or none of it does. The changes are
// announced through the notice hub after the commit.
#include "core/RepeatRule.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;
class SqlQuery;

// One contact linked to a schedule item.
struct ScheduleContact {
    qint64 key = 0;  // userinfo.keyid
    QString name;    // deciphered uname
    int image = 2;   // 0 男, 1 女, 2 anything else
};

// The values of one schedule item as the editor shows them.
struct ScheduleItemRecord {
    qint64 id = 0;                 // rcmytask.id; 0 = not stored as a series
    QString subject;               // rctitle
    qint64 goalId = 0;             // tagid; 0 none
    QString goalPath;              // tagpath
    QDateTime start;               // startdtime
    QDateTime end;                 // enddtime
    bool allDay = false;           // isqtsj
    QString labels;                // placenames (an occurrence: qvtext1)
    QString context;               // myfield4 (环境)
    int importance = -1;           // tasklevel: -1 none, 0 .. 3
    QString importanceText;        // qvtext2 of an occurrence
    std::optional<int> styleType;  // calendar type id; none: the stored one is kept
    QString styleName;             // qvtext3 of the rows
    bool alarmOn = false;          // isalarm
    bool remindBefore = false;     // myfield1: 开始前 (else 时间点)
    int leadAmount = 10;           // myfield2
    int leadUnit = 60;             // myfield3: 60, 3600, 86400 seconds; 0 none
    QDateTime alarmAt;             // alarmdate
    QString notes;                 // remarck / qvtext4 (行动备注)
    QString summary;               // text5 / qvtext5 (总结)
    int progress = 0;              // progress / rwjindw
    QString reminderAction;        // soundfile
    bool flagA = true;             // txsyfs, carried
    bool flagB = true;             // txxxfs, carried
    RepeatRule repeat;             // the recurrence written by a save; on = 重复
    QList<ScheduleContact> contacts;

    // The recurrence as a series row stores it (what a load read).
    struct StoredRule {
        int activelevel = 0;
        QString daystr;
        QDateTime activestdate;
        QDateTime activedate;
        int cfnum = 0;
        bool cffs = false;
    } stored;
};

// Everything a save needs besides the record.
struct ScheduleSaveInput {
    ScheduleItemRecord record;
    // The series whose occurrence rows are reused (-1: none) and the
    // occurrence the editor was opened on (-1: none). Without a series the
    // occurrence's own row becomes the item's start-date row.
    qint64 seriesId = -1;
    qint64 occurrenceId = -1;
    bool hasAttachments = false;  // existfile / fjnum
    // Attachment rows of another record copied to the saved item (one
    // occurrence saved as an item of its own takes its series' files).
    QList<int> copiedAttachments;
    // The dates the series leaves out (another program's EXDATE); none:
    // those the series row keeps (its deleted occurrences). Either way only
    // the rule's dates count, and no row is laid out on them.
    std::optional<QList<QDate>> leftOut;
};

struct ScheduleSaveResult {
    bool ok = false;
    bool inserted = false;     // the series row was new
    qint64 id = 0;             // the series row
    qint64 startRowId = 0;     // the start-date occurrence row
    QList<qint64> rowIds;      // every occurrence row written, in order
    QList<qint64> removedRowIds;
    QString error;
};

class ScheduleItemStore {
public:
    explicit ScheduleItemStore(Database& db);

    // The whole item of series id, or nothing when there is no such row.
    std::optional<ScheduleItemRecord> loadSeries(qint64 id);
    // One occurrence as an item of its own (record.id 0); *seriesId is the
    // occurrence's groupid (its attachments and contacts are shown).
    std::optional<ScheduleItemRecord> loadOccurrence(qint64 occurrenceId, qint64* seriesId = nullptr);
    // The contacts linked to a series, in the order they were saved.
    QList<ScheduleContact> contacts(qint64 seriesId);

    // The label names offered by the editor, and the used contexts.
    QStringList labelChoices();
    QStringList contextChoices();

    // Writes the series row, its contacts, its occurrence rows and its
    // label links. An occurrence deleted before, or taken out of the series
    // as an item of its own, stays out: its date is left out (the start
    // date's row too, while another date remains).
    ScheduleSaveResult save(const ScheduleSaveInput& input);

    // Deletes the occurrence (its series leaves its date out from then
    // on); once its series has no occurrence left, the
    // series row with its label and contact links goes too. Without an
    // occurrence (seriesId only) the whole series goes. *deletedSeries is
    // the series that went (0 none): its attachments are the caller's.
    bool deleteItem(qint64 occurrenceId, qint64 seriesId, qint64* deletedSeries = nullptr, QString* error = nullptr);

    // The stored form of the reminder unit (myfield3) and back: 分钟 60,
    // 小时 3600, 天 86400; an unknown value reads as minutes.
    static int unitSeconds(int unitIndex);
    static int unitIndex(int seconds);

private:
    bool deleteSeriesRows(SqlQuery& q, qint64 seriesId);
    Database& db_;
};
