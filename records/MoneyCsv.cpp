/*
 * Exports account records as CSV and imports CSV records into moneylist. An export builds the
 * whole text in memory, from given rows or straight from the table, under a progress dialog that
 * can cancel it, and then saves it. For an import, mapRows first matches the file's item texts to
 * known items, and importFile runs MoneyCsvImportRules with the mapping. There look collects the
 * dates, begin settles their order, take checks and inserts each record, and end announces the
 * change; take depends on the order begin has set.
 */
#include "records/MoneyCsv.h"

#include "core/ChangeNotices.h"
#include "core/CsvValues.h"
#include "core/CsvWriter.h"
#include "core/LongWork.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"
#include "records/MoneyBook.h"

#include <QHash>

namespace {

// One record's line of the book's file.
void WriteMoneyCsvLine(CsvWriter& w, const QString& item, const QString& day, const QString& remark, double amount,
                       const QString& member)
{
    // The fields follow the order of the captions in WriteMoneyCsvHeader; change both together.
    w.quoted(item).quoted(day).quoted(remark).quoted(MoneyCsv::amountText(amount)).quoted(member);
    w.endLine();
}

void WriteMoneyCsvHeader(CsvWriter& w)
{
    for (const char* caption : {"收支项目", "日期", "说明", "金额", "家庭成员"}) w.quoted(QString::fromUtf8(caption));
    w.endLine();
}

} // namespace

