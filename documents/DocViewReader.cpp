/*
 * Reads documents and their labels from the database into plain row values. read() puts a fixed
 * column list before the caller's clause and hands over row by row, and rows() collects them.
 * TreesRead instead reads references and diary in one pass: step() takes rows in by portions and
 * notes their sort keys, then eachReference() and eachDiaryEntry() hand them over in order. There
 * the titles of references stay enciphered, while those of the diary are deciphered at once.
 */
#include "documents/DocViewReader.h"

#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"

#include <limits>

namespace {
// Callers append their where clause directly, so the blank at the end is needed. The names must
// cover those DocViewColumns looks up.
const QString kDocViewColumns =
    QStringLiteral("select bhdoc,bhpsd,id,nodelevel,title,parentid,createdate,updatedate,nodetype,docmode from dydoc ");
} // namespace

QVector<DocViewRow> DocViewReader::rows(const QString& sql, const QVariantList& params) const
{
    QVector<DocViewRow> out;
    // read() makes a new row for each call, so its content can be moved out instead of copied.
    read(sql, params, [&out](DocViewRow& r) { out.append(std::move(r)); });
    return out;
}

// Named, not anonymous: DocViewReader::TreesRead::State, a class
// the header declares, holds these types.
namespace DocViewReaderDetail {

// The columns of a row, looked up once per statement.
struct DocViewColumns {
    // Found by name, so the order of columns in a statement does not matter. indexnum is not among
    // them, as not every statement selects it.
    explicit DocViewColumns(const SqlCursor& c)
        : flag(c.column(QLatin1StringView("bhdoc"))), marker(c.column(QLatin1StringView("bhpsd"))),
          id(c.column(QLatin1StringView("id"))), level(c.column(QLatin1StringView("nodelevel"))),
          title(c.column(QLatin1StringView("title"))), parent(c.column(QLatin1StringView("parentid"))),
          created(c.column(QLatin1StringView("createdate"))), updated(c.column(QLatin1StringView("updatedate"))),
          type(c.column(QLatin1StringView("nodetype"))), mode(c.column(QLatin1StringView("docmode")))
    {
    }
    const int flag, marker, id, level, title, parent, created, updated, type, mode;
};

// Fills either title or titleHex, according to decipherTitle. order is left to the caller, see
// step() and one().
void readDocViewRow(const SqlCursor& c, const DocViewColumns& at, bool decipherTitle, DocViewRow& r)
{
    r.id = c.integer(at.id);
    if (decipherTitle) r.title = DecryptHex(c.textOr(at.title).trimmed());
    else r.titleHex = c.textOr(at.title).trimmed();
    r.created = c.localMoment(at.created);
    r.updated = c.localMoment(at.updated);
    // A level below 1 is raised to 1, so 0 and -2 both become 1.
    r.level = qMax<int>(1, int(c.integerOr(at.level, 1)));
    r.parentId = c.integerOr(at.parent, 0);
    const QByteArrayView type = c.utf8(at.type);
    // Blanks around the type do not count; a type other than "1" makes the row no group.
    r.group = type.trimmed() == QByteArrayView("1");
    r.flag = c.flag(at.flag);
    r.marker = c.textOr(at.marker).trimmed();
    r.docMode = int(c.integerOr(at.mode, 0));
}

} // namespace DocViewReaderDetail
using namespace DocViewReaderDetail;

void DocViewReader::read(const QString& sql, const QVariantList& params, const std::function<void(DocViewRow&)>& row,
                         bool decipherTitles) const
{
    SqlCursor c(db_, kDocViewColumns + sql, params);
    const DocViewColumns at(c);
    while (c.next()) {
        DocViewRow r;
        readDocViewRow(c, at, decipherTitles, r);
        row(r);
    }
}

struct DocViewReader::TreesRead::State {
    // The statement has no order by: the rows are sorted in memory once all are read, which allows
    // reading by portions.
    explicit State(Database& db)
        : c(db, QStringLiteral("select bhdoc,bhpsd,id,nodelevel,title,parentid,createdate,updatedate,nodetype,docmode,"
                               "indexnum from dydoc where docmode=0 or docmode=1 or docmode=2 or docmode=3")),
          at(c), cIndex(c.column(QLatin1StringView("indexnum"))), referenceOrder({false, false, false, false}),
          diaryOrder({false})
    {
        // A statement that failed counts as read to the end, so step() does not touch the cursor.
        done = c.failed();
    }
    // Declared before at and cIndex, since members are initialised in this order and both look up
    // their columns in it.
    SqlCursor c;
    const DocViewColumns at;
    const int cIndex;
    // References by nodelevel, nodetype, indexnum, updatedate; the diary by
    // createdate.
    SqlRowOrder referenceOrder, diaryOrder;
    std::vector<DocViewRow> references, diary;
    bool done = false;
    // The rows' positions in their order, and how many were handed over.
    std::vector<int> referenceAt, diaryAt;
    size_t referenceNext = 0, diaryNext = 0;
    bool referencesOrdered = false, diaryOrdered = false;
};

