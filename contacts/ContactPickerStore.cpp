/*
 * Supplies the picker with its group tree, its browsing categories and its contact lists, all read
 * from userinfo and its side tables. The category methods return nodes that pair a caption with a
 * ready query; the dialog keeps these and later passes them to candidates(), which turns rows into
 * contacts. The two searches build their lists directly, by name in SQL and by field sets in
 * memory. Methods keep no state between calls, and after a successful RunSql() the query already
 * stands on its first row, so the loops test eof() before reading.
 */
#include "contacts/ContactPickerStore.h"

#include "contacts/ContactListReader.h"
#include "contacts/ContactRowReader.h"
#include "contacts/ContactSearch.h"
#include "contacts/ContactTreeReader.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// loadGroupTree() adds the where and order parts. It reads nodeparentkey, nodelevel and text1 by
// name, so these must stay in the list along with the columns the nodes are made from.
const QString kPickerTreeColumns = QStringLiteral(
    "select kzfield2,keyid,nodeparentkey,nodelevel,nodetype,nodeindex,uemail,text1,uname,uwkaddress,umtel,uxb,uwtlp,"
    "uhtlp,ulevel from userinfo");

// Changes a to z and leaves other characters as they are: "zs李" becomes "ZS李".
QString pickerAsciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return out;
}

// Builds a node whose query lists contacts alone. The where text is pasted in after "and", so it
// must be fixed SQL, with its own brackets around any "or"; data belongs in params, in the order
// of the question marks.
PickerCategory pickerLeaf(const QString& caption, const QString& where, const QVariantList& params,
                          const QString& order = QStringLiteral(" order by kzfield1"))
{
    PickerCategory c;
    c.caption = caption;
    c.sql = ContactListReader::selectColumns() + QStringLiteral(" where nodetype=2 and ") + where + order;
    c.params = params;
    return c;
}

} // namespace

// The numbers index the picker's pictures. Blanks around the value are ignored, and an empty or
// other value gives 2.
int ContactPickerStore::imageForSex(const QString& sex)
{
    const QString s = sex.trimmed();
    if (s == QStringLiteral("男")) return 0;
    if (s == QStringLiteral("女")) return 1;
    return 2;
}

QString ContactPickerStore::groupMembersSql()
{
    // Subgroups have the same parent column and come back too; candidates() drops them by their
    // nodetype.
    return ContactListReader::selectColumns() + QStringLiteral(" where nodeparentkey=? order by nodetype,kzfield1");
}

QString ContactPickerStore::allContactsSql() { return ContactListReader::allContactsSql(); }

std::unique_ptr<ContactTreeNode> ContactPickerStore::loadGroupTree() const
{
    std::unique_ptr<ContactTreeNode> root = ContactTreeReader::makeRoot();
    // Groups by key with their tree level (the root's children: 1).
    QHash<qint64, QPair<ContactTreeNode*, int>> groups;
    // Finds a parent by key, but accepts it only if it sits exactly one level higher. A level 3
    // node needs its parent at level 2; a missing parent or one at another level puts the node
    // under the root, so no node is lost.
    auto parentOf = [&](qint64 storedParent, int level) -> QPair<ContactTreeNode*, int> {
        if (level > 1) {
            const auto it = groups.constFind(storedParent);
            if (it != groups.cend() && it->second == level - 1) return *it;
        }
        return {root.get(), 0};
    };
    // The row is the number of children before the append, which is the new node's position. Nodes
    // live on the heap, so the returned pointer stays valid when the children list grows.
    auto add = [](ContactTreeNode* parent, ContactTreeNode node) {
        auto owned = std::make_unique<ContactTreeNode>(std::move(node));
        owned->parent = parent;
        owned->row = int(parent->children.size());
        ContactTreeNode* raw = owned.get();
        parent->children.push_back(std::move(owned));
        return raw;
    };
    SqlQuery q(&db_);
    // Ordering by level puts parents into the map before their children look for them.
    if (RunSql(q, kPickerTreeColumns + QStringLiteral(" where nodetype=1 order by nodelevel,nodeindex"))) {
        const ContactRowReader row(q);
        for (; !q.eof(); q.next()) {
            const int level = row.value(QStringLiteral("nodelevel")).toInt();
            const auto [parent, parentLevel] = parentOf(row.value(QStringLiteral("nodeparentkey")).toLongLong(), level);
            ContactTreeNode* n = add(parent, ContactTreeReader::makeNode(row));
            // The level stored is the one the node really got, not the one in its row. A group
            // moved under the root counts as level 1, so children whose rows say level 4 do not
            // match it and go to the root as well.
            groups.insert(n->keyid, {n, parentLevel + 1});
        }
    }
    if (RunSql(q, kPickerTreeColumns + QStringLiteral(" where nodetype=2 order by kzfield1"))) {
        const ContactRowReader row(q);
        for (; !q.eof(); q.next()) {
            const int level = row.value(QStringLiteral("nodelevel")).toInt();
            // Contacts are looked up like groups but never entered in the map, so nothing can be
            // placed beneath them. If the group query failed, the map is empty and they all hang
            // from the root.
            ContactTreeNode* parent = parentOf(row.value(QStringLiteral("nodeparentkey")).toLongLong(), level).first;
            ContactTreeNode node = ContactTreeReader::makeNode(row);
            if (!row.isLegacy() && node.record.email.isEmpty()) node.record.email = row.text(QStringLiteral("text1"));
            add(parent, std::move(node));
        }
    }
    return root;
}

