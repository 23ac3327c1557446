#include <limits>
#include "exchange/VdirItem.h"
#include "exchange/VdirLines.h"

#include "exchange/ICalWriter.h"
#include "exchange/RruleReader.h"
#include "exchange/VcardCodec.h"
#include "exchange/VcardFieldMap.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/SafeWrite.h"
#include "platform/SystemErrorText.h"

#include <QDebug>
#include <algorithm>
#include <QFile>
#include <QTimeZone>


// ---- reading -----------------------------------------------------------------

VdirItem::VdirItem(StoreFolderKind kind, QString dir, FileStamp file)
    : kind_(kind), dir_(std::move(dir)), file_(std::move(file)), lines_(std::make_unique<Lines>())
{
}

VdirItem::~VdirItem() = default;

std::shared_ptr<VdirItem> VdirItem::made(StoreFolderKind kind, const QString& dir, const QString& file,
                                         const QString& uid)
{
    FileStamp f;
    f.name = file;
    auto item = std::make_shared<VdirItem>(kind, dir, f);
    item->stored_ = false;
    item->newUid_ = uid;
    QStringList text;
    if (kind == StoreFolderKind::Contacts) {
        text << QStringLiteral("BEGIN:VCARD") << QStringLiteral("VERSION:3.0") << QStringLiteral("UID:") + uid
             << QStringLiteral("END:VCARD");
    } else {
        const QString c = QString::fromLatin1(vdirComponentOf(kind));
        text << QStringLiteral("BEGIN:VCALENDAR") << QStringLiteral("VERSION:2.0")
             << QStringLiteral("PRODID:-//Quillmarch//Quillmarch//ZH") << QStringLiteral("BEGIN:") + c
             << QStringLiteral("UID:") + uid << QStringLiteral("END:") + c << QStringLiteral("END:VCALENDAR");
    }
    for (const QString& l : text) {
        const int colon = int(l.indexOf(QLatin1Char(':')));
        item->lines_->list << vdirMade(l.left(colon), l.mid(colon + 1));
    }
    item->read_ = true;
    item->locate();
    item->read();
    return item;
}

void VdirItem::ensure() const
{
    if (read_) return;
    read_ = true;
    QFile f(dir_ + file_.name);
    if (!f.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("无法读取");
        return;
    }
    parse(f.readAll());
    if (!problem_.isEmpty()) {
        qWarning().noquote() << QStringLiteral("sync: %1 skipped: %2").arg(dir_ + file_.name, problem_);
        lines_->list.clear();
        lines_->begin = -1;
        return;
    }
    read();
}

// The lines of a well-formed file: UTF-8, BEGIN and END balanced (or cut
// at the file's end), one outer VCARD (contacts) or VCALENDAR (the others)
// holding an item of the kind. A contacts file is split into cards as the
// vCard import splits it (a BEGIN:VCARD outside an AGENT value ends the
// card before it, which gets its END); its item is its first card that
// holds a name or a value, the others are named.
void VdirItem::parse(const QByteArray& bytes) const
{
    QList<VcardCodec::ContentLine> content = VcardCodec::contentLines(bytes);
    // UTF-8 once unfolded: a fold may fall inside a character's bytes. A
    // card in code page 936 is read as the vCard import reads it.
    QList<bool> recoded(content.size(), false);
    const bool utf8 = std::all_of(content.cbegin(), content.cend(),
                                  [](const VcardCodec::ContentLine& c) { return VcardCodec::isUtf8Text(c.raw); });
    if (!utf8 && (kind_ != StoreFolderKind::Contacts || !vdirRecodedCard(content, recoded))) {
        problem_ = QStringLiteral("不是 UTF-8 文本");
        return;
    }
    const bool cards = kind_ == StoreFolderKind::Contacts;
    const QList<VcardCodec::CardSpan> spans
        = cards ? VcardCodec::closeCards(content, recoded) : QList<VcardCodec::CardSpan>();
    QList<QByteArray> open;
    bool closed = false;
    const QByteArray outer = cards ? "VCARD" : "VCALENDAR";
    for (qsizetype i = 0; i < content.size(); ++i) {
        const VcardCodec::ContentLine& c = content[i];
        VdirLine l;
        if (recoded[i]) l.made = QString::fromUtf8(c.raw);
        l.name = c.name;
        l.params = c.params;
        l.value = QString::fromUtf8(c.value);
        l.raw = c.raw;
        l.folded = c.folded;
        l.headText = QString::fromUtf8(c.head);
        const QByteArray v = c.value.trimmed().toUpper();
        // A calendar file holds one calendar; a card file may hold more
        // cards, and an END:VCARD between them is left as it is.
        bool fine = !closed || cards;
        if (fine && c.name == "BEGIN") {
            fine = !open.isEmpty() || v == outer;
            open << v;
        } else if (fine && c.name == "END") {
            fine = (!open.isEmpty() && open.last() == v) || (cards && open.isEmpty() && v == outer);
            if (fine && !open.isEmpty()) {
                open.removeLast();
                closed = open.isEmpty();
            }
        } else if (fine) {
            fine = !open.isEmpty();
        }
        if (!fine) {
            problem_ = QStringLiteral("格式错误");
            return;
        }
        lines_->list << l;
    }
    // A file cut before its END (the rest lost in a copy) holds what was
    // read: the END lines come where the file ends, and are written once the
    // item is saved.
    if ((!closed || (cards && !open.isEmpty())) && (open.isEmpty() || open.first() != outer)) {
        problem_ = QStringLiteral("格式错误");
        return;
    }
    QStringList missing;
    while (!open.isEmpty()) {
        missing << QStringLiteral("END:") + QString::fromLatin1(open.last());
        lines_->list << vdirMade(QStringLiteral("END"), QString::fromLatin1(open.takeLast()));
    }
    if (cards) {
        pickCard(content, spans);
        if (!problem_.isEmpty()) return;
    } else if (!missing.isEmpty()) {
        // A calendar item cut before its own end is not whole: it is left
        // as it is. A file that lost only its last END is read.
        if (missing.size() > 1) {
            problem_ = QStringLiteral("文件不完整：缺少 ") + missing.join(QStringLiteral("、"));
            return;
        }
        note(QStringLiteral("文件缺少 END:VCALENDAR，已读到文件末尾"));
    }
    locate();
    if (lines_->begin < 0) {
        problem_ = vdirKindText(kind_);
        return;
    }
    if (kind_ != StoreFolderKind::Contacts) {
        // Times in a zone nothing defines are not taken as local ones.
        QList<QByteArray> raw;
        for (const VdirLine& l : std::as_const(lines_->list)) raw << l.raw;
        lines_->zones.read(raw);
        for (const VdirLine& l : std::as_const(lines_->list)) {
            const QString id = l.headText.contains(QLatin1String("TZID"), Qt::CaseInsensitive) ? vdirRawParam(l, "TZID") : QString();
            if (!id.isEmpty() && !lines_->zones.zone(id).isValid()) {
                problem_ = QStringLiteral("时区未定义：") + id;
                return;
            }
        }
    }
    if (kind_ == StoreFolderKind::Contacts) {
        // A group card (KIND:group) is no contact.
        for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"}) {
            const int k = find(name, vdirAny);
            if (k >= 0 && lines_->list[k].value.trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) {
                problem_ = QStringLiteral("联系人组");
                return;
            }
        }
    }
    // Recurring to-dos have no row form (one tick would complete the whole
    // series); recurring appointments are read as a series where the
    // schedule's repeat rules hold them.
    const bool recurs = find("RRULE", vdirAny) >= 0 || find("RECURRENCE-ID", vdirAny) >= 0 || find("RDATE", vdirAny) >= 0;
    if (recurs && kind_ == StoreFolderKind::Tasks) problem_ = QStringLiteral("重复任务不同步");
    if (problem_.isEmpty() && kind_ != StoreFolderKind::Contacts) checkDates();
    if (problem_.isEmpty() && kind_ == StoreFolderKind::Calendar) readSeries();
    if (problem_.isEmpty() && kind_ != StoreFolderKind::Contacts) nameOthers();
}