DocViewReader::TreesRead::TreesRead(Database& db) : s_(std::make_unique<State>(db)) {}

DocViewReader::TreesRead::~TreesRead() = default;

// Counts the whole table, also rows whose docmode the reading leaves out, so it can exceed the
// number step() takes in.
qint64 DocViewReader::TreesRead::count(Database& db)
{
    SqlCursor c(db, QStringLiteral("select count(*) from dydoc"));
    return c.next() ? c.integerOr(0, 0) : 0;
}

// Reads at most rows rows and returns whether the end was met. With exactly 500 rows, step(500)
// still returns false; only the next call finds the end.
bool DocViewReader::TreesRead::step(int rows)
{
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        if (!s.c.next()) {
            s.done = true;
            break;
        }
        // integerOr() also gives 0 as its fallback, so isInteger() must confirm a real 0. Rows
        // that fail either test go to the diary.
        const bool reference = s.c.integerOr(s.at.mode, 0) == 0 && s.c.isInteger(s.at.mode);
        DocViewRow& r = (reference ? s.references : s.diary).emplace_back();
        readDocViewRow(s.c, s.at, !reference, r);
        r.order = s.c.integerOr(s.cIndex, 0);
        // One set of keys for each row, in step with emplace_back(): the positions from order()
        // are used as indexes into the row vectors.
        if (reference) s.referenceOrder.add(s.c, {s.at.level, s.at.type, s.cIndex, s.at.updated});
        else s.diaryOrder.add(s.c, {s.at.created});
    }
    return s.done;
}

// Finishes the reading first if step() has not, then hands over at most rows rows and returns true
// when none is left. 250 references in portions of 100 give false, false, true.
bool DocViewReader::TreesRead::eachReference(const std::function<void(DocViewRow&)>& row, int rows)
{
    step(std::numeric_limits<int>::max());
    State& s = *s_;
    // Asked after all reading and before the first row is handed over, so a failure halfway yields
    // no partial tree.
    if (s.c.failed()) return true;
    if (!s.referencesOrdered) {
        s.referenceAt = s.referenceOrder.order();
        s.referencesOrdered = true;
    }
    // referenceAt lists places in reading order: with {2, 0, 1} the third row read comes first.
    // referenceNext keeps the position between calls.
    for (int n = 0; n < rows && s.referenceNext < s.referenceAt.size(); ++n)
        row(s.references[size_t(s.referenceAt[s.referenceNext++])]);
    if (s.referenceNext < s.referenceAt.size()) return false;
    // Frees the rows once all are handed over. A further call then finds nothing and returns true
    // again.
    s.references = {};
    s.referenceAt = {};
    return true;
}

// Works like eachReference() with a position of its own, so the two can be called in either order
// or by turns.
bool DocViewReader::TreesRead::eachDiaryEntry(const std::function<void(DocViewRow&)>& row, int rows)
{
    step(std::numeric_limits<int>::max());
    State& s = *s_;
    if (s.c.failed()) return true;
    if (!s.diaryOrdered) {
        s.diaryAt = s.diaryOrder.order();
        s.diaryOrdered = true;
    }
    for (int n = 0; n < rows && s.diaryNext < s.diaryAt.size(); ++n) row(s.diary[size_t(s.diaryAt[s.diaryNext++])]);
    if (s.diaryNext < s.diaryAt.size()) return false;
    s.diary = {};
    s.diaryAt = {};
    return true;
}

void DocViewReader::TreesRead::eachReference(const std::function<void(DocViewRow&)>& row)
{
    eachReference(row, std::numeric_limits<int>::max());
}

void DocViewReader::TreesRead::eachDiaryEntry(const std::function<void(DocViewRow&)>& row)
{
    eachDiaryEntry(row, std::numeric_limits<int>::max());
}

namespace {
// Same rows and sort columns as TreesRead uses, so a change of order here belongs there as well.
const QString kReferencesWhere = QStringLiteral("where docmode=0 order by nodelevel,nodetype,indexnum,updatedate");
const QString kDiaryWhere = QStringLiteral("where docmode=1 or docmode=2 or docmode=3 order by createdate");
} // namespace

QVector<DocViewRow> DocViewReader::references() const { return rows(kReferencesWhere, {}); }

QVector<DocViewRow> DocViewReader::referenceGroups() const
{
    // nodetype is compared as the rows are read: blanks around it do not count.
    QVector<DocViewRow> out =
        rows(QStringLiteral("where docmode=0 and trim(nodetype,' '||char(9,10,11,12,13))='1' "
                            "order by nodelevel,nodetype,indexnum,updatedate"),
             {});
    // The SQL condition only narrows the rows; the group flag set by readDocViewRow() decides.
    out.removeIf([](const DocViewRow& r) { return !r.group; });
    return out;
}

QVector<DocViewRow> DocViewReader::diary() const { return rows(kDiaryWhere, {}); }

// Any day of the month will do: 2024-03-15 is cut to 2024-03 and compared with the first seven
// characters of createdate. The rows come in no set order.
QVector<DocViewRow> DocViewReader::month(const QDate& day) const
{
    return rows(QStringLiteral("where nodetype='2' and substr(createdate,1,7)=?"),
                {day.toString(QStringLiteral("yyyy-MM"))});
}

