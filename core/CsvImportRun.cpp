#include "core/CsvImportRun.h"

#include "core/LongWork.h"
#include "platform/Database.h"
#include "platform/DirtyPages.h"

#include <QFile>
#include <algorithm>
#include <optional>

QStringList ImportReport::lines() const
{
    QList<ImportNote> all = skipped + notes;
    std::stable_sort(all.begin(), all.end(), [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
    QStringList out = columnsLeft;
    out.reserve(columnsLeft.size() + all.size());
    for (const ImportNote& n : all) out << QStringLiteral("第 %1 行：%2").arg(n.line).arg(n.text);
    return out;
}

QString ImportReport::columnLeftText(const QString& heading) { return QStringLiteral("列“%1”未导入").arg(heading); }

QString CsvImportRun::unclosedText() { return QStringLiteral("引号没有配对"); }

QString CsvImportRun::nulDroppedText() { return QStringLiteral("含有空字符（NUL），已删除"); }

QString CsvImportRun::longRowText(int fields, int columns)
{
    return QStringLiteral("有 %1 个字段，多于标题行的 %2 列，未导入此行").arg(fields).arg(columns);
}

int CsvImportRun::heldFields(const QStringList& fields)
{
    int n = int(fields.size());
    while (n > 0 && fields[n - 1].trimmed().isEmpty()) --n;
    return n;
}

DirtyPagePacer::DirtyPagePacer(Database& db) : db_(db) {}

void DirtyPagePacer::rowDone()
{
    if (++rows_ < kRows) return;
    WriteDirtyPages(db_);
    rows_ = 0;
}

namespace {

// A file read for an import: its text and its number of lines.
struct CsvImportFile {
    QString text;
    int lines = 0;
};

// Reads the file under the progress: its lines are counted from its bytes
// first, so the dialog of a long file shows before the text is decoded.
std::optional<CsvImportFile> ReadCsvImportFile(LongWork& work, const QString& path,
                                               const CsvImportRun::Progress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    CsvImportFile f;
    f.lines = CsvReader::lineCount(bytes);
    work.setTotal(f.lines);
    work.showNowIfLong(f.lines);
    if (progress) progress(0, f.lines);
    // Decoded a block at a time: the windows paint and 取消 answers.
    std::optional<QString> text = CsvReader::decode(bytes, [&work] { return work.step(0); });
    if (!text) return std::nullopt;
    f.text = std::move(*text);
    return f;
}

// Hands each data record (after the heading line) of the text to each,
// reporting the lines read. False when each says stop, or on 取消.
// columns, when given, is set to the heading's number of columns (-1 for a
// file without a heading line).
bool WalkCsvRecords(LongWork& work, const CsvImportFile& file, const CsvImportRun::Progress& progress,
                    const std::function<bool(const CsvReader::Record&)>& each, int* columns = nullptr)
{
    if (columns) *columns = -1;
    if (!work.step(0)) return false;
    CsvReader::Stream records(file.text);
    CsvReader::Record r;
    while (records.next(r)) {
        if (r.line == 1 && columns) *columns = int(CsvReader::heading(r.fields).size());
        if (r.line > 1 && !each(r)) return false;
        const int done = records.line() - 1;
        if (progress) progress(done, file.lines);
        if (!work.step(done)) return false;
    }
    return true;
}

} // namespace

ImportReport CsvImportRun::run(QWidget* parent, Database& db, const QString& path, CsvRowRules& rules,
                               const Progress& progress)
{
    ImportReport report;
    // The dialog may show from here on: nothing was read yet.
    LongWork work(parent, QStringLiteral("正在导入..."), 0, true);
    auto failed = [&report, &work] {
        const bool cancelled = report.cancelled;
        report = ImportReport{};
        report.ok = false;
        report.cancelled = cancelled;
        work.finish();
        return report;
    };
    const std::optional<CsvImportFile> file = ReadCsvImportFile(work, path, progress);
    if (!file) {
        report.cancelled = work.cancelled();
        return failed();
    }
    // The rules' look at the whole file, before anything is written.
    if (rules.wantsLook()) {
        CsvReader::Stream records(file->text);
        CsvReader::Record r;
        for (int n = 0; records.next(r); ++n) {
            if (r.line > 1 && !r.unclosed) rules.look(r);
            if (n % 256 == 0 && !work.step(0)) {
                report.cancelled = work.cancelled();
                return failed();
            }
        }
    }
    Transaction tx(db);
    // The rules hear of this run's progress while it lasts.
    struct StepsOfThisRun {
        CsvRowRules& rules;
        ~StepsOfThisRun() { rules.step_ = {}; }
    } steps{rules};
    rules.step_ = [&work] { return work.step(0); };
    if (!tx.isActive() || !rules.begin(report)) {
        report.cancelled = work.cancelled();
        return failed();
    }
    bool writeFailed = false;
    // The pages written so far go to the file now and then (still inside
    // the transaction): the commit then writes only the last few, and the
    // windows are not kept waiting for it.
    DirtyPagePacer pages(db);
    int columns = -1;
    const bool walked = WalkCsvRecords(work, *file, progress, [&](const CsvReader::Record& r) {
        if (r.unclosed) {
            report.skipped.append({r.line, unclosedText()});
            return true;
        }
        // A row with text beyond the heading's last column has no place for
        // it (a file quoted another way than the reader's splits its fields):
        // left out whole and named, never cut.
        if (const int held = heldFields(r.fields); columns >= 0 && held > columns) {
            report.skipped.append({r.line, longRowText(held, columns)});
            return true;
        }
        if (r.nulDropped) report.notes.append({r.line, nulDroppedText()});
        if (!rules.take(r, report)) {
            writeFailed = true;
            return false;
        }
        pages.rowDone();
        return true;
    }, &columns);
    if (!walked) {
        report.cancelled = !writeFailed && work.cancelled();
        return failed();
    }
    // From here the rows are written whatever is pressed.
    work.setCancellable(false);
    // The pages still held go to the file first and the windows get their
    // turn: the commit then has little more than its syncs left.
    WriteDirtyPages(db);
    work.step(file->lines);
    if (!rules.end(report) || !tx.commit()) return failed();
    work.finish();
    return report;
}

bool CsvImportRun::scan(QWidget* parent, const QString& path, const std::function<void(const CsvReader::Record&)>& each,
                        bool* cancelled)
{
    LongWork work(parent, QStringLiteral("正在读取文件..."), 0, true);
    const std::optional<CsvImportFile> file = ReadCsvImportFile(work, path, {});
    const bool ok = file && WalkCsvRecords(work, *file, {}, [&each](const CsvReader::Record& r) {
        each(r);
        return true;
    });
    if (cancelled) *cancelled = work.cancelled();
    work.finish();
    return ok;
}