// A calendar item's dates that cannot be read: an appointment needs its
// start, and no date line of an item is taken when its value is no date
// (30 February, month 13, hour 25): the item is left as it is.
void VdirItem::checkDates() const
{
    const Lines& L = *lines_;
    const bool event = kind_ == StoreFolderKind::Calendar;
    if (event && find("DTSTART", vdirAny) < 0) {
        problem_ = QStringLiteral("没有开始时间（DTSTART）");
        return;
    }
    struct Named {
        const char* name;
        const char* shown;
    };
    for (const Named& n : {Named{"DTSTART", "开始时间"}, Named{"DTEND", "结束时间"}, Named{"DUE", "截止时间"}}) {
        const int at = find(n.name, vdirAny);
        if (at >= 0 && !vdirMoment(L.list[at], L.zones).isValid()) {
            problem_ = QStringLiteral("%1“%2”无法识别").arg(QString::fromUtf8(n.shown), L.list[at].value.trimmed());
            return;
        }
    }
}

// An appointment's recurrence: a series the schedule's repeat rules hold
// (its rule and the dates left out), else why it cannot take part.
void VdirItem::readSeries() const
{
    Lines& L = *lines_;
    // An occurrence changed on its own: a component with RECURRENCE-ID
    // beside the series (or in its place).
    bool changedAlone = false;
    for (const VdirLine& l : std::as_const(L.list)) changedAlone = changedAlone || l.name == "RECURRENCE-ID";
    if (changedAlone) {
        problem_ = QStringLiteral("重复日程中有单独修改过的一次，不同步");
        return;
    }
    if (find("RDATE", vdirAny) >= 0) {
        problem_ = QStringLiteral("重复日程有另加的日期，不同步");
        return;
    }
    if (find("EXRULE", vdirAny) >= 0) {
        problem_ = QStringLiteral("重复日程有排除规则（EXRULE），不同步");
        return;
    }
    const int r = find("RRULE", vdirAny);
    if (r < 0) return;
    if (find("RRULE", vdirAny, 1) >= 0) {
        problem_ = QStringLiteral("重复日程有多条重复规则，不同步");
        return;
    }
    const int s = find("DTSTART", vdirAny);
    bool allDay = false;
    const QDateTime local = s >= 0 ? vdirMoment(L.list[s], L.zones, &allDay) : QDateTime();
    QDateTime wall;
    CalendarZone zone;
    if (s >= 0) {
        const VdirForm form = vdirFormOf(L.list[s], L.zones);
        zone = form.kind == VdirForm::Utc ? L.zones.zone(QStringLiteral("UTC")) : form.zone;
        QString v = L.list[s].value.trimmed().remove(QLatin1Char('-')).remove(QLatin1Char(':'));
        if (v.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)) v.chop(1);
        wall = allDay ? local : QDateTime::fromString(v.left(15), QStringLiteral("yyyyMMddTHHmmss"));
    }
    const RruleReading reading = RruleReader::read(L.list[r].value, wall, zone, local, allDay);
    if (!reading.refusal.isEmpty()) {
        problem_ = QStringLiteral("重复日程不同步：") + reading.refusal;
        return;
    }
    L.series = RruleReader::recurrenceValue(reading.rule);
    // The dates left out (the machine's local days of the occurrences), as
    // RFC 5545 matches an EXDATE: a date-time leaves out the occurrence at
    // that very moment, a date the one on that day of DTSTART's zone; one
    // that meets no occurrence leaves nothing out.
    const QTime at = allDay ? QTime(0, 0) : local.time();
    QHash<QDate, QDate> byWallDay; // an occurrence's day in DTSTART's zone → its local date
    for (const QDate& d : std::as_const(reading.dates)) {
        const QDateTime when(d, at);
        byWallDay.insert((allDay || !zone.isValid() ? when : zone.toWall(when)).date(), d);
    }
    const QSet<QDate> ruleDays(reading.dates.cbegin(), reading.dates.cend());
    QSet<QDate> out;
    for (int n = 0, line; (line = find("EXDATE", vdirAny, n)) >= 0; ++n) {
        for (const QString& piece : L.list[line].value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            VdirLine one = L.list[line];
            one.value = piece;
            bool day = false;
            const QDateTime t = vdirMoment(one, L.zones, &day);
            if (!t.isValid()) continue;
            if (day) {
                if (const auto it = byWallDay.constFind(t.date()); it != byWallDay.constEnd()) out.insert(*it);
            } else if (ruleDays.contains(t.date()) && QDateTime(t.date(), at) == t) {
                out.insert(t.date());
            }
        }
    }
    QList<QDate> days(out.cbegin(), out.cend());
    std::sort(days.begin(), days.end());
    for (const QDate& d : std::as_const(days)) L.excluded << d;
}

