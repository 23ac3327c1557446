#include "tasks/TaskStore.h"

#include "platform/StoredMoment.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

// Named, not anonymous: TaskLoad::State, a class
// the header declares, holds these types.
namespace TaskStoreDetail {

// The columns both the full load and the refresh read. remarck is only
// tested for text, so the flag is computed by the database instead of
// carrying every note into memory. A note whose first character is not
// blank is answered at once; only the others are trimmed of every blank
// character (the bound list) to see whether anything is left.
const QString kTaskColumns = QStringLiteral(
    "id, rctitle, enddtime, startdtime, updatetime, tasklevel, progress, existfile, isalarm, "
    "case when remarck is null then 0 when unicode(remarck) > 32 then 1 "
    "when length(trim(remarck, ?)) > 0 then 1 else 0 end as hasnotes, "
    "activelevel, gzyxj, parentid, nodeindex, Achievetime, gzhj, sytime, xqjl, txxxmsg");
// A refresh also reads the delegate count and labels kept in the row; the
// full load gathers those from their own tables.
const QString kRefreshColumns = kTaskColumns + QStringLiteral(", wprnum, placenames");

// Blank is every character up to and including the space.
QString blankCharacters()
{
    QString s;
    for (int c = 1; c <= 32; ++c) s += QChar(c);
    return s;
}

// Positions of kRefreshColumns (and of kTaskColumns, up to cStatus) in a row.
enum Col {
    cId, cTitle, cDue, cStart, cUpdated, cLevel, cProgress, cFile, cAlarm, cNotes, cActive, cRank,
    cParent, cIndex, cDone, cEnv, cTime, cEnergy, cStatus, cDelegates, cLabels
};

int intOr(const QVariant& v, int def)
{
    if (v.isNull() || !v.isValid()) return def;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toInt();
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool isTrue(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong() != 0;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

QString text(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// A stored moment in its three shapes. The stored text is almost always
// "yyyy-MM-dd HH:mm:ss", which is cut directly; anything else goes through
// the general reader.
struct Moment {
    QString day, minute, second;
    QDateTime value;
};

bool digitsAt(const QString& s, std::initializer_list<int> at)
{
    for (int i : at)
        if (!s.at(i).isDigit()) return false;
    return true;
}

Moment moment(const QVariant& v, bool wantValue)
{
    Moment m;
    if (v.isNull() || !v.isValid()) return m;
    const QString s = text(v);
    if (s.size() == 19 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') && s.at(10) == QLatin1Char(' ') &&
        s.at(13) == QLatin1Char(':') && s.at(16) == QLatin1Char(':') &&
        digitsAt(s, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})) {
        const int y = QStringView(s).mid(0, 4).toInt(), mo = QStringView(s).mid(5, 2).toInt(),
                  d = QStringView(s).mid(8, 2).toInt(), h = QStringView(s).mid(11, 2).toInt(),
                  mi = QStringView(s).mid(14, 2).toInt(), se = QStringView(s).mid(17, 2).toInt();
        if (QDate::isValid(y, mo, d) && QTime::isValid(h, mi, se)) {
            m.day = s.left(10);
            m.minute = s.left(16);
            m.second = s;
            if (wantValue) m.value = QDateTime(QDate(y, mo, d), QTime(h, mi, se));
            return m;
        }
    }
    const QDateTime dt = DbTime::fromDb(v);
    if (!dt.isValid()) return m;
    m.day = dt.toString(QStringLiteral("yyyy-MM-dd"));
    m.minute = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    m.second = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m.value = dt;
    return m;
}

// Fills the fields that the full load and the refresh read alike.
TaskRow readCommon(const SqlQuery& q)
{
    TaskRow t;
    t.id = intOr(q.value(cId), 0);
    t.parentId = intOr(q.value(cParent), 0);
    t.subject = text(q.value(cTitle));
    if (t.subject.size() > kDisplayReadChars) {
        qsizetype keep = kDisplayReadChars;
        if (t.subject[keep - 1].isHighSurrogate()) ++keep; // a pair stays whole
        t.subject.truncate(keep);
        t.subjectCut = true;
    }
    t.dueText = moment(q.value(cDue), false).day;
    t.hasAttachment = isTrue(q.value(cFile));
    t.importance = intOr(q.value(cLevel), -1);
    t.hasNotes = isTrue(q.value(cNotes));
    t.hasReminder = isTrue(q.value(cAlarm));
    t.repeats = intOr(q.value(cActive), 0) > 0;
    t.progress = intOr(q.value(cProgress), 0);
    t.status = text(q.value(cStatus));
    t.sixPointRank = intOr(q.value(cRank), -1);
    t.nodeIndex = intOr(q.value(cIndex), 0);
    t.completionTime = moment(q.value(cDone), true).value;
    t.energy = text(q.value(cEnergy));
    t.timeNeeded = text(q.value(cTime));
    t.environment = text(q.value(cEnv));
    return t;
}

// The same readings straight from a statement's row: integers and texts
// directly, anything else through the QVariant readers above.
int intAt(const SqlCursor& c, int column, int def)
{
    if (c.isInteger(column)) return int(c.integer(column));
    if (c.isNull(column)) return def;
    return intOr(c.value(column), def);
}

bool isTrueAt(const SqlCursor& c, int column)
{
    if (c.isInteger(column)) return c.integer(column) != 0;
    if (c.isNull(column)) return false;
    return isTrue(c.value(column));
}

QString textAt(const SqlCursor& c, int column)
{
    if (c.isText(column)) return c.text(column);
    if (c.isNull(column)) return QString();
    return text(c.value(column));
}

Moment momentAt(const SqlCursor& c, int column, bool wantValue)
{
    if (c.isNull(column)) return {};
    return moment(c.isText(column) ? QVariant(c.text(column)) : c.value(column), wantValue);
}

// Whether text holds exactly what QString::fromUtf8(bytes) makes, told
// without making it. Only well-formed UTF-8 is compared (no byte order
// mark, no overlong form, no surrogate, nothing beyond U+10FFFF, no
// noncharacter); any other bytes, empty ones and a null text answer false.
bool holdsUtf8(const QString& text, QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    // UTF-16 never needs more units than UTF-8 needs bytes.
    if (n == 0 || text.isNull() || text.size() > n) return false;
    const auto* s = reinterpret_cast<const uchar*>(bytes.data());
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return false;
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = u + text.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = s[i];
        if (lead < 0x80) {
            if (u == end || *u != lead) return false;
            ++u;
            ++i;
            continue;
        }
        int length;
        char32_t cp;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (n - i < length) return false;
        for (int k = 1; k < length; ++k) {
            const uchar c = s[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;
        i += length;
        if (cp < 0x10000) {
            if (u == end || *u != cp) return false;
            ++u;
        } else {
            if (end - u < 2 || u[0] != QChar::highSurrogate(cp) || u[1] != QChar::lowSurrogate(cp)) return false;
            u += 2;
        }
    }
    return u == end;
}

// Texts that repeat from row to row (the status, the filter fields, the
// days and minutes of stored moments) are made once per load and shared:
// tables of the texts last seen, found by a quick hash of their bytes and
// kept with those bytes. Longer texts are made anew each time.
class RepeatedTexts {
public:
    QString text(QByteArrayView bytes)
    {
        if (bytes.size() > qsizetype(kShortBytes)) return QString::fromUtf8(bytes);
        TextEntry& e = texts_[slotOf(bytesKey(bytes))];
        if (e.used && e.length == bytes.size() && std::memcmp(e.bytes, bytes.data(), size_t(bytes.size())) == 0)
            return e.text;
        e.used = true;
        e.length = quint8(bytes.size());
        if (!bytes.isEmpty()) std::memcpy(e.bytes, bytes.data(), size_t(bytes.size()));
        e.text = QString::fromUtf8(bytes);
        return e.text;
    }

    // The first length characters (10: the day, 16: day and minute) of a
    // stored moment of the common shape; false for any other text. A moment
    // whose first characters were seen before needs only its time checked:
    // the rest is the same as a moment found possible then.
    bool momentText(QByteArrayView bytes, int length, QString& text)
    {
        if (bytes.size() != 19) return false;
        const char* s = bytes.data();
        // Two words holding the first length bytes exactly.
        const quint64 head = word(s), tail = word(s + length - 8);
        MomentEntry& e = moments_[slotOf((head * 0xC2B2AE3D27D4EB4Full) ^ tail ^ quint64(length))];
        if (e.length == length && e.head == head && e.tail == tail) {
            if (!StoredMoment::timeValid(s)) return false;
            text = e.text;
            return true;
        }
        StoredMoment::Fields f;
        if (!StoredMoment::read(bytes, f)) return false;
        e.head = head;
        e.tail = tail;
        e.length = quint8(length);
        e.text = QString::fromLatin1(bytes.first(length)); // digits and separators only
        text = e.text;
        return true;
    }

private:
    static constexpr size_t kSlots = 1024;
    static constexpr size_t kShortBytes = 46;
    static quint64 word(const char* p)
    {
        quint64 w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static size_t slotOf(quint64 key) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 54) & (kSlots - 1); }
    // A hash of up to kShortBytes bytes from a few words of them and the
    // length: cheap, and a clash only costs making the text again. Short
    // texts are read as two overlapping halves (whole words, no copy).
    static quint64 bytesKey(QByteArrayView b)
    {
        const char* s = b.data();
        const size_t n = size_t(b.size());
        auto half = [](const char* p) {
            quint32 w;
            std::memcpy(&w, p, sizeof w);
            return quint64(w);
        };
        quint64 h = n * 0x9E3779B97F4A7C15ull;
        if (n >= 8) {
            h ^= word(s) * 0xC2B2AE3D27D4EB4Full;
            h = (h ^ (h >> 31)) * 0x165667B19E3779F9ull;
            h ^= word(s + n - 8);
            if (n > 16) {
                h = (h ^ (h >> 29)) * 0xC2B2AE3D27D4EB4Full;
                h ^= word(s + n / 2 - 4);
            }
        } else if (n >= 4) {
            h ^= (half(s) | half(s + n - 4) << 32) * 0xC2B2AE3D27D4EB4Full;
        } else if (n > 0) {
            h ^= (quint64(uchar(s[0])) | quint64(uchar(s[n / 2])) << 8 | quint64(uchar(s[n - 1])) << 16) *
                 0xC2B2AE3D27D4EB4Full;
        }
        return h ^ (h >> 33);
    }
    struct TextEntry {
        QString text;
        char bytes[kShortBytes];
        quint8 length = 0;
        bool used = false;
    };
    struct MomentEntry {
        quint64 head = 0, tail = 0;
        quint8 length = 0; // 0: unused
        QString text;
    };
    std::array<TextEntry, kSlots> texts_;
    std::array<MomentEntry, kSlots> moments_;
};

// A text column through the table of repeated texts.
QString sharedTextAt(const SqlCursor& c, int column, RepeatedTexts& seen)
{
    if (c.isText(column)) return seen.text(c.utf8(column));
    return textAt(c, column);
}

// A text column into a record's field. A record read before may hold the
// same text already (a task loaded again): it keeps it, and nothing is
// made or freed.
void readTextInto(const SqlCursor& c, int column, QString& field)
{
    if (c.isText(column) && holdsUtf8(field, c.utf8(column))) return;
    field = textAt(c, column);
}

void readSharedTextInto(const SqlCursor& c, int column, QString& field, RepeatedTexts& seen)
{
    if (c.isText(column) && holdsUtf8(field, c.utf8(column))) return;
    field = sharedTextAt(c, column, seen);
}

// The first length characters of a moment (10: the day, 16: the minute),
// as Moment gives them, the common shape cut from the bytes directly.
QString momentTextAt(const SqlCursor& c, int column, int length, RepeatedTexts& seen)
{
    if (c.isNull(column)) return {};
    QString text;
    if (c.isText(column) && seen.momentText(c.utf8(column), length, text)) return text;
    const Moment m = momentAt(c, column, false);
    return length == 10 ? m.day : m.minute;
}

// The moment of the common shape is made a QDateTime only when asked.
LocalMoment momentValueAt(const SqlCursor& c, int column)
{
    if (c.isNull(column)) return {};
    StoredMoment::Fields f;
    if (c.isText(column) && StoredMoment::read(c.utf8(column), f))
        return LocalMoment::fromFields(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
    return momentAt(c, column, true).value;
}

// One row of the full load into its record.
void readLoadedRow(const SqlCursor& q, TaskRow& t, RepeatedTexts& seen)
{
    t.id = intAt(q, cId, 0);
    t.parentId = intAt(q, cParent, 0);
    // The lists lay out a bounded prefix: a long subject is read cut.
    if (!q.isText(cTitle) || q.utf8(cTitle).size() <= kDisplayReadChars) {
        readTextInto(q, cTitle, t.subject);
        t.subjectCut = false;
    } else {
        t.subject = q.textPrefix(cTitle, kDisplayReadChars, &t.subjectCut);
    }
    t.dueText = momentTextAt(q, cDue, 10, seen);
    t.hasAttachment = isTrueAt(q, cFile);
    t.importance = intAt(q, cLevel, -1);
    t.hasNotes = isTrueAt(q, cNotes);
    t.hasReminder = isTrueAt(q, cAlarm);
    t.repeats = intAt(q, cActive, 0) > 0;
    t.progress = intAt(q, cProgress, 0);
    readSharedTextInto(q, cStatus, t.status, seen);
    t.sixPointRank = intAt(q, cRank, -1);
    t.nodeIndex = intAt(q, cIndex, 0);
    t.completionTime = momentValueAt(q, cDone);
    readSharedTextInto(q, cEnergy, t.energy, seen);
    readSharedTextInto(q, cTime, t.timeNeeded, seen);
    readSharedTextInto(q, cEnv, t.environment, seen);
    t.modifiedText = momentTextAt(q, cUpdated, 16, seen);
    t.startText = momentTextAt(q, cStart, 10, seen);
}

// Values of tasks gathered before the full load (labels, delegate counts),
// kept by ascending id. The load's rows come by ascending id in practice,
// so each is met by a step forward; a row out of that order is found by a
// search.
template <typename T>
class ValuesById {
public:
    // The value of id, made when id is new; ids are added in ascending order.
    T& append(int id)
    {
        if (values_.empty() || values_.back().first != id) values_.emplace_back(id, T());
        return values_.back().second;
    }

    // The value of id, or T() when it has none.
    T value(int id)
    {
        if (next_ > 0 && values_[next_ - 1].first >= id)
            next_ = size_t(std::lower_bound(values_.begin(), values_.end(), id,
                                            [](const auto& v, int wanted) { return v.first < wanted; }) -
                           values_.begin());
        while (next_ < values_.size() && values_[next_].first < id) ++next_;
        if (next_ < values_.size() && values_[next_].first == id) return values_[next_++].second;
        return T();
    }

private:
    std::vector<std::pair<int, T>> values_;
    size_t next_ = 0;
};

bool exec(Database& db, const QString& sql, const QVariantList& params)
{
    SqlQuery q(&db);
    return RunSql(q, sql, params);
}

} // namespace TaskStoreDetail
using namespace TaskStoreDetail;

TaskStore::TaskStore(Database& db) : db_(db) {}

QVector<TaskRow> TaskStore::loadTasks()
{
    QVector<TaskRow> tasks;
    // Made in place in a list sized for them.
    {
        SqlCursor n(db_, QStringLiteral("select count(*) from mytask"));
        if (n.next()) tasks.reserve(qsizetype(n.integer(0)));
    }
    if (!loadTasksInto([&tasks]() -> TaskRow& { return tasks.emplace_back(); })) return {};
    return tasks;
}

bool TaskStore::loadTasksInto(const std::function<TaskRow&()>& next)
{
    TaskLoad load(db_);
    load.step(std::numeric_limits<int>::max(), next);
    return !load.failed();
}

struct TaskLoad::State {
    ValuesById<QString> labels;
    ValuesById<int> delegates;
    std::unique_ptr<SqlCursor> rows;
    RepeatedTexts seen;
    bool done = false;
};

TaskLoad::TaskLoad(Database& db) : s_(std::make_unique<State>()) { start(db, QString(), {}); }

TaskLoad::TaskLoad(Database& db, int firstId, int lastId) : s_(std::make_unique<State>())
{
    start(db, QStringLiteral(" between ? and ?"), {firstId, lastId});
}

void TaskLoad::start(Database& db, const QString& where, const QVariantList& range)
{
    // Labels and delegate counts of all tasks (or those of the range) at
    // once; each task's labels in the order the table returns them.
    const bool ranged = !where.isEmpty();
    {
        std::vector<std::pair<int, QString>> rows;
        SqlCursor l(db, QStringLiteral("select taskid, placename from tasklinkplace") +
                            (ranged ? QStringLiteral(" where taskid") + where : QString()),
                    range);
        while (l.next()) rows.emplace_back(intAt(l, 0, 0), textAt(l, 1).trimmed());
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [id, label] : rows) {
            QString& all = s_->labels.append(id);
            all += label;
            all += QLatin1Char(' ');
        }
    }
    {
        SqlCursor d(db,
                    QStringLiteral("select linkid, count(*) as n from useraction where ") +
                        (ranged ? QStringLiteral("linkid") + where + QStringLiteral(" and ") : QString()) +
                        QStringLiteral("flag=1 group by linkid"),
                    range);
        std::vector<std::pair<int, int>> rows;
        while (d.next()) rows.emplace_back(intAt(d, 0, 0), intAt(d, 1, 0));
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, count] : rows) s_->delegates.append(id) = count;
    }
    // The rows straight from the statement into the records.
    s_->rows = std::make_unique<SqlCursor>(db,
                                           QStringLiteral("select ") + kTaskColumns + QStringLiteral(" from mytask") +
                                               (ranged ? QStringLiteral(" where id") + where : QString()),
                                           QVariantList{blankCharacters()} + range);
    s_->done = s_->rows->failed();
}