bool ContactPickerStore::candidates(const QString& sql, const QVariantList& params, QVector<PickerContact>& contacts) const
{
    SqlQuery q(&db_);
    if (!RunSql(q, sql, params)) return false;
    QVector<PickerContact> out;
    const ContactRowReader row(q);
    for (; !q.eof(); q.next()) {
        // Queries such as groupMembersSql() return group rows as well, and a group is not a
        // candidate.
        if (row.text(QStringLiteral("nodetype")).trimmed() != QStringLiteral("2")) continue;
        out.append({row.keyid(), row.plain(QStringLiteral("uname")), imageForSex(row.plain(QStringLiteral("uxb")))});
    }
    // The caller's vector is replaced once the rows have been read; when the query fails it keeps
    // its old contents.
    contacts = std::move(out);
    return true;
}

void ContactPickerStore::sortByName(QVector<PickerContact>& contacts)
{
    // The sort is stable, so contacts with equal names keep the order the query gave them, for
    // example by kzfield1.
    std::stable_sort(contacts.begin(), contacts.end(), [](const PickerContact& a, const PickerContact& b) {
        return Gbk::compare(a.name, b.name) < 0;
    });
}

QVector<PickerCategory> ContactPickerStore::labels() const
{
    QVector<PickerCategory> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select p.placename,p.indexnum,(select count(*) from userlinkplace l "
                                  "where l.placename=p.placename) as num from userplaces p")))
        return out;
    for (; !q.eof(); q.next()) {
        const QString label = q.str(QStringLiteral("placename"));
        // The label is bound as a parameter, so a quote in its name cannot break the query.
        PickerCategory c = pickerLeaf(label, QStringLiteral("keyid in (select keyid from userlinkplace where placename=?)"),
                                      {label});
        c.count = q.toInt(QStringLiteral("num"));
        out << c;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PickerCategory& a, const PickerCategory& b) { return Gbk::compare(a.caption, b.caption) < 0; });
    return out;
}

// Makes one node per distinct value of the column. Null and the empty string are separate groups
// in SQL: with 3 nulls and 2 empty strings, the summed form puts a single 未填写 (5) first, while the
// other form makes a node for each where it occurs. If the query fails, the root comes back
// without children.
PickerCategory ContactPickerStore::valueGroups(const QString& rootCaption, const QString& column, bool blanksFirstAndSummed) const
{
    PickerCategory root;
    root.caption = rootCaption;
    SqlQuery q(&db_);
    // column is one of two fixed names, never data.
    if (!RunSql(q, QStringLiteral("select count(*) as num,") + column + QStringLiteral(" as val from userinfo where nodetype=2 "
                                                                                   "and kzfield2='2' group by ") +
                       column))
        return root;
    // The brackets keep the "or" together once pickerLeaf() puts "nodetype=2 and" in front of it.
    const QString blankWhere = QLatin1Char('(') + column + QStringLiteral(" is null or ") + column + QStringLiteral("='')");
    int blanks = 0;
    bool anyBlank = false;
    for (; !q.eof(); q.next()) {
        const QVariant v = q.value(QStringLiteral("val"));
        const QString text = ContactRowReader::textOf(v);
        const int n = q.toInt(QStringLiteral("num"));
        if (v.isNull() || text.isEmpty()) {
            anyBlank = true;
            blanks += n;
            if (!blanksFirstAndSummed)
                root.children << pickerLeaf(QStringLiteral("未填写 (") + QString::number(n) + QLatin1Char(')'), blankWhere, {});
            continue;
        }
        // The caption is trimmed for display, but the value is bound as stored, because the
        // comparison must match the untrimmed column.
        root.children << pickerLeaf(text.trimmed() + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')'),
                                    column + QStringLiteral("=?"), {v});
    }
    if (blanksFirstAndSummed && anyBlank)
        root.children.prepend(pickerLeaf(QStringLiteral("未填写 (") + QString::number(blanks) + QLatin1Char(')'), blankWhere, {}));
    return root;
}