// The RRULE and EXDATE lines of a series (none for an appointment that no
// longer repeats): the rule as the iCalendar export writes it, its UNTIL in
// UTC beside a start in a zone or in UTC, the dates left out in DTSTART's
// form.
void VdirItem::applySeries(const std::function<bool(const char*)>& changed)
{
    const QVariantMap recurrence = values_.value(QStringLiteral("Recurrence")).toMap();
    const bool repeats = !recurrence.isEmpty();
    if (!changed("Recurrence") && !changed("RecurrenceExceptions") &&
        !(repeats && (changed("Start") || changed("AllDayEvent"))))
        return;
    Lines& L = *lines_;
    for (int at; (at = find("EXDATE", vdirAny, repeats ? 1 : 0)) >= 0;) put(at, "EXDATE", QString());
    if (!repeats) {
        put(find("RRULE", vdirAny), "RRULE", QString());
        return;
    }
    const bool allDay = values_.value(QStringLiteral("AllDayEvent")).toBool();
    const QDateTime start = values_.value(QStringLiteral("Start")).toDateTime();
    const RepeatRule rule = RruleReader::ruleOf(recurrence);
    const QList<QDate> dates = rule.dates(start.date(), RepeatRule::MaxOccurrences, RepeatRule::WeekdayOrder::ByDate);
    // Beside a start in a zone or in UTC, the end goes in UTC.
    const QString localUntil = QStringLiteral("UNTIL=") + rule.rangeEnd.toString(QStringLiteral("yyyyMMdd")) +
                               QStringLiteral("T235959");
    auto ruleIn = [&](const RepeatRule& r, const QDate& first, const VdirForm& form) {
        QString text = ICalWriter::recurrenceRule(r, int(dates.size()), first, allDay);
        if (form.kind == VdirForm::Utc || form.kind == VdirForm::Zone)
            text.replace(localUntil, QStringLiteral("UNTIL=") + vdirUtcText(QDateTime(rule.rangeEnd, QTime(23, 59, 59))));
        return text;
    };
    int s = find("DTSTART", vdirAny);
    VdirForm form = s >= 0 ? vdirFormOf(L.list[s], L.zones) : VdirForm();
    QString written = ruleIn(rule, dates.value(0), form);
    if (!allDay && (form.kind == VdirForm::Utc || form.kind == VdirForm::Zone)) {
        // The rule counts the days of DTSTART's zone: where they are not the
        // program's days at the series' local time, the rule is said in the
        // zone's days (a weekday a day later there); where no rule of the
        // zone gives the program's dates (summer time changing on other
        // dates), the times go out in the machine's own zone.
        const CalendarZone zone = form.kind == VdirForm::Utc ? L.zones.zone(QStringLiteral("UTC")) : form.zone;
        auto gives = [&](const QString& text) {
            const RruleReading check = RruleReader::read(text, zone.toWall(start), zone, start, false);
            return check.refusal.isEmpty() && check.dates == dates;
        };
        const QDate wallFirst = zone.toWall(QDateTime(dates.value(0), start.time())).date();
        const int days = int(dates.value(0).daysTo(wallFirst));
        const QString moved = days == 0 ? QString() : ruleIn(RruleReader::movedByDays(rule, days), wallFirst, form);
        if (!gives(written) && !moved.isEmpty() && gives(moved)) {
            written = moved;
        } else if (!gives(written)) {
            for (const char* name : {"DTSTART", "DTEND"}) {
                const int at = find(name, vdirAny);
                if (at >= 0) putInMachineZone(at, name, vdirMoment(L.list[at], L.zones));
            }
            s = find("DTSTART", vdirAny);
            form = vdirFormOf(L.list[s], L.zones);
            written = ruleIn(rule, dates.value(0), form);
        }
    }
    put(find("RRULE", vdirAny), "RRULE", written, false);
    QStringList values;
    for (const QVariant& d : values_.value(QStringLiteral("RecurrenceExceptions")).toList())
        values << (allDay ? d.toDate().toString(QStringLiteral("yyyyMMdd"))
                          : vdirMomentText(QDateTime(d.toDate(), start.time()), form));
    QStringList head = s >= 0 ? VcardCodec::headParts(L.list[s].head()) : QStringList{QString()};
    head[0] = QStringLiteral("EXDATE");
    if (allDay && !head.contains(QStringLiteral("VALUE=DATE"), Qt::CaseInsensitive)) head << QStringLiteral("VALUE=DATE");
    put(find("EXDATE", vdirAny), head.join(QLatin1Char(';')).toLatin1().constData(), values.join(QLatin1Char(',')), false);
}

// The main component's BEGIN and END lines and the alarm inside it that is
// the reminder: the first component of the kind, or in a card file its card
// that is the item (Lines::card, counted among the cards at the top); the
// first alarm that shows or sounds (ACTION DISPLAY or AUDIO, or one that
// names no action). An alarm of another action (an e-mail) is no reminder:
// its lines stay as they are, whatever becomes of the reminder.
void VdirItem::locate() const
{
    Lines& L = *lines_;
    L.begin = L.end = L.alarmBegin = L.alarmEnd = -1;
    const QByteArray main = vdirComponentOf(kind_);
    const bool cards = kind_ == StoreFolderKind::Contacts;
    int depth = 0, top = 0, before = L.card, alarmAt = -1;
    bool reminds = true;
    for (int i = 0; i < L.list.size(); ++i) {
        const VdirLine& l = L.list[i];
        const QByteArray v = l.value.trimmed().toUpper().toLatin1();
        if (L.begin < 0 && cards && l.name == "END" && top > 0) --top;
        if (l.name == "BEGIN") {
            if (L.begin < 0 && v == main && (!cards || (top == 0 && before-- == 0))) {
                L.begin = i;
                depth = 0;
            } else if (L.begin < 0) {
                ++top;
            } else if (L.begin >= 0 && L.end < 0) {
                if (depth == 0 && v == "VALARM" && L.alarmBegin < 0) {
                    alarmAt = i;
                    reminds = true;
                }
                ++depth;
            }
        } else if (l.name == "END" && L.begin >= 0 && L.end < 0) {
            if (depth == 0 && v == main) {
                L.end = i;
            } else if (--depth == 0 && v == "VALARM" && alarmAt >= 0 && L.alarmBegin < 0 && reminds) {
                L.alarmBegin = alarmAt;
                L.alarmEnd = i;
            }
        } else if (depth == 1 && alarmAt >= 0 && L.alarmBegin < 0 && l.name == "ACTION") {
            const QByteArray action = l.value.trimmed().toUpper().toLatin1();
            reminds = action == "DISPLAY" || action == "AUDIO";
        }
    }
    if (L.end < 0) L.begin = -1;
}

// The nth line of that name directly inside the main component that match
// accepts; -1 when none.
int VdirItem::find(const char* name, const std::function<bool(const VdirLine&)>& match, int nth) const
{
    const Lines& L = *lines_;
    if (L.begin < 0) return -1;
    int depth = 0;
    for (int i = L.begin + 1; i < L.end; ++i) {
        const VdirLine& l = L.list[i];
        if (l.name == "BEGIN") ++depth;
        else if (l.name == "END") --depth;
        else if (depth == 0 && l.name == name && match(l) && nth-- == 0) return i;
    }
    return -1;
}

int VdirItem::findInAlarm(const char* name) const
{
    const Lines& L = *lines_;
    for (int i = L.alarmBegin + 1; L.alarmBegin >= 0 && i < L.alarmEnd; ++i)
        if (L.list[i].name == name) return i;
    return -1;
}

// The lines directly inside the card as the field map sees them, with
// their places in the file, how they are read and the line each slot takes.
struct VdirItem::Card {
    QList<VcardFieldMap::Line> lines;
    QList<int> at;
    VcardFieldMap::Form form;
    VcardFieldMap::Placement placed;
    int line(VcardFieldMap::Slot slot) const { return placed[slot] >= 0 ? at[placed[slot]] : -1; }
};

VdirItem::Card VdirItem::cardLines() const
{
    Card c;
    const Lines& L = *lines_;
    int depth = 0;
    for (int i = L.begin + 1; L.begin >= 0 && i < L.end; ++i) {
        const VdirLine& l = L.list[i];
        if (l.name == "BEGIN") ++depth;
        else if (l.name == "END") --depth;
        else if (depth == 0) {
            // A line left as read whose bytes are not UTF-8 (a damaged
            // value) is seen in its own bytes.
            QByteArray value = l.value.toUtf8();
            VcardCodec::ContentLine read;
            if (l.made.isEmpty() && !VcardCodec::isUtf8Text(l.raw) && VcardCodec::contentLine(l.raw, read)) value = read.value;
            c.lines << VcardFieldMap::Line{l.name, l.params, value, i + 1};
            c.at << i;
        }
    }
    c.form = VcardFieldMap::formOf(c.lines);
    c.placed = VcardFieldMap::place(c.lines);
    return c;
}

QString VdirItem::textOf(int at) const
{
    return at < 0 ? QString() : VcardCodec::unescapedText(lines_->list[at].value);
}