TaskLoad::~TaskLoad() = default;

bool TaskLoad::failed() const { return s_->rows->failed(); }

bool TaskLoad::step(int rows, const std::function<TaskRow&()>& next)
{
    State& s = *s_;
    SqlCursor& q = *s.rows;
    for (int n = 0; !s.done && n < rows; ++n) {
        if (!q.next()) {
            s.done = true;
            break;
        }
        TaskRow& t = next();
        readLoadedRow(q, t, s.seen);
        t.labels = s.labels.value(t.id);
        t.delegateCount = s.delegates.value(t.id);
        // What the load does not read is as a new record has it.
        t.treeLevel = 0;
        t.typeName = QString();
        t.delegateNames = QString();
    }
    return s.done;
}

std::optional<TaskRow> TaskStore::loadTask(int id)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select ") + kRefreshColumns + QStringLiteral(" from mytask where id=?"),
                {blankCharacters(), id}) ||
        q.eof())
        return std::nullopt;
    TaskRow t = readCommon(q);
    t.delegateCount = intOr(q.value(cDelegates), 0);
    t.labels = text(q.value(cLabels));
    t.modifiedText = moment(q.value(cUpdated), false).second;
    t.startText = moment(q.value(cStart), false).second;
    return t;
}

bool TaskStore::taskExists(int id)
{
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("select id from mytask where id=?"), {id}) && !q.eof();
}

