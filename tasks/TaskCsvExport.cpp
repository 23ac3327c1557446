#include "tasks/TaskCsvExport.h"

#include "core/CsvField.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/TCustomerData.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "core/TaskFileDialogs.h"
#include "exchange/Exchange.h"

#include <QFileInfo>

const QVector<QPair<QString, QString>>& TaskCsvExport::columns()
{
    static const QVector<QPair<QString, QString>> list = FieldMaps::pairs(FieldMaps::taskFields());
    return list;
}

QString TaskCsvExport::progressText(int progress) { return FieldMaps::progressText(progress); }

QByteArray TaskCsvExport::content(Database& db, const QVector<int>& rootIds)
{
    return *content(db, rootIds, {});
}

std::optional<QByteArray> TaskCsvExport::content(Database& db, const QVector<int>& rootIds,
                                                 const std::function<bool(int done)>& progress)
{
    QString s;
    for (const auto& c : columns()) s += CsvField::quoted(c.second) + QLatin1Char(',');
    s += CsvField::lineEnd();

    SqlQuery q(&db);
    int done = 0;
    for (int id : rootIds) {
        if (progress && !progress(done)) return std::nullopt;
        ++done;
        if (id <= 0) continue;
        if (!RunSql(q, QStringLiteral("select * from mytask where id=?"), {id}) || q.eof()) continue;
        for (const auto& c : columns()) {
            const QString& column = c.first;
            if (column == QLatin1String("progress")) {
                s += CsvField::quoted(progressText(q.toInt(column)));
            } else if (column == QLatin1String("isalarm")) {
                s += q.toBool(column) ? QStringLiteral("-1") : QStringLiteral("0");
            } else if (column == QLatin1String("alarmdate") || column == QLatin1String("alarmtime")) {
                const QDateTime alarm = DbTime::fromDb(q.value(QStringLiteral("alarmdate")));
                if (alarm.isValid())
                    s += CsvField::quoted(alarm.toString(column == QLatin1String("alarmdate") ? QStringLiteral("yyyy-MM-dd")
                                                                                   : QStringLiteral("HH:mm:ss")));
            } else {
                s += CsvField::quoted(CsvField::text(q.value(column)));
            }
            s += QLatin1Char(',');
        }
        s += CsvField::lineEnd();
    }
    return Gbk::encode(s);
}

bool TaskCsvExport::run(QWidget* parent, const QVector<int>& rootIds)
{
    if (rootIds.isEmpty()) return false;
    int filter = 1;
    QString name = TaskFileDialogs::save(parent, QString(), {QStringLiteral("文件(*.csv)")}, &filter, false);
    if (name.isEmpty()) return false;
    if (FileExtOf(name) != QLatin1String("csv")) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    TCustomerData* data = TCustomerData::instance();
    std::optional<QByteArray> bytes;
    if (data && data->isConnected()) {
        LongWork work(parent, QStringLiteral("正在导出..."), int(rootIds.size()), true);
        work.showNowIfLong(int(rootIds.size()));
        bytes = content(Db(), rootIds, [&work](int done) { return work.step(done); });
        if (work.cancelled()) return false;
    }
    if (!bytes || !WriteBinaryFile(name, *bytes)) {
        MsgBox::show(parent, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    MsgBox::show(parent, QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Ok);
    return true;
}
