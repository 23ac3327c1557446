/*
 * Finds a keyword in the tables of the open account and returns the hits as one list, kind after
 * kind in a fixed order. Most kinds are read whole through one shared row loop, because their
 * texts may be enciphered and can be compared only after deciphering; labels and attachment names
 * are matched by the database itself with LIKE. Long reads pause regularly to ask whether to go
 * on, and once the answer is no, that run stays stopped and the hits found so far are returned. A
 * separate table, shared by the whole program, holds the openers that callers register per target.
 */
#include "core/GlobalSearch.h"

#include "core/AccountState.h"
#include "core/DocPassword.h"
#include "core/FileRoutines.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

// One row of a scanned kind, read as the statement steps, with the readings
// SqlQuery gives (the kinds' readers are written against those).
class GlobalSearchRow {
public:
    // The column names are taken once, here; the values are read later from whatever row the
    // cursor then stands on, so one object serves the whole loop.
    explicit GlobalSearchRow(const SqlCursor& c) : c_(c), names_(c.columnNames()) {}
    const QStringList& names() const { return names_; }
    // Case is ignored and the first match wins. An unknown name gives -1, which value() turns into
    // an invalid QVariant, so str() then reads empty, toInt() its default and toBool() false.
    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < names_.size(); ++i)
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    QVariant value(int column) const
    {
        if (column < 0 || column >= names_.size()) return {};
        return c_.value(column);
    }
    QVariant value(const QString& name) const { return value(fieldIndex(name)); }
    QString str(const QString& name) const
    {
        const QVariant v = value(name);
        if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }
    // Goes through double, so a fraction is cut: "3.7" gives 3. NULL, a missing column and text
    // that is no number give def.
    int toInt(const QString& name, int def = 0) const
    {
        const QVariant v = value(name);
        if (!v.isValid() || v.isNull()) return def;
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? int(d) : def;
    }
    bool toBool(const QString& name) const
    {
        const QVariant v = value(name);
        if (!v.isValid() || v.isNull()) return false;
        // Text counts as true when it says "true" in any case or is a number other than zero: "
        // TRUE " and "1" are true, "0", "yes" and an empty text are false.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
            bool ok = false;
            const double d = s.toDouble(&ok);
            return ok && d != 0;
        }
        return v.toDouble() != 0;
    }

private:
    // A reference, so the cursor must outlive this object.
    const SqlCursor& c_;
    QStringList names_;
};

namespace {

// Reads by position, not by name, so a column that a statement selects twice is still read at each
// of its places.
QString columnText(const GlobalSearchRow& q, int column) { return q.value(column).toString(); }

std::array<GlobalSearch::Opener, size_t(SearchTarget::Count)>& openers()
{
    // Created on the first call, so an opener can be registered at any moment of the program's
    // start. Each slot starts empty.
    static std::array<GlobalSearch::Opener, size_t(SearchTarget::Count)> table;
    return table;
}

// The mark is compared as text. In kzfield2 and isjm it says that the row's name or title is
// stored plain; it is also the nodetype bound for documents and sayings, where userinfo is asked
// with the number 2 instead.
const QString kTwo = QStringLiteral("2");

// Rows asked between two questions whether the search goes on.
constexpr int kRowsPerStep = 256;
// Rows of a table that one database match looks at in a step.
constexpr qint64 kRowidsPerStep = 4096;

// The order of values under the GBK collation as the database sorts them:
// NULL first, then numbers, texts (by their code page 936 bytes) and blobs.
int storageClass(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::QString: return 2;
    case QMetaType::QByteArray: return 3;
    default: return 1;
    }
}

// Below zero puts a first. Values of different classes are ordered by class alone, so the number 5
// comes before the text "1" (1 - 2 = -1). Two NULLs are equal, which leaves them to the stable
// sort of the caller.
int compareAsCollated(const QVariant& a, const QVariant& b)
{
    const int ca = storageClass(a), cb = storageClass(b);
    if (ca != cb) return ca - cb;
    switch (ca) {
    case 1: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 2: return Gbk::compare(a.toString(), b.toString());
    case 3: return Gbk::compareBytes(a.toByteArray(), b.toByteArray());
    default: return 0;
    }
}