QVector<int> TaskStore::storedSubtaskIds(int id)
{
    QVector<int> result;
    QSet<int> seen{id};
    QVector<int> level{id};
    SqlQuery q(&db_);
    while (!level.isEmpty()) {
        QVector<int> next;
        for (int parent : level) {
            if (!RunSql(q, QStringLiteral("select id from mytask where parentid=? order by id"), {parent})) continue;
            for (; !q.eof(); q.next()) {
                const int child = q.toInt(QStringLiteral("id"));
                if (seen.contains(child)) continue;
                seen.insert(child);
                result.append(child);
                next.append(child);
            }
        }
        level = next;
    }
    return result;
}

bool TaskStore::deleteOne(int id, QStringList& freedCopies)
{
    if (!exec(db_, QStringLiteral("delete from tasklinkplace where taskid=?"), {id})) return false;
    if (!exec(db_, QStringLiteral("delete from useraction where flag=1 and linkid=?"), {id})) return false;
    // The task's attachments. Copies of the oldest kind live in the
    // attachments folder under their file name; the file goes once no
    // other row names it (checked after the rows are gone).
    SqlQuery a(&db_);
    if (RunSql(a, QStringLiteral("select filename from doc where dbid=? and dbtype=1 and filesize='0'"), {id})) {
        for (; !a.eof(); a.next()) {
            const QString name = QFileInfo(a.str(QStringLiteral("filename")).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
            if (!name.isEmpty()) freedCopies << name;
        }
    }
    if (!exec(db_, QStringLiteral("delete from doc where dbid=? and dbtype=1"), {id})) return false;
    if (!exec(db_, QStringLiteral("delete from mytask where id=?"), {id})) return false;
    if (!exec(db_, QStringLiteral("delete from rwtable where groupid=?"), {id})) return false;
    return true;
}

bool TaskStore::deleteTasks(const QVector<int>& ids)
{
    if (ids.isEmpty()) return true;
    QStringList freedCopies;
    {
        Transaction t(db_);
        if (!t.isActive()) return false;
        for (int id : ids) {
            if (!deleteOne(id, freedCopies)) return false;
            ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Deleted);
        }
        // The copies freed go once the delete sticks (a larger work around
        // it may still be cancelled).
        const QString folder = Account().attachDir;
        if (!folder.isEmpty() && !freedCopies.isEmpty())
            db_.runAfterCommit([db = &db_, folder, freedCopies] {
                for (const QString& name : freedCopies) {
                    SqlQuery q(db);
                    const bool stillNamed
                        = RunSql(q,
                                 QStringLiteral(
                                     "select id from doc where filesize='0' and substr(filename, -length(?))=?"),
                                 {name, name})
                        && !q.eof();
                    if (!stillNamed) QFile::remove(QDir::cleanPath(folder + QLatin1Char('/') + name));
                }
            });
        if (!t.commit()) return false;
    }
    return true;
}

