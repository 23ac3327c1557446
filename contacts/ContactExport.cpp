#include "contacts/ContactExport.h"

#include "contacts/ContactRowReader.h"
#include "core/AccountService.h"
#include "core/CsvField.h"
#include "core/FileRoutines.h"
#include "exchange/Exchange.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"
#include "core/ProgramSettings.h"

#include <QSet>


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

std::optional<QByteArray> ContactExport::groupCsv(qint64 groupKey, const std::function<bool(int done)>& step) const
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
    int done = 0;
    for (; !q.eof(); q.next()) {
        if (step && !step(done++)) return std::nullopt;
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

std::optional<ContactExport::VCard> ContactExport::vCard(const QString& path, qint64 keyid) const
{
    if (path.isEmpty()) return std::nullopt;
    QVector<VcardContact> rows;
    if (!VcardRows::read(db_, QStringLiteral("keyid=?"), {keyid}, rows) || rows.isEmpty()) return std::nullopt;
    VCard card;
    card.fileName = FileExtOf(path) == QLatin1String("vcf")
                        ? path
                        : path + VcardCodec::safeFileName(rows.first().uname) + QStringLiteral(".vcf");
    card.bytes = VcardCodec::write21(rows.first());
    return card;
}

bool ContactExport::writeFile(const QString& path, const QByteArray& bytes)
{
    return SafeWrite::wholeFile(path, bytes, nullptr, SafeWrite::Access::Shared);
}
