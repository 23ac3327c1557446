#include "gtd/QuoteLineStore.h"

#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QRandomGenerator>

namespace {
// The 1-based position taken among n rows: a random 0..n-1, where 0 counts as 1.
int quotePosition(int n, const QuoteLineStore::Random& random)
{
    int p = 0;
    if (n > 0) p = random ? random(n) : int(QRandomGenerator::global()->bounded(n));
    return p <= 0 ? 1 : p;
}
} // namespace

std::optional<QuoteLineStore::Line> QuoteLineStore::next(Database& db, const QString& table, qint64 last,
                                                         const Random& random)
{
    // Only the two tables of the collector's lines are ever named here.
    if (table != QLatin1String("mz_mrmy") && table != QLatin1String("quillmarchinfo")) return std::nullopt;
    const QString sql =
        QStringLiteral("select keyid,nodetitle from %1 where nodetype='2' and keyid>? order by keyid").arg(table);
    SqlQuery q(&db);
    if (!RunSql(q, sql, {last})) return std::nullopt;
    int n = q.recordCount();
    if (n == 0) {
        if (!RunSql(q, sql, {0})) return std::nullopt;
        n = q.recordCount();
        if (n == 0) return std::nullopt;
    }
    const int p = quotePosition(n, random);
    if (!q.seek(p - 1)) return std::nullopt;
    Line line;
    line.key = q.toInt64(QStringLiteral("keyid"));
    line.text = DecryptHex(q.str(QStringLiteral("nodetitle")), DesKey());
    return line;
}
