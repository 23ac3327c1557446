#include "core/CsvReader.h"

#include "platform/Gbk.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool IsCsvLineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
// A blank around a field: a space, or a tab where the tab separates no fields.
bool IsCsvBlank(QChar c, QChar separator)
{
    return c == QLatin1Char(' ') || (c == QLatin1Char('\t') && separator != QLatin1Char('\t'));
}

// What reading one record found: whether it holds anything (a comma, a
// quote or a character), and whether a quote in it was not closed properly.
struct CsvRecordScan {
    bool any = false;
    bool broken = false;
};

// Reads one record from text at i (moved past it and its line break). A
// quote that opens a field closes at a quote followed by blanks and then a
// comma, a line break or the end. strict: any other quote, or none, breaks
// the record (the fields read so far are returned, i is left anywhere);
// else the quote and what follows it up to the separator belong to the
// field, and a quote never closed runs to the end of the text.
QStringList ReadCsvRecord(QStringView text, qsizetype& i, CsvRecordScan& scan, bool strict, QChar sep)
{
    QStringList record;
    const qsizetype n = text.size();
    for (;;) {
        qsizetype j = i;
        while (j < n && IsCsvBlank(text[j], sep)) ++j;
        if (j < n && text[j] == QLatin1Char('"')) {
            scan.any = true;
            i = j + 1;
            QString field;
            qsizetype from = i;
            bool closed = false;
            while (!closed) {
                const qsizetype q = text.indexOf(QLatin1Char('"'), i);
                if (q < 0) break;
                if (q + 1 < n && text[q + 1] == QLatin1Char('"')) {
                    // "" stands for one quote.
                    field += text.mid(from, q + 1 - from);
                    i = from = q + 2;
                    continue;
                }
                qsizetype k = q + 1;
                while (k < n && IsCsvBlank(text[k], sep)) ++k;
                field += text.mid(from, q - from);
                if (k < n && text[k] != sep && !IsCsvLineBreak(text[k])) {
                    if (strict) {
                        scan.broken = true;
                        return record;
                    }
                    while (k < n && text[k] != sep && !IsCsvLineBreak(text[k])) ++k;
                    field += text.mid(q + 1, k - q - 1);
                }
                i = k;
                closed = true;
            }
            if (!closed) {
                if (strict) {
                    scan.broken = true;
                    return record;
                }
                field += text.mid(from);
                i = n;
            }
            record.append(field);
        } else {
            qsizetype k = i;
            while (k < n && text[k] != sep && !IsCsvLineBreak(text[k])) ++k;
            if (k > i) scan.any = true;
            record.append(text.mid(i, k - i).toString());
            i = k;
        }
        if (i < n && text[i] == sep) {
            scan.any = true;
            ++i;
            if (i < n && !IsCsvLineBreak(text[i])) continue;
            record.append(QString()); // a comma at the end adds an empty field
        }
        break;
    }
    // A line break (or the end) closes the record.
    if (i < n && text[i] == QLatin1Char('\r')) ++i;
    if (i < n && text[i] == QLatin1Char('\n')) ++i;
    return record;
}

int CountCsvLines(QStringView text, qsizetype from, qsizetype to)
{
    int lines = 0;
    for (qsizetype k = from; k < to; ++k) {
        if (text[k] == QLatin1Char('\n')) ++lines;
        else if (text[k] == QLatin1Char('\r') && (k + 1 >= text.size() || text[k + 1] != QLatin1Char('\n'))) ++lines;
    }
    return lines;
}

// The end of the line that starts at i (before its line break).
qsizetype CsvLineEnd(QStringView text, qsizetype i)
{
    while (i < text.size() && !IsCsvLineBreak(text[i])) ++i;
    return i;
}

} // namespace

QChar CsvReader::separatorOf(QStringView text)
{
    // The first record, its quoted parts passed over; a heading longer than
    // this is decided by what it showed so far.
    constexpr qsizetype kLook = 64 * 1024;
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (qsizetype k = 0; k < text.size() && k < kLook; ++k) {
        const QChar c = text[k];
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (quoted) continue;
        else if (IsCsvLineBreak(c)) break;
        else if (c == QLatin1Char(',')) ++commas;
        else if (c == QLatin1Char(';')) ++semicolons;
        else if (c == QLatin1Char('\t')) ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs) return QLatin1Char(';');
    if (tabs > commas && tabs > semicolons) return QLatin1Char('\t');
    return QLatin1Char(',');
}

CsvReader::Stream::Stream(const QString& text) : text_(text), sep_(separatorOf(text_)), hasNul_(text_.contains(QChar(0))) {}