// A value that is no whole number leaves hasId false and id 0. Test hasId, not id, since 0 alone
// does not tell a missing id from a stored one.
void setId(SearchHit& hit, const QVariant& value)
{
    const std::optional<qint64> id = GlobalSearch::wholeNumber(value);
    hit.hasId = id.has_value();
    hit.id = id.value_or(0);
}

} // namespace

// ---- hit types and openers ------------------------------------------------

QString SearchHit::typeText() const { return GlobalSearch::typeText(type); }

QString GlobalSearch::typeText(HitType type)
{
    // There is no default, which lets the compiler warn when a type is added without its text; the
    // return below the switch takes a value outside the enumeration.
    switch (type) {
    case HitType::None: return {};
    case HitType::Task: return QStringLiteral("任务");
    case HitType::Schedule: return QStringLiteral("日程");
    case HitType::Contact: return QStringLiteral("人脉");
    case HitType::Document: return QStringLiteral("日记资料");
    case HitType::Saying: return QStringLiteral("名言");
    case HitType::Recommended: return QStringLiteral("推荐资料");
    case HitType::InBasket: return QStringLiteral("收集器");
    case HitType::Memo: return QStringLiteral("备忘录");
    case HitType::Goal: return QStringLiteral("目标");
    case HitType::TaskAttachment: return QStringLiteral("任务附件");
    case HitType::ScheduleAttachment: return QStringLiteral("日程附件");
    case HitType::InBasketAttachment: return QStringLiteral("收集器附件");
    case HitType::MemoAttachment: return QStringLiteral("备忘录附件");
    case HitType::DocumentAttachment: return QStringLiteral("日记资料附件");
    case HitType::GoalAttachment: return QStringLiteral("目标附件");
    }
    return {};
}

std::optional<SearchTarget> GlobalSearch::targetOf(HitType type)
{
    // An attachment leads to the record that owns it, which fits the id its hit carries (doc.dbid,
    // see searchAttachments). Schedules are the exception to one target per kind: a schedule hit
    // opens an occurrence, its attachment the item.
    switch (type) {
    case HitType::None: return std::nullopt;
    case HitType::Task:
    case HitType::TaskAttachment: return SearchTarget::Task;
    case HitType::Schedule: return SearchTarget::ScheduleOccurrence;
    case HitType::ScheduleAttachment: return SearchTarget::ScheduleItem;
    case HitType::Contact: return SearchTarget::Contact;
    case HitType::Document:
    case HitType::DocumentAttachment: return SearchTarget::Document;
    case HitType::Saying: return SearchTarget::Saying;
    case HitType::Recommended: return SearchTarget::Recommended;
    case HitType::InBasket:
    case HitType::InBasketAttachment: return SearchTarget::InBasket;
    case HitType::Memo:
    case HitType::MemoAttachment: return SearchTarget::Memo;
    case HitType::Goal:
    case HitType::GoalAttachment: return SearchTarget::Goal;
    }
    return std::nullopt;
}

void GlobalSearch::setOpener(SearchTarget target, Opener opener)
{
    // Count is the size of the table and not a target; without this test the line below would
    // write past the end.
    if (target == SearchTarget::Count) return;
    openers()[size_t(target)] = std::move(opener);
}

// The result is a reference into the shared table: it stays valid, but a later setOpener or
// clearOpeners changes what it refers to. It is empty when nothing was registered, so check it
// before calling it.
const GlobalSearch::Opener& GlobalSearch::opener(SearchTarget target)
{
    static const Opener none;
    if (target == SearchTarget::Count) return none;
    return openers()[size_t(target)];
}

void GlobalSearch::clearOpeners()
{
    for (Opener& o : openers()) o = nullptr;
}

// ---- helpers ----------------------------------------------------------------