QVariant VdirItem::momentOf(int at) const
{
    if (at < 0) return StoreNoDate();
    const QDateTime t = vdirMoment(lines_->list[at], lines_->zones);
    return t.isValid() ? t : StoreNoDate();
}

void VdirItem::read() const
{
    const Lines& L = *lines_;
    if (L.begin < 0) return;
    if (kind_ == StoreFolderKind::Contacts) {
        const Card card = cardLines();
        for (const VcardFieldMap::Field& f : VcardFieldMap::fields()) {
            const int at = card.placed[f.slot];
            values_.insert(QString::fromLatin1(f.property),
                           at >= 0 ? VcardFieldMap::fieldText(card.lines[at], f.component, card.form) : QString());
        }
        // A card is named as the import names it (FN, N, ORG, 无姓名).
        values_.insert(QStringLiteral("Subject"),
                       VcardCodec::cardName(text(QStringLiteral("Subject")), text(QStringLiteral("LastName")),
                                            text(QStringLiteral("FirstName")), text(QStringLiteral("CompanyName"))));
        // A birthday the card marks as lunar is no Gregorian one.
        const int b = find("BDAY", vdirAny);
        const int lunar = find("BDAY", vdirLunarLine) >= 0 ? find("BDAY", vdirLunarLine) : find("X-ALTBDAY", vdirLunarLine);
        // A day as the card's reader takes it: one whose year the line
        // omits has none.
        auto day = [&L](int at) { return VcardCodec::dayValue(L.list[at].params, L.list[at].value.trimmed()); };
        auto dated = [this, &day](int at) {
            return at < 0 || day(at).startsWith(QLatin1String("--")) ? QVariant(StoreNoDate()) : momentOf(at);
        };
        values_.insert(QStringLiteral("Birthday"), b >= 0 && !vdirLunarLine(L.list[b]) ? dated(b) : QVariant(StoreNoDate()));
        values_.insert(QStringLiteral("LunarBirthday"), lunar >= 0 ? vdirDayText(L.list[lunar].value) : QString());
        int a = find("ANNIVERSARY", vdirAny);
        if (a < 0) a = find("X-ANNIVERSARY", vdirAny);
        values_.insert(QStringLiteral("Anniversary"), dated(a));
        // A day the card holds that no field can take is named, as the
        // import names it.
        auto unread = [this, &L, &day](int at, bool lunarDay) {
            note(VcardCodec::unreadableDay(L.list[at].name, day(at), lunarDay) + QStringLiteral("，未同步此项"));
        };
        if (b >= 0 && !vdirLunarLine(L.list[b])
            && IsStoreNoDate(values_.value(QStringLiteral("Birthday")).toDateTime()))
            unread(b, false);
        if (lunar >= 0 && values_.value(QStringLiteral("LunarBirthday")).toString().isEmpty()) unread(lunar, true);
        if (a >= 0 && IsStoreNoDate(values_.value(QStringLiteral("Anniversary")).toDateTime())) unread(a, false);
        for (const VcardContact::Note& n : VcardFieldMap::damaged(card.lines, card.form, QStringLiteral("未同步此项")))
            note(n.text);
        values_.insert(QStringLiteral("LastModificationTime"), momentOf(find("REV", vdirAny)));
        values_.insert(QStringLiteral("CreationTime"), momentOf(find("REV", vdirAny)));
        original_ = values_;
        return;
    }
    for (const VdirSlot& s : vdirEntrySlots()) {
        QString text = textOf(find(s.name, vdirAny));
        // A NUL byte is damage, never text.
        if (text.contains(QChar(0))) {
            text.remove(QChar(0));
            note(QStringLiteral("%1“%2”中有空字符（NUL），已去掉").arg(QString::fromLatin1(s.name), text.simplified().left(40)));
        }
        values_.insert(QString::fromLatin1(s.property), text);
    }
    if (kind_ == StoreFolderKind::Notes && stored_) {
        // A journal's text is its DESCRIPTION, which our notes begin with
        // their SUMMARY; a SUMMARY alone is the text, and one that is not
        // the description's first line (a title) is its first line.
        const QString summary = values_.value(QStringLiteral("Subject")).toString();
        const QString body = values_.value(QStringLiteral("Body")).toString();
        titled_ = body.trimmed().isEmpty() || (!summary.trimmed().isEmpty() &&
                                               summary.trimmed() != body.section(QLatin1Char('\n'), 0, 0).trimmed());
        if (titled_ && !summary.trimmed().isEmpty())
            values_.insert(QStringLiteral("Body"), body.trimmed().isEmpty() ? summary : summary + QLatin1Char('\n') + body);
    }
    values_.insert(QStringLiteral("LastModificationTime"), momentOf(find("LAST-MODIFIED", vdirAny)));
    values_.insert(QStringLiteral("CreationTime"), momentOf(find("CREATED", vdirAny)));
    const bool alarm = L.alarmBegin >= 0;
    if (kind_ == StoreFolderKind::Tasks) {
        values_.insert(QStringLiteral("StartDate"), momentOf(find("DTSTART", vdirAny)));
        values_.insert(QStringLiteral("DueDate"), momentOf(find("DUE", vdirAny)));
        // A start after the due date is taken as written, and said.
        const QDateTime start = values_.value(QStringLiteral("StartDate")).toDateTime();
        const QDateTime due = values_.value(QStringLiteral("DueDate")).toDateTime();
        if (!IsStoreNoDate(start) && !IsStoreNoDate(due) && start > due) {
            const QString f = start.time() == QTime(0, 0) && due.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                                                      : QStringLiteral("yyyy-MM-dd HH:mm");
            note(QStringLiteral("开始时间 %1 晚于截止时间 %2，按文件原样同步").arg(start.toString(f), due.toString(f)));
        }
        const int p = find("PERCENT-COMPLETE", vdirAny);
        int percent = p >= 0 ? L.list[p].value.trimmed().toInt() : 0;
        const int st = find("STATUS", vdirAny);
        if (p < 0 && st >= 0 && L.list[st].value.trimmed().compare(QLatin1String("COMPLETED"), Qt::CaseInsensitive) == 0)
            percent = 100;
        values_.insert(QStringLiteral("PercentComplete"), percent);
        // An alarm at a moment, or before the due date (else the start); one
        // whose trigger cannot be read, or counts from a date the task does
        // not have, sets none (its lines stay as they are).
        QVariant at = StoreNoDate();
        const int trigger = findInAlarm("TRIGGER");
        if (trigger >= 0) {
            const VdirLine& t = L.list[trigger];
            if (vdirParam(t, "VALUE") == QLatin1String("DATE-TIME")) {
                at = momentOf(trigger);
            } else {
                const QDateTime base = vdirParam(t, "RELATED") == QLatin1String("END")
                                           ? values_.value(QStringLiteral("DueDate")).toDateTime()
                                           : values_.value(QStringLiteral("StartDate")).toDateTime();
                bool readable = false;
                const qint64 secs = vdirSeconds(t.value, &readable);
                // An unreadable trigger counts as none; its line stays as it was.
                if (readable && !IsStoreNoDate(base)) at = base.addSecs(secs);
            }
        }
        values_.insert(QStringLiteral("ReminderTime"), at);
        values_.insert(QStringLiteral("ReminderSet"), alarm && !IsStoreNoDate(at.toDateTime()));
    } else if (kind_ == StoreFolderKind::Calendar) {
        const int s = find("DTSTART", vdirAny);
        bool allDay = false;
        const QDateTime start = s >= 0 ? vdirMoment(L.list[s], L.zones, &allDay) : QDateTime();
        QDateTime end;
        const int e = find("DTEND", vdirAny);
        const int d = find("DURATION", vdirAny);
        if (e >= 0) end = vdirMoment(L.list[e], L.zones);
        bool lasts = false;
        const qint64 length = d >= 0 && e < 0 ? vdirSeconds(L.list[d].value, &lasts) : 0;
        // A DURATION that cannot be read counts as none (its line stays).
        if (e < 0 && lasts && start.isValid()) end = start.addSecs(length);
        else if (e < 0 && start.isValid()) end = allDay ? start.addDays(1) : start;
        if (e < 0 && d >= 0 && !lasts)
            note(QStringLiteral("时长（DURATION）“%1”无法识别，结束时间按开始时间").arg(L.list[d].value.trimmed()));
        // An end before the start is taken as the editor takes it: at the
        // start (the file's line stays as it was).
        if (start.isValid() && end.isValid() && end < start) {
            const QString f = allDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm");
            note(QStringLiteral("结束时间 %1 早于开始时间 %2，结束时间按开始时间")
                     .arg(end.toString(f), start.toString(f)));
            end = allDay ? start.addDays(1) : start;
        }
        values_.insert(QStringLiteral("AllDayEvent"), allDay);
        values_.insert(QStringLiteral("Start"), start.isValid() ? start : StoreNoDate());
        values_.insert(QStringLiteral("End"), end.isValid() ? end : StoreNoDate());
        // A trigger counted from the start or the end is a lead from the
        // start (after it: below 0) and moves with the item; one at a moment
        // is a time point (ReminderTime) as well. An alarm is set only by a
        // trigger that was read.
        int minutes = 0;
        bool alarmSet = false;
        QVariant point = StoreNoDate();
        const int trigger = findInAlarm("TRIGGER");
        if (trigger >= 0) {
            const VdirLine& t = L.list[trigger];
            const bool moment = vdirParam(t, "VALUE") == QLatin1String("DATE-TIME");
            bool readable = true;
            const qint64 secs = moment ? 0 : vdirSeconds(t.value, &readable);
            QDateTime fires;
            // An unreadable trigger counts as none; its line stays as it was.
            if (!readable) {
            } else if (moment)
                fires = vdirMoment(t, L.zones);
            else if (vdirParam(t, "RELATED") == QLatin1String("END")) fires = end.isValid() ? end.addSecs(secs) : QDateTime();
            else
                fires = start.isValid() ? start.addSecs(secs) : QDateTime();
            const qint64 lead = fires.isValid() && start.isValid() ? fires.secsTo(start) / 60 : 0;
            // A lead beyond what the editor can hold is refused as well.
            if (fires.isValid() && qAbs(lead) <= std::numeric_limits<int>::max()) {
                if (moment) point = fires;
                alarmSet = moment || start.isValid();
                minutes = int(lead);
            }
        }
        values_.insert(QStringLiteral("ReminderSet"), alarm && alarmSet);
        values_.insert(QStringLiteral("ReminderMinutesBeforeStart"), minutes);
        values_.insert(QStringLiteral("ReminderTime"), point);
        values_.insert(QStringLiteral("Recurrence"), L.series);
        QVariantList excluded;
        for (const QDate& d : L.excluded) excluded << d;
        values_.insert(QStringLiteral("RecurrenceExceptions"), excluded);
    }
    original_ = values_;
}

