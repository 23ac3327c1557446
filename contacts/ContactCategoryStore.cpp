/*
 * Builds the entries of the category views and the SQL that lists the contacts behind them. An
 * entry that selects contacts carries a where text and the params for its question marks in the
 * same order; listSql later wraps that text in the full select, and countOf wraps it in the same
 * filter to get a number. Values from the database or the user are bound, while column names go
 * into the text directly and so come from fixed names or from the table's own column list.
 */
#include "contacts/ContactCategoryStore.h"

#include "contacts/ContactListReader.h"
#include "contacts/ContactRowReader.h"
#include "contacts/ContactSearch.h"
#include "core/AccountService.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"

#include <algorithm>

namespace {

// The day of a record as the database writes it.
const QString kRecordDay = QStringLiteral("substr(createdate,1,10)");

// In this form text order equals date order, so the comparisons below can work on strings. daysAgo
// 6 is the first day of a seven-day window that ends today.
QString daysAgoText(const QDate& today, int daysAgo) { return today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

// where and order are pasted in as they are, so only text made in code belongs here. The
// parentheses hold an "or" inside the condition: without them its second half would also let in
// rows that fail nodetype=2.
QString ContactCategoryStore::listSql(const QString& where, const QString& order)
{
    QString sql = ContactListReader::selectColumns() + QStringLiteral(" where nodetype=2");
    if (!where.isEmpty()) sql += QStringLiteral(" and (") + where + QLatin1Char(')');
    if (!order.isEmpty()) sql += QStringLiteral(" order by ") + order;
    return sql;
}

int ContactCategoryStore::countOf(const QString& where, const QVariantList& params) const
{
    return db_.scalar(QStringLiteral("select count(*) from userinfo where nodetype=2 and (") + where + QLatin1Char(')'), params)
        .toInt();
}

QVector<ContactLabelEntry> ContactCategoryStore::labels(bool byCount) const
{
    QVector<ContactLabelEntry> out;
    SqlQuery q(&db_);
    // The count is a subquery for each label, so a label without contacts stays in the list with
    // 0.
    if (!RunSql(q, QStringLiteral("select p.placename,p.indexnum,(select count(*) from userinfo u,userlinkplace l "
                                  "where u.keyid=l.keyid and u.nodetype=2 and l.placename=p.placename) as num "
                                  "from userplaces p")))
        return out;
    for (; !q.eof(); q.next())
        out.append({q.str(QStringLiteral("placename")).trimmed(), q.toInt(QStringLiteral("num")),
                    q.toInt(QStringLiteral("indexnum"))});
    sortLabels(out, byCount);
    return out;
}

// Highest first by either key. The sort is stable, so labels with equal keys keep the order they
// came in.
void ContactCategoryStore::sortLabels(QVector<ContactLabelEntry>& labels, bool byCount)
{
    std::stable_sort(labels.begin(), labels.end(), [byCount](const ContactLabelEntry& a, const ContactLabelEntry& b) {
        return byCount ? a.count > b.count : a.indexnum > b.indexnum;
    });
}

// An empty value matches both NULL and the empty string and adds no parameter; any other value
// adds exactly one. So params must travel with the text returned here.
QString ContactCategoryStore::valueWhere(const QString& column, const QString& value, QVariantList& params)
{
    // column is one of the two fixed names of the callers, never data.
    if (value.isEmpty()) return column + QStringLiteral(" is null or ") + column + QStringLiteral("=''");
    params << value;
    return column + QStringLiteral("=?");
}

// Makes its entries from the groups of equal values. Groups without a visible character are
// captioned 未填写; with blanksSummedFirst they are added up and put first, so a NULL group of 2 and
// an empty one of 3 give 未填写 (5) at the top.
QVector<ContactCategoryEntry> ContactCategoryStore::valueEntries(const QString& column, bool blanksSummedFirst) const
{
    QVector<ContactCategoryEntry> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select count(*) as num,") + column + QStringLiteral(" as val from userinfo "
                                                                                   "where nodetype=2 and kzfield2='2' group by ") +
                       column))
        return out;
    int blanks = 0;
    bool anyBlank = false;
    for (; !q.eof(); q.next()) {
        const QString value = ContactRowReader::textOf(q.value(QStringLiteral("val")));
        const int n = q.toInt(QStringLiteral("num"));
        ContactCategoryEntry e;
        if (value.trimmed().isEmpty()) {
            anyBlank = true;
            blanks += n;
            if (blanksSummedFirst) continue;
            e.caption = QStringLiteral("未填写 (") + QString::number(n) + QLatin1Char(')');
        } else {
            // The caption is trimmed for display, but the value stays as stored, since the
            // condition compares the column with it exactly.
            e.caption = value.trimmed() + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
            e.value = value;
        }
        e.count = n;
        e.where = valueWhere(column, e.value, e.params);
        out << e;
    }
    if (blanksSummedFirst && anyBlank) {
        ContactCategoryEntry e;
        e.caption = QStringLiteral("未填写 (") + QString::number(blanks) + QLatin1Char(')');
        e.count = blanks;
        e.where = valueWhere(column, QString(), e.params);
        out.prepend(e);
    }
    return out;
}

