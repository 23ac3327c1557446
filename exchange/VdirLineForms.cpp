// The forms of a vdir item's lines that VdirItem reads and writes: made
// lines, parameters, the dates' forms and moments, durations, the text
// properties of the calendar kinds and how their values compare.
#include "exchange/VdirLines.h"

#include "exchange/RruleReader.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardFieldMap.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

#include <QTimeZone>
#include <algorithm>

VdirLine vdirMade(const QString& head, const QString& value)
{
    VdirLine l;
    l.made = head + QLatin1Char(':') + value;
    // Name and parameters as the reader splits them (quoted parameter
    // values may hold ":" and ";").
    VcardCodec::ContentLine c;
    VcardCodec::contentLine(l.made.toUtf8(), c);
    l.name = c.name;
    l.params = c.params;
    l.value = value;
    l.headText = head;
    return l;
}

bool vdirAny(const VdirLine&)
{
    return true;
}

QString vdirParam(const VdirLine& l, const QByteArray& key)
{
    return VcardCodec::paramOf(l.params, key);
}

// The raw parameter text of a line as read (TZID keeps its case there).
QString vdirRawParam(const VdirLine& l, const QByteArray& key)
{
    for (const QString& p : VcardCodec::headParts(l.head()).mid(1))
        if (p.startsWith(QString::fromLatin1(key) + QLatin1Char('='), Qt::CaseInsensitive))
            return p.mid(key.size() + 1).remove(QLatin1Char('"'));
    return {};
}

// A line's head without its parameter key ("KEY=…", or a bare "KEY").
QString vdirHeadWithout(const QString& head, const char* key)
{
    QStringList parts = VcardCodec::headParts(head);
    const QString k = QString::fromLatin1(key);
    for (int i = int(parts.size()) - 1; i >= 1; --i) {
        const QString p = parts[i].trimmed();
        if (p.compare(k, Qt::CaseInsensitive) == 0 || p.startsWith(k + QLatin1Char('='), Qt::CaseInsensitive))
            parts.removeAt(i);
    }
    return parts.join(QLatin1Char(';'));
}

// A card in code page 936 (an older phone's 2.1 card, or the vCard
// export's) read as the vCard import reads it: each line whose bytes are
// not UTF-8, and each line the card's form reads in code page 936, becomes
// a UTF-8 line that names its charset (written so when the item is saved;
// a file half in one code page and half in another is read by no one). A
// value readable in neither UTF-8 nor its code page stays as it was (the
// field map names it). The lines it changed are marked; false when a line
// stays unreadable otherwise (its name or parameters).
bool vdirRecodedCard(QList<VcardCodec::ContentLine>& content, QList<bool>& recoded)
{
    QList<VcardFieldMap::Line> lines;
    for (const VcardCodec::ContentLine& c : std::as_const(content)) lines << VcardFieldMap::Line{c.name, c.params, c.value, 0};
    const bool utf8 = VcardFieldMap::formOf(lines).utf8;
    recoded = QList<bool>(content.size(), false);
    QList<bool> unreadable(content.size(), false);
    for (qsizetype i = 0; i < content.size(); ++i) {
        VcardCodec::ContentLine& c = content[i];
        const bool named = !VcardCodec::paramOf(c.params, "CHARSET").isEmpty();
        const bool qp = VcardCodec::isQuotedPrintable(c.params);
        const QByteArray bytes = qp ? VcardCodec::quotedPrintableDecoded(c.value) : c.value;
        const bool wide = std::any_of(bytes.cbegin(), bytes.cend(), [](char b) { return uchar(b) >= 0x80; });
        const bool headFine = VcardCodec::isUtf8Text(c.head);
        QString head = headFine ? QString::fromUtf8(c.head) : Gbk::decode(c.head);
        QByteArray value = c.value;
        // A value its code page cannot read stays as it is: the field map
        // names it and takes none.
        const bool damaged = wide && VcardFieldMap::unreadable({c.name, c.params, c.value, 0}, {true, utf8});
        if (damaged && headFine) {
            unreadable[i] = true;
            continue;
        }
        if (wide && !qp && !damaged && (named ? !VcardCodec::isUtf8Text(c.value) : !utf8)) {
            // The text itself, in UTF-8.
            value = VcardCodec::decodedValue(c.value, c.params, utf8).toUtf8();
            head = vdirHeadWithout(head, "CHARSET") + QStringLiteral(";CHARSET=UTF-8");
        } else if (wide && qp && !named && !utf8) {
            // Quoted-printable code page 936 bytes: said so.
            head += QStringLiteral(";CHARSET=GBK");
        } else if (headFine) {
            continue;
        }
        VcardCodec::ContentLine made;
        if (!VcardCodec::contentLine(head.toUtf8() + ':' + value, made)) return false;
        made.folded = made.raw;
        c = made;
        recoded[i] = true;
    }
    for (qsizetype i = 0; i < content.size(); ++i)
        if (!unreadable[i] && !VcardCodec::isUtf8Text(content[i].raw)) return false;
    return true;
}


