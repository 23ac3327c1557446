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
    // The shown rows after last are counted, then the one drawn is read at
    // its position: both walk the index on (nodetype, keyid), so no other
    // row's text is read.
    const QString rows = QStringLiteral(" from %1 where nodetype='2' and keyid>?").arg(table);
    SqlQuery q(&db);
    auto count = [&](qint64 after) {
        return RunSql(q, QStringLiteral("select count(*)") + rows, {after}) && !q.eof() ? q.value(0).toInt() : -1;
    };
    qint64 after = last;
    int n = count(after);
    if (n == 0) {
        after = 0;
        n = count(after);
    }
    if (n <= 0) return std::nullopt;
    const int p = quotePosition(n, random);
    if (!RunSql(q, QStringLiteral("select keyid,nodetitle") + rows + QStringLiteral(" order by keyid limit 1 offset ?"),
                {after, p - 1}) ||
        q.eof())
        return std::nullopt;
    Line line;
    line.key = q.toInt64(QStringLiteral("keyid"));
    line.text = DecryptHex(q.str(QStringLiteral("nodetitle")), DesKey());
    return line;
}