QVector<ContactCategoryEntry> ContactCategoryStore::companies() const
{
    return valueEntries(QStringLiteral("uwkaddress"), false);
}

QVector<ContactCategoryEntry> ContactCategoryStore::positions() const { return valueEntries(QStringLiteral("uzw"), true); }

// Entry i is level i for 0 to 4, the order from which the pane derives its star counts; then comes
// the sum of the levels from 3 up. With 4 contacts at level 3, 2 at level 4 and 1 at level 5 it
// reads 应多联系(7). If the query fails, all entries are still there with 0.
QVector<ContactCategoryEntry> ContactCategoryStore::stars() const
{
    int counts[6] = {0, 0, 0, 0, 0, 0};
    int often = 0;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select count(*) as num,ulevel from userinfo where nodetype=2 group by ulevel"))) {
        for (; !q.eof(); q.next()) {
            bool ok = false;
            // NULL or text that is no number leaves ok false, so such a group counts nowhere.
            const int level = ContactRowReader::textOf(q.value(QStringLiteral("ulevel"))).trimmed().toInt(&ok);
            const int n = q.toInt(QStringLiteral("num"));
            if (ok && level >= 0 && level < 6) counts[level] = n;
            if (ok && level >= 3) often += n;
        }
    }
    QVector<ContactCategoryEntry> out;
    for (int i = 0; i < 5; ++i) {
        ContactCategoryEntry e;
        e.caption = QLatin1Char('(') + QString::number(counts[i]) + QLatin1Char(')');
        e.count = counts[i];
        if (i == 0) {
            e.where = QStringLiteral("ulevel<1");
        } else {
            e.where = QStringLiteral("ulevel=?");
            e.params << i;
        }
        out << e;
    }
    ContactCategoryEntry more;
    more.caption = QStringLiteral("应多联系(") + QString::number(often) + QLatin1Char(')');
    more.count = often;
    more.where = QStringLiteral("ulevel>2");
    out << more;
    return out;
}

QVector<ContactCategoryEntry> ContactCategoryStore::places() const
{
    QVector<ContactCategoryEntry> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select usf2 from userinfo where nodetype=2 and usf2<>'' group by usf2 "
                                  "order by usf2 collate GBK")))
        return out;
    QStringList provinces;
    // The provinces are read out completely first, because q is used again below for the cities of
    // each one.
    for (; !q.eof(); q.next()) provinces << q.str(QStringLiteral("usf2"));
    for (const QString& p : std::as_const(provinces)) {
        ContactCategoryEntry e;
        e.caption = p;
        e.value = p;
        e.where = QStringLiteral("usf2=?");
        e.params << p;
        if (RunSql(q, QStringLiteral("select text2 from userinfo where nodetype=2 and usf2=? and text2<>'' group by text2 "
                                     "order by text2 collate GBK"),
                   {p})) {
            for (; !q.eof(); q.next()) {
                ContactCategoryEntry city;
                city.caption = q.str(QStringLiteral("text2"));
                city.value = city.caption;
                city.where = QStringLiteral("text2=?");
                city.params << city.caption;
                e.children << city;
            }
        }
        out << e;
    }
    return out;
}

