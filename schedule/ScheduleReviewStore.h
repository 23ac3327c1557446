#pragma once
// The review and search of the schedule view (回顾&&搜索): occurrences of
// rctable found by one of their time columns and a date range, narrowed by a
// keyword, each as a ScheduleEntry with its labels, type and contacts; the
// groupings of the result; the CSV file of a list of rows; the details below
// the table (remark and summary, related contacts). No widgets here.
#include "schedule/ScheduleEntry.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <optional>

class Database;

struct ScheduleReviewCriteria {
    QString keyword;             // trimmed before use; empty matches every row
    int field = 0;               // 0 All (or nothing chosen), 1..8 the items of fieldNames()
    int timeField = 1;           // 0 blank or 1 开始时间: startdate; 2 截止时间: enddate; 3 提醒时间: alarmdate
    std::optional<QDate> from;   // 时间≥, whole days
    std::optional<QDate> to;     // 时间≤, whole days
};

// One group of the table: a heading (Id -1, its caption as Title) and full
// copies of the rows under it.
struct ScheduleReviewGroup {
    ScheduleEntry header;
    QVector<ScheduleEntry> rows;
};

// A contact linked to a schedule item (useraction flag 5).
struct ScheduleReviewContact {
    qint64 keyid = 0;
    QString name;
    int image = 2;               // 0 男, 1 女, 2 otherwise
};

class ScheduleReviewStore {
public:
    // The separator after each label and contact name of a record.
    static constexpr QChar Separator = QChar(24);

    explicit ScheduleReviewStore(Database& db);

    // "All", "主题", "开始时间", "结束时间", "标签", "类型", "重要性", "备注", "总结"
    static const QStringList& fieldNames();
    // "", "开始时间", "截止时间", "提醒时间"
    static const QStringList& timeFieldNames();
    // 重要且紧急, 重要不紧急, 紧急不重要, 不紧急不重要; "" outside 0..3
    static QString importanceText(int importance);

    // Told every few hundred rows how many rows are read (of total, 0 when
    // not known); false stops the search.
    using Progress = std::function<bool(int done, int total)>;
    // Runs the search, the date column descending (startdate when no date
    // is given), the rows read in that order through the column's index, a
    // series' labels and contacts looked up by its key once. False (and no
    // rows) when a statement fails or progress stopped it (stopped()).
    bool run(const ScheduleReviewCriteria& criteria, QVector<ScheduleEntry>& rows, const Progress& progress = {});
    bool stopped() const { return stopped_; }
    // The statement of the occurrences a search reads (for its plan).
    static QString occurrencesSql(const ScheduleReviewCriteria& criteria, QVariantList& params);

    // ---- groupings
    enum GroupKind { ByImportance, ByLabels, ByType, ByContext, ByContacts };
    // The grouping menu: "重要性", "标签", "类型", "环境", "关联人".
    static const QStringList& groupNames();
    // The groups in the order their first row was met ("未设置" first when
    // present; the four importance headings always, in their order).
    static QVector<ScheduleReviewGroup> group(const QVector<ScheduleEntry>& rows, GroupKind kind);

    // ---- CSV ("导出当前窗口数据", "导出当前选择日程")
    // The file's bytes in code page 936: the header line
    // "主题","开始时间","结束时间","重要性","类型","标签", and one line per
    // row (headings, Id below 1, left out); quotes inside values doubled.
    static QByteArray csv(const QVector<ScheduleEntry>& rows);
    // The same, telling progress before each row how many rows are done;
    // nothing when progress returned false.
    static std::optional<QByteArray> csv(const QVector<ScheduleEntry>& rows, const std::function<bool(int done)>& progress);
    // A date as the file writes it: "yyyy-MM-dd HH:mm:ss", the time left
    // out at midnight.
    static QString csvDate(const QDateTime& moment);
    // ".csv" appended unless the name ends so (any case).
    static QString withCsvExtension(const QString& fileName);

    // ---- details
    // The remark and summary of an occurrence; false when it is gone.
    bool readNotes(qint64 occurrenceId, QString& remark, QString& summary);
    // Writes them; when the occurrence's series has more than two
    // occurrences also into the series row. One transaction.
    bool saveNotes(qint64 occurrenceId, const QString& remark, const QString& summary);
    // The contacts linked to a series.
    QVector<ScheduleReviewContact> contacts(qint64 seriesId);
    // Makes the linked contacts exactly these (useraction flag 5, typestr
    // "日程", titlemsg the title); one transaction.
    bool setContacts(qint64 seriesId, const QString& title, const QVector<qint64>& keyids);
    bool removeContact(qint64 seriesId, qint64 keyid);

    QString lastError() const { return error_; }

private:
    Database& db_;
    QString error_;
    bool stopped_ = false;
};
