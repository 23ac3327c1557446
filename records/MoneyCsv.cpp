#include "records/MoneyCsv.h"

#include "core/ChangeNotices.h"
#include "core/CsvField.h"
#include "core/CsvReader.h"
#include "core/CsvValues.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/TaskFileDialogs.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"
#include "records/MoneyBook.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

QString MoneyCsv::header()
{
    return QStringLiteral("\"收支项目\",\"日期\",\"说明\",\"金额\",\"家庭成员\"");
}

QString MoneyCsv::amountText(double v) { return QString::number(v, 'g', 15); }

std::optional<QByteArray> MoneyCsv::content(const QVector<TMoneyRow>& rows, const std::function<bool(int done)>& progress)
{
    QString text = header() + CsvField::lineEnd();
    for (int i = 0; i < rows.size(); ++i) {
        if (progress && !progress(i)) return std::nullopt;
        const TMoneyRow& r = rows[i];
        const double amount = r.Income > 0 ? r.Income : r.Expense;
        const QStringList fields{r.ItemName, MoneyBook::dayText(r.Date),
                                 r.Remark, amountText(amount), r.Member};
        QStringList quoted;
        for (const QString& f : fields) quoted << CsvField::quoted(f);
        text += quoted.join(QLatin1Char(',')) + CsvField::lineEnd();
    }
    return Gbk::encode(text);
}

QVector<TMoneyRow> MoneyCsv::allRecords(Database& db)
{
    return MoneyBook::readRows(db, QStringLiteral("select id,xmlx,xmname,szrq,remark,srje,zcje,jtcy from moneylist order by id"), {},
                              MoneyBook::recordCount(db));
}

bool MoneyCsv::run(QWidget* parent, const QVector<TMoneyRow>& rows)
{
    int filter = 1;
    QString name = TaskFileDialogs::save(parent, QStringLiteral("导出..."), {QStringLiteral("文件(*.csv)")}, &filter, false);
    if (name.isEmpty()) return false;
    if (FileExtOf(name) != QLatin1String("csv")) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    std::optional<QByteArray> bytes;
    {
        LongWork work(parent, QStringLiteral("正在导出..."), int(rows.size()), true);
        bytes = content(rows, [&work](int done) { return work.step(done); });
        if (work.cancelled()) return false;
    }
    if (!bytes || !WriteBinaryFile(name, *bytes)) {
        MsgBox::show(parent, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    MsgBox::show(parent, QStringLiteral("导出完成！"), QMessageBox::Information, QMessageBox::Ok);
    return true;
}

QStringList MoneyCsv::targets()
{
    return QStringLiteral("xmname=收支项目,szrq=日期,remark=说明,money=金额,jtcy=家庭成员").split(QLatin1Char(','));
}

QDateTime MoneyCsv::parseDate(const QString& text) { return CsvValues::dateTime(text); }

MoneyCsv::ImportFile MoneyCsv::parse(const QString& text)
{
    ImportFile f;
    QList<QStringList> records = CsvReader::records(text);
    if (records.isEmpty()) return f;
    f.header = CsvReader::heading(records.takeFirst());
    f.rows = std::move(records);
    return f;
}

std::optional<MoneyCsv::ImportFile> MoneyCsv::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return parse(CsvReader::decode(file.readAll()));
}

QVector<TMoneyMapRow> MoneyCsv::mapRows(Database& db, const QList<QStringList>& rows, int itemColumn)
{
    QVector<TMoneyMapRow> out;
    SqlQuery q(&db);
    for (const QStringList& row : rows) {
        if (itemColumn < 0 || row.size() <= itemColumn) continue;
        TMoneyMapRow m;
        m.SourceItem = row[itemColumn].trimmed();
        if (RunSql(q, QStringLiteral("select xmname,xmtype from moneytype where xmname=? order by id limit 1"), {m.SourceItem}) &&
            !q.isEmpty()) {
            m.TargetItem = q.str(QStringLiteral("xmname"));
            m.ItemType = q.toInt(QStringLiteral("xmtype")) != 0 ? 1 : 0;
            m.Found = true;
        }
        out.append(m);
    }
    return out;
}

int MoneyCsv::write(Database& db, const QList<QStringList>& rows, const QStringList& columns,
                    const QVector<TMoneyMapRow>& mapping, const std::function<bool(int done)>& progress)
{
    QHash<QString, TMoneyMapRow> mapped; // the first mapped row of each source text
    for (const TMoneyMapRow& m : mapping)
        if (!m.TargetItem.isEmpty() && !mapped.contains(m.SourceItem)) mapped.insert(m.SourceItem, m);
    const int itemColumn = int(columns.indexOf(QStringLiteral("xmname")));
    int written = 0;
    SqlQuery q(&db);
    for (int i = 0; i < rows.size(); ++i) {
        if (progress && !progress(i)) break;
        const QStringList& row = rows[i];
        if (itemColumn >= 0 && row.size() <= itemColumn) continue;
        QVariant type, item, date, remark, member, income, expense;
        bool skip = false;
        for (int col = 0; col < columns.size() && !skip; ++col) {
            if (columns[col].isEmpty() || col >= row.size()) continue;
            const QString value = row[col].trimmed();
            if (value.isEmpty()) continue;
            const QString& target = columns[col];
            if (target == QLatin1String("xmname")) {
                const auto m = mapped.constFind(value);
                if (m == mapped.constEnd()) skip = true;
                else {
                    item = m->TargetItem;
                    type = m->ItemType;
                }
            } else if (target == QLatin1String("money")) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok) income = expense = v;
            } else if (target == QLatin1String("szrq")) {
                const QDateTime d = parseDate(value);
                if (!d.isValid()) break;
                date = DbTime::toDb(d);
            } else if (target == QLatin1String("remark")) {
                remark = value;
            } else if (target == QLatin1String("jtcy")) {
                member = value;
            }
        }
        if (skip) continue;
        if (type.isNull() || type.toInt() == 0) expense = 0.0;
        else income = 0.0;
        if (!RunSql(q, QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) values (0,?,?,?,?,?,?,?)"),
                    {type, item, date, remark, income, expense, member}))
            continue;
        ++written;
    }
    if (written > 0) ChangeNotices::announce(RecordKind::AccountBook, 0, ChangeKind::Inserted);
    return written;
}
