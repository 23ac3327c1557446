/*
 * Sums the account records of a day range from moneylist, either per item text for both types or
 * filed under the top-level items of moneytype for one type. The queries share one range test on
 * the first ten characters of szrq and take their values from one helper. A composition first
 * reads the item tree into two lookups, item name to top-level id and id to position, then walks
 * the records and hangs each on the row found through them.
 */
#include "records/MoneyAnalysis.h"

#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QHash>

namespace {

// The order of the values must match the placeholders: xmlx, first day, last day. Days written as
// yyyy-MM-dd compare as text in date order, and between includes both ends.
QVariantList PeriodParams(int type, const QDate& from, const QDate& to)
{
    return {type, from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd"))};
}

} // namespace

MoneyComparison MoneyAnalysis::comparison(const QDate& from, const QDate& to) const
{
    MoneyComparison out;
    for (int type : {0, 1}) {
        // total() yields 0.0 where sum() would yield null, so a group without amounts still gives
        // a number.
        SqlCursor c(db_,
                    type == 0 ? QStringLiteral("select xmname,count(*) as n,total(srje) as amount from moneylist where xmlx=? "
                                               "and substr(szrq,1,10) between ? and ? group by xmname")
                              : QStringLiteral("select xmname,count(*) as n,total(zcje) as amount from moneylist where xmlx=? "
                                               "and substr(szrq,1,10) between ? and ? group by xmname"),
                    PeriodParams(type, from, to));
        const int cName = c.column(QLatin1StringView("xmname")), cCount = c.column(QLatin1StringView("n")),
                  cAmount = c.column(QLatin1StringView("amount"));
        QVector<MoneySumRow>& rows = type == 0 ? out.income : out.expense;
        double& total = type == 0 ? out.incomeTotal : out.expenseTotal;
        while (c.next()) {
            MoneySumRow r;
            r.itemName = c.textOr(cName);
            r.count = int(c.integer(cCount));
            r.amount = c.realOr(cAmount, 0);
            total += r.amount;
            rows.append(r);
        }
    }
    return out;
}

int MoneyAnalysis::compositionCount(int type, const QDate& from, const QDate& to) const
{
    // Has the same condition as the record query of composition(), so it also counts records of
    // unknown items, which are read there but not filed.
    SqlCursor c(db_, QStringLiteral("select count(*) from moneylist where xmlx=? and substr(szrq,1,10) between ? and ?"),
                PeriodParams(type, from, to));
    return c.next() ? int(c.integerOr(0, 0)) : 0;
}

MoneyComposition MoneyAnalysis::composition(int type, const QDate& from, const QDate& to) const
{
    // Only a step that answers false ends the read without a result; this one never does, so the
    // optional holds a value.
    return *composition(type, from, to, [](int) { return true; });
}

std::optional<MoneyComposition> MoneyAnalysis::composition(int type, const QDate& from, const QDate& to,
                                                           const std::function<bool(int done)>& step) const
{
    MoneyComposition out;
    QVector<MoneyRow> tops;
    QHash<QString, qint64> topOf; // item name -> its top-level item's id; the first entry of a name wins
    {
        // Ordering by nodelevel first brings top-level items ahead of their sub-items, so a name
        // used on both levels belongs to the top-level one.
        SqlCursor c(db_, QStringLiteral("select id,pid,nodelevel,xmname from moneytype where xmtype=? order by nodelevel,indexnum,id"),
                    {type});
        const int cId = c.column(QLatin1StringView("id")), cPid = c.column(QLatin1StringView("pid")),
                  cLevel = c.column(QLatin1StringView("nodelevel")), cName = c.column(QLatin1StringView("xmname"));
        while (c.next()) {
            const QString name = c.textOr(cName);
            const bool top = c.integerOr(cLevel, 0) == 0;
            if (top) {
                MoneyRow r;
                r.id = c.integer(cId);
                r.itemName = name;
                tops.append(r);
            }
            if (!topOf.contains(name)) topOf.insert(name, top ? c.integer(cId) : c.integerOr(cPid, 0));
        }
    }
    // Indices stay usable because tops neither grows nor is reordered until the records are filed.
    QHash<qint64, int> position;
    for (int i = 0; i < tops.size(); ++i) position.insert(tops[i].id, i);
    SqlCursor c(db_,
                type == 0 ? QStringLiteral("select id,xmname,srje as amount,szrq,remark from moneylist where xmlx=? "
                                           "and substr(szrq,1,10) between ? and ? order by id")
                          : QStringLiteral("select id,xmname,zcje as amount,szrq,remark from moneylist where xmlx=? "
                                           "and substr(szrq,1,10) between ? and ? order by id"),
                PeriodParams(type, from, to));
    const int cId = c.column(QLatin1StringView("id")), cName = c.column(QLatin1StringView("xmname")),
              cAmount = c.column(QLatin1StringView("amount")), cDate = c.column(QLatin1StringView("szrq")),
              cRemark = c.column(QLatin1StringView("remark"));
    int read = 0;
    while (c.next()) {
        // Counted before the item lookup, so skipped records advance the progress too. 1200
        // records call step at 500 and 1000; fewer than 500 never call it.
        if (++read % kCompositionStep == 0 && !step(read)) return std::nullopt;
        const QString name = c.textOr(cName);
        const auto owner = topOf.constFind(name);
        if (owner == topOf.constEnd()) continue;
        const auto at = position.constFind(*owner);
        if (at == position.constEnd()) continue;
        MoneyRow r;
        r.id = c.integer(cId);
        r.itemName = name;
        // The amount goes into income for either type, also when it was read from zcje.
        r.income = c.realOr(cAmount, 0);
        r.date = c.localMoment(cDate);
        r.remark = c.textOr(cRemark);
        r.printIndent = 1;
        MoneyRow& top = tops[*at];
        top.income += r.income;
        out.total += r.income;
        top.children.append(std::move(r));
    }
    // Keeps the tree order of tops and drops items that received no record in the period.
    for (MoneyRow& t : tops)
        if (!t.children.isEmpty()) out.items.append(std::move(t));
    return out;
}