bool TaskStore::deleteTaskWithSubtasks(int id)
{
    QVector<int> ids{id};
    ids += storedSubtaskIds(id);
    return deleteTasks(ids);
}

bool TaskStore::setCompletion(const QVector<TaskCompletion>& changes)
{
    if (changes.isEmpty()) return true;
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    if (!t.isActive()) return false;
    for (const TaskCompletion& c : changes) {
        if (c.completed) {
            if (!exec(db_, QStringLiteral("update mytask set progress=100, txxxmsg=?, Achievetime=?, updatetime=? where id=?"),
                      {QStringLiteral("已完成"), now, now, c.id}))
                return false;
            if (!exec(db_, QStringLiteral("update rwtable set rwjindw=100 where groupid=?"), {c.id})) return false;
        } else {
            if (!exec(db_, QStringLiteral("update mytask set progress=50, updatetime=?, txxxmsg=?, Achievetime=null where id=?"),
                      {now, QStringLiteral("进行中"), c.id}))
                return false;
        }
        ChangeNotices::announce(RecordKind::Task, c.id, ChangeKind::Updated);
    }
    return t.commit();
}

bool TaskStore::savePositions(const QVector<TaskPositionWrite>& writes)
{
    if (writes.isEmpty()) return true;
    Transaction t(db_);
    if (!t.isActive()) return false;
    for (const TaskPositionWrite& w : writes) {
        QStringList sets;
        QVariantList params;
        if (w.nodeIndex) { sets << QStringLiteral("nodeindex=?"); params << *w.nodeIndex; }
        if (w.parentId) { sets << QStringLiteral("parentid=?"); params << *w.parentId; }
        if (w.nodeLevel) { sets << QStringLiteral("nodelevel=?"); params << *w.nodeLevel; }
        if (sets.isEmpty()) continue;
        params << w.id;
        // Only fixed column names are joined here; every value is bound.
        if (!exec(db_, QStringLiteral("update mytask set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=?"), params))
            return false;
        ChangeNotices::announce(RecordKind::Task, w.id, ChangeKind::Updated);
    }
    return t.commit();
}

