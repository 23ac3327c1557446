#include "gtd/InboxListReader.h"

#include "gtd/InboxStore.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"
#include "core/GlobalSearch.h"
#include "core/TextRoutines.h"

namespace {
const char* const kInboxColumns = "select a.isjm,a.nodetype,a.keyid,a.nodetitle,a.createdate,a.updatedate,a.placenames "
                                  "from usernote a";

// Whether an isjm mark reads "2" once trimmed (the item's text is stored
// plain), looked at in its stored bytes.
bool inboxPlainMark(QByteArrayView mark)
{
    qsizetype from = 0, to = mark.size();
    while (from < to && uchar(mark[from]) <= ' ' && QChar::isSpace(uchar(mark[from]))) ++from;
    while (to > from && uchar(mark[to - 1]) <= ' ' && QChar::isSpace(uchar(mark[to - 1]))) --to;
    return to - from == 1 && mark[from] == '2';
}
} // namespace

InboxListReader::InboxListReader(Database& db) : db_(db) {}

QVector<TGtd> InboxListReader::rows(const QString& sql, const QVariantList& params, bool newestFirst) const
{
    QVector<TGtd> out;
    SqlCursor c(db_, sql, params);
    // Newest first ("order by createdate desc, keyid desc"), put in order
    // once read: the statement would sort the whole rows, long texts and
    // all; here only the two keys are compared.
    SqlRowOrder order({true, true});
    const int cKey = c.column(QLatin1StringView("keyid")), cTitle = c.column(QLatin1StringView("nodetitle")),
              cPlain = c.column(QLatin1StringView("isjm")), cCreated = c.column(QLatin1StringView("createdate")),
              cUpdated = c.column(QLatin1StringView("updatedate")), cLabels = c.column(QLatin1StringView("placenames"));
    // Labels repeat from row to row: an equal text shares the last one made.
    QByteArray lastLabelBytes;
    QString lastLabels;
    bool lastLabelsNull = true;
    while (c.next()) {
        TGtd r;
        r.KeyId = c.integerOr(cKey, 0);
        // The item text rule; "2" (plain) is by far the most common mark.
        // A plain text is read only as far as the list shows it.
        if (c.isText(cPlain) && inboxPlainMark(c.utf8(cPlain))) r.Title = c.textPrefix(cTitle, kDisplayReadChars, &r.TitleCut);
        else r.Title = InboxStore::ItemText(c.textOr(cTitle), c.textOr(cPlain));
        r.CreateDate = c.localMoment(cCreated);
        r.UpdateDate = c.localMoment(cUpdated);
        if (c.isText(cLabels)) {
            const QByteArrayView b = c.utf8(cLabels);
            if (lastLabelsNull || b != QByteArrayView(lastLabelBytes)) {
                lastLabelBytes = b.toByteArray();
                lastLabels = c.text(cLabels);
                lastLabelsNull = false;
            }
            r.Labels = lastLabels;
        } else {
            r.Labels = c.textOr(cLabels);
        }
        r.Level = 1;
        if (newestFirst) order.add(c, {cCreated, cKey});
        out << std::move(r);
    }
    if (newestFirst) order.sort(out);
    return out;
}

QVector<TGtd> InboxListReader::all() const
{
    return rows(QLatin1String(kInboxColumns), {}, true);
}

QVector<TGtd> InboxListReader::withLabel(const QString& label) const
{
    return rows(QLatin1String(kInboxColumns) +
                    QStringLiteral(" where a.keyid in (select b.noteid from notelinkplace b where b.placename=?)"),
                {label}, true);
}

QVector<TGtd> InboxListReader::containing(const QString& keyword) const
{
    const QString k = keyword.trimmed();
    if (k.isEmpty()) return all();
    return rows(QLatin1String(kInboxColumns) +
                    QStringLiteral(" where a.nodetitle like ? escape '\\'"),
                {GlobalSearch::containsPattern(k)}, true);
}

std::optional<TGtd> InboxListReader::item(qint64 key) const
{
    const QVector<TGtd> r = rows(QLatin1String(kInboxColumns) + QStringLiteral(" where a.keyid=?"), {key}, false);
    if (r.isEmpty()) return std::nullopt;
    return r.first();
}

void InboxListReader::readWholeTexts(QVector<TGtd>& rows) const
{
    for (TGtd& r : rows) {
        if (!r.TitleCut) continue;
        SqlCursor c(db_, QStringLiteral("select nodetitle,isjm from usernote where keyid=?"), {r.KeyId});
        if (!c.next()) continue; // gone meanwhile: the part read stays
        r.Title = InboxStore::ItemText(c.textOr(0), c.textOr(1));
        r.TitleCut = false;
    }
}

QVector<InboxListReader::LabelCount> InboxListReader::labelMenu() const
{
    QVector<LabelCount> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select p.placesname,(select count(*) from notelinkplace l where l.placename=p.placesname "
                                  "and l.noteid in (select keyid from usernote)) as num from noteplaces p "
                                  "order by p.indexnum")))
        return out;
    for (; !q.eof(); q.next()) {
        const int n = q.toInt(QStringLiteral("num"));
        if (n > 0) out.append({q.str(QStringLiteral("placesname")), n});
    }
    return out;
}

QStringList InboxListReader::labelNames() const
{
    QStringList out;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select placesname from noteplaces group by placesname")))
        for (; !q.eof(); q.next()) out << q.str(QStringLiteral("placesname"));
    return out;
}
