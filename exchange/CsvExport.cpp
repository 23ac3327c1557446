/*
 * Turns the contacts, tasks or schedule items of the database into one CSV text and saves it. run
 * asks for the file name first, lets content build all bytes in memory while a progress window
 * counts the rows, and saves only after that, so a cancelled or failed read writes nothing.
 * content takes its columns from the field mapping list, finds each one in the cursor once, and
 * then picks each value's form by the field's name.
 */
#include "exchange/CsvExport.h"

#include "core/AccountService.h"
#include "core/CsvWriter.h"
#include "core/LongWork.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "exchange/FieldMaps.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/SqlCursor.h"


namespace {

QString OneLineText(QString text)
{
    // The pair goes first: "a\r\nb" becomes "a b", while replacing the single characters first
    // would leave two blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString MomentPartText(const QDateTime& moment, const char* format)
{
    // An invalid moment gives an empty text, so the field is still written and the columns stay
    // aligned.
    return moment.isValid() ? moment.toString(QLatin1String(format)) : QString();
}

} // namespace

std::optional<QByteArray> CsvExport::content(Database& db, ImportMode kind, const std::function<bool(int done)>& progress)
{
    QVector<QPair<QString, QString>> fields;
    QString sql;
    switch (kind) {
    case ImportMode::Contacts:
        fields = FieldMaps::pairs(FieldMaps::contactFields());
        // The column list is the table's own, never data.
        sql = QStringLiteral("select ") + AccountService::getUserinfoColumns() +
              QStringLiteral(" from userinfo where nodetype=2 order by keyid");
        break;
    case ImportMode::Tasks:
        fields = FieldMaps::pairs(FieldMaps::taskFields());
        sql = QStringLiteral("select * from mytask order by startdate, id");
        break;
    case ImportMode::Schedule:
        fields = FieldMaps::pairs(FieldMaps::scheduleFields());
        sql = QStringLiteral("select * from rctable order by startdate, id");
        break;
    }
    CsvWriter w;
    for (const auto& f : fields) w.quoted(f.second);
    w.endLine();

    SqlCursor c(db, sql);
    if (c.failed()) return std::nullopt;
    // Where each field's value comes from: its column, or for the time
    // parts the column of their date.
    QVector<int> at;
    // at runs parallel to fields: at[i] is the cursor column for fields[i]. "starttime" gets the
    // index of startdate, as one stored moment supplies both the day and the time.
    for (const auto& f : fields) {
        QString column = f.first.toLower();
        if (kind != ImportMode::Contacts && column.endsWith(QLatin1String("time")) && column != QLatin1String("updatetime")) {
            if (column == QLatin1String("starttime")) column = QStringLiteral("startdate");
            else if (column == QLatin1String("endtime")) column = QStringLiteral("enddate");
            else if (column == QLatin1String("alarmtime")) column = QStringLiteral("alarmdate");
        }
        at << c.column(QLatin1StringView(column.toLatin1()));
    }
    // Read per row and handed to CryptContactField with each contact value; "2", which the import
    // also stores, stands in when the result has no such column.
    const int cKz = c.column(QLatin1StringView("kzfield2"));
    int done = 0;
    while (c.next()) {
        // Called before the row is written, so three rows report 0, 1 and 2.
        if (progress && !progress(done)) return std::nullopt;
        ++done;
        const QString kz = cKz >= 0 ? c.textOr(cKz).trimmed() : QStringLiteral("2");
        for (int i = 0; i < fields.size(); ++i) {
            const QString& column = fields[i].first;
            const int p = at[i];
            if (p < 0) {
                w.bare(); // a column the table lacks: a bare comma
                continue;
            }
            if (kind == ImportMode::Contacts) {
                w.quoted(CryptContactField(CsvWriter::text(c.value(p)), column, kz, true));
                continue;
            }
            const bool tasks = kind == ImportMode::Tasks;
            if (column == QLatin1String("isalarm") || column == QLatin1String("isqtsj")) {
                const QString flag = c.flag(p) ? QStringLiteral("-1") : QStringLiteral("0");
                tasks ? w.bare(flag) : w.quoted(flag);
            } else if (tasks && column == QLatin1String("progress")) {
                w.quoted(FieldMaps::progressText(int(c.integerOr(p, 0))));
            } else if (column.endsWith(QLatin1String("time")) && column != QLatin1String("startdtime") &&
                       column != QLatin1String("enddtime")) {
                // startdtime and enddtime end in "time" too; the condition keeps them out so that
                // the next branch writes them as days.
                w.quoted(MomentPartText(c.moment(p), "HH:mm:ss"));
            } else if (column.endsWith(QLatin1String("date")) || column.endsWith(QLatin1String("dtime"))) {
                // With 2024-05-06 09:30 in alarmdate, this gives "2024-05-06" and the alarmtime
                // field gives "09:30:00".
                w.quoted(MomentPartText(c.moment(p), "yyyy-MM-dd"));
            } else {
                const QString text = CsvWriter::text(c.value(p));
                w.quoted(tasks ? OneLineText(text) : text);
            }
        }
        w.endLine();
    }
    // The loop also ends when reading breaks off; the check keeps a partial list from passing as a
    // full one.
    if (c.failed()) return std::nullopt;
    return w.take();
}

bool CsvExport::run(QWidget* parent, ImportMode kind)
{
    const QString name = CsvWriter::askFile(parent, QStringLiteral("导出..."));
    if (name.isEmpty()) return false;
    DataModule* data = DataModule::instance();
    std::optional<QByteArray> bytes;
    bool cancelled = false;
    if (data && data->isConnected()) {
        // For contacts this counts all userinfo rows, while content selects only nodetype 2, so
        // the total is an upper limit.
        const QVariant rows = Db().scalar(QStringLiteral("select count(*) from ") + CsvImport::tableOf(kind));
        LongWork work(parent, QStringLiteral("正在导出..."), rows.toInt(), true);
        work.showNowIfLong(rows.toInt());
        bytes = content(Db(), kind, [&work](int done) { return work.step(done); });
        cancelled = work.cancelled();
        work.finish();
    }
    // content returns none for a cancel as well as for a failure; testing this first spares the
    // user who cancelled the message below.
    if (cancelled) return false;
    // Also reached without a connection. An empty table does not come here: its bytes hold the
    // heading line.
    if (!bytes) {
        MsgBox::show(parent, QStringLiteral("没有任何数据可被导出！"), QMessageBox::Information, QMessageBox::Ok);
        return false;
    }
    return CsvWriter::save(parent, name, bytes);
}