std::optional<int> TaskStore::setSixPointRank(int id, int rank)
{
    if (rank < 1 || rank > 6) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select gzyxj from mytask where id=?"), {id}) || q.eof()) return std::nullopt;
    if (intOr(q.value(0), -1) == rank) return std::nullopt;

    // The first free rank from rank up to 6; a failing look-up counts as taken.
    int freeRank = 0;
    for (int f = rank; f <= 6 && !freeRank; ++f) {
        if (RunSql(q, QStringLiteral("select id from mytask where gzyxj=?"), {f}) && q.eof()) freeRank = f;
    }
    // The tasks whose rank the shift changes, announced with the task.
    QVector<int> shifted;
    const bool listed = freeRank == 0
        ? RunSql(q, QStringLiteral("select id from mytask where gzyxj>=? and id<>?"), {rank, id})
        : RunSql(q, QStringLiteral("select id from mytask where gzyxj>=? and gzyxj<? and id<>?"), {rank, freeRank, id});
    if (listed)
        for (; !q.eof(); q.next()) shifted.append(q.toInt(QStringLiteral("id")));
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    if (!t.isActive()) return std::nullopt;
    bool ok = freeRank == 0
        ? exec(db_, QStringLiteral("update mytask set gzyxj=gzyxj+1, updatetime=? where gzyxj>=?"), {now, rank})
        : exec(db_, QStringLiteral("update mytask set gzyxj=gzyxj+1, updatetime=? where gzyxj<? and gzyxj>=?"), {now, freeRank, rank});
    ok = ok && exec(db_, QStringLiteral("update mytask set gzyxj=?, updatetime=? where id=?"), {rank, now, id});
    ok = ok && exec(db_, QStringLiteral("update mytask set gzyxj=-1, updatetime=? where gzyxj>=7"), {now});
    if (!ok) return std::nullopt;
    ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
    for (int other : std::as_const(shifted)) ChangeNotices::announce(RecordKind::Task, other, ChangeKind::Updated);
    if (!t.commit()) return std::nullopt;
    return freeRank;
}

bool TaskStore::clearSixPointRank(int id)
{
    if (!exec(db_, QStringLiteral("update mytask set gzyxj=-1 where id=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
    return true;
}

int TaskStore::shiftedRank(int oldRank, int rank, int freeRank)
{
    if (oldRank < 1 || oldRank > 6 || oldRank < rank) return oldRank;
    if (freeRank == 0) return oldRank == 6 ? -1 : oldRank + 1;
    return oldRank < freeRank ? oldRank + 1 : oldRank;
}

QString TaskStore::wholeSubject(const TaskRow& t)
{
    if (!t.subjectCut || t.id <= 0) return t.subject;
    SqlCursor c(Db(), QStringLiteral("select rctitle from mytask where id=?"), {t.id});
    return c.next() ? c.textOr(0) : t.subject;
}

QString TaskStore::internalLinkText(const QVector<QPair<int, QString>>& tasks)
{
    QString text;
    for (const auto& [id, subject] : tasks)
        text += QStringLiteral("\r\n{任务}") + subject + QStringLiteral(" \\\\Quillmarch:Task_") + QString::number(id);
    if (!text.isEmpty()) text += QStringLiteral("\r\n ");
    return text;
}
