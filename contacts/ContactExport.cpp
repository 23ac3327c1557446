/*
 * Builds CSV and vCard contents completely in memory and leaves writing them to a separate step,
 * so a failed or stopped export never touches the target file. One CSV comes from texts handed
 * over, the other is read row by row from the database. In both, a comma follows every value, the
 * last one included.
 */
#include "contacts/ContactExport.h"

#include "contacts/ContactRowReader.h"
#include "core/AccountService.h"
#include "core/CsvBytes.h"
#include "core/CsvField.h"
#include "core/FileRoutines.h"
#include "exchange/Exchange.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"
#include "platform/SqlCursor.h"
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
    // The rows are read one at a time from the statement, so the progress
    // steps from the first row on. The column list is the table's own, never
    // data.
    SqlCursor c(db_, QStringLiteral("select ") + AccountService::getUserinfoColumns() +
                         QStringLiteral(" from userinfo where nodeparentkey=? and nodetype=2 order by nodetype,kzfield1"),
                {groupKey});
    if (c.failed()) return std::nullopt;
    const QVector<QPair<QString, QString>>& fields = Settings().userFieldCaptions;
    QString head;
    for (const auto& f : fields) head += CsvField::quoted(f.second) + QLatin1Char(',');
    CsvBytes s;
    s.append(head + CsvField::lineEnd());
    const ContactRowReader row(c);
    // Each field's column, looked up once.
    std::vector<int> positions;
    // A column the table lacks gets a negative position; its comma is still written below, which
    // keeps later values under their captions.
    for (const auto& f : fields) positions.push_back(row.positionOf(f.first));
    int done = 0;
    // Told 0 before the first row, so the caller can stop before anything is read.
    if (step && !step(done)) return std::nullopt;
    while (c.next()) {
        QString line;
        for (const int p : positions) {
            if (p >= 0) line += CsvField::quoted(row.plainAt(p));
            line += QLatin1Char(',');
        }
        // Must come before the line end is added, as that is a CR LF pair too and would be removed
        // with the rest.
        line.remove(QStringLiteral("\r\n"));
        s.append(line + CsvField::lineEnd());
        if (step && !step(++done)) return std::nullopt;
    }
    // The loop also ends when reading a row fails. Without this second test a cut-off list would
    // pass as complete.
    if (c.failed()) return std::nullopt;
    return s.take();
}

std::optional<ContactExport::VCard> ContactExport::vCard(const QString& path, qint64 keyid) const
{
    if (path.isEmpty()) return std::nullopt;
    const std::optional<Exchange::ContactCard> contact = Exchange::ContactVCard(db_, keyid);
    if (!contact) return std::nullopt;
    VCard card;
    // No separator is put in between, so a folder must end in one: "D:/out/" and the name Li give
    // "D:/out/Li.vcf".
    card.fileName = FileExtOf(path) == QLatin1String("vcf") ? path : path + contact->name + QStringLiteral(".vcf");
    card.bytes = contact->bytes;
    return card;
}

bool ContactExport::writeFile(const QString& path, const QByteArray& bytes)
{
    return SafeWrite::wholeFile(path, bytes, nullptr, SafeWrite::Access::Shared);
}