// Builds two first-level entries whose own where stays empty; only their children select contacts.
// The question marks are filled from left to right, so params must be appended in the order in
// which the parts of the where text are joined.
QVector<ContactCategoryEntry> ContactCategoryStore::recency(const QDate& today) const
{
    const QString inWindow = QStringLiteral("keyid in (select useruid from useraction where flag=2 and ") + kRecordDay +
                             QStringLiteral(" between ? and ?)");
    // (A NULL in a "not in" list would exclude every contact.)
    const QString laterRecord = QStringLiteral("keyid not in (select useruid from useraction where flag=2 and "
                                               "useruid is not null and ") +
                                kRecordDay + QStringLiteral(">? and ") + kRecordDay + QStringLiteral("<=?)");
    const QString todayText = daysAgoText(today, 0);
    auto finish = [this](ContactCategoryEntry& e, const char* name) {
        e.count = countOf(e.where, e.params);
        e.caption = QString::fromUtf8(name) + QLatin1Char('(') + QString::number(e.count) + QLatin1Char(')');
    };

    // Each contact once, in the window of its most recent record: a record
    // in the window and none after it up to today.
    ContactCategoryEntry last;
    last.caption = QStringLiteral("最近一次联系发生在");
    struct Window {
        const char* name;
        int from; // days ago, nearest
        int to;   // days ago, farthest; -1: no end
    };
    const Window lastWindows[] = {{"最近7天内", 0, 6},    {"一周前", 7, 17},    {"半个月前", 18, 30}, {"一个月前", 31, 60},
                                  {"两个月前", 61, 90},  {"三个月前", 91, 180}, {"半年前", 181, 365}, {"一年前", 366, -1}};
    // A contact with records 3 and 10 days old has one in the window 7 to 17, but the newer one
    // lies after its near end, so laterRecord drops it there and it appears only under 0 to 6.
    // Records dated after today are ignored by both tests.
    for (const Window& w : lastWindows) {
        ContactCategoryEntry e;
        if (w.to < 0) {
            e.where = QStringLiteral("keyid in (select useruid from useraction where flag=2 and ") + kRecordDay +
                      QStringLiteral("<=?)");
            e.params << daysAgoText(today, w.from);
        } else {
            e.where = inWindow;
            // between needs the older day first, so the farther end w.to comes before w.from.
            e.params << daysAgoText(today, w.to) << daysAgoText(today, w.from);
        }
        if (w.from > 0) {
            e.where += QStringLiteral(" and ") + laterRecord;
            e.params << daysAgoText(today, w.from) << todayText;
        }
        finish(e, w.name);
        last.children << e;
    }
    ContactCategoryEntry none;
    none.where = QStringLiteral("not exists (select 1 from useraction a where a.flag=2 and a.useruid=userinfo.keyid)");
    finish(none, "没有记录");
    last.children << none;

    // Every contact with a record in the window, each window on its own.
    ContactCategoryEntry within;
    within.caption = QStringLiteral("过去一段时间联系过");
    const Window spans[] = {{"过去一周内", 0, 6}, {"过去一个月内", 0, 30}, {"过去三个月内", 0, 90}, {"过去半年内", 0, 180},
                            {"过去一年内", 0, 365}};
    for (const Window& w : spans) {
        ContactCategoryEntry e;
        e.where = inWindow;
        e.params << daysAgoText(today, w.to) << todayText;
        finish(e, w.name);
        within.children << e;
    }
    return {last, within};
}

// labels() hands out trimmed names, so the label is trimmed here too before it is compared.
QString ContactCategoryStore::labelWhere(const QString& label, QVariantList& params)
{
    params << label.trimmed();
    return QStringLiteral("keyid in (select keyid from userlinkplace where placename=?)");
}

// The position is the choice number that searchColumns switches on and that runSearch tests for 7
// and 8; a new choice in the middle would shift them.
QStringList ContactCategoryStore::searchChoices()
{
    return {QStringLiteral("姓名"),     QStringLiteral("电话号码"), QStringLiteral("电子邮件"),
            QStringLiteral("工作单位"), QStringLiteral("部门职务"), QStringLiteral("地理位置"),
            QStringLiteral("备注信息"), QStringLiteral("所有"),     QString()};
}

QStringList ContactCategoryStore::searchColumns(int choice, const QString& column) const
{
    switch (choice) {
    case 0: return {QStringLiteral("uname")};
    case 1:
        return {QStringLiteral("uwtlp"), QStringLiteral("uwcz"), QStringLiteral("uhtlp"), QStringLiteral("umtel"),
                QStringLiteral("field1"), QStringLiteral("field2")};
    case 2: return {QStringLiteral("uemail"), QStringLiteral("text1")};
    case 3: return {QStringLiteral("uwkaddress")};
    case 4: return {QStringLiteral("ubm2"), QStringLiteral("uzw")};
    case 5: return {QStringLiteral("usf2"), QStringLiteral("text2"), QStringLiteral("ujtdz")};
    case 6: return {QStringLiteral("ufz")};
    case 8: {
        // Only a column the table has.
        const QStringList all = AccountService::getUserinfoColumns().split(QLatin1Char(','));
        const QString c = column.trimmed().toLower();
        if (!c.isEmpty() && all.contains(c)) return {c};
        return {};
    }
    default: return {};
    }
}

QString ContactCategoryStore::searchSql(const QStringList& columns, const QString& text, QVariantList& params) const
{
    if (columns.isEmpty()) return {};
    const QString pattern = ContactSearch::likeContains(text.trimmed());
    QStringList any;
    // Each column adds one question mark and one copy of the pattern. Choice 5 with its three
    // columns gives three like tests joined by or, and three params.
    for (const QString& c : columns) {
        any << c + QStringLiteral(" like ? escape '\\'");
        params << pattern;
    }
    return listSql(any.join(QStringLiteral(" or ")), QStringLiteral("uname collate GBK"));
}