QString GlobalSearch::containsPattern(const QString& keyword)
{
    // Builds a LIKE pattern that finds the keyword anywhere in a text. The wildcards in the
    // keyword are escaped to stand for themselves: 50%_a becomes %50\%\_a%. The statement must add
    // escape '\' or the backslashes are matched as text. An empty keyword gives %%, which matches
    // any text but not NULL.
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    for (const QChar c : keyword) {
        // The backslash is escaped as well; otherwise one typed by the user would act on the
        // character after it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Reads an id however the column stored it, as integer, real or text, and gives nullopt rather
// than a rounded or partly read number.
std::optional<qint64> GlobalSearch::wholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Up to this size a double holds each whole number exactly (the limit is 2^53, about
        // 9.007e15), so the cast below loses nothing. Written as a negated range so that NaN,
        // which fails both comparisons, is refused too.
        if (!(d >= -9.0e15 && d <= 9.0e15)) return std::nullopt;
        const qint64 v = qint64(d);
        // Converting back shows whether a fraction was cut: 2.5 becomes 2, which differs, so it is
        // refused; 2.0 is taken as 2.
        return double(v) == d ? std::optional<qint64>(v) : std::nullopt;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = value.toString().trimmed();
        if (t.isEmpty()) return std::nullopt;
        // Only the digits 0 to 9 with one leading sign pass: "-12" does, while "1e3", "12a" and a
        // lone "-" do not.
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
            if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')) && t.size() > 1) continue;
            return std::nullopt;
        }
        bool ok = false;
        // The digits may still be too many for 64 bits; ok is then false and the result is
        // nullopt.
        const qint64 v = t.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Reads the protection as the table holds it now, with the same conversions that fill docFlag and
// docMarker in a hit, so the two can be compared. On a failed query or a missing document it
// returns false and leaves flag and marker untouched.
bool GlobalSearch::readDocumentProtection(Database& db, qint64 id, bool& flag, QString& marker)
{
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select bhdoc, bhpsd from dydoc where id=?"), {id}) || q.eof()) return false;
    flag = q.toBool(QStringLiteral("bhdoc"));
    marker = q.str(QStringLiteral("bhpsd")).trimmed();
    return true;
}

bool GlobalSearch::documentPasswordMatches(const QString& entry)
{
    // The one check of the documents password (it also holds the key that
    // opens a sealed page).
    return !Account().docPassword.isEmpty() && VerifyDocPassword(entry);
}

// ---- the search ---------------------------------------------------------------

// A scanned kind: the statement reads every row; a row with a caption is a
// hit when one of its tested columns, as the kind deciphers it, contains the
// keyword.
struct GlobalSearch::Scan {
    // The first column selected is not tested unless onlyColumns names it, so a statement without
    // onlyColumns should begin with its id.
    QString sql;
    QVariantList params;
    HitType type = HitType::None;
    // The row's caption (deciphered where the kind says so).
    std::function<QString(const GlobalSearchRow&)> caption;
    // The text of one column as it is tested; null: the stored text.
    std::function<QString(const GlobalSearchRow&, int column, const QString& name)> decipher;
    // Only these columns are tested; empty: every column but the first and
    // any named id or keyid.
    QStringList onlyColumns;
    // Fills the hit's record (id and the rest) from the row.
    std::function<void(const GlobalSearchRow&, SearchHit&)> record;
};

// Runs one plan over its table and appends the matching rows to hits in the order they are read.
// caption and record must be set, as both are called without a check; decipher and onlyColumns may
// be left empty.
void GlobalSearch::scan(const Scan& plan, const QString& k, QVector<SearchHit>& hits)
{
    // Each text contains the empty text, so without this every row with a caption would be a hit.
    if (k.isEmpty()) return;
    // The rows are read as the statement steps, so the windows get their
    // turn from the first row on.
    SqlCursor cursor(db_, plan.sql, plan.params);
    // A statement that fails adds no hits, and the search goes on with the next kind.
    if (cursor.failed()) return;
    const GlobalSearchRow q(cursor);
    const QStringList& names = q.names();
    QVector<int> tested;
    if (plan.onlyColumns.isEmpty()) {
        // Which columns to test is settled once, before the rows, so that the names are not
        // compared again for each row.
        for (int c = 1; c < names.size(); ++c) {
            const QString& n = names.at(c);
            if (n.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0
                || n.compare(QLatin1String("keyid"), Qt::CaseInsensitive) == 0)
                continue;
            tested.append(c);
        }
    } else {
        // A name the statement does not select is passed over silently.
        for (const QString& n : plan.onlyColumns)
            if (const int c = q.fieldIndex(n); c >= 0) tested.append(c);
    }

    int sinceAsked = 0;
    while (cursor.next()) {
        if (++sinceAsked == kRowsPerStep) {
            sinceAsked = 0;
            // The hits appended so far stay in the list.
            if (!goOn()) return;
        }
        // The caption comes first: a row without one is no hit even if another column matches, and
        // its other columns need not be deciphered.
        const QString caption = plan.caption(q);
        if (caption.isEmpty()) continue;
        bool found = false;
        for (const int c : tested) {
            const QString value = plan.decipher ? plan.decipher(q, c, names.at(c)) : columnText(q, c);
            if (value.contains(k, Qt::CaseSensitive)) {
                found = true;
                break;
            }
        }
        if (!found) continue;
        SearchHit hit;
        hit.caption = caption;
        hit.type = plan.type;
        // Called once for each hit, in the order of the hits. searchContacts relies on this to
        // keep its list of names in step.
        plan.record(q, hit);
        hits.append(hit);
    }
}

// Gives an estimate of the work, for instance as the total of a progress display. Deleted rows
// still count: rowids 1, 2 and 9 give 9. A table used by two chosen kinds counts twice, as mytask
// does for Label and Task, because each kind reads it.
int GlobalSearch::rowsToSearch(SearchKinds kinds)
{
    // The highest rowid of a table stands for its rows: the database finds
    // it without reading the table.
    const auto rows = [this](const char* table) -> qint64 {
        SqlQuery q(&db_);
        if (!RunSql(q, QStringLiteral("select max(rowid) from ") + QLatin1String(table)) || q.eof()) return 0;
        // On an empty table max(rowid) is NULL, which reads as 0; a negative rowid is raised to 0
        // so that it cannot lower the total.
        return std::max<qint64>(0, q.value(0).toLongLong());
    };
    struct KindTables {
        SearchKind kind;
        const char* tables[6];
    };
    // Tables not listed for a kind are null pointers, which the loop below skips. Keep the lists
    // in step with the tables the search methods read.
    static const KindTables kTables[] = {
        {SearchKind::Label, {"mytask", "rctable", "usernote", "newnote", "userlinkplace", "doclinkplace"}},
        {SearchKind::Task, {"mytask"}},
        {SearchKind::Schedule, {"rctable"}},
        {SearchKind::Contact, {"userinfo"}},
        {SearchKind::Document, {"dydoc"}},
        {SearchKind::Sayings, {"mz_mrmy", "quillmarchinfo"}},
        {SearchKind::InBasket, {"usernote"}},
        {SearchKind::Memo, {"newnote"}},
        {SearchKind::Attachment, {"doc"}},
        {SearchKind::Goal, {"target"}},
    };
    qint64 total = 0;
    for (const KindTables& k : kTables)
        if (kinds & k.kind)
            for (const char* t : k.tables)
                if (t) total += rows(t);
    // The sum is made in 64 bits and cut to the largest int, so a huge rowid cannot turn the total
    // negative.
    return int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

bool GlobalSearch::goOn()
{
    // The refusal is remembered: after the first no, keepGoing_ is not called again and each later
    // question in this run gets the same answer. With no keepGoing_ set the search runs to its
    // end.
    if (!stopped_ && keepGoing_ && !keepGoing_()) stopped_ = true;
    return !stopped_;
}

// Runs the chosen kinds in the order of the table below, whatever the order of the flags. Hits are
// not merged across kinds: a task whose label and title both hold the keyword is listed twice when
// Label and Task are both chosen.
QVector<SearchHit> GlobalSearch::run(const QString& keyword, SearchKinds kinds)
{
    QVector<SearchHit> hits;
    // Reset here, so that a search stopped earlier does not end this one at once.
    stopped_ = false;
    const QString k = keyword.trimmed();
    using Step = void (GlobalSearch::*)(const QString&, QVector<SearchHit>&);
    const std::pair<SearchKind, Step> order[] = {
        {SearchKind::Label, &GlobalSearch::searchLabels},       {SearchKind::Task, &GlobalSearch::searchTasks},
        {SearchKind::Schedule, &GlobalSearch::searchSchedule}, {SearchKind::Contact, &GlobalSearch::searchContacts},
        {SearchKind::Document, &GlobalSearch::searchDocuments}, {SearchKind::Sayings, &GlobalSearch::searchSayings},
        {SearchKind::InBasket, &GlobalSearch::searchInBasket},       {SearchKind::Memo, &GlobalSearch::searchMemos},
        {SearchKind::Attachment, &GlobalSearch::searchAttachments}, {SearchKind::Goal, &GlobalSearch::searchGoals},
    };
    bool first = true;
    for (const auto& [kind, step] : order) {
        if (!(kinds & kind)) continue;
        // Asked between kinds, not before the first. This is also where a stop noticed inside a
        // step ends the run, since the steps themselves return nothing.
        if (!first && !goOn()) break;
        first = false;
        (this->*step)(k, hits);
    }
    return hits;
}

void GlobalSearch::searchTasks(const QString& k, QVector<SearchHit>& hits)
{
    Scan s;
    // Each column after id is tested, the dates and progress included, so adding a column to this
    // statement also widens what the keyword can match.
    s.sql = QStringLiteral("select id, rctitle, remarck, text1, text2, text3, text4, text5, startdate, enddate, "
                           "progress from mytask");
    s.type = HitType::Task;
    s.caption = [](const GlobalSearchRow& q) { return q.str(QStringLiteral("rctitle")); };
    s.record = [](const GlobalSearchRow& q, SearchHit& h) {
        setId(h, q.value(QStringLiteral("id")));
        h.progress = q.toInt(QStringLiteral("progress"));
    };
    scan(s, k, hits);
}

void GlobalSearch::searchSchedule(const QString& k, QVector<SearchHit>& hits)
{
    Scan s;
    s.sql = QStringLiteral("select id, rctitle, qvtext4, rwjindw from rctable");
    s.type = HitType::Schedule;
    s.caption = [](const GlobalSearchRow& q) { return q.str(QStringLiteral("rctitle")); };
    s.record = [](const GlobalSearchRow& q, SearchHit& h) {
        setId(h, q.value(QStringLiteral("id")));
        h.progress = q.toInt(QStringLiteral("rwjindw"));
    };
    scan(s, k, hits);
}

void GlobalSearch::searchContacts(const QString& k, QVector<SearchHit>& hits)
{
    // Rows of earlier versions (kzfield2 not "2") keep some columns enciphered.
    Scan s;
    s.sql = QStringLiteral("select keyid, kzfield2, uname, uwkaddress, uzw, unc, uxb, usx, uxx, uah, utc, uqq, "
                           "uzgxl, ubyyx, uzczg, umtel, uwtlp, uhtlp, uwcz, uemail, uhtml, uqq, ufz, ujtdz "
                           "from userinfo where nodetype=?");
    s.params = {2};
    s.type = HitType::Contact;
    s.caption = [](const GlobalSearchRow& q) {
        const QString name = q.str(QStringLiteral("uname"));
        // Decided row by row, since plain and enciphered names can stand in the same table.
        return q.str(QStringLiteral("kzfield2")) == kTwo ? name : DecryptHex(name);
    };
    s.decipher = [](const GlobalSearchRow& q, int column, const QString& name) {
        return CryptContactField(columnText(q, column), name, q.str(QStringLiteral("kzfield2")), true);
    };
    // The contacts are listed by their stored names in GBK order. The
    // database is not asked to sort them: that would call the collation
    // for every comparison of every row before the first row came, with
    // the windows frozen. The hits alone are put in order here, equal
    // names in the order the rows were read.
    QVector<QVariant> names;
    // scan appends the hit right after this call, so names[i] is the stored name of found[i]. The
    // stored name is kept because the caption may be deciphered and would sort differently.
    s.record = [&names](const GlobalSearchRow& q, SearchHit& h) {
        setId(h, q.value(QStringLiteral("keyid")));
        names.append(q.value(QStringLiteral("uname")));
    };
    // Collected apart from hits, which may already hold other kinds whose order must not change.
    QVector<SearchHit> found;
    scan(s, k, found);
    std::vector<int> order(size_t(found.size()));
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted instead of the hits, so that names and found stay aligned while
    // comparing. Stored names C, A, B give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&names](int a, int b) { return compareAsCollated(names.at(a), names.at(b)) < 0; });
    hits.reserve(hits.size() + found.size());
    // Each position occurs once in order, so no hit is read after it was moved from.
    for (const int i : order) hits.append(std::move(found[i]));
}

void GlobalSearch::searchDocuments(const QString& k, QVector<SearchHit>& hits)
{
    Scan s;
    s.sql = QStringLiteral("select bhdoc, bhpsd, id, nodelevel, title from dydoc where nodetype=?");
    s.params = {kTwo};
    s.type = HitType::Document;
    s.caption = [](const GlobalSearchRow& q) { return DecryptHex(q.str(QStringLiteral("title"))); };
    // Limits the test to the title; otherwise the text in bhpsd would be searched as well. It also
    // lets id stand later in the statement than first.
    s.onlyColumns = {QStringLiteral("title")};
    s.decipher = [](const GlobalSearchRow& q, int column, const QString&) { return DecryptHex(columnText(q, column)); };
    s.record = [](const GlobalSearchRow& q, SearchHit& h) {
        setId(h, q.value(QStringLiteral("id")));
        h.docFlag = q.toBool(QStringLiteral("bhdoc"));
        h.docMarker = q.str(QStringLiteral("bhpsd")).trimmed();
    };
    scan(s, k, hits);
}

void GlobalSearch::searchSayings(const QString& k, QVector<SearchHit>& hits)
{
    const auto decipherAll = [](const GlobalSearchRow& q, int column, const QString&) { return DecryptHex(columnText(q, column)); };
    const auto caption = [](const GlobalSearchRow& q) { return DecryptHex(q.str(QStringLiteral("nodetitle"))); };
    const auto record = [](const GlobalSearchRow& q, SearchHit& h) { setId(h, q.value(QStringLiteral("keyid"))); };

    Scan sayings;
    sayings.sql = QStringLiteral("select keyid, nodetitle from mz_mrmy where nodetype=?");
    sayings.params = {kTwo};
    sayings.type = HitType::Saying;
    sayings.caption = caption;
    sayings.decipher = decipherAll;
    sayings.record = record;
    scan(sayings, k, hits);

    // Copies the whole plan, so the nodetype, caption, deciphering and record stay the same for
    // both tables; only the statement and the hit type are replaced.
    Scan articles = sayings;
    articles.sql = QStringLiteral("select keyid, nodetitle from quillmarchinfo where nodetype=?");
    articles.type = HitType::Recommended;
    scan(articles, k, hits);
}

void GlobalSearch::searchInBasket(const QString& k, QVector<SearchHit>& hits)
{
    Scan s;
    s.sql = QStringLiteral("select keyid, nodetitle, isjm from usernote");
    s.type = HitType::InBasket;
    s.caption = [](const GlobalSearchRow& q) {
        const QString title = q.str(QStringLiteral("nodetitle"));
        // Only titles marked "2" are stored plain; the rest are deciphered here, and in the same
        // way for the test below, so the keyword is compared with what the user sees.
        return q.str(QStringLiteral("isjm")) == kTwo ? title : DecryptHex(title);
    };
    s.decipher = [](const GlobalSearchRow& q, int column, const QString&) {
        const QString value = columnText(q, column);
        return q.str(QStringLiteral("isjm")) == kTwo ? value : DecryptHex(value);
    };
    s.record = [](const GlobalSearchRow& q, SearchHit& h) { setId(h, q.value(QStringLiteral("keyid"))); };
    scan(s, k, hits);
}

void GlobalSearch::searchMemos(const QString& k, QVector<SearchHit>& hits)
{
    Scan s;
    // Memo titles and remarks are tested as stored, so the plan sets no decipher.
    s.sql = QStringLiteral("select keyid, nodetitle, remark from newnote");
    s.type = HitType::Memo;
    s.caption = [](const GlobalSearchRow& q) { return q.str(QStringLiteral("nodetitle")); };
    s.record = [](const GlobalSearchRow& q, SearchHit& h) { setId(h, q.value(QStringLiteral("keyid"))); };
    scan(s, k, hits);
}

void GlobalSearch::searchGoals(const QString& k, QVector<SearchHit>& hits)
{
    Scan s;
    s.sql = QStringLiteral("select id, tagname, tagstate, taglx, tagjb, taglh, tagzj from target");
    s.type = HitType::Goal;
    s.caption = [](const GlobalSearchRow& q) { return q.str(QStringLiteral("tagname")); };
    s.record = [](const GlobalSearchRow& q, SearchHit& h) { setId(h, q.value(QStringLiteral("id"))); };
    scan(s, k, hits);
}

void GlobalSearch::searchAttachments(const QString& k, QVector<SearchHit>& hits)
{
    SqlQuery q(&db_);
    // File names are stored plain, so the database can do the matching. The pattern is tried on
    // the whole stored filename, while the caption is what FileNameOf makes of it. Rows whose dbid
    // is not above 0 are left out.
    if (!RunSql(q, QStringLiteral("select dbid, dbtype, filename from doc where dbid>0 and filename like ? escape '\\'"),
                {containsPattern(k)}))
        return;
    for (; !q.eof(); q.next()) {
        SearchHit h;
        h.caption = FileNameOf(q.str(QStringLiteral("filename")));
        switch (q.toInt(QStringLiteral("dbtype"))) {
        case 1: h.type = HitType::TaskAttachment; break;
        case 2: h.type = HitType::ScheduleAttachment; break;
        case 3: h.type = HitType::InBasketAttachment; break;
        case 4: h.type = HitType::MemoAttachment; break;
        case 5: h.type = HitType::DocumentAttachment; break;
        case 6: h.type = HitType::GoalAttachment; break; // older goal attachments
        case 7: h.type = HitType::GoalAttachment; break;
        // An unknown or NULL dbtype still gives a hit, but of type None, for which targetOf has no
        // target.
        default: h.type = HitType::None; break;
        }
        // The id is that of the record the file is attached to, not of the row in doc.
        setId(h, q.value(QStringLiteral("dbid")));
        hits.append(h);
    }
}

// The rows sql finds in table, asked in steps of a few thousand rows (sql
// takes the bounds of a step, rowid>? and rowid<=?, before params), so the
// windows get their turn between them; the rows come in the order of a scan
// of the whole table. False once the search is to stop.
bool GlobalSearch::inRowidSteps(const QString& table, const QString& sql, const QVariantList& params,
                                const std::function<void(const SqlQuery&)>& row)
{
    SqlQuery bound(&db_);
    // Finds the rowid that ends the next step by counting rows, not rowids, so wide gaps left by
    // deleted rows cost no empty steps.
    const QString nextBound = QStringLiteral("select max(rowid) from (select rowid from ") + table +
                              QStringLiteral(" where rowid>? order by rowid limit ?)");
    SqlQuery q(&db_);
    for (qint64 from = std::numeric_limits<qint64>::min();;) {
        // A failed query ends this table only: the result is true unless the search was stopped.
        // So true means that the caller may go on, not that each row was read.
        if (!RunSql(bound, nextBound, {from, kRowidsPerStep}) || bound.eof()) return goOn();
        const QVariant to = bound.value(0);
        // max() gives NULL when no row lies beyond from, which is the normal end. With rowids 1 to
        // 10000 the steps end at 4096, 8192 and 10000, and the fourth question gets NULL.
        if (!to.isValid() || to.isNull()) return true;
        if (!RunSql(q, sql, QVariantList{from, to} + params)) return goOn();
        for (; !q.eof(); q.next()) row(q);
        if (!goOn()) return false;
        // The next step starts above the last rowid covered, so no row is passed on twice.
        from = to.toLongLong();
    }
}

// Searches the labels of six tables. Tasks, schedules, inbox entries and memos keep them in their
// own row and are read in rowid steps; contacts and documents keep them in link tables, from which
// the record is then fetched by id.
void GlobalSearch::searchLabels(const QString& k, QVector<SearchHit>& hits)
{
    const QVariantList pattern{containsPattern(k)};

    if (!inRowidSteps(QStringLiteral("mytask"),
                      QStringLiteral("select id, rctitle, progress from mytask where rowid>? and rowid<=? and "
                                     "placenames like ? escape '\\'"),
                      pattern, [&hits](const SqlQuery& q) {
                          SearchHit h;
                          h.caption = q.str(QStringLiteral("rctitle"));
                          h.type = HitType::Task;
                          setId(h, q.value(QStringLiteral("id")));
                          h.progress = q.toInt(QStringLiteral("progress"));
                          hits.append(h);
                      }))
        return;

    if (!inRowidSteps(QStringLiteral("rctable"),
                      QStringLiteral("select id, rctitle, rwjindw from rctable where rowid>? and rowid<=? and "
                                     "qvtext1 like ? escape '\\'"),
                      pattern, [&hits](const SqlQuery& q) {
                          SearchHit h;
                          h.caption = q.str(QStringLiteral("rctitle"));
                          h.type = HitType::Schedule;
                          setId(h, q.value(QStringLiteral("id")));
                          h.progress = q.toInt(QStringLiteral("rwjindw"));
                          hits.append(h);
                      }))
        return;

    SqlQuery q(&db_);
    // A second query, because q is still being stepped while the record of each link is looked up.
    SqlQuery row(&db_);
    // Runs on through both link loops, so the question comes after 256 links in all, not 256 of
    // each table.
    int sinceAsked = 0;
    // distinct gives one hit per contact: when two labels of contact 7 match, 7 comes once.
    if (RunSql(q, QStringLiteral("select distinct keyid from userlinkplace where placename like ? escape '\\'"),
               pattern)) {
        for (; !q.eof(); q.next()) {
            if (++sinceAsked == kRowsPerStep) {
                sinceAsked = 0;
                if (!goOn()) return;
            }
            const std::optional<qint64> keyid = wholeNumber(q.value(0));
            if (!keyid) continue;
            // A link whose contact no longer exists, or cannot be read, is passed over.
            if (!RunSql(row, QStringLiteral("select keyid, uname, kzfield2 from userinfo where keyid=?"), {*keyid})
                || row.eof())
                continue;
            SearchHit h;
            const QString name = row.str(QStringLiteral("uname"));
            h.caption = row.str(QStringLiteral("kzfield2")) == kTwo ? name : DecryptHex(name);
            h.type = HitType::Contact;
            h.id = *keyid;
            h.hasId = true;
            hits.append(h);
        }
    }
    if (!goOn()) return;

    if (RunSql(q, QStringLiteral("select distinct docid from doclinkplace where placename like ? escape '\\'"),
               pattern)) {
        for (; !q.eof(); q.next()) {
            if (++sinceAsked == kRowsPerStep) {
                sinceAsked = 0;
                if (!goOn()) return;
            }
            const std::optional<qint64> docid = wholeNumber(q.value(0));
            if (!docid) continue;
            // The nodetype is the one searchDocuments asks for, so a link to another kind of node
            // gives no hit.
            if (!RunSql(row, QStringLiteral("select id, title, bhdoc, bhpsd from dydoc where nodetype=? and id=?"),
                        {kTwo, *docid})
                || row.eof())
                continue;
            SearchHit h;
            h.caption = DecryptHex(row.str(QStringLiteral("title")));
            h.type = HitType::Document;
            h.id = *docid;
            h.hasId = true;
            // Filled as in searchDocuments, so a document found by its label carries the same
            // protection data as one found by its title.
            h.docFlag = row.toBool(QStringLiteral("bhdoc"));
            h.docMarker = row.str(QStringLiteral("bhpsd")).trimmed();
            hits.append(h);
        }
    }
    if (!goOn()) return;

    if (!inRowidSteps(QStringLiteral("usernote"),
                      QStringLiteral("select keyid, nodetitle, isjm from usernote where rowid>? and rowid<=? and "
                                     "placenames like ? escape '\\'"),
                      pattern, [&hits](const SqlQuery& q) {
                          SearchHit h;
                          const QString title = q.str(QStringLiteral("nodetitle"));
                          h.caption = q.str(QStringLiteral("isjm")) == kTwo ? title : DecryptHex(title);
                          h.type = HitType::InBasket;
                          setId(h, q.value(QStringLiteral("keyid")));
                          hits.append(h);
                      }))
        return;

    // The result is not needed: nothing follows in this method, and run() asks goOn() itself
    // before the next kind.
    inRowidSteps(QStringLiteral("newnote"),
                 QStringLiteral("select keyid, nodetitle from newnote where rowid>? and rowid<=? and "
                                "placenames like ? escape '\\'"),
                 pattern, [&hits](const SqlQuery& q) {
                     SearchHit h;
                     h.caption = q.str(QStringLiteral("nodetitle"));
                     h.type = HitType::Memo;
                     setId(h, q.value(QStringLiteral("keyid")));
                     hits.append(h);
                 });
}