bool CsvReader::Stream::next(Record& record)
{
    const QStringView text(text_);
    while (at_ < text.size()) {
        const qsizetype start = at_;
        qsizetype i = start;
        CsvRecordScan scan;
        QStringList fields = ReadCsvRecord(text, i, scan, true, sep_);
        if (scan.broken) {
            // Only the first line belongs to the broken record; its open
            // field ends at the line end.
            const qsizetype end = CsvLineEnd(text, start);
            qsizetype k = 0;
            CsvRecordScan first;
            fields = ReadCsvRecord(text.mid(start, end - start), k, first, false, sep_);
            i = end;
            if (i < text.size() && text[i] == QLatin1Char('\r')) ++i;
            if (i < text.size() && text[i] == QLatin1Char('\n')) ++i;
        }
        const int line = line_;
        line_ += CountCsvLines(text, start, i);
        at_ = i;
        if (scan.any || scan.broken) {
            record.line = line;
            record.fields = std::move(fields);
            record.unclosed = scan.broken;
            record.nulDropped = false;
            if (hasNul_)
                for (QString& f : record.fields)
                    if (f.contains(QChar(0))) {
                        f.remove(QChar(0));
                        record.nulDropped = true;
                    }
            return true;
        }
    }
    return false;
}

QList<CsvReader::Record> CsvReader::numberedRecords(const QString& text)
{
    QList<Record> out;
    Stream s(text);
    Record r;
    while (s.next(r)) out.append(r);
    return out;
}

QList<QStringList> CsvReader::records(const QString& text)
{
    QList<QStringList> out;
    Stream s(text);
    Record r;
    while (s.next(r)) out.append(r.fields);
    return out;
}

QStringList CsvReader::fields(const QString& line, QChar separator)
{
    qsizetype i = 0;
    CsvRecordScan scan;
    const QStringList r = ReadCsvRecord(line, i, scan, false, separator);
    return scan.any ? r : QStringList();
}

QStringList CsvReader::heading(const QStringList& fields)
{
    QStringList out;
    // Blanks inside a heading stay: they part its words.
    for (const QString& h : fields) out << h.trimmed();
    // A comma at the end of the heading adds no column.
    if (out.size() > 1 && out.last().isEmpty()) out.removeLast();
    if (out.size() == 1 && out.first().isEmpty()) out.clear();
    return out;
}

QStringList CsvReader::headingOf(const QString& text)
{
    Stream s(text);
    Record r;
    if (s.next(r) && r.line == 1) return heading(r.fields);
    return {};
}

namespace {

// Lines of a text or of its bytes: every LF, and every CR not followed by
// an LF, ends one; a last line without its line break counts.
template <typename Text, typename Char>
int CsvLinesOf(const Text& text, Char cr, Char lf)
{
    const qsizetype n = text.size();
    if (n == 0) return 0;
    int lines = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (text[k] == lf) ++lines;
        else if (text[k] == cr && (k + 1 >= n || text[k + 1] != lf)) ++lines;
    }
    return text[n - 1] == lf || text[n - 1] == cr ? lines : lines + 1;
}

} // namespace

int CsvReader::lineCount(const QString& text) { return CsvLinesOf(text, QChar(u'\r'), QChar(u'\n')); }