// The same captions as WriteMoneyCsvHeader writes, here as one text without a line end. The two
// are kept separately and have to match.
QString MoneyCsv::header()
{
    return QStringLiteral("\"收支项目\",\"日期\",\"说明\",\"金额\",\"家庭成员\"");
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3. Trailing
// zeros are dropped, so 12.50 becomes 12.5.
QString MoneyCsv::amountText(double v) { return QString::number(v, 'g', 15); }

double MoneyCsv::amountOf(const MoneyRow& row)
{
    // A list row holds its amount in the column of its type, the other 0.
    return row.income != 0 ? row.income : row.expense;
}

// Nothing is returned when progress answers false. It is asked before each row with the number of
// rows already written, and may be empty.
std::optional<QByteArray> MoneyCsv::content(const QVector<MoneyRow>& rows, const std::function<bool(int done)>& progress)
{
    CsvWriter w(CsvWriter::Commas::Between);
    WriteMoneyCsvHeader(w);
    for (int i = 0; i < rows.size(); ++i) {
        if (progress && !progress(i)) return std::nullopt;
        const MoneyRow& r = rows[i];
        WriteMoneyCsvLine(w, r.itemName, MoneyBook::dayText(r.date), r.remark, amountOf(r), r.member);
    }
    return w.take();
}

// Writes each record as the cursor reads it, without building a list of rows first. Returns
// nothing after a cancel or a failed read.
std::optional<QByteArray> MoneyCsv::allContent(Database& db, const std::function<bool(int done)>& progress)
{
    CsvWriter w(CsvWriter::Commas::Between);
    WriteMoneyCsvHeader(w);
    // The loop reads these columns by position: 0 is the type, 1 the item, 2 the date, 3 the
    // remark, 4 income, 5 expense, 6 the member.
    SqlCursor c(db, QStringLiteral("select xmlx,xmname,szrq,remark,srje,zcje,jtcy from moneylist order by id"));
    int done = 0;
    while (c.next()) {
        if (progress && !progress(done)) return std::nullopt;
        ++done;
        // The amount of the record's own type: srje for income, zcje otherwise.
        const double amount = c.integerOr(0, 0) == 0 ? c.realOr(4, 0) : c.realOr(5, 0);
        const QDate day = c.day(2);
        WriteMoneyCsvLine(w, c.textOr(1), day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                          c.textOr(3), amount, c.textOr(6));
    }
    // A read that breaks off also ends the loop; without this check a shortened book would pass
    // for the whole one.
    if (c.failed()) return std::nullopt;
    // Reports the full count once more, which also gives a last chance to cancel. For an empty
    // table it is the one call made.
    if (progress && !progress(done)) return std::nullopt;
    return w.take();
}

QVector<MoneyRow> MoneyCsv::allRecords(Database& db)
{
    return MoneyBook::readRows(db, QStringLiteral("select id,xmlx,xmname,szrq,remark,srje,zcje,jtcy from moneylist order by id"), {},
                              MoneyBook::recordCount(db));
}

bool MoneyCsv::run(QWidget* parent, const QVector<MoneyRow>& rows)
{
    const QString name = CsvWriter::askFile(parent, QStringLiteral("导出..."));
    if (name.isEmpty()) return false;
    std::optional<QByteArray> bytes;
    {
        // The inner block ends the LongWork before the file is saved.
        LongWork work(parent, QStringLiteral("正在导出..."), int(rows.size()), true);
        work.showNowIfLong(int(rows.size()));
        bytes = content(rows, [&work](int done) { return work.step(done); });
        if (work.cancelled()) return false;
    }
    return CsvWriter::save(parent, name, bytes);
}

bool MoneyCsv::runAll(QWidget* parent, Database& db)
{
    const QString name = CsvWriter::askFile(parent, QStringLiteral("导出..."));
    if (name.isEmpty()) return false;
    std::optional<QByteArray> bytes;
    {
        // Counted first: many records show the dialog before any is read.
        const int count = int(MoneyBook::recordCount(db));
        LongWork work(parent, QStringLiteral("正在导出..."), count, true);
        work.showNowIfLong(count);
        bytes = allContent(db, [&work](int done) { return work.step(done); });
        // This catches a cancel. A failed read also leaves bytes without a value, but goes on to
        // save, which is handed that missing value.
        if (work.cancelled()) return false;
    }
    return CsvWriter::save(parent, name, bytes);
}

// Pairs of target and caption. take compares the part before "=" with its column names; money is
// no column of moneylist, and take turns it into srje or zcje.
QStringList MoneyCsv::targets()
{
    return QStringLiteral("xmname=收支项目,szrq=日期,remark=说明,money=金额,jtcy=家庭成员").split(QLatin1Char(','));
}

QDateTime MoneyCsv::parseDate(const QString& text) { return CsvValues::dateTime(text); }

namespace {

struct MoneyItemFound {
    QString name;
    int type = 0;
};

// The items by name: the first item of a name (the smallest id).
QHash<QString, MoneyItemFound> MoneyItemsByName(Database& db)
{
    QHash<QString, MoneyItemFound> out;
    SqlCursor c(db, QStringLiteral("select xmname,xmtype from moneytype order by id"));
    while (c.next()) {
        const QString name = c.textOr(0);
        // Any type other than 0 becomes 1, and a missing one counts as 0, income.
        if (!out.contains(name)) out.insert(name, {name, c.integerOr(1, 0) != 0 ? 1 : 0});
    }
    return out;
}

// The import's rules: each data record mapped by the columns and the item
// mapping, checked, and written into moneylist.
class MoneyCsvImportRules : public CsvRowRules {
public:
    // columns gives the target for each column of the file by position, with an empty text for a
    // column to ignore. Mapping rows without a target item are left out, so take refuses their
    // texts as unmapped. Source texts have to be trimmed already, as mapRows leaves them, because
    // take looks up the trimmed field.
    MoneyCsvImportRules(Database& db, const QStringList& columns, const QVector<MoneyMapRow>& mapping)
        : q_(&db), columns_(columns)
    {
        for (const MoneyMapRow& m : mapping)
            if (!m.targetItem.isEmpty() && !mapped_.contains(m.sourceItem)) mapped_.insert(m.sourceItem, m);
        itemColumn_ = int(columns_.indexOf(QStringLiteral("xmname")));
        dateColumn_ = int(columns_.indexOf(QStringLiteral("szrq")));
    }

    // The order of the file's dates is decided from all of them.
    bool wantsLook() const override { return dateColumn_ >= 0; }
    void look(const CsvReader::Record& record) override
    {
        if (dateColumn_ < record.fields.size()) dates_.see(record.fields[dateColumn_]);
    }

    bool begin(ImportReport&) override
    {
        // Has to wait until look has seen the file's dates, and take needs the result.
        dateOrder_ = dates_.order();
        return true;
    }

    // Turns one record into one row of moneylist. A record that fails a check is noted in the
    // report with its line and reason and still gives true; false comes from a failed insert.
    bool take(const CsvReader::Record& record, ImportReport& report) override
    {
        const QStringList& row = record.fields;
        auto skip = [&](const QString& why) {
            report.skipped.append({record.line, why});
            return true;
        };
        // A record too short to reach the item column is refused. Other columns missing at its end
        // are just left unset.
        if (itemColumn_ >= 0 && row.size() <= itemColumn_) return skip(QStringLiteral("缺少收支项目"));
        QVariant type, item, date, remark, member, income, expense;
        for (int col = 0; col < columns_.size() && col < row.size(); ++col) {
            const QString& target = columns_[col];
            if (target.isEmpty()) continue;
            const QString value = row[col].trimmed();
            // A blank field leaves its value null, as a missing one does, and the insert stores
            // that null, apart from the amount set to 0 below.
            if (value.isEmpty()) continue;
            if (target == QLatin1String("xmname")) {
                const auto m = mapped_.constFind(value);
                if (m == mapped_.constEnd()) return skip(QStringLiteral("收支项目“%1”没有映射").arg(value));
                item = m->targetItem;
                type = m->itemType;
            } else if (target == QLatin1String("money")) {
                const std::optional<double> v = MoneyBook::amountOf(value);
                if (!v) return skip(QStringLiteral("“%1”不是有效的金额").arg(value));
                // The item column may come after the amount, so the type can still be unknown;
                // both take the value until the loop is done. "12.345" with an expense item first
                // gives 12.35 twice, then income becomes 0.
                income = expense = *v;
            } else if (target == QLatin1String("szrq")) {
                const std::optional<CsvValues::Moment> d = CsvValues::moment(value, dateOrder_);
                if (!d) return skip(QStringLiteral("日期“%1”无法识别").arg(value));
                date = DbTime::toText(d->day, d->time);
            } else if (target == QLatin1String("remark")) {
                remark = row[col]; // as the file has it
            } else if (target == QLatin1String("jtcy")) {
                member = value;
            }
        }
        // The amount belongs to the item's type; the other column is 0.
        if (type.isNull() || type.toInt() == 0) expense = 0.0;
        else income = 0.0;
        if (!RunSql(q_, QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) "
                                       "values (0,?,?,?,?,?,?,?)"),
                    {type, item, date, remark, income, expense, member}))
            return false;
        // Counted after the insert has succeeded, so skipped records are not in the number.
        ++report.imported;
        return true;
    }

    bool end(ImportReport& report) override
    {
        // One notice with id 0 stands for the whole import instead of one per record, and there is
        // none when nothing was added.
        if (report.imported > 0) ChangeNotices::announce(RecordKind::AccountBook, 0, ChangeKind::Inserted);
        return true;
    }

private:
    SqlQuery q_;
    QStringList columns_;
    QHash<QString, MoneyMapRow> mapped_; // the first mapped row of each source text
    int itemColumn_ = -1;
    int dateColumn_ = -1;
    CsvValues::DateOrderFinder dates_;
    CsvDateOrder dateOrder_ = CsvDateOrder::YearFirst;
};

} // namespace

