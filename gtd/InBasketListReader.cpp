#include "gtd/InBasketListReader.h"

#include "gtd/InBasketStore.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"
#include "core/GlobalSearch.h"
#include "core/TextRoutines.h"

#include <algorithm>
#include <limits>

namespace {
// Room made ahead for at most this many rows (a table with ids far apart
// grows as it reads beyond).
constexpr qint64 kMostRoomMadeAtOnce = 1 << 20;

const char* const kInboxColumns = "select a.isjm,a.nodetype,a.keyid,a.nodetitle,a.createdate,a.updatedate,a.placenames "
                                  "from usernote a";

// Whether an isjm mark reads "2" once trimmed (the item's text is stored
// plain), looked at in its stored bytes.
bool inBasketPlainMark(QByteArrayView mark)
{
    qsizetype from = 0, to = mark.size();
    while (from < to && uchar(mark[from]) <= ' ' && QChar::isSpace(uchar(mark[from]))) ++from;
    while (to > from && uchar(mark[to - 1]) <= ' ' && QChar::isSpace(uchar(mark[to - 1]))) --to;
    return to - from == 1 && mark[from] == '2';
}
} // namespace

InBasketListReader::InBasketListReader(Database& db) : db_(db) {}

// The rows of a select read into the list's records, a step at a time.
struct InBasketListReader::AllRead::State {
    State(Database& db, const QString& sql, const QVariantList& params, bool newestFirst)
        : c(db, sql, params), order({true, true}), newestFirst(newestFirst)
    {
        cKey = c.column(QLatin1StringView("keyid"));
        cTitle = c.column(QLatin1StringView("nodetitle"));
        cPlain = c.column(QLatin1StringView("isjm"));
        cCreated = c.column(QLatin1StringView("createdate"));
        cUpdated = c.column(QLatin1StringView("updatedate"));
        cLabels = c.column(QLatin1StringView("placenames"));
        cHit = c.column(QLatin1StringView("hit"));
        done = c.failed();
    }
    bool step(int rows);
    QVector<InBasketRow> take()
    {
        step(std::numeric_limits<int>::max());
        if (newestFirst) order.sort(out);
        return std::move(out);
    }

    SqlCursor c;
    // Newest first ("order by createdate desc, keyid desc"), put in order
    // once read: the statement would sort the whole rows, long texts and
    // all; here only the two keys are compared.
    SqlRowOrder order;
    const bool newestFirst;
    int cKey = -1, cTitle = -1, cPlain = -1, cCreated = -1, cUpdated = -1, cLabels = -1;
    // Where the select marks the rows wanted (a keyword's), the others are
    // passed over.
    int cHit = -1;
    // Labels repeat from row to row: an equal text shares the last one made.
    QByteArray lastLabelBytes;
    QString lastLabels;
    bool lastLabelsNull = true;
    QVector<InBasketRow> out;
    bool done = false;
};

bool InBasketListReader::AllRead::State::step(int rows)
{
    for (int n = 0; !done && n < rows; ++n) {
        if (!c.next()) {
            done = true;
            break;
        }
        if (cHit >= 0 && c.integerOr(cHit, 0) == 0) continue;
        // Made in place in the list.
        InBasketRow& r = out.emplace_back();
        r.keyId = c.integerOr(cKey, 0);
        // The item text rule; "2" (plain) is by far the most common mark.
        // A plain text is read only as far as the list shows it.
        if (c.isText(cPlain) && inBasketPlainMark(c.utf8(cPlain))) r.title = c.textPrefix(cTitle, kDisplayReadChars, &r.titleCut);
        else r.title = InBasketStore::itemText(c.textOr(cTitle), c.textOr(cPlain));
        r.createDate = c.localMoment(cCreated);
        r.updateDate = c.localMoment(cUpdated);
        if (c.isText(cLabels)) {
            const QByteArrayView b = c.utf8(cLabels);
            if (lastLabelsNull || b != QByteArrayView(lastLabelBytes)) {
                lastLabelBytes = b.toByteArray();
                lastLabels = c.text(cLabels);
                lastLabelsNull = false;
            }
            r.labels = lastLabels;
        } else {
            r.labels = c.textOr(cLabels);
        }
        r.level = 1;
        if (newestFirst) order.add(c, {cCreated, cKey});
    }
    return done;
}

