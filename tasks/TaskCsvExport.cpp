/*
 * Builds a CSV text in memory from the mytask rows of the given ids and hands it to CsvWriter for
 * saving. run() asks for the file name first, then lets content() query and format the tasks one
 * by one under a progress window. The column list drives both the caption line and the fields, so
 * the two stay in step.
 */
#include "tasks/TaskCsvExport.h"

#include "core/CsvWriter.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "exchange/Exchange.h"

const QVector<QPair<QString, QString>>& TaskCsvExport::columns()
{
    static const QVector<QPair<QString, QString>> list = Exchange::TaskCsvColumns();
    return list;
}

QString TaskCsvExport::progressText(int progress) { return Exchange::TaskProgressText(progress); }

QByteArray TaskCsvExport::content(Database& db, const QVector<int>& rootIds)
{
    // With no progress callback the other overload cannot return nullopt, so the dereference
    // holds.
    return *content(db, rootIds, {});
}

std::optional<QByteArray> TaskCsvExport::content(Database& db, const QVector<int>& rootIds,
                                                 const std::function<bool(int done)>& progress)
{
    CsvWriter w;
    for (const auto& c : columns()) w.quoted(c.second);
    w.endLine();

    SqlQuery q(&db);
    int done = 0;
    for (int id : rootIds) {
        if (progress && !progress(done)) return std::nullopt;
        // Counted before the skips below, so the progress still matches the number of ids passed
        // in.
        ++done;
        if (id <= 0) continue;
        if (!RunSql(q, QStringLiteral("select * from mytask where id=?"), {id}) || q.eof()) continue;
        for (const auto& c : columns()) {
            const QString& column = c.first;
            if (column == QLatin1String("progress")) {
                w.quoted(progressText(q.toInt(column)));
            } else if (column == QLatin1String("isalarm")) {
                w.bare(q.toBool(column) ? QStringLiteral("-1") : QStringLiteral("0"));
            } else if (column == QLatin1String("alarmdate") || column == QLatin1String("alarmtime")) {
                // Both alarm columns come from alarmdate: 2024-03-05 14:30:00 gives 2024-03-05 in
                // one and 14:30:00 in the other. An invalid moment still writes a bare field,
                // which keeps the later columns in place.
                const QDateTime alarm = DbTime::fromDb(q.value(QStringLiteral("alarmdate")));
                if (alarm.isValid())
                    w.quoted(alarm.toString(column == QLatin1String("alarmdate") ? QStringLiteral("yyyy-MM-dd")
                                                                                 : QStringLiteral("HH:mm:ss")));
                else
                    w.bare();
            } else {
                w.quoted(CsvWriter::text(q.value(column)));
            }
        }
        w.endLine();
    }
    return w.take();
}

bool TaskCsvExport::run(QWidget* parent, const QVector<int>& rootIds)
{
    if (rootIds.isEmpty()) return false;
    const QString name = CsvWriter::askFile(parent, QString());
    if (name.isEmpty()) return false;
    DataModule* data = DataModule::instance();
    std::optional<QByteArray> bytes;
    if (data && data->isConnected()) {
        LongWork work(parent, QStringLiteral("正在导出..."), int(rootIds.size()), true);
        work.showNowIfLong(int(rootIds.size()));
        bytes = content(Db(), rootIds, [&work](int done) { return work.step(done); });
        // Leaving here keeps a cancelled export from reaching save().
        if (work.cancelled()) return false;
    }
    return CsvWriter::save(parent, name, bytes);
}