// Gives one row per text in the same order, repeats included. Names must match exactly after
// trimming. A text without a match keeps an empty target, and unless one is filled in before the
// import, its records are skipped.
QVector<MoneyMapRow> MoneyCsv::mapRows(Database& db, const QStringList& itemTexts)
{
    const QHash<QString, MoneyItemFound> items = MoneyItemsByName(db);
    QVector<MoneyMapRow> out;
    out.reserve(itemTexts.size());
    for (const QString& text : itemTexts) {
        MoneyMapRow m;
        m.sourceItem = text.trimmed();
        const auto found = items.constFind(m.sourceItem);
        if (found != items.constEnd()) {
            m.targetItem = found->name;
            m.itemType = found->type;
            m.found = true;
        }
        out.append(m);
    }
    return out;
}

ImportReport MoneyCsv::importFile(QWidget* parent, Database& db, const QString& path, const QStringList& columns,
                                  const QVector<MoneyMapRow>& mapping, const CsvImportRun::Progress& progress)
{
    // The rules gather dates and counts of one file's layout, so each import gets a fresh object.
    MoneyCsvImportRules rules(db, columns, mapping);
    return CsvImportRun::run(parent, db, path, rules, progress);
}

// A cancel is tested before failure, so it gets its own message whatever ok says. 12 imported and
// 3 skipped read "共导入 12 条收支记录，跳过 3 条".
QString MoneyCsv::summaryText(const ImportReport& report)
{
    if (report.cancelled) return QStringLiteral("导入已取消，没有导入任何记录。");
    if (!report.ok) return QStringLiteral("导入失败！");
    QString s = QStringLiteral("共导入 %1 条收支记录").arg(report.imported);
    if (!report.skipped.isEmpty()) s += QStringLiteral("，跳过 %1 条").arg(report.skipped.size());
    return s;
}
