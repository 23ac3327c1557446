/*
 * Turns a stored contact row into what a detail pane shows: caption and text pairs, circle members
 * with their icons, and a photo count. read() runs the query and walks the configured captions,
 * while fieldText() decides per column how a value appears or whether it is left out. The grid and
 * thumbnail helpers work on their arguments alone and touch no database.
 */
#include "contacts/ContactDetailReader.h"

#include "contacts/ContactCellRules.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactRowReader.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "core/ProgramSettings.h"

#include <QHash>

namespace {

// A stored date of the grid: "yyyy年M月d日" when it falls after 30 December
// 1899, else nothing.
QString detailDateText(const QString& stored)
{
    const QDateTime d = ContactCellRules::readDateTime(stored);
    if (!d.isValid() || d.date() <= QDate(1899, 12, 30)) return {};
    return ContactCellRules::chineseDate(d.date());
}

} // namespace

// Each date has a solar and a lunar column, and its kind column picks one: jnrfmt for ujhjnr or
// jnrylrq, udtfmt for glrq or uhsr. Solar needs only to contain 阳历, lunar must equal 阴历 after
// trimming. The column not picked gives an empty text, which read() leaves out.
QString ContactDetailReader::fieldText(const QString& column, const ContactRowReader& row)
{
    const QString c = column.toLower();
    if (c == QLatin1String("ujhjnr")) {
        if (!row.text(QStringLiteral("jnrfmt")).trimmed().contains(QStringLiteral("阳历"))) return {};
        return detailDateText(row.plain(c));
    }
    if (c == QLatin1String("jnrylrq")) {
        if (row.text(QStringLiteral("jnrfmt")).trimmed() != QStringLiteral("阴历")) return {};
        return ContactCellRules::lunarDateText(row.plain(c).trimmed());
    }
    if (c == QLatin1String("glrq")) {
        if (!row.text(QStringLiteral("udtfmt")).trimmed().contains(QStringLiteral("阳历"))) return {};
        return detailDateText(row.plain(c));
    }
    if (c == QLatin1String("uhsr")) {
        if (row.text(QStringLiteral("udtfmt")).trimmed() != QStringLiteral("阴历")) return {};
        QString s = row.plain(c).trimmed();
        // A text under six characters is taken to lack its year, which then comes from the solar
        // date: "8-15" with a glrq in 1985 becomes "1985-8-15". Without a readable glrq the year
        // is 1899.
        if (s.size() < 6) {
            const QDateTime g = ContactCellRules::readDateTime(row.plain(QStringLiteral("glrq")));
            s = QString::number(g.isValid() ? g.date().year() : 1899) + QLatin1Char('-') + s;
        }
        return ContactCellRules::lunarDateText(s);
    }
    if (c == QLatin1String("ulevel")) return ContactCellRules::stars(row.plain(c));
    return row.plain(c);
}

std::optional<ContactDetail> ContactDetailReader::read(const QString& keyid) const
{
    bool ok = false;
    const qint64 key = keyid.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, ContactListReader::selectColumns() + QStringLiteral(" where keyid=?"), {key}) || q.eof())
        return std::nullopt;
    const ContactRowReader row(q);
    ContactDetail d;
    d.keyid = row.keyid();
    d.circleText = row.text(QStringLiteral("linkuser"));
    for (const auto& [column, caption] : Settings().userFieldCaptions) {
        const QString c = column.toLower();
        if (c == QLatin1String("text30") || c == QLatin1String("text44")) continue;
        // Tested before and after fieldText(), because a column that holds text can still turn out
        // empty, as a lunar date does when the kind is solar.
        if (!row.has(c) || row.text(c).trimmed().isEmpty()) continue;
        const QString text = fieldText(c, row);
        if (text.trimmed().isEmpty()) continue;
        d.fields.append({caption, text});
    }
    return d;
}

QVector<ContactCircleMember> ContactDetailReader::circleMembers(const QString& circleText) const
{
    QVector<ContactCircleMember> members = ContactCircle::parse(circleText);
    if (members.isEmpty()) return members;
    // One read for every member: the placeholders follow the number of
    // members, the keys are bound.
    QVariantList keys;
    QStringList marks;
    for (const ContactCircleMember& m : std::as_const(members)) {
        bool ok = false;
        const qint64 k = m.keyid.trimmed().toLongLong(&ok);
        if (!ok) continue;
        // Keys and marks grow together, so there are as many placeholders as bound values; a
        // member whose key is no whole number adds neither.
        keys << k;
        marks << QStringLiteral("?");
    }
    QHash<qint64, QString> sexes;
    if (!keys.isEmpty()) {
        SqlQuery q(&db_);
        if (RunSql(q, QStringLiteral("select keyid,uxb,kzfield2 from userinfo where keyid in (") + marks.join(',') +
                          QLatin1Char(')'),
                   keys)) {
            for (; !q.eof(); q.next()) {
                const QString sex = CryptContactField(q.str(QStringLiteral("uxb")).trimmed(), QStringLiteral("uxb"),
                                                      q.str(QStringLiteral("kzfield2")).trimmed(), true)
                                        .trimmed();
                sexes.insert(q.toInt64(QStringLiteral("keyid")), sex);
            }
        }
    }
    for (ContactCircleMember& m : members) {
        bool ok = false;
        const qint64 k = m.keyid.trimmed().toLongLong(&ok);
        // A failed query leaves sexes empty, so the members then all get icon 2, as does one with
        // an unreadable key.
        m.icon = ok && sexes.contains(k) ? ContactCircle::iconForSex(sexes.value(k)) : 2;
    }
    return members;
}

int ContactDetailReader::photoCount(qint64 keyid) const
{
    return db_.scalar(QStringLiteral("select count(*) from userpic where useruid=?"), {keyid}).toInt();
}

QVector<QStringList> ContactDetailReader::gridRows(const QVector<QPair<QString, QString>>& fields)
{
    QVector<QStringList> rows;
    // Five pairs give three rows, the last with two empty texts at its end.
    for (int i = 0; i < fields.size(); i += 2) {
        QStringList r = {fields[i].first, fields[i].second, QString(), QString()};
        if (i + 1 < fields.size()) {
            r[2] = fields[i + 1].first;
            r[3] = fields[i + 1].second;
        }
        rows << r;
    }
    return rows;
}

QString ContactDetailReader::gridSelectionText(const QVector<QStringList>& cells)
{
    QString out;
    for (const QStringList& row : cells) out += row.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    return out;
}

// Note the order: box height before box width. A 200 x 100 picture with bh 84 and bw 104 has 100 x
// 80 to fill; full height would need width 160, so it takes width 100, height 50 and top 15. The
// corners given to QRect are inclusive, hence the -1.
QRect ContactDetailReader::fitThumbnailRect(int w, int h, int bh, int bw)
{
    if (w == 0 || h == 0) return {};
    const int aw = bw - 4;
    const int ah = bh - 4;
    const int g = w * ah / h; // the width at full height
    if (aw < g) {
        const int e = h * aw / w;
        const int top = (ah - e) / 2;
        return QRect(QPoint(0, top), QPoint(aw - 1, e + top - 1));
    }
    const int left = (aw - g) / 2;
    return QRect(QPoint(left, 0), QPoint(g + left - 1, ah - 1));
}
