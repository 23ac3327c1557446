#include "gtd/InboxListReader.h"

#include "gtd/InboxStore.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "core/GlobalSearch.h"

namespace {
const char* const kInboxColumns = "select a.isjm,a.nodetype,a.keyid,a.nodetitle,a.createdate,a.updatedate,a.placenames "
                                  "from usernote a";
} // namespace

InboxListReader::InboxListReader(Database& db) : db_(db) {}

QVector<TGtd> InboxListReader::rows(const QString& sql, const QVariantList& params) const
{
    QVector<TGtd> out;
    SqlQuery q(&db_);
    if (!RunSql(q, sql, params)) return out;
    for (; !q.eof(); q.next()) {
        TGtd r;
        r.KeyId = q.toInt64(QStringLiteral("keyid"));
        r.Title = InboxStore::ItemText(q.str(QStringLiteral("nodetitle")), q.str(QStringLiteral("isjm")));
        r.CreateDate = q.dateTime(QStringLiteral("createdate"));
        r.UpdateDate = q.dateTime(QStringLiteral("updatedate"));
        r.Labels = q.str(QStringLiteral("placenames"));
        r.Level = 1;
        out << r;
    }
    return out;
}

QVector<TGtd> InboxListReader::all() const
{
    return rows(QLatin1String(kInboxColumns) + QStringLiteral(" order by a.createdate desc, a.keyid desc"), {});
}

QVector<TGtd> InboxListReader::withLabel(const QString& label) const
{
    return rows(QLatin1String(kInboxColumns) +
                    QStringLiteral(" where a.keyid in (select b.noteid from notelinkplace b where b.placename=?)"
                                   " order by a.createdate desc, a.keyid desc"),
                {label});
}

QVector<TGtd> InboxListReader::containing(const QString& keyword) const
{
    const QString k = keyword.trimmed();
    if (k.isEmpty()) return all();
    return rows(QLatin1String(kInboxColumns) +
                    QStringLiteral(" where a.nodetitle like ? escape '\\' order by a.createdate desc, a.keyid desc"),
                {GlobalSearch::containsPattern(k)});
}

std::optional<TGtd> InboxListReader::item(qint64 key) const
{
    const QVector<TGtd> r = rows(QLatin1String(kInboxColumns) + QStringLiteral(" where a.keyid=?"), {key});
    if (r.isEmpty()) return std::nullopt;
    return r.first();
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