namespace {
struct InBasketListSelect {
    QString sql;
    QVariantList params;
};

InBasketListSelect inBasketListSelect(const InBasketListFilter& filter)
{
    const QString keyword = filter.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // Every row is looked at, the match a column of its own: a step then
        // ends after its rows of the table however few of them match.
        QString sql = QLatin1String(kInboxColumns);
        sql.insert(sql.indexOf(QLatin1String(" from ")), QStringLiteral(",a.nodetitle like ? escape '\\' as hit"));
        return {sql, {GlobalSearch::containsPattern(keyword)}};
    }
    if (!filter.label.isEmpty())
        return {QLatin1String(kInboxColumns) +
                    QStringLiteral(" where a.keyid in (select b.noteid from notelinkplace b where b.placename=?)"),
                {filter.label}};
    return {QLatin1String(kInboxColumns), {}};
}
} // namespace

InBasketListReader::AllRead::AllRead(Database& db, const InBasketListFilter& filter, qint64 roomFor)
{
    const InBasketListSelect select = inBasketListSelect(filter);
    s_ = std::make_unique<State>(db, select.sql, select.params, true);
    // Room that no row fills is never touched, so a filter's few rows cost
    // no more than an address range.
    if (const qsizetype room = qsizetype(std::clamp<qint64>(roomFor, 0, kMostRoomMadeAtOnce)); room > 0) {
        s_->out.reserve(room);
        s_->order.reserve(room);
    }
}

InBasketListReader::AllRead::~AllRead() = default;

bool InBasketListReader::AllRead::step(int rows) { return s_->step(rows); }

QVector<InBasketRow> InBasketListReader::AllRead::take() { return s_->take(); }

QVector<InBasketRow> InBasketListReader::rows(const QString& sql, const QVariantList& params, bool newestFirst) const
{
    return AllRead::State(db_, sql, params, newestFirst).take();
}

QVector<InBasketRow> InBasketListReader::all() const { return matching({}); }

QVector<InBasketRow> InBasketListReader::withLabel(const QString& label) const { return matching({label, {}}); }

QVector<InBasketRow> InBasketListReader::containing(const QString& keyword) const { return matching({{}, keyword}); }

QVector<InBasketRow> InBasketListReader::matching(const InBasketListFilter& filter) const
{
    return AllRead(db_, filter).take();
}

std::optional<InBasketRow> InBasketListReader::item(qint64 key) const
{
    const QVector<InBasketRow> r = rows(QLatin1String(kInboxColumns) + QStringLiteral(" where a.keyid=?"), {key}, false);
    if (r.isEmpty()) return std::nullopt;
    return r.first();
}

void InBasketListReader::readWholeTexts(QVector<InBasketRow>& rows) const
{
    for (InBasketRow& r : rows) {
        if (!r.titleCut) continue;
        SqlCursor c(db_, QStringLiteral("select nodetitle,isjm from usernote where keyid=?"), {r.keyId});
        if (!c.next()) continue; // gone meanwhile: the part read stays
        r.title = InBasketStore::itemText(c.textOr(0), c.textOr(1));
        r.titleCut = false;
    }
}

QVector<InBasketListReader::LabelCount> InBasketListReader::labelMenu() const
{
    QVector<LabelCount> out;
    // Every label's links counted in one pass over the links, each link's
    // item looked up in the keys' index ("+": the links are not found item
    // by item through their own index, which would walk every item), not
    // one pass per label.
    SqlCursor c(db_, QStringLiteral("select p.placesname,n.num from noteplaces p join "
                                    "(select l.placename as name,count(*) as num from notelinkplace l "
                                    "where +l.noteid in (select keyid from usernote) group by l.placename) n "
                                    "on n.name=p.placesname order by p.indexnum,p.rowid"));
    while (c.next()) {
        const int n = int(c.integerOr(1, 0));
        if (n > 0) out.append({c.textOr(0), n});
    }
    return out;
}

QStringList InBasketListReader::labelOrder() const
{
    QStringList out;
    SqlCursor c(db_, QStringLiteral("select placesname from noteplaces order by indexnum,rowid"));
    while (c.next()) out << c.textOr(0);
    return out;
}

QHash<qint64, QStringList> InBasketListReader::itemLinks() const
{
    QHash<qint64, QStringList> out;
    SqlCursor c(db_, QStringLiteral("select noteid,placename from notelinkplace"));
    while (c.next()) out[c.integerOr(0, 0)] << c.textOr(1);
    return out;
}

QStringList InBasketListReader::linksOf(qint64 key) const
{
    QStringList out;
    SqlCursor c(db_,
                QStringLiteral("select l.placename from notelinkplace l where l.noteid=? and "
                               "exists (select 1 from usernote where keyid=l.noteid)"),
                {key});
    while (c.next()) out << c.textOr(0);
    return out;
}

QStringList InBasketListReader::labelNames() const
{
    QStringList out;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select placesname from noteplaces group by placesname")))
        for (; !q.eof(); q.next()) out << q.str(QStringLiteral("placesname"));
    return out;
}
