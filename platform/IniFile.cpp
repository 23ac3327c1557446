/*
 * Keeps an ini file in memory as an ordered list of sections, each an ordered list of entries,
 * with comment lines held among the keys. Reads look up a value there and convert it, falling back
 * to the caller's default. Writes and deletions become Change records that go through apply()
 * twice: at once on the copy in memory, so later reads see them, and again in save() on a fresh
 * parse of the file. Once a save succeeds, that merged result replaces the copy in memory.
 */
#include "platform/IniFile.h"

#include "platform/SafeWrite.h"

#include "platform/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QDir>

IniFile::IniFile(const QString& path) : path_(path) { load(); }

IniFile::~IniFile()
{
    // Nobody receives the result here; a failure shows only in the log and in failedSaves().
    if (!pending_.isEmpty()) save();
}

// A file that cannot be opened leaves no sections at all, so every read returns its default.
void IniFile::load()
{
    QFile f(path_);
    sections_.clear();
    if (f.open(QIODevice::ReadOnly)) sections_ = parse(f.readAll());
}

QVector<IniFile::Section> IniFile::parse(const QByteArray& bytes)
{
    QVector<Section> out;
    // Its null name sets it apart from real sections: findSection() and sections() pass over it,
    // and serialise() writes its lines without a header.
    out.append(Section{}); // lines before the first header
    QString text = Gbk::decode(bytes);
    // A byte order mark left in place would become part of the first key or hide the first header.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // Text that ends in a newline yields one empty piece after it: "a=1\n" splits into "a=1"
        // and "". That piece is not a line.
        if (i == lines.size() - 1 && line.isEmpty()) break;
        QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            Section s;
            // For "[Main]" the bracket is at index 5, so 4 characters are taken. Anything after
            // the bracket is not kept.
            s.name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            out.append(s);
            continue;
        }
        Entry e;
        e.raw = line;
        int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is kept like a comment, so its text survives a save although no key
        // can reach it.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || eq < 0) {
            e.isComment = true;
        } else {
            e.key = line.left(eq).trimmed();
            // Only the first "=" separates: "a=b=c" gives the key "a" and the value "b=c".
            e.value = line.mid(eq + 1).trimmed();
        }
        out.last().entries.append(e);
    }
    return out;
}

// Brings the layout to one form: blank lines inside sections go, one blank line precedes each
// header but the first, and "a = 1" becomes "a=1". Comment lines keep their text.
QByteArray IniFile::serialise(const QVector<Section>& sections)
{
    QString text;
    bool first = true;
    for (const Section& s : sections) {
        // Skipped before first is cleared, so a file that starts with a header gets no blank line
        // on top.
        if (s.name.isNull() && s.entries.isEmpty()) continue;
        if (!s.name.isNull()) {
            if (!first && !text.endsWith(QLatin1String("\r\n\r\n"))) text += QLatin1String("\r\n");
            text += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        }
        first = false;
        for (const Entry& e : s.entries) {
            if (e.isComment) {
                if (e.raw.trimmed().isEmpty()) continue;
                text += e.raw;
            } else {
                text += e.key + QLatin1Char('=') + e.value;
            }
            text += QLatin1String("\r\n");
        }
    }
    return Gbk::encode(text);
}