// A day and a week are looked up by their months in the index of creation
// months, then by their days.
QVector<DocViewRow> DocViewReader::day(const QDate& day) const
{
    return rows(QStringLiteral("where nodetype='2' and substr(createdate,1,7)=? and substr(createdate,1,10)=?"),
                {day.toString(QStringLiteral("yyyy-MM")), day.toString(QStringLiteral("yyyy-MM-dd"))});
}

QVector<DocViewRow> DocViewReader::week(const QDate& first) const
{
    // Both ends count. From 2024-02-26 the last day is 2024-03-03, so the months are 2024-02 and
    // 2024-03; seven days never touch more than two. Comparing as text works because yyyy-MM-dd
    // sorts like the dates.
    const QDate last = first.addDays(6);
    return rows(QStringLiteral("where nodetype='2' and substr(createdate,1,7) in (?,?) and substr(createdate,1,10)>=? "
                               "and substr(createdate,1,10)<=?"),
                {first.toString(QStringLiteral("yyyy-MM")), last.toString(QStringLiteral("yyyy-MM")),
                 first.toString(QStringLiteral("yyyy-MM-dd")), last.toString(QStringLiteral("yyyy-MM-dd"))});
}

QVector<DocViewRow> DocViewReader::labelled(const QString& label) const
{
    // The subquery keeps a document with several links to the label from appearing more than once.
    return rows(QStringLiteral("where nodetype='2' and id in (select docid from doclinkplace where placename=?)"), {label});
}

// Covers the whole month of day. Several documents of one day give one entry, and dates that
// cannot be read are skipped.
QSet<QDate> DocViewReader::markedDays(const QDate& day) const
{
    QSet<QDate> out;
    SqlCursor c(db_, QStringLiteral("select createdate from dydoc where nodetype='2' and substr(createdate,1,7)=?"),
                {day.toString(QStringLiteral("yyyy-MM"))});
    while (c.next()) {
        const QDate d = c.day(0);
        if (d.isValid()) out.insert(d);
    }
    return out;
}

QVector<DocLabelCount> DocViewReader::labels() const
{
    QVector<DocLabelCount> out;
    // The join leaves out links whose document is gone. Counting uses the name as stored; it is
    // trimmed only afterwards, for the result.
    SqlCursor c(db_,
                QStringLiteral("select p.placesname,p.indexnum,(select count(a.id) from dydoc a join doclinkplace l "
                               "on l.docid=a.id where l.placename=p.placesname) as num from docplaces p"));
    while (c.next()) {
        const QString name = c.textOr(0).trimmed();
        if (name.isEmpty()) continue;
        out.append({name, c.integerOr(1, 0), int(c.integerOr(2, 0))});
    }
    return out;
}

int DocViewReader::docModeOf(qint64 id) const
{
    SqlCursor c(db_, QStringLiteral("select docmode from dydoc where id=?"), {id});
    // -1 means there is no such row, as 0 is the mode of references.
    return c.next() ? int(c.integerOr(0, 0)) : -1;
}

QVector<DocLabelCount> DocViewReader::labelOrder() const
{
    QVector<DocLabelCount> out;
    SqlCursor c(db_, QStringLiteral("select placesname,indexnum from docplaces"));
    while (c.next()) {
        // Kept as stored, blanks included, unlike in labels(); the count is not worked out and
        // stays 0.
        const QString name = c.textOr(0);
        if (name.trimmed().isEmpty()) continue;
        out.append({name, c.integerOr(1, 0), 0});
    }
    return out;
}

QVector<std::pair<qint64, QString>> DocViewReader::labelLinks() const
{
    QVector<std::pair<qint64, QString>> out;
    // The join drops links whose document no longer exists.
    SqlCursor c(db_, QStringLiteral("select l.docid,l.placename from doclinkplace l join dydoc a on a.id=l.docid"));
    while (c.next()) out.append({c.integerOr(0, 0), c.textOr(1)});
    return out;
}

// Looks only at the links, not at whether the document exists; without links the list is empty.
QStringList DocViewReader::labelsOf(qint64 id) const
{
    QStringList out;
    SqlCursor c(db_, QStringLiteral("select placename from doclinkplace where docid=?"), {id});
    while (c.next()) out << c.textOr(0);
    return out;
}

// Gives nullopt when no row has this id. The title is deciphered, and indexnum is looked up
// separately to fill order.
std::optional<DocViewRow> DocViewReader::one(qint64 id) const
{
    SqlCursor c(db_,
                QStringLiteral("select bhdoc,bhpsd,id,nodelevel,title,parentid,createdate,updatedate,nodetype,docmode,"
                               "indexnum from dydoc where id=?"),
                {id});
    const DocViewColumns at(c);
    if (!c.next()) return std::nullopt;
    DocViewRow r;
    readDocViewRow(c, at, true, r);
    r.order = c.integerOr(c.column(QLatin1StringView("indexnum")), 0);
    return r;
}
