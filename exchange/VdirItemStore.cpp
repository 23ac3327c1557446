#include "exchange/VdirItemStore.h"

#include "exchange/ICalWriter.h"
#include "exchange/VcardCodec.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SafeWrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <functional>

namespace {

// One content line of an item file: as read (raw, unfolded) or as made here.
struct VdirLine {
    QByteArray name;          // upper-cased, group prefix removed
    QList<QByteArray> params; // upper-cased
    QString value;            // the value as written (still escaped)
    QByteArray raw;           // the whole line as read; empty for a line made here
    QString made;             // the whole line made here

    QString text() const { return made.isEmpty() ? QString::fromUtf8(raw) : made; }
};

VdirLine vdirMade(const QString& head, const QString& value)
{
    VdirLine l;
    const int semi = head.indexOf(QLatin1Char(';'));
    l.name = (semi < 0 ? head : head.left(semi)).toUpper().toLatin1();
    if (semi >= 0)
        for (const QString& p : head.mid(semi + 1).split(QLatin1Char(';'))) l.params << p.toUpper().toLatin1();
    l.value = value;
    l.made = head + QLatin1Char(':') + value;
    return l;
}

QSet<QByteArray> vdirTypes(const VdirLine& l)
{
    return VcardCodec::typesOf(l.params);
}

QString vdirParam(const VdirLine& l, const QByteArray& key)
{
    return VcardCodec::paramOf(l.params, key);
}

// The raw parameter text of a line as read (TZID keeps its case there).
QString vdirRawParam(const VdirLine& l, const QByteArray& key)
{
    const QString head = l.text().section(QLatin1Char(':'), 0, 0);
    for (const QString& p : head.split(QLatin1Char(';')).mid(1))
        if (p.startsWith(QString::fromLatin1(key) + QLatin1Char('='), Qt::CaseInsensitive))
            return p.mid(key.size() + 1).remove(QLatin1Char('"'));
    return {};
}

// A date or date-time value as a local moment; dateOnly tells a DATE.
QDateTime vdirMoment(const VdirLine& l, bool* dateOnly = nullptr)
{
    QString v = l.value.trimmed();
    const bool date = vdirParam(l, "VALUE") == QLatin1String("DATE") || (v.size() <= 10 && !v.contains(QLatin1Char('T')));
    if (dateOnly) *dateOnly = date;
    if (date) {
        v.remove(QLatin1Char('-'));
        const QDate d = QDate::fromString(v.left(8), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    v.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    const bool utc = v.endsWith(QLatin1Char('Z'));
    if (utc) v.chop(1);
    QDateTime t = QDateTime::fromString(v.left(15), QStringLiteral("yyyyMMddTHHmmss"));
    if (!t.isValid()) return {};
    if (utc) {
        t.setTimeZone(QTimeZone::utc());
        return t.toLocalTime();
    }
    const QString zone = vdirRawParam(l, "TZID");
    if (!zone.isEmpty()) {
        const QTimeZone tz(zone.toUtf8());
        if (tz.isValid()) {
            t.setTimeZone(tz);
            return t.toLocalTime();
        }
    }
    return t;
}

QString vdirUtcText(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString vdirLocalText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

// The program clock's now to the second (files keep whole seconds).
QDateTime vdirNow()
{
    const QDateTime t = Clock::now();
    return t.addMSecs(-t.time().msec());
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

// A property of the store and the line that holds it.
struct VdirSlot {
    const char* property;
    const char* name;    // the line's name
    const char* head;    // the head of a new line
    int component;       // the part of a structured value; -1 the whole value
    std::function<bool(const VdirLine&)> match;
};

bool vdirAny(const VdirLine&)
{
    return true;
}

std::function<bool(const VdirLine&)> vdirTyped(const char* type, QList<QByteArray> without = {})
{
    return [type, without](const VdirLine& l) {
        const QSet<QByteArray> t = vdirTypes(l);
        if (!t.contains(type)) return false;
        for (const QByteArray& w : without)
            if (t.contains(w)) return false;
        return true;
    };
}

// The text properties of a contact and their vCard lines.
const QVector<VdirSlot>& vdirContactSlots()
{
    static const QVector<VdirSlot> table{
        {"Subject", "FN", "FN", -1, vdirAny},
        {"LastName", "N", "N", 0, vdirAny},
        {"FirstName", "N", "N", 1, vdirAny},
        {"CompanyName", "ORG", "ORG", 0, vdirAny},
        {"WebPage", "URL", "URL", -1, vdirAny},
        {"JobTitle", "TITLE", "TITLE", -1, vdirAny},
        {"Spouse", "X-SPOUSE", "X-SPOUSE", -1, vdirAny},
        {"NickName", "NICKNAME", "NICKNAME", -1, vdirAny},
        {"HomeAddress", "ADR", "ADR;TYPE=HOME", 2, vdirTyped("HOME")},
        {"BusinessAddress", "ADR", "ADR;TYPE=WORK", 2, vdirTyped("WORK")},
        {"BusinessFaxNumber", "TEL", "TEL;TYPE=WORK,FAX", -1, vdirTyped("FAX")},
        {"MobileTelephoneNumber", "TEL", "TEL;TYPE=CELL", -1, vdirTyped("CELL", {"FAX"})},
        {"HomeTelephoneNumber", "TEL", "TEL;TYPE=HOME,VOICE", -1, vdirTyped("HOME", {"FAX", "CELL"})},
        {"CompanyMainTelephoneNumber", "TEL", "TEL;TYPE=WORK,VOICE", -1, vdirTyped("WORK", {"FAX", "CELL"})},
        {"Body", "NOTE", "NOTE", -1, vdirAny},
    };
    return table;
}

// The text properties of the calendar kinds (dates and reminders apart).
const QVector<VdirSlot>& vdirEntrySlots()
{
    static const QVector<VdirSlot> table{
        {"Subject", "SUMMARY", "SUMMARY", -1, vdirAny},
        {"Body", "DESCRIPTION", "DESCRIPTION", -1, vdirAny},
        {"ReminderSoundFile", "X-QUILLMARCH-SOUND", "X-QUILLMARCH-SOUND", -1, vdirAny},
    };
    return table;
}

} // namespace

// ---- one item ----------------------------------------------------------------

class VdirCollection;

class VdirItem : public StoreItem, public std::enable_shared_from_this<VdirItem> {
public:
    VdirItem(VdirCollection* owner, StoreFolderKind kind, QString path, QList<VdirLine> lines)
        : owner_(owner), kind_(kind), path_(std::move(path)), lines_(std::move(lines))
    {
        locate();
        read();
    }

    bool isKind(StoreItemKind kind) const override
    {
        if (begin_ < 0) return false;
        switch (kind_) {
        case StoreFolderKind::Contacts: {
            // A group card (KIND:group) is no contact.
            const int k = find("KIND", vdirAny);
            const int x = find("X-ADDRESSBOOKSERVER-KIND", vdirAny);
            const bool group = (k >= 0 && lines_[k].value.trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) ||
                               (x >= 0 && lines_[x].value.trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0);
            return kind == StoreItemKind::Contact && !group;
        }
        case StoreFolderKind::Tasks: return kind == StoreItemKind::Task;
        case StoreFolderKind::Calendar: return kind == StoreItemKind::Appointment;
        case StoreFolderKind::Notes: return kind == StoreItemKind::Note;
        }
        return false;
    }

    QVariant property(const QString& name) const override
    {
        if (name == QLatin1String("Subject") && kind_ == StoreFolderKind::Notes)
            return values_.value(QStringLiteral("Body")).toString().section(QLatin1Char('\n'), 0, 0);
        const auto it = values_.constFind(name);
        if (it != values_.constEnd()) return *it;
        return known().contains(name) ? QVariant(QString()) : QVariant();
    }

    bool setProperty(const QString& name, const QVariant& value) override
    {
        if (!known().contains(name) || name == QLatin1String("LastModificationTime") ||
            name == QLatin1String("CreationTime"))
            return false;
        if (dates().contains(name)) {
            const QDateTime t = value.toDateTime();
            if (value.isValid() && !t.isValid()) return false;
        }
        values_.insert(name, value);
        dirty_.insert(name);
        return true;
    }

    bool save() override;

    const QString& path() const { return path_; }
    bool recurring() const { return find("RRULE", vdirAny) >= 0 || find("RECURRENCE-ID", vdirAny) >= 0; }
    bool stored = true;

private:
    static const QSet<QString>& dates()
    {
        static const QSet<QString> d{"Birthday", "Anniversary", "StartDate", "DueDate", "ReminderTime",
                                     "Start",    "End",         "LastModificationTime", "CreationTime"};
        return d;
    }
    const QSet<QString>& known() const
    {
        static const QSet<QString> contact = [] {
            QSet<QString> s{"Email1Address", "Email2Address", "Birthday", "Anniversary", "LastModificationTime",
                            "CreationTime"};
            for (const VdirSlot& slot : vdirContactSlots()) s.insert(QString::fromLatin1(slot.property));
            return s;
        }();
        static const QSet<QString> task{"Subject", "Body", "ReminderSoundFile", "StartDate", "DueDate",
                                        "ReminderTime", "PercentComplete", "ReminderSet", "LastModificationTime",
                                        "CreationTime"};
        static const QSet<QString> event{"Subject", "Body", "ReminderSoundFile", "AllDayEvent", "Start", "End",
                                         "ReminderMinutesBeforeStart", "ReminderSet", "LastModificationTime",
                                         "CreationTime"};
        static const QSet<QString> note{"Subject", "Body", "LastModificationTime", "CreationTime"};
        switch (kind_) {
        case StoreFolderKind::Contacts: return contact;
        case StoreFolderKind::Tasks: return task;
        case StoreFolderKind::Calendar: return event;
        case StoreFolderKind::Notes: return note;
        }
        return note;
    }

    // The main component's BEGIN and END lines and the alarm inside it.
    void locate()
    {
        begin_ = end_ = alarmBegin_ = alarmEnd_ = -1;
        const QByteArray main = vdirComponentOf(kind_);
        int depth = 0;
        for (int i = 0; i < lines_.size(); ++i) {
            const VdirLine& l = lines_[i];
            const QByteArray v = l.value.trimmed().toUpper().toLatin1();
            if (l.name == "BEGIN") {
                if (begin_ < 0 && v == main) {
                    begin_ = i;
                    depth = 0;
                } else if (begin_ >= 0 && end_ < 0) {
                    if (depth == 0 && v == "VALARM" && alarmBegin_ < 0) alarmBegin_ = i;
                    ++depth;
                }
            } else if (l.name == "END" && begin_ >= 0 && end_ < 0) {
                if (depth == 0 && v == main) end_ = i;
                else if (--depth == 0 && v == "VALARM" && alarmBegin_ >= 0 && alarmEnd_ < 0) alarmEnd_ = i;
            }
        }
        if (end_ < 0) begin_ = -1;
    }

    // The nth line of that name directly inside the main component that
    // match accepts; -1 when none.
    int find(const char* name, const std::function<bool(const VdirLine&)>& match, int nth = 0) const
    {
        if (begin_ < 0) return -1;
        int depth = 0;
        for (int i = begin_ + 1; i < end_; ++i) {
            const VdirLine& l = lines_[i];
            if (l.name == "BEGIN") ++depth;
            else if (l.name == "END") --depth;
            else if (depth == 0 && l.name == name && match(l) && nth-- == 0) return i;
        }
        return -1;
    }
    int findInAlarm(const char* name) const
    {
        for (int i = alarmBegin_ + 1; alarmBegin_ >= 0 && i < alarmEnd_; ++i)
            if (lines_[i].name == name) return i;
        return -1;
    }

    QString textOf(int at, int component) const
    {
        if (at < 0) return {};
        if (component < 0) return VcardCodec::unescapedText(lines_[at].value);
        const QStringList parts = VcardCodec::structuredParts(lines_[at].value);
        if (lines_[at].name == "ADR") {
            QStringList filled;
            for (const QString& p : parts)
                if (!p.trimmed().isEmpty()) filled << p.trimmed();
            return filled.join(QLatin1Char(' '));
        }
        return parts.value(component);
    }
    QVariant momentOf(int at) const
    {
        if (at < 0) return StoreNoDate();
        const QDateTime t = vdirMoment(lines_[at]);
        return t.isValid() ? t : StoreNoDate();
    }

    void read()
    {
        if (begin_ < 0) return;
        if (kind_ == StoreFolderKind::Contacts) {
            for (const VdirSlot& s : vdirContactSlots())
                values_.insert(QString::fromLatin1(s.property), textOf(find(s.name, s.match), s.component));
            values_.insert(QStringLiteral("Email1Address"), textOf(find("EMAIL", vdirAny, 0), -1).trimmed());
            values_.insert(QStringLiteral("Email2Address"), textOf(find("EMAIL", vdirAny, 1), -1).trimmed());
            values_.insert(QStringLiteral("Birthday"), momentOf(find("BDAY", vdirAny)));
            int a = find("ANNIVERSARY", vdirAny);
            if (a < 0) a = find("X-ANNIVERSARY", vdirAny);
            values_.insert(QStringLiteral("Anniversary"), momentOf(a));
            if (values_.value(QStringLiteral("Spouse")).toString().isEmpty()) {
                const int r = find("RELATED", vdirTyped("SPOUSE"));
                if (r >= 0) values_.insert(QStringLiteral("Spouse"), textOf(r, -1));
            }
            values_.insert(QStringLiteral("LastModificationTime"), momentOf(find("REV", vdirAny)));
            values_.insert(QStringLiteral("CreationTime"), momentOf(find("REV", vdirAny)));
            return;
        }
        for (const VdirSlot& s : vdirEntrySlots())
            values_.insert(QString::fromLatin1(s.property), textOf(find(s.name, s.match), s.component));
        values_.insert(QStringLiteral("LastModificationTime"), momentOf(find("LAST-MODIFIED", vdirAny)));
        values_.insert(QStringLiteral("CreationTime"), momentOf(find("CREATED", vdirAny)));
        const bool alarm = alarmBegin_ >= 0;
        if (kind_ == StoreFolderKind::Tasks) {
            values_.insert(QStringLiteral("StartDate"), momentOf(find("DTSTART", vdirAny)));
            values_.insert(QStringLiteral("DueDate"), momentOf(find("DUE", vdirAny)));
            const int p = find("PERCENT-COMPLETE", vdirAny);
            int percent = p >= 0 ? lines_[p].value.trimmed().toInt() : 0;
            const int st = find("STATUS", vdirAny);
            if (p < 0 && st >= 0 && lines_[st].value.trimmed().compare(QLatin1String("COMPLETED"), Qt::CaseInsensitive) == 0)
                percent = 100;
            values_.insert(QStringLiteral("PercentComplete"), percent);
            values_.insert(QStringLiteral("ReminderSet"), alarm);
            // An alarm at a moment, or before the due date (else the start).
            QVariant at = StoreNoDate();
            const int trigger = findInAlarm("TRIGGER");
            if (trigger >= 0) {
                const VdirLine& t = lines_[trigger];
                if (vdirParam(t, "VALUE") == QLatin1String("DATE-TIME")) {
                    at = momentOf(trigger);
                } else {
                    const QDateTime base = vdirParam(t, "RELATED") == QLatin1String("END")
                                               ? values_.value(QStringLiteral("DueDate")).toDateTime()
                                               : values_.value(QStringLiteral("StartDate")).toDateTime();
                    if (!IsStoreNoDate(base)) at = base.addSecs(offsetSeconds(t.value));
                }
            }
            values_.insert(QStringLiteral("ReminderTime"), at);
        } else if (kind_ == StoreFolderKind::Calendar) {
            const int s = find("DTSTART", vdirAny);
            bool allDay = false;
            const QDateTime start = s >= 0 ? vdirMoment(lines_[s], &allDay) : QDateTime();
            QDateTime end;
            const int e = find("DTEND", vdirAny);
            const int d = find("DURATION", vdirAny);
            if (e >= 0) end = vdirMoment(lines_[e]);
            else if (d >= 0 && start.isValid()) end = start.addSecs(offsetSeconds(lines_[d].value));
            else if (start.isValid()) end = allDay ? start.addDays(1) : start;
            values_.insert(QStringLiteral("AllDayEvent"), allDay);
            values_.insert(QStringLiteral("Start"), start.isValid() ? start : StoreNoDate());
            values_.insert(QStringLiteral("End"), end.isValid() ? end : StoreNoDate());
            values_.insert(QStringLiteral("ReminderSet"), alarm);
            int minutes = 0;
            const int trigger = findInAlarm("TRIGGER");
            if (trigger >= 0 && vdirParam(lines_[trigger], "VALUE") != QLatin1String("DATE-TIME"))
                minutes = int(-offsetSeconds(lines_[trigger].value) / 60);
            values_.insert(QStringLiteral("ReminderMinutesBeforeStart"), minutes);
        }
    }

    // A DURATION value ("-PT15M", "P1D", "-P1DT2H") in seconds.
    static qint64 offsetSeconds(const QString& text)
    {
        QString v = text.trimmed().toUpper();
        int sign = 1;
        if (v.startsWith(QLatin1Char('-'))) {
            sign = -1;
            v.remove(0, 1);
        } else if (v.startsWith(QLatin1Char('+'))) {
            v.remove(0, 1);
        }
        if (!v.startsWith(QLatin1Char('P'))) return 0;
        qint64 total = 0, number = 0;
        for (const QChar c : v.mid(1)) {
            if (c.isDigit()) {
                number = number * 10 + c.digitValue();
                continue;
            }
            if (c == QLatin1Char('W')) total += number * 7 * 86400;
            else if (c == QLatin1Char('D')) total += number * 86400;
            else if (c == QLatin1Char('H')) total += number * 3600;
            else if (c == QLatin1Char('M')) total += number * 60;
            else if (c == QLatin1Char('S')) total += number;
            number = 0;
        }
        return sign * total;
    }

    // Puts a value into the line found at `at` (or a new one before END);
    // an empty value removes the line.
    void put(int at, const char* head, const QString& value, bool keepHead = true)
    {
        if (value.isEmpty()) {
            if (at >= 0) {
                lines_.removeAt(at);
                locate();
            }
            return;
        }
        QString h = QString::fromLatin1(head);
        if (at >= 0 && keepHead) h = lines_[at].text().section(QLatin1Char(':'), 0, 0);
        const VdirLine made = vdirMade(h, value);
        if (at >= 0) {
            lines_[at] = made;
        } else {
            lines_.insert(end_, made);
            locate();
        }
    }
    void putText(const char* name, const char* head, const QString& value,
                 const std::function<bool(const VdirLine&)>& match = vdirAny)
    {
        put(find(name, match), head, ICalWriter::escapedText(value));
    }
    // A moment: a DATE when dateOnly, else a local time.
    void putMoment(const char* name, const QVariant& value, bool dateOnly)
    {
        const QDateTime t = value.toDateTime();
        const int at = find(name, vdirAny);
        if (IsStoreNoDate(t)) {
            put(at, name, QString());
            return;
        }
        const QString head = QString::fromLatin1(name) + (dateOnly ? QStringLiteral(";VALUE=DATE") : QString());
        put(at, head.toLatin1().constData(), dateOnly ? t.toString(QStringLiteral("yyyyMMdd")) : vdirLocalText(t), false);
    }
    void putAlarm(bool on, const QString& trigger)
    {
        if (alarmBegin_ >= 0) {
            lines_.erase(lines_.begin() + alarmBegin_, lines_.begin() + alarmEnd_ + 1);
            locate();
        }
        if (!on || trigger.isEmpty()) return;
        const QStringList alarm{QStringLiteral("BEGIN:VALARM"), QStringLiteral("ACTION:DISPLAY"),
                                QStringLiteral("DESCRIPTION:") + ICalWriter::escapedText(text(QStringLiteral("Subject"))),
                                trigger, QStringLiteral("END:VALARM")};
        int at = end_;
        for (const QString& line : alarm) {
            const int colon = line.indexOf(QLatin1Char(':'));
            lines_.insert(at++, vdirMade(line.left(colon), line.mid(colon + 1)));
        }
        locate();
    }

    void apply();

    VdirCollection* owner_;
    StoreFolderKind kind_;
    QString path_;
    QList<VdirLine> lines_;
    int begin_ = -1, end_ = -1, alarmBegin_ = -1, alarmEnd_ = -1;
    QHash<QString, QVariant> values_;
    QSet<QString> dirty_;
    friend class VdirCollection;
};

void VdirItem::apply()
{
    auto changed = [this](const char* p) { return dirty_.contains(QString::fromLatin1(p)); };
    if (kind_ == StoreFolderKind::Contacts) {
        for (const VdirSlot& s : vdirContactSlots()) {
            if (!changed(s.property) || s.component >= 0) continue;
            putText(s.name, s.head, text(QString::fromLatin1(s.property)), s.match);
        }
        if (changed("LastName") || changed("FirstName") || find("N", vdirAny) < 0) {
            const int at = find("N", vdirAny);
            QStringList parts = at >= 0 ? VcardCodec::structuredParts(lines_[at].value) : QStringList();
            while (parts.size() < 5) parts << QString();
            parts[0] = text(QStringLiteral("LastName"));
            parts[1] = text(QStringLiteral("FirstName"));
            for (QString& p : parts) p = ICalWriter::escapedText(p);
            const VdirLine made = vdirMade(at >= 0 ? lines_[at].text().section(QLatin1Char(':'), 0, 0) : QStringLiteral("N"),
                                           parts.join(QLatin1Char(';')));
            if (at >= 0) lines_[at] = made;
            else {
                lines_.insert(end_, made);
                locate();
            }
        }
        if (changed("CompanyName")) {
            const int at = find("ORG", vdirAny);
            QStringList parts = at >= 0 ? VcardCodec::structuredParts(lines_[at].value) : QStringList{QString()};
            parts[0] = text(QStringLiteral("CompanyName"));
            while (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
            const bool empty = parts.size() == 1 && parts[0].isEmpty();
            for (QString& p : parts) p = ICalWriter::escapedText(p);
            put(at, "ORG", empty ? QString() : parts.join(QLatin1Char(';')));
        }
        for (const char* p : {"HomeAddress", "BusinessAddress"}) {
            if (!changed(p)) continue;
            const VdirSlot* s = nullptr;
            for (const VdirSlot& slot : vdirContactSlots())
                if (qstrcmp(slot.property, p) == 0) s = &slot;
            const QString v = text(QString::fromLatin1(p));
            put(find(s->name, s->match), s->head, v.isEmpty() ? QString() : QStringLiteral(";;") + ICalWriter::escapedText(v) + QStringLiteral(";;;;"));
        }
        // E-mail addresses: the first and the second EMAIL line.
        if (changed("Email1Address")) putText("EMAIL", "EMAIL;TYPE=INTERNET", text(QStringLiteral("Email1Address")));
        if (changed("Email2Address")) {
            const int first = find("EMAIL", vdirAny, 0);
            const int second = find("EMAIL", vdirAny, 1);
            const QString v = text(QStringLiteral("Email2Address"));
            if (second >= 0 || first >= 0 || v.isEmpty()) put(second, "EMAIL;TYPE=INTERNET", ICalWriter::escapedText(v));
            else {
                // A second address without a first one: the first stays empty.
                put(-1, "EMAIL;TYPE=INTERNET", ICalWriter::escapedText(v));
            }
        }
        if (changed("Birthday")) {
            const QDateTime t = values_.value(QStringLiteral("Birthday")).toDateTime();
            put(find("BDAY", vdirAny), "BDAY", IsStoreNoDate(t) ? QString() : t.toString(QStringLiteral("yyyy-MM-dd")), false);
        }
        if (changed("Anniversary")) {
            const QDateTime t = values_.value(QStringLiteral("Anniversary")).toDateTime();
            int at = find("ANNIVERSARY", vdirAny);
            const char* name = "ANNIVERSARY";
            if (at < 0) {
                at = find("X-ANNIVERSARY", vdirAny);
                name = "X-ANNIVERSARY";
            }
            put(at, name, IsStoreNoDate(t) ? QString() : t.toString(QStringLiteral("yyyy-MM-dd")), false);
        }
        if (find("FN", vdirAny) < 0) put(-1, "FN", ICalWriter::escapedText(text(QStringLiteral("Subject"))));
        put(find("REV", vdirAny), "REV", vdirUtcText(values_.value(QStringLiteral("LastModificationTime")).toDateTime()), false);
        return;
    }
    for (const VdirSlot& s : vdirEntrySlots())
        if (changed(s.property)) putText(s.name, s.head, text(QString::fromLatin1(s.property)));
    if (kind_ == StoreFolderKind::Notes && changed("Body"))
        putText("SUMMARY", "SUMMARY", text(QStringLiteral("Body")).section(QLatin1Char('\n'), 0, 0));
    if (kind_ == StoreFolderKind::Tasks) {
        auto dateOnly = [](const QVariant& v) { return v.toDateTime().time() == QTime(0, 0); };
        const QVariant start = values_.value(QStringLiteral("StartDate"));
        const QVariant due = values_.value(QStringLiteral("DueDate"));
        // DTSTART and DUE share one value type.
        const bool days = (IsStoreNoDate(start.toDateTime()) || dateOnly(start)) && (IsStoreNoDate(due.toDateTime()) || dateOnly(due));
        if (changed("StartDate") || changed("DueDate")) {
            putMoment("DTSTART", start, days);
            putMoment("DUE", due, days);
        }
        if (changed("PercentComplete")) {
            const int percent = values_.value(QStringLiteral("PercentComplete")).toInt();
            put(find("PERCENT-COMPLETE", vdirAny), "PERCENT-COMPLETE", QString::number(percent), false);
            put(find("STATUS", vdirAny), "STATUS",
                percent >= 100 ? QStringLiteral("COMPLETED") : percent > 0 ? QStringLiteral("IN-PROCESS") : QStringLiteral("NEEDS-ACTION"),
                false);
            const int done = find("COMPLETED", vdirAny);
            if (percent >= 100 && done < 0) put(-1, "COMPLETED", vdirUtcText(vdirNow()), false);
            else if (percent < 100 && done >= 0) put(done, "COMPLETED", QString());
        }
        if (changed("ReminderSet") || changed("ReminderTime")) {
            const QDateTime at = values_.value(QStringLiteral("ReminderTime")).toDateTime();
            const bool on = values_.value(QStringLiteral("ReminderSet")).toBool() && !IsStoreNoDate(at);
            putAlarm(on, QStringLiteral("TRIGGER;VALUE=DATE-TIME:") + vdirUtcText(at));
        }
    } else if (kind_ == StoreFolderKind::Calendar) {
        const bool allDay = values_.value(QStringLiteral("AllDayEvent")).toBool();
        if (changed("Start") || changed("End") || changed("AllDayEvent")) {
            putMoment("DTSTART", values_.value(QStringLiteral("Start")), allDay);
            QDateTime end = values_.value(QStringLiteral("End")).toDateTime();
            // An all-day appointment ends at the start of the day after.
            if (allDay && end.isValid() && end.time() != QTime(0, 0)) end = QDateTime(end.date().addDays(1), QTime(0, 0));
            putMoment("DTEND", end, allDay);
            put(find("DURATION", vdirAny), "DURATION", QString());
        }
        if (changed("ReminderSet") || changed("ReminderMinutesBeforeStart")) {
            const int minutes = values_.value(QStringLiteral("ReminderMinutesBeforeStart")).toInt();
            putAlarm(values_.value(QStringLiteral("ReminderSet")).toBool(),
                     QStringLiteral("TRIGGER:-PT") + QString::number(qMax(minutes, 0)) + QLatin1Char('M'));
        }
    }
    const QDateTime modified = values_.value(QStringLiteral("LastModificationTime")).toDateTime();
    put(find("LAST-MODIFIED", vdirAny), "LAST-MODIFIED", vdirUtcText(modified), false);
    put(find("DTSTAMP", vdirAny), "DTSTAMP", vdirUtcText(modified), false);
    if (find("CREATED", vdirAny) < 0) put(-1, "CREATED", vdirUtcText(modified), false);
}

// ---- one collection -------------------------------------------------------------

class VdirCollection : public StoreFolder {
public:
    VdirCollection(QString dir, StoreFolderKind kind) : dir_(std::move(dir)), kind_(kind) {}

    // Reads every item file of the collection.
    void load()
    {
        const QString ext = kind_ == StoreFolderKind::Contacts ? QStringLiteral("*.vcf") : QStringLiteral("*.ics");
        const QStringList files = QDir(dir_).entryList({ext}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(dir_ + name);
            if (!f.open(QIODevice::ReadOnly)) {
                ++unreadable_;
                continue;
            }
            const QByteArray bytes = f.readAll();
            QList<VdirLine> lines;
            if (!parse(bytes, lines)) {
                qWarning().noquote() << QStringLiteral("sync: %1 does not parse; skipped").arg(dir_ + name);
                ++unreadable_;
                continue;
            }
            auto item = std::make_shared<VdirItem>(this, kind_, dir_ + name, lines);
            // A file of another kind (a task in a calendar, a group card)
            // is no item of this folder.
            if (item->begin_ < 0 || !item->isKind(vdirItemKindOf(kind_))) {
                ++unreadable_;
                continue;
            }
            // Recurring appointments have no row form: they are skipped.
            if (kind_ == StoreFolderKind::Calendar && item->recurring()) {
                ++unreadable_;
                continue;
            }
            items_.append(item);
        }
    }

    int count() override { return int(items_.size()); }
    StoreItemPtr item(int index) override
    {
        if (index < 1 || index > items_.size()) return {};
        return items_.at(index - 1);
    }
    StoreItemPtr find(const QString& property, const QString& value) override
    {
        for (const auto& i : items_)
            if (i->begin_ >= 0 && i->text(property) == value) return i;
        return {};
    }
    StoreItemPtr add() override
    {
        VdirCollection* target = whole_ ? whole_ : this;
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QStringList text;
        if (kind_ == StoreFolderKind::Contacts) {
            text << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:3.0") << QStringLiteral("UID:") + uid
                 << QStringLiteral("END:VCARD");
        } else {
            const QString c = QString::fromLatin1(vdirComponentOf(kind_));
            text << QStringLiteral("BEGIN:VCALENDAR") << QStringLiteral("VERSION:2.0")
                 << QStringLiteral("PRODID:-//Quillmarch//Quillmarch//ZH") << QStringLiteral("BEGIN:") + c
                 << QStringLiteral("UID:") + uid << QStringLiteral("END:") + c << QStringLiteral("END:VCALENDAR");
        }
        QList<VdirLine> lines;
        for (const QString& l : text) {
            const int colon = int(l.indexOf(QLatin1Char(':')));
            lines << vdirMade(l.left(colon), l.mid(colon + 1));
        }
        const QString ext = kind_ == StoreFolderKind::Contacts ? QStringLiteral(".vcf") : QStringLiteral(".ics");
        auto item = std::make_shared<VdirItem>(target, kind_, target->dir_ + uid + ext, lines);
        item->stored = false;
        return item;
    }
    std::unique_ptr<StoreFolder> restrict(const QDateTime& endAfter, const QDateTime& startBefore) override
    {
        if (kind_ != StoreFolderKind::Calendar) return {};
        auto view = std::make_unique<VdirCollection>(dir_, kind_);
        view->whole_ = this;
        for (const auto& i : items_) {
            if (i->moment(QStringLiteral("End")) > endAfter && i->moment(QStringLiteral("Start")) < startBefore)
                view->items_.append(i);
        }
        std::stable_sort(view->items_.begin(), view->items_.end(), [](const auto& a, const auto& b) {
            return a->moment(QStringLiteral("Start")) < b->moment(QStringLiteral("Start"));
        });
        return view;
    }
    int unreadable() const override { return unreadable_; }

    void stored(const std::shared_ptr<VdirItem>& item) { items_.append(item); }

private:
    // The lines of a well-formed file: UTF-8, BEGIN and END balanced, one
    // outer VCARD (contacts) or VCALENDAR (the others).
    bool parse(const QByteArray& bytes, QList<VdirLine>& out) const
    {
        if (!VcardCodec::isUtf8Text(bytes)) return false;
        const QList<VcardCodec::ContentLine> lines = VcardCodec::contentLines(bytes);
        QList<QByteArray> open;
        bool closed = false;
        const QByteArray outer = kind_ == StoreFolderKind::Contacts ? "VCARD" : "VCALENDAR";
        for (const VcardCodec::ContentLine& c : lines) {
            VdirLine l;
            l.name = c.name;
            l.params = c.params;
            l.value = QString::fromUtf8(c.value);
            l.raw = c.raw;
            const QByteArray v = c.value.trimmed().toUpper();
            if (closed) return false; // anything after the outer END
            if (c.name == "BEGIN") {
                if (open.isEmpty() && v != outer) return false;
                open << v;
            } else if (c.name == "END") {
                if (open.isEmpty() || open.last() != v) return false;
                open.removeLast();
                closed = open.isEmpty();
            } else if (open.isEmpty()) {
                return false;
            }
            out << l;
        }
        return closed;
    }
    static StoreItemKind vdirItemKindOf(StoreFolderKind kind)
    {
        switch (kind) {
        case StoreFolderKind::Contacts: return StoreItemKind::Contact;
        case StoreFolderKind::Tasks: return StoreItemKind::Task;
        case StoreFolderKind::Calendar: return StoreItemKind::Appointment;
        case StoreFolderKind::Notes: return StoreItemKind::Note;
        }
        return StoreItemKind::Contact;
    }

    QString dir_;
    StoreFolderKind kind_;
    QVector<std::shared_ptr<VdirItem>> items_;
    int unreadable_ = 0;
    VdirCollection* whole_ = nullptr;
    friend class VdirItem;
};

bool VdirItem::save()
{
    if (begin_ < 0) return false;
    values_.insert(QStringLiteral("LastModificationTime"), vdirNow());
    apply();
    QByteArray bytes;
    for (const VdirLine& l : lines_) bytes += ICalWriter::foldedContentLine(l.text());
    QString error;
    if (!SafeWrite::wholeFile(path_, bytes, &error)) {
        qWarning().noquote() << QStringLiteral("sync: cannot write %1: %2").arg(path_, error);
        return false;
    }
    dirty_.clear();
    if (!stored) {
        stored = true;
        owner_->stored(shared_from_this());
    }
    return true;
}

// ---- the store -------------------------------------------------------------------

VdirItemStore::VdirItemStore(const QString& folder) : folder_(folder)
{
    if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

QString VdirItemStore::configuredFolder()
{
    IniFile ini(ConfigIniPath());
    QString folder = ini.readString(QStringLiteral("SYNC"), QStringLiteral("StoreFolder")).trimmed();
    if (folder.isEmpty()) folder = AppDir() + QStringLiteral("pim/");
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool VdirItemStore::isDefaultFolder(const QString& folder)
{
    return QDir::cleanPath(folder) == QDir::cleanPath(AppDir() + QStringLiteral("pim"));
}

QString VdirItemStore::collectionName(StoreFolderKind kind)
{
    switch (kind) {
    case StoreFolderKind::Contacts: return QStringLiteral("contacts");
    case StoreFolderKind::Tasks: return QStringLiteral("tasks");
    case StoreFolderKind::Calendar: return QStringLiteral("calendar");
    case StoreFolderKind::Notes: return QStringLiteral("notes");
    }
    return {};
}

std::unique_ptr<StoreFolder> VdirItemStore::openDefaultFolder(StoreFolderKind kind)
{
    // The program's own folder is made on first use; one the user named
    // must be there.
    if (isDefaultFolder(folder_)) SafeWrite::makeFolder(folder_);
    if (!QFileInfo(folder_).isDir()) {
        qWarning().noquote() << QStringLiteral("sync: the store folder %1 does not exist").arg(folder_);
        return {};
    }
    const QString dir = folder_ + collectionName(kind) + QLatin1Char('/');
    if (!QFileInfo(dir).isDir() && !SafeWrite::makeFolder(dir)) {
        qWarning().noquote() << QStringLiteral("sync: cannot make %1").arg(dir);
        return {};
    }
    auto folder = std::make_unique<VdirCollection>(dir, kind);
    folder->load();
    return folder;
}