QString VdirItem::problem() const
{
    ensure();
    return problem_;
}

QString VdirItem::uid() const
{
    if (!newUid_.isEmpty()) return newUid_;
    ensure();
    const int at = find("UID", vdirAny);
    const QString uid = at >= 0 ? lines_->list[at].value.trimmed() : QString();
    if (!uid.isEmpty()) return uid;
    // A file without a UID is named by its file.
    return file_.name.section(QLatin1Char('.'), 0, -2);
}

bool VdirItem::isKind(StoreItemKind kind) const
{
    ensure();
    if (lines_->begin < 0 || !problem_.isEmpty()) return false;
    switch (kind_) {
    case StoreFolderKind::Contacts: return kind == StoreItemKind::Contact;
    case StoreFolderKind::Tasks: return kind == StoreItemKind::Task;
    case StoreFolderKind::Calendar: return kind == StoreItemKind::Appointment;
    case StoreFolderKind::Notes: return kind == StoreItemKind::Note;
    }
    return false;
}

const QSet<QString>& VdirItem::known() const
{
    static const QSet<QString> contact = [] {
        QSet<QString> s{"Birthday", "LunarBirthday", "Anniversary", "LastModificationTime", "CreationTime"};
        for (const VcardFieldMap::Field& f : VcardFieldMap::fields()) s.insert(QString::fromLatin1(f.property));
        return s;
    }();
    static const QSet<QString> task{"Subject", "Body", "ReminderSoundFile", "StartDate", "DueDate",
                                    "ReminderTime", "PercentComplete", "ReminderSet", "LastModificationTime",
                                    "CreationTime"};
    static const QSet<QString> event{"Subject", "Body", "ReminderSoundFile", "AllDayEvent", "Start", "End",
                                     "ReminderMinutesBeforeStart", "ReminderTime", "ReminderSet",
                                     "LastModificationTime", "CreationTime", "Recurrence", "RecurrenceExceptions"};
    static const QSet<QString> note{"Subject", "Body", "LastModificationTime", "CreationTime"};
    switch (kind_) {
    case StoreFolderKind::Contacts: return contact;
    case StoreFolderKind::Tasks: return task;
    case StoreFolderKind::Calendar: return event;
    case StoreFolderKind::Notes: return note;
    }
    return note;
}

QVariant VdirItem::property(const QString& name) const
{
    ensure();
    if (name == QLatin1String("Subject") && kind_ == StoreFolderKind::Notes)
        return values_.value(QStringLiteral("Body")).toString().section(QLatin1Char('\n'), 0, 0);
    const auto it = values_.constFind(name);
    if (it != values_.constEnd()) return *it;
    return known().contains(name) ? QVariant(QString()) : QVariant();
}

bool VdirItem::setProperty(const QString& name, const QVariant& value)
{
    ensure();
    if (!problem_.isEmpty() || !known().contains(name) || name == QLatin1String("LastModificationTime") ||
        name == QLatin1String("CreationTime"))
        return false;
    if (vdirDates().contains(name) && value.isValid() && !value.toDateTime().isValid()) return false;
    values_.insert(name, value);
    // Only a value that differs from the file's is written.
    if (original_.contains(name) && vdirSame(name, original_.value(name), value)) dirty_.remove(name);
    else dirty_.insert(name);
    return true;
}

// ---- writing -------------------------------------------------------------------