namespace {

// The byte order of a file that starts with the mark of UTF-16; none for
// another.
std::optional<QStringDecoder::Encoding> CsvUtf16Of(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder::Utf16LE;
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder::Utf16BE;
    return std::nullopt;
}

// The code units of UTF-16 bytes after their mark, as a view that counts
// lines as a text does.
struct CsvUtf16Units {
    QByteArrayView bytes;
    bool littleEndian;
    qsizetype size() const { return (bytes.size() - 2) / 2; }
    char16_t operator[](qsizetype k) const
    {
        const auto lo = static_cast<unsigned char>(bytes[2 + 2 * k + (littleEndian ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[2 + 2 * k + (littleEndian ? 1 : 0)]);
        return char16_t(lo | (hi << 8));
    }
};

} // namespace

int CsvReader::lineCount(const QByteArray& bytes)
{
    if (const auto utf16 = CsvUtf16Of(bytes))
        return CsvLinesOf(CsvUtf16Units{bytes, *utf16 == QStringDecoder::Utf16LE}, char16_t(u'\r'), char16_t(u'\n'));
    return CsvLinesOf(bytes, '\r', '\n');
}

CsvReader::Table CsvReader::table(const QString& text)
{
    Table t;
    t.rows = numberedRecords(text);
    if (!t.rows.isEmpty() && t.rows.first().line == 1) t.heading = heading(t.rows.takeFirst().fields);
    return t;
}

QString CsvReader::decode(const QByteArray& bytes)
{
    if (const auto utf16 = CsvUtf16Of(bytes)) {
        QStringDecoder decoder(*utf16);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return Gbk::decode(bytes);
}

std::optional<QString> CsvReader::decode(const QByteArray& bytes, const std::function<bool()>& between)
{
    // Blocks end at a line break: no character of UTF-8 or code page 936
    // holds the byte of LF, so each block decodes as it does in the whole.
    constexpr qsizetype kBlock = 1 << 20;
    enum class Pass { Done, NotThisEncoding, Stopped };
    auto blocks = [&bytes, &between](qsizetype from, const std::function<bool(QByteArrayView)>& decodeBlock) {
        while (from < bytes.size()) {
            qsizetype end = qMin(bytes.size(), from + kBlock);
            if (end < bytes.size()) {
                const qsizetype lf = bytes.indexOf('\n', end);
                end = lf < 0 ? bytes.size() : lf + 1;
            }
            if (!decodeBlock(QByteArrayView(bytes).sliced(from, end - from))) return Pass::NotThisEncoding;
            from = end;
            if (!between()) return Pass::Stopped;
        }
        return Pass::Done;
    };
    // A file with the mark of UTF-16 is UTF-16, read in blocks of any
    // length (the decoder keeps a character split between two).
    if (const auto utf16 = CsvUtf16Of(bytes)) {
        QStringDecoder decoder(*utf16);
        QString text;
        text.reserve(bytes.size() / 2);
        for (qsizetype from = 2; from < bytes.size(); from += kBlock) {
            text += decoder.decode(QByteArrayView(bytes).sliced(from, qMin(kBlock, bytes.size() - from)));
            if (!between()) return std::nullopt;
        }
        return text;
    }
    // A file with the mark of UTF-8 is UTF-8; another is when it is valid
    // UTF-8 throughout, else it is code page 936.
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    QString text;
    text.reserve(bytes.size());
    const Pass utf8 = blocks(marked ? 3 : 0, [&text, marked](QByteArrayView block) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text += decoder.decode(block);
        return marked || !decoder.hasError();
    });
    if (utf8 == Pass::Done) return text;
    if (utf8 == Pass::Stopped) return std::nullopt;
    text.clear();
    const Pass gbk = blocks(0, [&text](QByteArrayView block) {
        text += Gbk::decode(block.toByteArray());
        return true;
    });
    if (gbk == Pass::Done) return text;
    return std::nullopt;
}

std::optional<QString> CsvReader::readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return decode(bytes);
}

namespace {

// Whether bytes that end at a line break (or the file's end) are UTF-8, as
// the whole file's decoding decides it.
bool IsCsvUtf8Block(QByteArrayView block)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(block);
    return !decoder.hasError();
}

// Where the last line of bytes ends (after its CR or LF: no character of
// UTF-8 or code page 936 holds either byte); -1 when none ends in them.
qsizetype CsvLastLineEnd(QByteArrayView bytes)
{
    for (qsizetype k = bytes.size(); k > 0; --k)
        if (bytes[k - 1] == '\n' || bytes[k - 1] == '\r') return k;
    return -1;
}

// Reads from file until the bytes held end a line (or the file ends), adding
// to held; the bytes after that line end stay unread. False on a failure.
bool ReadCsvLines(QFile& file, QByteArray& held, qint64 block)
{
    while (!file.atEnd()) {
        const QByteArray more = file.read(block);
        if (more.isEmpty()) return file.error() == QFileDevice::NoError;
        const qsizetype end = CsvLastLineEnd(more);
        if (end < 0) {
            held += more;
            continue;
        }
        held += QByteArrayView(more).first(end);
        return file.seek(file.pos() - (more.size() - end));
    }
    return file.error() == QFileDevice::NoError;
}

} // namespace

std::optional<QStringList> CsvReader::readHeading(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    constexpr qint64 kFirstLines = 64 * 1024, kBlock = 1 << 20;
    QByteArray head;
    if (!ReadCsvLines(file, head, kFirstLines)) return std::nullopt;
    // UTF-16 holds the bytes of CR and LF inside other characters: its
    // heading is read from the whole text (such files are seldom long).
    if (CsvUtf16Of(head)) {
        const std::optional<QString> all = readText(path);
        if (!all) return std::nullopt;
        return headingOf(*all);
    }
    const bool whole = file.atEnd();
    // The encoding of the whole file: the mark, else UTF-8 when every line
    // is, which the first lines may already deny.
    bool utf8 = head.startsWith("\xEF\xBB\xBF");
    QString text;
    if (utf8) {
        text = QString::fromUtf8(QByteArrayView(head).sliced(3));
    } else {
        utf8 = IsCsvUtf8Block(head);
        QByteArray lines;
        while (utf8 && !file.atEnd()) {
            lines.clear();
            if (!ReadCsvLines(file, lines, kBlock)) return std::nullopt;
            utf8 = IsCsvUtf8Block(lines);
        }
        if (utf8) text = QString::fromUtf8(head);
    }
    if (!utf8) text = Gbk::decode(head);
    Stream s(text);
    Record r;
    if (!s.next(r) || r.line != 1) return QStringList();
    // A quoted heading running past the first lines: the whole file then.
    if (r.unclosed && !whole) {
        const std::optional<QString> all = readText(path);
        if (!all) return std::nullopt;
        return headingOf(*all);
    }
    return heading(r.fields);
}

std::optional<CsvReader::Table> CsvReader::readFile(const QString& path)
{
    const std::optional<QString> text = readText(path);
    if (!text) return std::nullopt;
    return table(*text);
}
