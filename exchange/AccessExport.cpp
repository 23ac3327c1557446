/*
 * Copies contacts, tasks or schedule entries into one table of a new database file. run handles
 * the user's side: path, overwrite question, progress window and closing message. write does the
 * copying without any window: it builds the table from the field maps, fills a temporary file in
 * one transaction and moves it to the target at the end. The save dialog is reached through the
 * replaceable pickSave, which resetPicker sets back.
 */
#include "exchange/AccessExport.h"

#include "core/AccountService.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/SaveFailureCause.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "exchange/CsvImport.h"
#include "exchange/FieldMaps.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/SqlCursor.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// Doubling inner quotes keeps a caption from ending the identifier early: a"b becomes "a""b".
QString accessQuoted(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The dialog's own overwrite question is off because run may still append .db and then asks about
// the final name.
QString accessSaveDialog(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

// The column a field's value comes from: the time parts read their date.
QString accessSourceColumn(const QString& column)
{
    if (column == QLatin1String("starttime")) return QStringLiteral("startdate");
    if (column == QLatin1String("endtime")) return QStringLiteral("enddate");
    if (column == QLatin1String("alarmtime")) return QStringLiteral("alarmdate");
    return column;
}

} // namespace

AccessExport::PickSave AccessExport::pickSave = accessSaveDialog;

void AccessExport::resetPicker() { pickSave = accessSaveDialog; }

// Turns a percentage into a fraction as text, with two decimals below 100: 5 gives "0.05", 50
// gives "0.50", and 100 or more gives "1". Negative input is clamped to "0.00".
QString AccessExport::progressText(int percent)
{
    const int p = std::clamp(percent, 0, 100);
    if (p == 100) return QStringLiteral("1");
    return (p < 10 ? QStringLiteral("0.0") : QStringLiteral("0.")) + QString::number(p);
}

QString AccessExport::tableName(ImportMode kind)
{
    switch (kind) {
    case ImportMode::Contacts: return QStringLiteral("联系人");
    case ImportMode::Tasks: return QStringLiteral("任务");
    case ImportMode::Schedule: return QStringLiteral("日历");
    }
    return {};
}

// Returns true only once the finished file stands at path. step is called after each inserted row
// with the running count, and returning false from it abandons the export; cancelled then tells
// that case apart from a failure. rows is set before the final move, so rely on it only when the
// result is true.
bool AccessExport::write(Database& source, ImportMode kind, const QString& path, int* rows,
                         const std::function<bool(int done)>& step, bool* cancelled)
{
    if (rows) *rows = 0;
    if (cancelled) *cancelled = false;
    QVector<QPair<QString, QString>> fields;
    QString sql;
    QString first;
    switch (kind) {
    case ImportMode::Contacts:
        fields = FieldMaps::pairs(FieldMaps::contactFields());
        // The column list is the table's own, never data.
        sql = QStringLiteral("select ") + AccountService::getUserinfoColumns() +
              QStringLiteral(" from userinfo where nodetype=2 order by keyid");
        // This column is created but not named in the insert, so it stays null in every exported
        // row.
        first = QStringLiteral("\"英文称谓\" varchar(255) null");
        break;
    case ImportMode::Tasks:
        fields = FieldMaps::pairs(FieldMaps::taskFields());
        sql = QStringLiteral("select * from mytask order by id");
        first = QStringLiteral("id integer primary key autoincrement");
        break;
    case ImportMode::Schedule:
        fields = FieldMaps::pairs(FieldMaps::scheduleFields());
        sql = QStringLiteral("select * from rctable order by id");
        first = QStringLiteral("id integer primary key autoincrement");
        break;
    }
    // The column names: the captions, a repeated one numbered.
    QStringList names;
    // Starts with the column already in the create statement, so a caption equal to it gets a
    // number too. Names are kept in lower case because SQLite column names ignore ASCII case.
    QSet<QString> used{kind == ImportMode::Contacts ? QStringLiteral("英文称谓") : QStringLiteral("id")};
    QString create = QStringLiteral("create table ") + accessQuoted(tableName(kind)) + QStringLiteral(" (") + first;
    for (const auto& f : fields) {
        QString name = f.second;
        // Each try starts again from the plain caption, so three fields called X become X, X(2)
        // and X(3).
        for (int n = 2; used.contains(name.toLower()); ++n) name = f.second + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        used.insert(name.toLower());
        names << name;
        const bool bit = f.first == QLatin1String("isalarm") || f.first == QLatin1String("isqtsj");
        create += QStringLiteral(", ") + accessQuoted(name) + (bit ? QStringLiteral(" integer") : QStringLiteral(" varchar(255) null"));
    }
    create += QLatin1Char(')');
    QString insert = QStringLiteral("insert into ") + accessQuoted(tableName(kind)) + QStringLiteral(" (");
    QString marks;
    // names runs parallel to fields, so the values bound later must be appended in field order,
    // one per mark.
    for (int i = 0; i < names.size(); ++i) {
        insert += (i ? QStringLiteral(",") : QString()) + accessQuoted(names[i]);
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    }
    insert += QStringLiteral(") values (") + marks + QLatin1Char(')');

    // A temporary file beside the target, renamed into place when complete.
    const QFileInfo target(path);
    QString temp;
    {
        // Using the target's own folder keeps the final rename on the same file system.
        // Auto-removal is off because only the unique name is wanted after this object is gone.
        QTemporaryFile t(target.absolutePath() + QStringLiteral("/.qm-export-XXXXXX.db"));
        t.setAutoRemove(false);
        if (!t.open()) return false;
        temp = t.fileName();
    }
    // Clears the empty placeholder so that the database is created from nothing under that name.
    QFile::remove(temp);
    auto fail = [&temp] {
        QFile::remove(temp);
        return false;
    };
    try {
        CreateDatabaseFile(temp, QByteArray());
    } catch (...) {
        return fail();
    }
    {
        // The block ends the cursor, transaction and output database before the file is moved.
        Database out;
        if (!out.open(temp, QByteArray(), Database::Mode::OpenExisting) || !out.exec(create)) return fail();
        Transaction tx(out);
        SqlCursor c(source, sql);
        QVector<int> at;
        // Positions are looked up once, before the loop. startdate and starttime share one source
        // column and differ only in the formatting below.
        for (const auto& f : fields) at << c.column(QLatin1StringView(accessSourceColumn(f.first).toLatin1()));
        const int cKz = c.column(QLatin1StringView("kzfield2"));
        int written = 0;
        while (c.next()) {
            QVariantList values;
            const QString kz = cKz >= 0 ? c.textOr(cKz).trimmed() : QStringLiteral("2");
            for (int i = 0; i < fields.size(); ++i) {
                const QString& column = fields[i].first;
                const int p = at[i];
                // Comes first so that a column absent from the result, or a null, becomes null
                // without reaching the conversions.
                if (p < 0 || c.isNull(p)) {
                    values << QVariant();
                } else if (kind == ImportMode::Contacts) {
                    // Every non-null contact field takes this branch, so the date, flag and
                    // progress rules below apply only to tasks and schedule.
                    values << CryptContactField(c.textOr(p), column, kz, true);
                } else if (column == QLatin1String("isalarm") || column == QLatin1String("isqtsj")) {
                    values << (c.flag(p) ? 1 : 0);
                } else if (kind == ImportMode::Tasks && column == QLatin1String("progress")) {
                    values << progressText(int(c.integerOr(p, 0)));
                } else if (column == QLatin1String("starttime") || column == QLatin1String("endtime") ||
                           column == QLatin1String("alarmtime")) {
                    const QDateTime m = c.moment(p);
                    // A startdate of 2024-03-05 14:30:00 gives "14:30:00" here and "2024-03-05" in
                    // the date branch; an unreadable moment gives null.
                    values << (m.isValid() ? QVariant(m.toString(QStringLiteral("HH:mm:ss"))) : QVariant());
                } else if (column == QLatin1String("startdate") || column == QLatin1String("enddate") ||
                           column == QLatin1String("alarmdate")) {
                    const QDateTime m = c.moment(p);
                    values << (m.isValid() ? QVariant(m.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant());
                } else {
                    values << c.textOr(p);
                }
            }
            if (!out.exec(insert, values)) return fail();
            ++written;
            // A refusal discards the whole file, even when it comes after the last row.
            if (step && !step(written)) {
                if (cancelled) *cancelled = true;
                return fail();
            }
        }
        // The loop also ends when reading breaks off, so failed is checked before committing;
        // otherwise a partial table would pass as complete.
        if (c.failed() || !tx.commit()) return fail();
        if (rows) *rows = written;
    }
    // Into place: an older file of that name goes only now.
    if (QFileInfo::exists(path) && !QFile::remove(path)) return fail();
    // QFile::rename does not replace an existing file, which is why the old one has to be removed
    // first.
    if (!QFile::rename(temp, path)) return fail();
    return true;
}

void AccessExport::run(QWidget* parent, ImportMode kind)
{
    QString name = pickSave(parent, QStringLiteral("导出..."), QStringLiteral("数据库文件 (*.db)"));
    if (name.isEmpty()) return;
    // Done before the existence check so that the question concerns the file really written:
    // notes.txt becomes notes.txt.db.
    if (FileExtOf(name) != QLatin1String("db")) name += QStringLiteral(".db");
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    int rows = 0;
    bool cancelled = false;
    bool written = false;
    {
        const QVariant total = Db().scalar(QStringLiteral("select count(*) from ") + CsvImport::tableOf(kind));
        // The block ends the progress window before any message box opens.
        LongWork work(parent, QStringLiteral("正在导出..."), total.toInt(), true);
        work.showNowIfLong(total.toInt());
        written = write(Db(), kind, name, &rows, [&work](int done) { return work.step(done); }, &cancelled);
        work.finish();
    }
    // Tested before written, since a cancelled write also returns false and would otherwise be
    // reported as a failure.
    if (cancelled) return;
    if (!written) {
        MsgBox::show(parent, QStringLiteral("导出失败！\n文件未能写入（%1）。").arg(FileWriteFailureCause(name)),
                     QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // Contacts and schedule report success even with no rows, while a task export with no rows
    // ends silently.
    if (kind == ImportMode::Contacts) MsgBox::show(parent, QStringLiteral("导出成功！"), QMessageBox::Information, QMessageBox::Ok);
    else if (kind == ImportMode::Tasks && rows > 0)
        MsgBox::show(parent, QStringLiteral("导出成功！"), QMessageBox::Information, QMessageBox::Ok);
    else if (kind == ImportMode::Schedule)
        MsgBox::show(parent, QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Ok);
}