// Puts a value into the line found at `at` (or a new one before END); an
// empty value removes the line. keepHead keeps the line's name and
// parameters as they were.
void VdirItem::put(int at, const QString& head, const QString& value, bool keepHead)
{
    Lines& L = *lines_;
    if (value.isEmpty()) {
        if (at >= 0) {
            L.list.removeAt(at);
            locate();
        }
        return;
    }
    QString h = head;
    if (at >= 0 && keepHead) h = L.list[at].head();
    // The value goes out as UTF-8 text: a 2.1 line's quoted-printable and
    // charset marks go with the old value.
    h = vdirHeadWithout(vdirHeadWithout(vdirHeadWithout(h, "ENCODING"), "CHARSET"), "QUOTED-PRINTABLE");
    const VdirLine made = vdirMade(h, value);
    if (at >= 0) {
        L.list[at] = made;
    } else {
        L.list.insert(L.end, made);
        locate();
    }
}

void VdirItem::putText(const char* name, const char* head, const QString& value,
                       const std::function<bool(const VdirLine&)>& match)
{
    put(find(name, match), head, ICalWriter::escapedText(value));
}

// A moment in the form its line has (a new line takes the sibling's form):
// a DATE when dateOnly, else a date-time in the line's zone, UTC or
// floating.
void VdirItem::putMoment(const char* name, const QDateTime& t, bool dateOnly, const char* sibling)
{
    const int at = find(name, vdirAny);
    if (IsStoreNoDate(t)) {
        put(at, name, QString());
        return;
    }
    const QString n = QString::fromLatin1(name);
    if (dateOnly) {
        const QString value = t.toString(QStringLiteral("yyyyMMdd"));
        if (at >= 0 && vdirFormOf(lines_->list[at], lines_->zones).kind == VdirForm::Date) put(at, name, value);
        else put(at, (n + QStringLiteral(";VALUE=DATE")).toLatin1().constData(), value, false);
        return;
    }
    // The form of the line, or of its sibling when it has none or held a DATE.
    const VdirLine* model = at >= 0 ? &lines_->list[at] : nullptr;
    if (!model || vdirFormOf(*model, lines_->zones).kind == VdirForm::Date) {
        const int s = sibling ? find(sibling, vdirAny) : -1;
        model = s >= 0 && vdirFormOf(lines_->list[s], lines_->zones).kind != VdirForm::Date ? &lines_->list[s] : nullptr;
    }
    if (!model && !stored_) {
        putInMachineZone(at, name, t);
        return;
    }
    if (!model) {
        put(at, name, t.toString(QStringLiteral("yyyyMMdd'T'HHmmss")), false);
        return;
    }
    QStringList head = VcardCodec::headParts(model->head());
    head[0] = n;
    // A DATE-TIME needs no VALUE parameter; one that says DATE goes.
    head.erase(std::remove_if(head.begin() + 1, head.end(),
                              [](const QString& p) { return p.compare(QLatin1String("VALUE=DATE"), Qt::CaseInsensitive) == 0; }),
               head.end());
    put(at, head.join(QLatin1Char(';')).toLatin1().constData(), vdirMomentText(t, vdirFormOf(*model, lines_->zones)), false);
}

// A moment of an item made here, in the machine's zone: its TZID (the
// file gets the zone's VTIMEZONE before its item), else in UTC. Other
// programs in other zones show the same instant.
void VdirItem::putInMachineZone(int at, const char* name, const QDateTime& t)
{
    Lines& L = *lines_;
    const CalendarZones::MachineZone machine = CalendarZones::machineZone();
    const CalendarZone zone = machine.tzid.isEmpty() ? CalendarZone() : L.zones.zone(machine.tzid);
    if (!zone.isValid()) {
        put(at, name, vdirUtcText(t), false);
        return;
    }
    bool defined = false;
    for (int i = 0; i < L.begin && !defined; ++i) defined = L.list[i].name == "TZID" && L.list[i].value == machine.tzid;
    if (!defined) {
        int before = L.begin;
        for (const QString& line : machine.block) {
            const int colon = int(line.indexOf(QLatin1Char(':')));
            L.list.insert(before++, vdirMade(line.left(colon), line.mid(colon + 1)));
        }
        locate();
        at = find(name, vdirAny);
    }
    put(at, QString::fromLatin1(name) + QStringLiteral(";TZID=") + machine.tzid,
        zone.toWall(t).toString(QStringLiteral("yyyyMMdd'T'HHmmss")), false);
}