PickerCategory ContactPickerStore::companies() const
{
    return valueGroups(QStringLiteral("单位"), QStringLiteral("uwkaddress"), false);
}

PickerCategory ContactPickerStore::positions() const
{
    return valueGroups(QStringLiteral("职务"), QStringLiteral("uzw"), true);
}

PickerCategory ContactPickerStore::stars() const
{
    PickerCategory root;
    root.caption = QStringLiteral("星级");
    // One slot for each of the levels 0 to 5. A null or non-numeric level fails to parse and is
    // counted nowhere.
    int counts[6] = {0, 0, 0, 0, 0, 0};
    int often = 0;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select count(*) as num,ulevel from userinfo where nodetype=2 group by ulevel"))) {
        for (; !q.eof(); q.next()) {
            bool ok = false;
            const int level = ContactRowReader::textOf(q.value(QStringLiteral("ulevel"))).trimmed().toInt(&ok);
            const int n = q.toInt(QStringLiteral("num"));
            if (ok && level >= 0 && level <= 5) counts[level] = n;
            // Matches the query "ulevel>2" of the last node: 4 contacts at level 3, 2 at level 4
            // and 1 at level 5 give 应多联系(7). Level 5 has no node of its own, while levels 3 and 4
            // appear in their own nodes too.
            if (ok && level >= 3) often += n;
        }
    }
    root.children << pickerLeaf(QStringLiteral("(") + QString::number(counts[0]) + QLatin1Char(')'), QStringLiteral("ulevel<1"), {});
    for (int i = 1; i <= 4; ++i)
        root.children << pickerLeaf(QStringLiteral("(") + QString::number(counts[i]) + QLatin1Char(')'),
                                    QStringLiteral("ulevel=?"), {i});
    root.children << pickerLeaf(QStringLiteral("应多联系(") + QString::number(often) + QLatin1Char(')'),
                                QStringLiteral("ulevel>2"), {});
    return root;
}

PickerCategory ContactPickerStore::places() const
{
    PickerCategory root;
    root.caption = QStringLiteral("位置");
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select distinct usf2 from userinfo where nodetype=2 and usf2<>'' order by usf2 collate GBK")))
        return root;
    QHash<QString, int> at;
    for (; !q.eof(); q.next()) {
        const QString p = q.str(QStringLiteral("usf2"));
        // Maps a place to its position, taken before the append: the first gets 0, the second 1. A
        // position still holds after the vector grows, where a pointer to the element might not.
        at.insert(p, int(root.children.size()));
        root.children << pickerLeaf(p, QStringLiteral("usf2=?"), {p});
    }
    if (!RunSql(q, QStringLiteral("select distinct usf2,text2 from userinfo where usf2<>'' and text2<>'' "
                                  "order by usf2 collate GBK,text2 collate GBK")))
        return root;
    for (; !q.eof(); q.next()) {
        const auto it = at.constFind(q.str(QStringLiteral("usf2")));
        // This second query is not limited to contacts, so it can name a place that has no node;
        // its cities are left out.
        if (it == at.cend()) continue;
        const QString city = q.str(QStringLiteral("text2"));
        root.children[*it].children << pickerLeaf(city, QStringLiteral("text2=?"), {city});
    }
    return root;
}

