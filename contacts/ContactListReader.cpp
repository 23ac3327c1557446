#include "contacts/ContactListReader.h"

#include "contacts/ContactRowReader.h"
#include "core/AccountService.h"
#include "platform/SqlCursor.h"

QString ContactListReader::selectColumns()
{
    return QStringLiteral("select ") + AccountService::GetUserinfoColumns() + QStringLiteral(" from userinfo");
}

QString ContactListReader::groupMembersSql(bool byInitials)
{
    return selectColumns() + (byInitials ? QStringLiteral(" where nodeparentkey=? order by nodetype,kzfield1")
                                         : QStringLiteral(" where nodeparentkey=? order by nodetype"));
}

QString ContactListReader::allContactsSql()
{
    return selectColumns() + QStringLiteral(" where nodetype=2 order by uname collate GBK");
}

int ContactListReader::iconForSex(const QString& sex)
{
    const QString s = sex.trimmed();
    if (s == QStringLiteral("男")) return ContactIconMale;
    if (s == QStringLiteral("女")) return ContactIconFemale;
    return ContactIconOther;
}

ContactListRow ContactListReader::makeRow(ContactCellRuleSet set, const ContactRowReader& row, const QStringList& columns)
{
    ContactListRow r;
    r.keyid = row.keyid();
    TIQ& rec = r.record;
    rec.Kind = TIQContactKind;
    rec.Id = QString::number(r.keyid);
    r.isGroup = row.isGroup();
    rec.NodeType = r.isGroup ? QStringLiteral("1") : QStringLiteral("2");
    rec.Name = row.plain(QStringLiteral("uname"));
    rec.Mobile = row.plain(QStringLiteral("umtel"));
    rec.OfficePhone = row.plain(QStringLiteral("uwtlp"));
    rec.HomePhone = row.plain(QStringLiteral("uhtlp"));
    rec.WorkUnit = row.plain(QStringLiteral("uwkaddress"));
    rec.Department = row.plain(QStringLiteral("ubm2"));
    rec.Position = row.plain(QStringLiteral("uzw"));
    rec.WebPage = row.plain(QStringLiteral("uhtml"));
    if (r.isGroup) {
        // Only the fills list groups; a group shows its name alone.
        r.caption = rec.Name;
        r.icon = ContactIconGroup;
        r.cells = QStringList();
        for (int i = 1; i < columns.size(); ++i) r.cells << QString();
        return r;
    }
    rec.Sex = row.plain(QStringLiteral("uxb")).trimmed();
    rec.ImportanceText = row.plain(QStringLiteral("ulevel"));
    rec.Importance = rec.ImportanceText.trimmed().toInt();
    rec.Email = row.plain(QStringLiteral("uemail"));
    if (rec.Email.trimmed().isEmpty()) rec.Email = row.plain(QStringLiteral("text1"));
    r.caption = !columns.isEmpty() && row.has(columns.first()) ? row.plain(columns.first()) : rec.Name;
    r.cells.reserve(columns.size());
    for (int i = 1; i < columns.size(); ++i) r.cells << ContactCellRules::cell(set, columns[i], row);
    r.icon = iconForSex(rec.Sex);
    return r;
}

bool ContactListReader::fill(const QString& sql, const QVariantList& params, const QStringList& columns,
                             QVector<ContactListRow>& rows) const
{
    if (sql.trimmed().isEmpty()) return false;
    SqlCursor c(db_, sql, params);
    if (c.failed()) return false;
    const ContactRowReader row(c);
    QVector<ContactListRow> out;
    while (c.next()) out.append(makeRow(ContactCellRuleSet::Fill, row, columns));
    if (c.failed()) return false;
    rows = std::move(out);
    return true;
}

std::optional<ContactListRow> ContactListReader::readRow(qint64 keyid, const QStringList& columns) const
{
    SqlCursor c(db_, selectColumns() + QStringLiteral(" where keyid=?"), {keyid});
    if (!c.next()) return std::nullopt;
    const ContactRowReader row(c);
    return makeRow(ContactCellRuleSet::Refresh, row, columns);
}