// A contact's day (BDAY, ANNIVERSARY) in the form the line had.
void VdirItem::putDay(int at, const char* name, const QDateTime& t)
{
    if (IsStoreNoDate(t)) {
        put(at, name, QString());
        return;
    }
    const bool compact = at >= 0 && !lines_->list[at].value.contains(QLatin1Char('-'));
    // A day with its year: a mark that the year is omitted goes.
    put(at, at >= 0 ? vdirHeadWithout(lines_->list[at].head(), "X-APPLE-OMIT-YEAR") : QString::fromLatin1(name),
        t.toString(compact ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd")), false);
}

// The reminder: the first alarm's trigger changed, a new alarm when there is
// none, the first alarm removed when off. A lead (lead set) is written
// counted from the start; a time point keeps the form its trigger had
// (counted from base, the start or with relatedEnd the end) where base is
// given, else it is written as a moment.
void VdirItem::putTrigger(bool on, std::optional<qint64> lead, const QDateTime& absolute, const QDateTime& base,
                          bool relatedEnd)
{
    Lines& L = *lines_;
    if (!on) {
        if (L.alarmBegin >= 0) {
            L.list.erase(L.list.begin() + L.alarmBegin, L.list.begin() + L.alarmEnd + 1);
            locate();
        }
        return;
    }
    const QString relative = lead ? vdirDuration(-*lead) : QString();
    const int t = findInAlarm("TRIGGER");
    if (t >= 0) {
        const VdirLine& line = L.list[t];
        const bool moment = vdirParam(line, "VALUE") == QLatin1String("DATE-TIME");
        const bool toEnd = vdirParam(line, "RELATED") == QLatin1String("END");
        // A duration that says the same stays as it was written.
        bool readable = false;
        const qint64 was = moment ? 0 : vdirSeconds(line.value, &readable);
        if (lead) {
            if (readable && !toEnd && was == -*lead) return;
            // Keeps the line's other parameters when it was counted from the start.
            put(t, "TRIGGER", relative, !moment && !toEnd);
            return;
        }
        if (moment && absolute.isValid()) {
            put(t, "TRIGGER", vdirUtcText(absolute));
            return;
        }
        if (!moment && toEnd == relatedEnd && base.isValid() && absolute.isValid()) {
            if (!readable || was != base.secsTo(absolute)) put(t, "TRIGGER", vdirDuration(base.secsTo(absolute)));
            return;
        }
        put(t, "TRIGGER;VALUE=DATE-TIME", vdirUtcText(absolute), false);
        return;
    }
    if (L.alarmBegin >= 0) {
        // An alarm without a trigger: it gets ours.
        L.list.insert(L.alarmEnd, lead ? vdirMade(QStringLiteral("TRIGGER"), relative)
                                       : vdirMade(QStringLiteral("TRIGGER;VALUE=DATE-TIME"), vdirUtcText(absolute)));
        locate();
        return;
    }
    const QStringList alarm{QStringLiteral("BEGIN:VALARM"), QStringLiteral("ACTION:DISPLAY"),
                            QStringLiteral("DESCRIPTION:") + ICalWriter::escapedText(text(QStringLiteral("Subject"))),
                            lead ? QStringLiteral("TRIGGER:") + relative
                                 : QStringLiteral("TRIGGER;VALUE=DATE-TIME:") + vdirUtcText(absolute),
                            QStringLiteral("END:VALARM")};
    int at = L.end;
    for (const QString& line : alarm) {
        const int colon = int(line.indexOf(QLatin1Char(':')));
        L.list.insert(at++, vdirMade(line.left(colon), line.mid(colon + 1)));
    }
    locate();
}

// The card's lines that a changed field rewrites: each field in the line
// its slot took when the card was read (a new line for a slot without
// one); a line emptied goes once every field is in place, so the slots
// keep their lines while they are written.
void VdirItem::applyContactFields(const std::function<bool(const char*)>& changed)
{
    using Map = VcardFieldMap;
    Lines& L = *lines_;
    const Card card = cardLines();
    QList<int> gone;
    // A line of a changed field: its head without the quoted-printable and
    // charset marks (the value is written as UTF-8 text), a new line's head
    // as the slot gives it.
    auto write = [&](int at, Map::Slot slot, const QString& value) {
        if (value.isEmpty()) {
            if (at >= 0) gone << at;
            return;
        }
        put(at, at >= 0 ? L.list[at].head() : QString::fromLatin1(Map::newHead(slot)), value);
    };
    for (const Map::Field& f : Map::fields()) {
        if (!changed(f.property) || f.slot == Map::Name || f.slot == Map::Company || f.slot == Map::HomeAddress ||
            f.slot == Map::BusinessAddress)
            continue;
        int at = card.line(f.slot);
        // A spouse read from RELATED is written as X-SPOUSE.
        if (at >= 0 && L.list[at].name != Map::lineName(f.slot)) at = -1;
        const QString value = text(QString::fromLatin1(f.property));
        QString v = ICalWriter::escapedText(value);
        // A telephone number written as a "tel:" URI stays one.
        if (at >= 0 && L.list[at].name == "TEL" && L.list[at].value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            v = QStringLiteral("tel:") + value;
        write(at, f.slot, value.isEmpty() ? QString() : v);
    }
    if (changed("LastName") || changed("FirstName") || card.line(Map::Name) < 0) {
        const int at = card.line(Map::Name);
        QStringList parts = at >= 0 ? Map::partsOf(card.lines[card.placed[Map::Name]], card.form) : QStringList();
        while (parts.size() < 5) parts << QString();
        parts[0] = text(QStringLiteral("LastName"));
        parts[1] = text(QStringLiteral("FirstName"));
        for (QString& p : parts) p = ICalWriter::escapedText(p);
        write(at, Map::Name, parts.join(QLatin1Char(';')));
    }
    if (changed("CompanyName") || changed("Department")) {
        // The organisation, then its units ("部门" or "部门;科室"), each a
        // part of ORG.
        QStringList parts{text(QStringLiteral("CompanyName"))};
        if (!text(QStringLiteral("Department")).isEmpty()) parts += text(QStringLiteral("Department")).split(QLatin1Char(';'));
        const bool empty = parts.join(QString()).isEmpty();
        for (QString& p : parts) p = ICalWriter::escapedText(p);
        write(card.line(Map::Company), Map::Company, empty ? QString() : parts.join(QLatin1Char(';')));
    }
    for (const Map::Slot slot : {Map::HomeAddress, Map::BusinessAddress}) {
        const char* property = slot == Map::HomeAddress ? "HomeAddress" : "BusinessAddress";
        if (!changed(property)) continue;
        const int at = card.line(slot);
        const QStringList old = at >= 0 ? Map::partsOf(card.lines[card.placed[slot]], card.form) : QStringList();
        QStringList parts = Map::addressParts(old, text(QString::fromLatin1(property)));
        const bool empty = parts.join(QString()).trimmed().isEmpty();
        for (QString& p : parts) p = ICalWriter::escapedText(p);
        // A label of the old address would state it still: it goes, on the
        // line (LABEL=) and as a line of its own of the same place.
        if (at >= 0) {
            const QSet<QByteArray> place = VcardCodec::typesOf(L.list[at].params) & QSet<QByteArray>{"HOME", "WORK"};
            for (int i : card.at)
                if (L.list[i].name == "LABEL" && (VcardCodec::typesOf(L.list[i].params) & QSet<QByteArray>{"HOME", "WORK"}) == place)
                    gone << i;
        }
        if (empty) write(at, slot, QString());
        else put(at, at >= 0 ? vdirHeadWithout(L.list[at].head(), "LABEL") : QString::fromLatin1(Map::newHead(slot)),
                 parts.join(QLatin1Char(';')), false);
    }
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (const int at : std::as_const(gone)) L.list.removeAt(at);
    if (!gone.isEmpty()) locate();
}

void VdirItem::applyContact(const std::function<bool(const char*)>& changed)
{
    Lines& L = *lines_;
    applyContactFields(changed);
    if (changed("Birthday")) {
        const int at = find("BDAY", vdirAny);
        const QDateTime day = values_.value(QStringLiteral("Birthday")).toDateTime();
        // A BDAY the card marked lunar becomes a Gregorian one.
        if (at >= 0 && vdirLunarLine(L.list[at]) && !IsStoreNoDate(day)) put(at, "BDAY", day.toString(QStringLiteral("yyyy-MM-dd")), false);
        else if (at < 0 || !vdirLunarLine(L.list[at])) putDay(at, "BDAY", day);
    }
    if (changed("LunarBirthday")) {
        int at = find("X-ALTBDAY", vdirLunarLine);
        if (at < 0) at = find("BDAY", vdirLunarLine);
        const QString day = vdirDayText(text(QStringLiteral("LunarBirthday")));
        put(at, "X-ALTBDAY;CALSCALE=chinese", QString(day).remove(QLatin1Char('-')));
    }
    if (changed("Anniversary")) {
        int at = find("ANNIVERSARY", vdirAny);
        const char* name = "ANNIVERSARY";
        if (at < 0) {
            at = find("X-ANNIVERSARY", vdirAny);
            name = "X-ANNIVERSARY";
        }
        putDay(at, name, values_.value(QStringLiteral("Anniversary")).toDateTime());
    }
    // A card without FN gets its name, unless it is only the mark of none.
    if (find("FN", vdirAny) < 0 && (changed("Subject") || text(QStringLiteral("Subject")) != VcardCodec::kNoName))
        put(-1, "FN", ICalWriter::escapedText(text(QStringLiteral("Subject"))));
    put(find("REV", vdirAny), "REV", vdirUtcText(values_.value(QStringLiteral("LastModificationTime")).toDateTime()), false);
}

void VdirItem::applyTask(const std::function<bool(const char*)>& changed)
{
    const QDateTime start = values_.value(QStringLiteral("StartDate")).toDateTime();
    const QDateTime due = values_.value(QStringLiteral("DueDate")).toDateTime();
    if (changed("StartDate") || changed("DueDate")) {
        // DTSTART and DUE share one value type: days while both are days
        // and neither line holds a time.
        auto day = [](const QDateTime& t) { return IsStoreNoDate(t) || t.time() == QTime(0, 0); };
        auto timed = [this](const char* name) {
            const int at = find(name, vdirAny);
            return at >= 0 && vdirFormOf(lines_->list[at], lines_->zones).kind != VdirForm::Date;
        };
        const bool days = day(start) && day(due) && !timed("DTSTART") && !timed("DUE");
        putMoment("DTSTART", start, days, "DUE");
        putMoment("DUE", due, days, "DTSTART");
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
        // A trigger before the due date (or the start) keeps its base.
        const int t = findInAlarm("TRIGGER");
        const bool toEnd = t >= 0 && vdirParam(lines_->list[t], "RELATED") == QLatin1String("END");
        const QDateTime base = toEnd ? due : start;
        putTrigger(on, std::nullopt, at, IsStoreNoDate(base) ? QDateTime() : base, toEnd);
    }
}

void VdirItem::applyEvent(const std::function<bool(const char*)>& changed)
{
    const bool allDay = values_.value(QStringLiteral("AllDayEvent")).toBool();
    const QDateTime start = values_.value(QStringLiteral("Start")).toDateTime();
    if (changed("Start") || changed("End") || changed("AllDayEvent")) {
        QDateTime end = values_.value(QStringLiteral("End")).toDateTime();
        // An all-day appointment ends at the start of the day after.
        if (allDay && end.isValid() && end.time() != QTime(0, 0)) end = QDateTime(end.date().addDays(1), QTime(0, 0));
        putMoment("DTSTART", start, allDay, "DTEND");
        const int d = find("DURATION", vdirAny);
        const QDateTime oldStart = original_.value(QStringLiteral("Start")).toDateTime();
        const QDateTime oldEnd = original_.value(QStringLiteral("End")).toDateTime();
        const bool sameLength = oldStart.isValid() && oldEnd.isValid() && start.isValid() && end.isValid() &&
                                oldStart.secsTo(oldEnd) == start.secsTo(end) &&
                                original_.value(QStringLiteral("AllDayEvent")).toBool() == allDay;
        if (d >= 0 && find("DTEND", vdirAny) < 0 && sameLength) {
            // The length is as it was: its DURATION stays.
        } else {
            if (d >= 0) put(d, "DURATION", QString());
            putMoment("DTEND", end, allDay, "DTSTART");
        }
    }
    const QDateTime point = values_.value(QStringLiteral("ReminderTime")).toDateTime();
    const bool atPoint = !IsStoreNoDate(point) && point.isValid();
    const int t = findInAlarm("TRIGGER");
    const bool toEnd = t >= 0 && vdirParam(lines_->list[t], "RELATED") == QLatin1String("END")
        && vdirParam(lines_->list[t], "VALUE") != QLatin1String("DATE-TIME");
    const bool moved = changed("Start") || changed("End") || changed("AllDayEvent");
    // A time point counted from the start or the end is counted again when
    // they move, so it stays where it was and keeps its form; so is a lead
    // counted from the end (it stays tied to the end while the length holds).
    if (changed("ReminderSet") || changed("ReminderMinutesBeforeStart") || changed("ReminderTime")
        || ((atPoint || toEnd) && moved)) {
        // A time point (ReminderTime) keeps its trigger's form (a moment, or
        // counted from the start or the end), else the lead counted from
        // the start (or the end, where the trigger was).
        const bool on = values_.value(QStringLiteral("ReminderSet")).toBool();
        const QDateTime base = values_.value(toEnd ? QStringLiteral("End") : QStringLiteral("Start")).toDateTime();
        const qint64 lead = qint64(values_.value(QStringLiteral("ReminderMinutesBeforeStart")).toInt()) * 60;
        if (atPoint)
            putTrigger(on, std::nullopt, point, IsStoreNoDate(base) ? QDateTime() : base, toEnd);
        else if (toEnd && !IsStoreNoDate(base) && !IsStoreNoDate(start))
            putTrigger(on, std::nullopt, start.addSecs(-lead), base, true);
        else
            putTrigger(on, lead, QDateTime(), QDateTime(), false);
    }
    applySeries(changed);
}

void VdirItem::apply()
{
    auto changed = [this](const char* p) { return dirty_.contains(QString::fromLatin1(p)); };
    // An item without a UID gets the one it is known by (its file's name),
    // so the programs that list items by UID find it.
    if (find("UID", vdirAny) < 0) put(-1, "UID", uid(), false);
    if (kind_ == StoreFolderKind::Contacts) {
        applyContact(changed);
        return;
    }
    for (const VdirSlot& s : vdirEntrySlots())
        if (changed(s.property) && !(kind_ == StoreFolderKind::Notes && titled_ && qstrcmp(s.name, "DESCRIPTION") == 0))
            putText(s.name, s.head, text(QString::fromLatin1(s.property)), vdirAny);
    if (kind_ == StoreFolderKind::Notes && changed("Body")) {
        // The first line is the SUMMARY; a journal with a title of its own
        // keeps the rest as its description.
        const QString body = text(QStringLiteral("Body"));
        putText("SUMMARY", "SUMMARY", body.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')), vdirAny);
        if (titled_) putText("DESCRIPTION", "DESCRIPTION", body.section(QLatin1Char('\n'), 1), vdirAny);
    }
    if (kind_ == StoreFolderKind::Tasks) applyTask(changed);
    else if (kind_ == StoreFolderKind::Calendar) applyEvent(changed);
    const QDateTime modified = values_.value(QStringLiteral("LastModificationTime")).toDateTime();
    put(find("LAST-MODIFIED", vdirAny), "LAST-MODIFIED", vdirUtcText(modified), false);
    put(find("DTSTAMP", vdirAny), "DTSTAMP", vdirUtcText(modified), false);
    // Only an item made here gets its CREATED; another program's item keeps
    // what it had.
    if (!stored_ && find("CREATED", vdirAny) < 0) put(-1, "CREATED", vdirUtcText(modified), false);
}

bool VdirItem::save()
{
    ensure();
    wroteNew_ = false;
    if (lines_->begin < 0 || !problem_.isEmpty()) {
        saveError_ = problem_;
        return false;
    }
    if (stored_ && dirty_.isEmpty()) return true;
    values_.insert(QStringLiteral("LastModificationTime"), vdirNow());
    apply();
    QByteArray bytes;
    // A line as read goes out as it came in (its folds where its writer put
    // them); a line made here is folded at 75 octets.
    for (const VdirLine& l : std::as_const(lines_->list))
        bytes += l.made.isEmpty() ? l.folded + "\r\n" : ICalWriter::foldedContentLine(l.made);
    const QString path = dir_ + file_.name;
    QString error;
    // A new file waits for the folder's one flush; a file that holds
    // another program's data reaches the disk before it replaces the old.
    const bool fresh = !stored_;
    if (!(fresh ? SafeWrite::wholeFileUnflushed(path, bytes, &error) : SafeWrite::wholeFile(path, bytes, &error))) {
        qWarning().noquote() << QStringLiteral("sync: cannot write %1: %2").arg(path, error);
        // The system's reason in the user's words (the result names the
        // file already).
        const qsizetype at = error.indexOf(path + QStringLiteral(": "));
        saveError_ = SystemReasonText(at >= 0 ? error.mid(at + path.size() + 2) : error);
        return false;
    }
    wroteNew_ = fresh;
    ReadFileStamp(path, file_);
    dirty_.clear();
    original_ = values_;
    if (!stored_) {
        stored_ = true;
        newUid_.clear();
        if (onFirstSave) onFirstSave(shared_from_this());
    }
    return true;
}
