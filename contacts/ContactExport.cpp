#include "contacts/ContactExport.h"

#include "contacts/ContactDates.h"
#include "contacts/ContactRowReader.h"
#include "core/AccountService.h"
#include "core/CsvField.h"
#include "core/FileRoutines.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"
#include "core/ProgramSettings.h"

#include <QSet>

namespace {

// A vCard value stays on one line: each line break becomes one blank.
QString vCardValue(const QString& value)
{
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

QByteArray ContactExport::listCsv(const QStringList& captions, const QVector<QStringList>& rows)
{
    QString s;
    for (const QString& c : captions) s += CsvField::quoted(c) + QLatin1Char(',');
    s += CsvField::lineEnd();
    for (const QStringList& row : rows) {
        for (const QString& v : row) s += CsvField::quoted(v) + QLatin1Char(',');
        s += CsvField::lineEnd();
    }
    return Gbk::encode(s);
}

std::optional<QByteArray> ContactExport::groupCsv(qint64 groupKey) const
{
    SqlQuery q(&db_);
    // The column list is the table's own, never data.
    if (!RunSql(q, QStringLiteral("select ") + AccountService::GetUserinfoColumns() +
                       QStringLiteral(" from userinfo where nodeparentkey=? and nodetype=2 order by nodetype,kzfield1"),
                {groupKey}))
        return std::nullopt;
    const QVector<QPair<QString, QString>>& fields = Settings().UserFieldCaptions;
    QString s;
    for (const auto& f : fields) s += CsvField::quoted(f.second) + QLatin1Char(',');
    s += CsvField::lineEnd();
    const ContactRowReader row(q);
    for (; !q.eof(); q.next()) {
        QString line;
        for (const auto& f : fields) {
            if (row.has(f.first)) line += CsvField::quoted(row.plain(f.first));
            line += QLatin1Char(',');
        }
        line.remove(QStringLiteral("\r\n"));
        s += line + CsvField::lineEnd();
    }
    return Gbk::encode(s);
}

QString ContactExport::safeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("_");
    return out;
}

QPair<QString, QString> ContactExport::splitName(const QString& name)
{
    if (name.isEmpty() || name.at(0).unicode() < 0x80 || Gbk::byteLength(name) <= 1) return {};
    // The first character (a surrogate pair counts as one).
    const int first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return {name.left(first), name.mid(first)};
}

std::optional<ContactExport::VCard> ContactExport::vCard(const QString& path, qint64 keyid) const
{
    if (path.isEmpty()) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from userinfo where keyid=?"), {keyid}) || q.eof()) return std::nullopt;
    const ContactRowReader row(q);
    auto value = [&row](const char* column) { return vCardValue(row.plain(QString::fromLatin1(column))); };
    const QString name = row.plain(QStringLiteral("uname"));

    VCard card;
    card.fileName = FileExtOf(path) == QLatin1String("vcf") ? path : path + safeFileName(name) + QStringLiteral(".vcf");

    QStringList lines;
    lines << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:2.1") << QStringLiteral("FN:") + vCardValue(name);
    const QPair<QString, QString> parts = splitName(vCardValue(name));
    lines << QStringLiteral("N:") + parts.first + QLatin1Char(';') + parts.second;
    const QString sex = row.plain(QStringLiteral("uxb"));
    if (sex.contains(QStringLiteral("女"))) lines << QStringLiteral("X-WAB-GENDER:1");
    else if (sex.contains(QStringLiteral("男"))) lines << QStringLiteral("X-WAB-GENDER:2");
    const QDate birthday = ContactDates::readDate(row.text(QStringLiteral("glrq")).trimmed());
    if (birthday.isValid()) lines << QStringLiteral("BDAY:") + birthday.toString(QStringLiteral("yyyyMMdd"));
    lines << QStringLiteral("NICKNAME:") + value("unc") << QStringLiteral("ORG:") + value("uwkaddress")
          << QStringLiteral("TITLE:") + value("uzw") << QStringLiteral("TEL;WORK;VOICE:") + value("uwtlp")
          << QStringLiteral("TEL;HOME;VOICE:") + value("uhtlp") << QStringLiteral("TEL;CELL;VOICE:") + value("umtel")
          << QStringLiteral("TEL;WORK;FAX:") + value("uwcz") << QStringLiteral("URL:") + value("uhtml")
          << QStringLiteral("EMAIL;PREF;INTERNET:") + value("uemail") << QStringLiteral("NOTE:") + value("ufz")
          << QStringLiteral("REV:20051213T004258Z") << QStringLiteral("END:VCARD");
    card.bytes = Gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return card;
}

bool ContactExport::writeFile(const QString& path, const QByteArray& bytes)
{
    return SafeWrite::wholeFile(path, bytes, nullptr, SafeWrite::Access::Shared);
}