// The form of a line whose TZID names one of the file's zones (an IANA
// name, a Windows id, or the file's own VTIMEZONE).
VdirForm vdirFormOf(const VdirLine& l, const CalendarZones& zones)
{
    VdirForm f;
    const QString v = l.value.trimmed();
    if (vdirParam(l, "VALUE") == QLatin1String("DATE") || (v.size() <= 10 && !v.contains(QLatin1Char('T')))) {
        f.kind = VdirForm::Date;
    } else if (v.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)) {
        f.kind = VdirForm::Utc;
    } else if (const CalendarZone tz = zones.zone(vdirRawParam(l, "TZID")); tz.isValid()) {
        f.kind = VdirForm::Zone;
        f.zone = tz;
    }
    return f;
}

// A date or date-time value as a local moment; dateOnly tells a DATE.
QDateTime vdirMoment(const VdirLine& l, const CalendarZones& zones, bool* dateOnly)
{
    QString v = l.value.trimmed();
    const VdirForm form = vdirFormOf(l, zones);
    if (dateOnly) *dateOnly = form.kind == VdirForm::Date;
    if (form.kind == VdirForm::Date) {
        v.remove(QLatin1Char('-'));
        const QDate d = QDate::fromString(v.left(8), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    v.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    if (form.kind == VdirForm::Utc) v.chop(1);
    QDateTime t = QDateTime::fromString(v.left(15), QStringLiteral("yyyyMMddTHHmmss"));
    if (!t.isValid()) return {};
    if (form.kind == VdirForm::Utc) {
        t.setTimeZone(QTimeZone::utc());
        return t.toLocalTime();
    }
    if (form.kind == VdirForm::Zone) return form.zone.toLocal(t);
    return t;
}

QString vdirUtcText(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// A moment written in a line's form (a DATE aside).
QString vdirMomentText(const QDateTime& t, const VdirForm& form)
{
    switch (form.kind) {
    case VdirForm::Utc: return vdirUtcText(t);
    case VdirForm::Zone: return form.zone.toWall(t).toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    default: return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    }
}

// The program clock's now to the second (files keep whole seconds).
QDateTime vdirNow()
{
    const QDateTime t = Clock::now();
    return t.addMSecs(-t.time().msec());
}

// A DURATION value ("-PT15M", "P1D", "-P1DT2H") in seconds. A value that is
// no duration, or one longer than ten thousand years, is refused: 0, and
// *ok false.
qint64 vdirSeconds(const QString& text, bool* ok)
{
    if (ok) *ok = false;
    QString v = text.trimmed().toUpper();
    int sign = 1;
    if (v.startsWith(QLatin1Char('-'))) {
        sign = -1;
        v.remove(0, 1);
    } else if (v.startsWith(QLatin1Char('+'))) {
        v.remove(0, 1);
    }
    if (!v.startsWith(QLatin1Char('P'))) return 0;
    // Every number and every sum stays under this bound, so nothing overflows.
    constexpr qint64 limit = qint64(10000) * 366 * 86400;
    qint64 total = 0, number = 0;
    bool digits = false, any = false;
    for (const QChar c : v.mid(1)) {
        if (c.isDigit()) {
            number = number * 10 + c.digitValue();
            digits = true;
            if (number > limit) return 0;
            continue;
        }
        qint64 unit = 0;
        if (c == QLatin1Char('W')) unit = 7 * 86400;
        else if (c == QLatin1Char('D')) unit = 86400;
        else if (c == QLatin1Char('H')) unit = 3600;
        else if (c == QLatin1Char('M')) unit = 60;
        else if (c == QLatin1Char('S')) unit = 1;
        else if (c == QLatin1Char('T') && !digits) continue;
        if (unit == 0 || !digits || number > limit / unit) return 0;
        total += number * unit;
        if (total > limit) return 0;
        number = 0;
        digits = false;
        any = true;
    }
    if (digits || !any) return 0;
    if (ok) *ok = true;
    return sign * total;
}

// Seconds as a DURATION value in minutes where they make whole minutes.
QString vdirDuration(qint64 seconds)
{
    const QString sign = seconds < 0 ? QStringLiteral("-") : QString();
    const qint64 v = seconds < 0 ? -seconds : seconds;
    if (v % 60 == 0) return sign + QStringLiteral("PT") + QString::number(v / 60) + QLatin1Char('M');
    return sign + QStringLiteral("PT") + QString::number(v) + QLatin1Char('S');
}

// A birthday the card marks as a Chinese lunar date (CALSCALE=chinese).
bool vdirLunarLine(const VdirLine& l)
{
    const QString scale = vdirParam(l, "CALSCALE");
    return scale.contains(QLatin1String("CHINESE")) || scale.contains(QLatin1String("LUNAR"));
}

// "yyyy-MM-dd" of a date value ("yyyyMMdd" or "yyyy-MM-dd"); empty otherwise.
QString vdirDayText(const QString& value)
{
    QString v = value.trimmed();
    v.remove(QLatin1Char('-'));
    if (v.size() < 8) return {};
    bool ok = false;
    const int y = v.left(4).toInt(&ok);
    if (!ok) return {};
    const int m = v.mid(4, 2).toInt(&ok);
    if (!ok) return {};
    const int d = v.mid(6, 2).toInt(&ok);
    if (!ok || m < 1 || m > 12 || d < 1 || d > 30) return {};
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// The item's kind of main component in a collection.
QByteArray vdirComponentOf(StoreFolderKind kind)
{
    switch (kind) {
    case StoreFolderKind::Contacts: return "VCARD";
    case StoreFolderKind::Tasks: return "VTODO";
    case StoreFolderKind::Calendar: return "VEVENT";
    case StoreFolderKind::Notes: return "VJOURNAL";
    }
    return {};
}


// The text properties of the calendar kinds (dates and reminders apart).
const QVector<VdirSlot>& vdirEntrySlots()
{
    static const QVector<VdirSlot> table{
        {"Subject", "SUMMARY", "SUMMARY"},
        {"Body", "DESCRIPTION", "DESCRIPTION"},
        {"ReminderSoundFile", "X-QUILLMARCH-SOUND", "X-QUILLMARCH-SOUND"},
    };
    return table;
}

const QSet<QString>& vdirDates()
{
    static const QSet<QString> d{"Birthday", "Anniversary", "StartDate", "DueDate", "ReminderTime",
                                 "Start",    "End",         "LastModificationTime", "CreationTime"};
    return d;
}

// Whether two values of a property are the same.
bool vdirSame(const QString& property, const QVariant& a, const QVariant& b)
{
    if (vdirDates().contains(property)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (IsStoreNoDate(x) || IsStoreNoDate(y)) return IsStoreNoDate(x) == IsStoreNoDate(y);
        return x == y;
    }
    if (property == QLatin1String("ReminderSet") || property == QLatin1String("AllDayEvent"))
        return a.toBool() == b.toBool();
    if (property == QLatin1String("PercentComplete") || property == QLatin1String("ReminderMinutesBeforeStart"))
        return a.toInt() == b.toInt();
    // A recurrence is the same while it gives the same dates.
    if (property == QLatin1String("Recurrence"))
        return a.toMap().isEmpty() == b.toMap().isEmpty() &&
               RruleReader::datesOf(a, QDate()) == RruleReader::datesOf(b, QDate());
    if (property == QLatin1String("RecurrenceExceptions")) {
        auto days = [](const QVariant& v) {
            QList<QDate> out;
            for (const QVariant& d : v.toList()) out << d.toDate();
            std::sort(out.begin(), out.end());
            return out;
        };
        return days(a) == days(b);
    }
    // A text is the same whatever its line breaks (an editor keeps LF where
    // the file had CR LF).
    auto lines = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    return lines(a.toString()) == lines(b.toString());
}

QString vdirKindText(StoreFolderKind kind)
{
    switch (kind) {
    case StoreFolderKind::Contacts: return QStringLiteral("不是联系人");
    case StoreFolderKind::Tasks: return QStringLiteral("不是任务");
    case StoreFolderKind::Calendar: return QStringLiteral("不是日程");
    case StoreFolderKind::Notes: return QStringLiteral("不是便签");
    }
    return {};
}