const IniFile::Section* IniFile::findSection(const QVector<Section>& sections, const QString& name)
{
    for (const Section& s : sections)
        if (!s.name.isNull() && s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// The pointer leads into the vector and holds only until sections are added or removed. With
// duplicate names the first one wins, as in the const overload.
IniFile::Section* IniFile::findSection(QVector<Section>& sections, const QString& name)
{
    for (Section& s : sections)
        if (!s.name.isNull() && s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// Works on whichever list it is given and matches names without regard to case. Deleting something
// that is absent does nothing, so a change can be replayed on a file that differs from the one
// first read.
void IniFile::apply(QVector<Section>& sections, const Change& c)
{
    Section* s = findSection(sections, c.section);
    switch (c.kind) {
    case Change::Set: {
        if (!s) {
            Section ns;
            ns.name = c.section;
            sections.append(ns);
            // Taken after the append, which may move the elements.
            s = &sections.last();
        }
        for (Entry& e : s->entries) {
            if (!e.isComment && e.key.compare(c.key, Qt::CaseInsensitive) == 0) {
                // Only the value changes; the key keeps its place and its spelling in the file.
                e.value = c.value;
                return;
            }
        }
        Entry e;
        e.key = c.key;
        e.value = c.value;
        s->entries.append(e);
        return;
    }
    case Change::DeleteKey:
        if (!s) return;
        for (int i = 0; i < s->entries.size(); ++i) {
            const Entry& e = s->entries[i];
            if (!e.isComment && e.key.compare(c.key, Qt::CaseInsensitive) == 0) {
                s->entries.removeAt(i);
                return;
            }
        }
        return;
    case Change::EraseSection:
        for (int i = 0; i < sections.size(); ++i) {
            if (!sections[i].name.isNull() && sections[i].name.compare(c.section, Qt::CaseInsensitive) == 0) {
                sections.removeAt(i);
                return;
            }
        }
        return;
    }
}

// Null means the key is absent, which differs from a key with an empty value. The pointer leads
// into sections_, so callers use it before anything changes that list.
const QString* IniFile::lookup(const QString& section, const QString& key) const
{
    const Section* s = findSection(sections_, section);
    if (!s) return nullptr;
    for (const Entry& e : s->entries)
        if (!e.isComment && e.key.compare(key, Qt::CaseInsensitive) == 0) return &e.value;
    return nullptr;
}

int IniFile::toInteger(const QString& text, int def)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return def;
    bool ok = false;
    qlonglong v;
    bool neg = t.startsWith(QLatin1Char('-'));
    QString body = neg ? t.mid(1) : t;
    if (body.startsWith(QLatin1Char('$')))
        v = body.mid(1).toLongLong(&ok, 16);
    else if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = body.mid(2).toLongLong(&ok, 16);
    else
        v = body.toLongLong(&ok, 10);
    // Values up to 32 unsigned bits pass and wrap into the signed range: "$FFFFFFFF" gives -1,
    // while "$100000000" gives def. The sign is split off earlier so that "-$10" reads as -16.
    if (!ok || v > 0xFFFFFFFFLL) return def;
    if (neg) v = -v;
    return int(qint32(quint32(v)));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const QString* v = lookup(section, key);
    return v ? *v : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString* v = lookup(section, key);
    return v ? toInteger(*v, def) : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const QString* v = lookup(section, key);
    if (!v) return def;
    if (v->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (v->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    // Text that is neither word nor number falls back to def, passed through as 1 or 0.
    return toInteger(*v, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    const QString* v = lookup(section, key);
    if (!v) return def;
    bool ok = false;
    // Expects a decimal point whatever the user's locale, which matches what writeFloat()
    // produces.
    double d = v->trimmed().toDouble(&ok);
    return ok ? d : def;
}

QDate IniFile::readDate(const QString& section, const QString& key, const QDate& def) const
{
    const QString* v = lookup(section, key);
    if (!v) return def;
    // The first format that fits wins; "2024/3/5" fails the first and is read by the second.
    for (const char* fmt : {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d"}) {
        QDate d = QDate::fromString(v->trimmed(), QLatin1String(fmt));
        if (d.isValid()) return d;
    }
    return def;
}

QTime IniFile::readTime(const QString& section, const QString& key, const QTime& def) const
{
    const QString* v = lookup(section, key);
    if (!v) return def;
    for (const char* fmt : {"HH:mm:ss", "H:mm:ss", "H:mm", "HH:mm"}) {
        QTime t = QTime::fromString(v->trimmed(), QLatin1String(fmt));
        if (t.isValid()) return t;
    }
    return def;
}

QDateTime IniFile::readDateTime(const QString& section, const QString& key, const QDateTime& def) const
{
    const QString* v = lookup(section, key);
    if (!v) return def;
    // The last format accepts a date alone, which then means midnight of that day.
    for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy/M/d H:mm:ss", "yyyy-MM-dd"}) {
        QDateTime d = QDateTime::fromString(v->trimmed(), QLatin1String(fmt));
        if (d.isValid()) return d;
    }
    return def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QString v = value;
    // A line break inside a value would be read back as the start of another line. Each character
    // is replaced singly, so "a\r\nb" becomes "a", two blanks, "b".
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Change c{Change::Set, section, key, v};
    apply(sections_, c);
    pending_.append(c);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would spell out its binary rounding.
    writeString(section, key, QString::number(value, 'g', 15));
}

void IniFile::writeDate(const QString& section, const QString& key, const QDate& value)
{
    // An invalid date gives an empty text, which readDate() later answers with its default.
    writeString(section, key, value.toString(QStringLiteral("yyyy-MM-dd")));
}

void IniFile::writeTime(const QString& section, const QString& key, const QTime& value)
{
    writeString(section, key, value.toString(QStringLiteral("HH:mm:ss")));
}

void IniFile::writeDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    writeString(section, key, value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(sections_, section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return lookup(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section& s : sections_)
        if (!s.name.isNull()) out << s.name;
    return out;
}

// Keys come in file order and in the file's spelling; an unknown section gives an empty list.
QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(sections_, section))
        for (const Entry& e : s->entries)
            if (!e.isComment) out << e.key;
    return out;
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    // Recorded even when the key is absent here, since the file may have gained it by the time of
    // the save.
    Change c{Change::DeleteKey, section, key, {}};
    apply(sections_, c);
    pending_.append(c);
}

void IniFile::eraseSection(const QString& section)
{
    Change c{Change::EraseSection, section, {}, {}};
    apply(sections_, c);
    pending_.append(c);
}

namespace {
// Shared by all instances, so failures of objects already destroyed still count.
int g_failedIniSaves = 0;
} // namespace

int IniFile::failedSaves() { return g_failedIniSaves; }

bool IniFile::save()
{
    if (pending_.isEmpty()) return true;
    // Apply our changes to the file as it is now, not as it was when we read it.
    QVector<Section> current;
    QByteArray before;
    bool existed = false;
    {
        // The inner block closes the file before it is replaced below.
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly)) {
            existed = true;
            before = f.readAll();
            current = parse(before);
        } else {
            current.append(Section{});
        }
    }
    // Order matters: erasing a section and then writing a key leaves just that key, while the
    // reverse would lose it.
    for (const Change& c : pending_) apply(current, c);
    const QByteArray after = serialise(current);
    // Values written as they already stand leave the file untouched.
    if (!existed || after != before) {
        QString why;
        if (!SafeWrite::makeFolderOf(path_) || !SafeWrite::wholeFile(path_, after, &why)) {
            qWarning().noquote() << "settings not saved:" << why;
            // The pending changes stay, so a later save() or the destructor tries again, and each
            // failed attempt counts.
            ++g_failedIniSaves;
            return false;
        }
    }
    pending_.clear();
    // Also brings in what others wrote to the file since it was loaded.
    sections_ = current;
    return true;
}