PickerCategory ContactPickerStore::recordWindows(const QDate& today) const
{
    PickerCategory root;
    root.caption = QStringLiteral("联系记录");
    // Gives the day n days before today as text in the same form strftime() yields. In that form
    // text order is date order, so the string comparisons below work.
    auto day = [&today](int n) { return today.addDays(-n).toString(QStringLiteral("yyyy-MM-dd")); };
    const QString inWindow = QStringLiteral(
        "keyid in (select useruid from useraction where flag=2 and strftime('%Y-%m-%d',createdate) between ? and ?)");
    const QString before = QStringLiteral(
        "keyid in (select useruid from useraction where flag=2 and strftime('%Y-%m-%d',createdate)<=?)");
    struct Window { const char* name; int from; int to; };
    // The bounds are days back from today, and "between" includes both. The second window runs
    // from 30 to 7 days ago, so a record exactly 7 days old counts in the first window too, and a
    // contact with records in several windows is listed under each.
    const Window windows[] = {{"最近联系", 7, 0}, {"一周前", 30, 7}, {"一月前", 91, 30}, {"三月前", 182, 91}, {"半年前", 365, 182}};
    for (const Window& w : windows)
        root.children << pickerLeaf(QString::fromUtf8(w.name), inWindow, {day(w.from), day(w.to)});
    root.children << pickerLeaf(QStringLiteral("一年前"), before, {day(365)});
    root.children << pickerLeaf(QStringLiteral("没有记录"),
                                QStringLiteral("not exists (select 1 from useraction a where a.flag=2 and a.useruid=userinfo.keyid)"),
                                {}, QStringLiteral(" order by uname collate GBK"));
    for (PickerCategory& c : root.children) {
        // The count: the distinct contacts the node lists.
        const QString from = c.sql.mid(c.sql.indexOf(QStringLiteral(" from userinfo")));
        const QString countSql = QStringLiteral("select count(*)") + from.left(from.lastIndexOf(QStringLiteral(" order by")));
        const int n = db_.scalar(countSql, c.params).toInt();
        c.caption += QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    }
    return root;
}

bool ContactPickerStore::searchByName(const QString& text, QVector<PickerContact>& contacts) const
{
    // Blank text returns false without touching contacts, which tells the caller to keep what it
    // shows.
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // The text is looked for in the name as typed and in kzfield1 in capitals, so "zs" tries "zs"
    // and "ZS". The parameters must follow that order, and the escape character has to agree with
    // the patterns likeContains() makes.
    return candidates(ContactListReader::selectColumns() +
                          QStringLiteral(" where nodetype=2 and (uname like ? escape '\\' or kzfield1 like ? escape '\\') "
                                         "order by uname collate GBK"),
                      {ContactSearch::likeContains(t), ContactSearch::likeContains(pickerAsciiUpper(t))}, contacts);
}

bool ContactPickerStore::searchFields(ContactSearchScope scope, const QString& text, QVector<PickerContact>& contacts) const
{
    // The result is emptied first, so blank text succeeds with no contacts and a failed query
    // leaves none behind.
    contacts.clear();
    const QString t = ContactSearch::asciiLower(text.trimmed());
    if (t.isEmpty()) return true;
    SqlQuery q(&db_);
    if (!RunSql(q, ContactListReader::allContactsSql())) return false;
    const ContactRowReader row(q);
    const QStringList& names = row.columns();
    // The columns to look at are worked out once from the result's column names, not for each row.
    // A field of the scope that the query does not return is passed over.
    QVector<int> probes;
    if (scope == ContactSearchScope::AllFields) {
        const QStringList& skipped = ContactFieldSets::skippedByAllFields();
        for (int i = 0; i < names.size(); ++i)
            if (!skipped.contains(names[i])) probes << i;
    } else {
        const QStringList& fieldList = ContactFieldSets::fields(scope);
        const QSet<QString> fields(fieldList.cbegin(), fieldList.cend());
        for (int i = 0; i < names.size(); ++i)
            if (fields.contains(names[i])) probes << i;
    }
    // This is -1 when the column is absent, which equals no probe. Initials are then not tried,
    // and neither are they when the scope leaves the name out.
    const int unameAt = int(names.indexOf(QStringLiteral("uname")));
    for (; !q.eof(); q.next()) {
        for (int i : std::as_const(probes)) {
            const QString v = ContactSearch::asciiLower(row.plainAt(i));
            if ((i == unameAt && ContactSearch::matchPinyinInitials(v, t)) || v.contains(t)) {
                contacts.append({row.keyid(), row.plain(QStringLiteral("uname")), imageForSex(row.plain(QStringLiteral("uxb")))});
                // One hit is enough; without the break a contact matching in three fields would be
                // listed three times.
                break;
            }
        }
    }
    return true;
}
