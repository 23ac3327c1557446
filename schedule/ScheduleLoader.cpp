#include "schedule/ScheduleLoader.h"

#include "core/LunarCalendar.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"
#include "platform/StoredMoment.h"

#include <QHash>
#include <limits>
#include <optional>

// Named, not anonymous: ScheduleLoader::OccurrenceRead::State, a class
// the header declares, holds these types.
namespace ScheduleLoaderDetail {

QString loaderMonthDay(const QDate& d) { return d.toString(QStringLiteral("MM-dd")); }

QString loaderLunarMonthDay(const QDate& d)
{
    return QStringLiteral("%1-%2").arg(LunarMonth(d), 2, 10, QLatin1Char('0')).arg(LunarDay(d), 2, 10, QLatin1Char('0'));
}

// Whether a month-day text lies in [from, to], the range wrapping the year
// end when to < from.
bool loaderInRange(const QString& md, const QString& from, const QString& to)
{
    if (to >= from) return md >= from && md <= to;
    return (md >= from && md < QLatin1String("12-32")) || (md <= to && md >= QLatin1String("00-00"));
}

// A Gregorian month and day in a year; 29 February of a common year falls
// on the 28th.
QDate loaderDayInYear(int year, int month, int day)
{
    QDate d(year, month, day);
    if (!d.isValid() && month == 2 && day == 29) d = QDate(year, 2, 28);
    return d;
}

// The year a Gregorian month-day of the window is shown in: a window over
// the year's end holds the months from its first one on in its first year
// (November's last days too, before December), the others in the next.
int loaderYearFor(int month, const QDate& first, const QDate& last)
{
    if (first.year() == last.year()) return first.year();
    return month >= first.month() ? first.year() : last.year();
}

// "MM-DD" of a lunar date: its month and day, or false.
bool loaderParseLunar(const QString& text, int& month, int& day)
{
    const QString t = text.trimmed();
    if (t.size() != 5) return false;
    bool okM = false, okD = false;
    month = t.left(2).toInt(&okM);
    day = t.mid(3, 2).toInt(&okD);
    return okM && okD;
}

// The Gregorian day of a lunar month-day inside [first, last]; invalid when
// it cannot be converted.
QDate loaderLunarDay(int month, int day, const QDate& first, const QDate& last)
{
    const int y = first.year();
    // The lunar year whose day falls in the window; a day its month lacks
    // in the window's own year (a 30th) may fall in it in the year before
    // or after.
    for (const int year : {y, y + 1, y - 1}) {
        const QDate in = LunarToSolar(year, month, day);
        if (in.isValid() && in >= first && in <= last) return in;
    }
    QDate d = LunarToSolar(y, month, day);
    if (!d.isValid()) return {};
    if (d < first) d = LunarToSolar(y + 1, month, day);
    else if (d > last) d = LunarToSolar(y - 1, month, day);
    return d;
}

// The columns every contact entry reads, found once per statement.
struct LoaderContactColumns {
    int key = -1, name = -1, plain = -1, mail = -1, text1 = -1;
    explicit LoaderContactColumns(const SqlCursor& c)
        : key(c.column(QLatin1StringView("keyid"))), name(c.column(QLatin1StringView("uname"))),
          plain(c.column(QLatin1StringView("kzfield2"))), mail(c.column(QLatin1StringView("uemail"))),
          text1(c.column(QLatin1StringView("text1")))
    {
    }
};

QString loaderPlain(const SqlCursor& c, const LoaderContactColumns& k, int column)
{
    const QString v = c.textOr(column);
    return c.textOr(k.plain) == QLatin1String("2") ? v : DecryptHex(v);
}

QString loaderMail(const SqlCursor& c, const LoaderContactColumns& k)
{
    const QString mail = loaderPlain(c, k, k.mail);
    return mail.isEmpty() ? c.textOr(k.text1) : mail;
}

// The moments of the contacts' entries: a window lists thousands of them
// on its 42 days, each at 08:00 to 16:00 or 20:00, and each QDateTime of
// the local clock asks the C library for the zone: each is made once.
class LoaderContactMoments {
public:
    struct Moment {
        QDateTime at;
        PlanTime plan; // the same moment on the planners' time line
    };
    Moment at(const QDate& day, QTime time)
    {
        const qint64 key = day.toJulianDay() * 1440 + time.hour() * 60 + time.minute();
        auto it = made_.constFind(key);
        if (it == made_.constEnd()) {
            const QDateTime moment(day, time);
            it = made_.insert(key, {moment, PlanTime::fromDateTime(moment)});
        }
        return *it;
    }

private:
    QHash<qint64, Moment> made_;
};

PlannerEntry loaderContactEntry(LoaderContactMoments& moments, const QString& caption, const QDate& day, int icon,
                                 bool marked, const SqlCursor& c, const LoaderContactColumns& k, qint32 id,
                                 QTime endTime = QTime(20, 0))
{
    PlannerEntry e;
    e.kind = PlannerEntry::Kind::Contact;
    e.caption = caption;
    const LoaderContactMoments::Moment start = moments.at(day, QTime(8, 0)), end = moments.at(day, endTime);
    e.recordStart = start.at;
    e.planStart = start.plan;
    e.recordEnd = end.at;
    e.planEnd = end.plan;
    e.allDay = true;
    e.marked = marked;
    e.readOnly = true;
    e.icons = {icon};
    e.hasRecord = true;
    e.id = id;
    e.groupId = int(c.integerOr(k.key, 0));
    e.text = loaderMail(c, k);
    e.recordAllDay = true;
    return e;
}

// The stored moments of one load: a busy window repeats the same starts
// and ends (whole hours, quarters) many times, and each QDateTime of the
// local clock asks the C library for the zone, so each moment of the
// common shape is made once and shared. Any other shape is read as the
// reader reads it.
struct LoaderMoment {
    QDateTime at;
    PlanTime plan; // the same moment on the planners' time line
};

class LoaderMoments {
public:
    LoaderMoment moment(const SqlCursor& c, int column)
    {
        StoredMoment::Fields f;
        if (!c.isText(column) || !StoredMoment::read(c.utf8(column), f)) {
            const QDateTime t = c.moment(column);
            return {t, t.isValid() ? PlanTime::fromDateTime(t) : PlanTime()};
        }
        const qint64 key = (((qint64(f.year) * 16 + f.month) * 32 + f.day) * 32 + f.hour) * 4096 + f.minute * 64 + f.second;
        auto it = made_.constFind(key);
        if (it == made_.cend()) {
            const QDate day(f.year, f.month, f.day);
            const QTime time(f.hour, f.minute, f.second);
            it = made_.insert(key, {QDateTime(day, time), PlanTime::of(day, time)});
        }
        return *it;
    }

private:
    QHash<qint64, LoaderMoment> made_;
};

// "HH:mm" of a moment, empty for none (as QDateTime::toString gives them),
// without a format string.
QString loaderHourMinute(const QDateTime& t)
{
    if (!t.isValid()) return {};
    const QTime time = t.time();
    const int h = time.hour(), m = time.minute();
    const QChar text[5] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QLatin1Char(':'), QChar(u'0' + m / 10),
                           QChar(u'0' + m % 10)};
    return QString(text, 5);
}

// Whether an occurrence lasts a day or more (its end 86 400 seconds or more
// after its start). The planners' time line is the wall clock, which parts
// from the real span only by a change of the zone's offset (a few hours at
// most): only a span near one day asks the zone.
bool loaderSpansDay(const LoaderMoment& start, const LoaderMoment& end)
{
    if (!start.at.isValid() || !end.at.isValid()) return false;
    const qint64 wall = end.plan.msecs() - start.plan.msecs();
    const qint64 margin = 4 * PlanTime::MsPerHour;
    if (wall >= PlanTime::MsPerDay + margin) return true;
    if (wall < PlanTime::MsPerDay - margin) return false;
    return start.at.secsTo(end.at) >= 86400;
}

// The bounds of a day range as stored texts sort: a stored moment or day
// whose text begins with a day in [first, last] is >= the first text and
// < the second.
QString loaderDayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

const QString kContactColumns = QStringLiteral("keyid,uname,kzfield2,uemail,text1");

// The columns a day-tree node of an occurrence reads, found once per
// statement (the day's own and the window's name them alike).
struct LoaderDayColumns {
    int id, group, title, start, end, allDay, style, repeat, progress;
    explicit LoaderDayColumns(const SqlCursor& c)
        : id(c.column(QLatin1StringView("id"))), group(c.column(QLatin1StringView("groupid"))),
          title(c.column(QLatin1StringView("rctitle"))), start(c.column(QLatin1StringView("startdate"))),
          end(c.column(QLatin1StringView("enddate"))), allDay(c.column(QLatin1StringView("isqtsj"))),
          style(c.column(QLatin1StringView("styletype"))), repeat(c.column(QLatin1StringView("activelevel"))),
          progress(c.column(QLatin1StringView("rwjindw")))
    {
    }
};

// What a day-tree node of an occurrence shows.
struct LoaderDayRow {
    qint32 id = 0, groupId = 0, progress = 0;
    int styleId = -1;
    QString title;
    bool titleCut = false, allDay = false, recurring = false;
    LoaderMoment start, end; // as stored (an end that cannot be read stays invalid)
};

void loaderDayNode(const LoaderDayRow& r, const QVector<CalendarType>& styles, QVector<DayTreeEntry>& out)
{
    DayTreeEntry& e = out.emplace_back();
    ScheduleEntry& i = e.info;
    i.kind = QStringLiteral("日程");
    i.id = r.id;
    i.groupId = r.groupId;
    i.title = r.title;
    i.titleCut = r.titleCut;
    i.allDay = r.allDay;
    i.recurring = r.recurring;
    i.start = r.start.at;
    i.end = r.end.at;
    i.progress = r.progress;
    const int image = ScheduleLoader::styleImage(styles, r.styleId);
    e.image = image < 0 ? 0 : image;
    i.imageIndex = e.image;
    if (i.allDay) e.caption = QStringLiteral("全天事件  ") + i.title;
    else if (loaderSpansDay(r.start, r.end))
        e.caption = QStringLiteral("多日事件  ") + i.title;
    else
        e.caption = loaderHourMinute(i.start) + QLatin1Char('-') + loaderHourMinute(i.end) + QStringLiteral("     ") +
                    i.title;
}

// The day-tree node of the cursor's occurrence row.
void loaderDayNode(const SqlCursor& c, const LoaderDayColumns& k, LoaderMoments& moments, const QVector<CalendarType>& styles,
                   QVector<DayTreeEntry>& out)
{
    LoaderDayRow r;
    r.id = int(c.integerOr(k.id, 0));
    r.groupId = int(c.integerOr(k.group, 0));
    r.title = c.textPrefix(k.title, kDisplayReadChars, &r.titleCut);
    r.allDay = c.flag(k.allDay);
    r.recurring = c.integerOr(k.repeat, 0) > 0;
    r.start = moments.moment(c, k.start);
    r.end = moments.moment(c, k.end);
    r.progress = int(c.integerOr(k.progress, 0));
    r.styleId = int(c.integerOr(k.style, -1));
    loaderDayNode(r, styles, out);
}

// The first n characters of a stored text as SQLite's substr counts them,
// or false where that count could differ from the bytes' (a NUL or a
// non-ASCII byte among them).
bool loaderAsciiPrefix(QByteArrayView text, qsizetype n, QByteArrayView& prefix)
{
    prefix = text.first(std::min(n, text.size()));
    for (char ch : prefix)
        if (ch == 0 || uchar(ch) >= 0x80) return false;
    return true;
}

} // namespace ScheduleLoaderDetail
using namespace ScheduleLoaderDetail;

DayTreePick::DayTreePick(const QDateTime& day) : day_(day)
{
    const QDate d = day.date();
    dayText_ = loaderDayText(d).toLatin1();
    nextDayText_ = loaderDayText(d.addDays(1)).toLatin1();
    minuteText_ = day.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8();
    const QByteArray midnight = dayText_ + " 00:00";
    lowestEnd_ = minuteText_ > midnight ? minuteText_ : dayText_;
}

bool DayTreePick::matches(QByteArrayView start, QByteArrayView end)
{
    // Texts compare as SQLite's binary collation does: bytes, then length.
    if (start.isEmpty() || !(start < QByteArrayView(nextDayText_))) return false;
    if (end < QByteArrayView(nextDayText_)) {
        // Ending on the day: its minute (a day alone at midnight, a "T"
        // read as the blank) at or after the day's minute.
        if (end < QByteArrayView(lowestEnd_)) return false;
        QByteArrayView head;
        if (!loaderAsciiPrefix(end, 16, head)) {
            sure_ = false;
            return false;
        }
        char minute[16];
        qsizetype n = 0;
        for (char ch : head) minute[n++] = ch;
        for (char ch : QByteArrayView(" 00:00")) {
            if (n == 16) break;
            minute[n++] = ch;
        }
        for (qsizetype i = 0; i < n; ++i)
            if (minute[i] == 'T') minute[i] = ' ';
        return !(QByteArrayView(minute, n) < QByteArrayView(minuteText_));
    }
    // Ending after the day, on a later day than it starts.
    if (!(end < QByteArrayView("9999-12-32"))) return false;
    QByteArrayView endDay, startDay;
    if (!loaderAsciiPrefix(end, 10, endDay) || !loaderAsciiPrefix(start, 10, startDay)) {
        sure_ = false;
        return false;
    }
    return startDay < endDay;
}

const QString& PlannerEntry::kindText(Kind kind)
{
    static const QString occurrence = QStringLiteral("日程"), holiday = QStringLiteral("节日"),
                         contact = QStringLiteral("人脉");
    switch (kind) {
    case Kind::Holiday: return holiday;
    case Kind::Contact: return contact;
    case Kind::Occurrence: break;
    }
    return occurrence;
}

ScheduleEntry PlannerEntry::record() const
{
    ScheduleEntry i;
    i.id = id;
    i.groupId = groupId;
    i.recurring = recurring;
    i.allDay = recordAllDay;
    i.inSeries = inSeries;
    i.titleCut = titleCut;
    i.title = caption;
    // Only a contact entry's record names its kind.
    if (kind == Kind::Contact) i.kind = kindText();
    i.text = text;
    i.start = recordStart;
    i.end = recordEnd;
    return i;
}

ScheduleLoader::ScheduleLoader(Database& db) : db_(db) {}

QDate ScheduleLoader::windowStart(const QDate& month, int weekStart)
{
    const QDate m(month.year(), month.month(), 1);
    const int ws = ((weekStart % 7) + 7) % 7;        // 0 Sunday .. 6 Saturday
    const int dow = m.dayOfWeek() % 7;               // 0 Sunday .. 6 Saturday
    return m.addDays(-((dow - ws + 7) % 7));
}

int ScheduleLoader::importanceIcon(int taskLevel)
{
    switch (taskLevel) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4;
    case 3: return 7;
    default: return -1;
    }
}

int ScheduleLoader::styleImage(const QVector<CalendarType>& styles, int styleId)
{
    for (int i = 0; i < styles.size(); ++i)
        if (styles[i].id == styleId) return StyleImageBase + i;
    return -1;
}

const QStringList& ScheduleLoader::solarHolidays()
{
    static const QStringList t = {
        QStringLiteral("0101*新年元旦"),      QStringLiteral("0214 情人节"),      QStringLiteral("0308 国际妇女节"),
        QStringLiteral("0315 国际消费者权益日"), QStringLiteral("0401 愚人节"),      QStringLiteral("0501 国际劳动节"),
        QStringLiteral("0504 中国五四青年节"), QStringLiteral("0601 国际儿童节"),  QStringLiteral("0701 中国共产党建党日"),
        QStringLiteral("0801 中国建军节"),     QStringLiteral("0910 教师节"),      QStringLiteral("1001*国庆节"),
        QStringLiteral("1224 平安夜"),         QStringLiteral("1225 圣诞节"),
    };
    return t;
}

const QStringList& ScheduleLoader::lunarHolidays()
{
    static const QStringList t = {
        QStringLiteral("0101*春节"),   QStringLiteral("0115 元宵节"), QStringLiteral("0202 龙抬头"),
        QStringLiteral("0505 端午节"), QStringLiteral("0707 七七中国情人节"), QStringLiteral("0815 中秋节"),
        QStringLiteral("0909 重阳节"), QStringLiteral("1208 腊八节"), QStringLiteral("1223 小年|祭灶"),
        QStringLiteral("0100*除夕"),
    };
    return t;
}

// The occurrences whose day span [start day, end day] touches the window
// [first, last]: those starting in it, those ending in it and those
// spanning it (starting before, ending after). Each is a range on the
// stored text, which sorts as time, so an index serves each: a text
// beginning with a day d is >= "first" exactly when d >= first and
// < "last + 1" exactly when d <= last; NULL and '' never match. The last
// one walks the end index from the window's end on (the upper bound keeps
// the start index out of it) and tests the start in the index.
const char* const ScheduleLoader::OccurrenceSql =
    "select r.id,r.groupid,r.rctitle,r.startdate,r.enddate,r.isqtsj,r.styletype,r.isalarm,r.tasklevel,"
    "r.activelevel,r.fjnum,r.rwjindw,r.isgroup from rctable r where "
    "(r.startdate>=?1 and r.startdate<?2) or (r.enddate>=?1 and r.enddate<?2) or "
    "(r.enddate>=?2 and r.enddate<'9999-12-32' and +r.startdate<?1 and +r.startdate>'') "
    "order by r.startdate,r.id";

QVector<PlannerEntry> ScheduleLoader::occurrences(const QDate& first, const QDate& last, const QVector<CalendarType>& styles,
                                                   int imageCount)
{
    QVector<PlannerEntry> out;
    eachOccurrence(first, last, styles, imageCount, [&out](PlannerEntry& e) { out.append(std::move(e)); });
    return out;
}

// What a calendar type gives an entry, by type id: its colour (the window
// colour unless it has one) and its image (-1 none).
struct ScheduleTypeLook {
    QColor color;
    int image = -1;
};

struct ScheduleLoader::OccurrenceRead::State {
    State(Database& db, const QDate& first, const QDate& last, const QVector<CalendarType>& styles, int imageCount,
          std::function<void(PlannerEntry&)> take, DayTreePick* pick)
        : styles(styles), imageCount(imageCount), take(std::move(take)), pick(pick),
          firstBytes(loaderDayText(first).toLatin1()), endBytes(loaderDayText(last.addDays(1)).toLatin1()),
          c(db, QString::fromLatin1(OccurrenceSql), {loaderDayText(first), loaderDayText(last.addDays(1))})
    {
        const auto at = [this](const char* name) { return c.column(QLatin1StringView(name)); };
        cId = at("id"); cGroup = at("groupid"); cTitle = at("rctitle"); cStart = at("startdate"); cEnd = at("enddate");
        cAllDay = at("isqtsj"); cStyle = at("styletype"); cAlarm = at("isalarm"); cLevel = at("tasklevel");
        cRepeat = at("activelevel"); cFiles = at("fjnum"); cProgress = at("rwjindw"); cSeries = at("isgroup");
        // Every field a row gives is set anew for each row; the others keep
        // the values set here (take may have moved the entry's parts out).
        e.kind = PlannerEntry::Kind::Occurrence;
        e.status = 2;
        e.hasRecord = true;
        // Every row of a day inside the window is among the window's rows
        // (the day's bounds lie within the window's as texts).
        pickHeld = pick && QByteArrayView(firstBytes) <= QByteArrayView(pick->dayText_) &&
                   QByteArrayView(pick->nextDayText_) <= QByteArrayView(endBytes);
        if (pickHeld) dayColumns.emplace(c);
    }

    const ScheduleTypeLook& lookOf(qint64 styleId)
    {
        auto it = looks.constFind(styleId);
        if (it != looks.cend()) return *it;
        ScheduleTypeLook l;
        l.color = QColor(Qt::white);
        for (const CalendarType& s : styles)
            if (s.id == styleId) {
                if (s.color.isValid()) l.color = s.color;
                break;
            }
        const int typeImage = styleImage(styles, int(styleId));
        if (typeImage >= 0 && typeImage < imageCount) l.image = typeImage;
        return *looks.insert(styleId, l);
    }

    void readRow();

    const QVector<CalendarType> styles;
    const int imageCount;
    const std::function<void(PlannerEntry&)> take;
    DayTreePick* const pick;
    const QByteArray firstBytes, endBytes;
    SqlCursor c;
    int cId, cGroup, cTitle, cStart, cEnd, cAllDay, cStyle, cAlarm, cLevel, cRepeat, cFiles, cProgress, cSeries;
    QHash<qint64, ScheduleTypeLook> looks;
    LoaderMoments moments;
    PlannerEntry e;
    bool pickHeld = false;
    std::optional<LoaderDayColumns> dayColumns;
    bool done = false;
};

void ScheduleLoader::OccurrenceRead::State::readRow()
{
    // A start or end that is no text (NULL, a number) never meets the
    // day statement's text ranges.
    const bool dayRow = pickHeld && c.isText(cStart) && c.isText(cEnd) && pick->matches(c.utf8(cStart), c.utf8(cEnd));
    const LoaderMoment s = moments.moment(c, cStart);
    const QDateTime& start = s.at;
    if (!start.isValid()) {
        if (dayRow) loaderDayNode(c, *dayColumns, moments, styles, pick->nodes_);
        return;
    }
    const LoaderMoment readEnd = moments.moment(c, cEnd);
    const LoaderMoment& stored = readEnd.at.isValid() ? readEnd : s;
    const QDateTime& storedEnd = stored.at;
    const bool allDay = c.flag(cAllDay);
    // Views lay out a bounded prefix; the whole title is read again
    // where it is edited or copied (see TitleCut).
    e.caption = c.textPrefix(cTitle, kDisplayReadChars, &e.titleCut);
    e.planStart = s.plan;
    if (storedEnd > start)
        e.planEnd = stored.plan;
    else
        e.planEnd = allDay ? s.plan.dayStart().addDays(1) : s.plan.addMs(PlanTime::MsPerMinute);
    e.allDay = allDay;
    const int styleId = int(c.integerOr(cStyle, -1));
    const ScheduleTypeLook& look = lookOf(styleId);
    e.color = look.color;
    // The icons in drawing order: the type's image, the reminder, the
    // importance, the repeat and the attachment.
    const bool recurring = c.integerOr(cRepeat, 0) > 0;
    e.icons = ScheduleIcons();
    if (look.image >= 0) e.icons.append(look.image);
    if (c.flag(cAlarm)) e.icons.append(1);
    if (!c.isNull(cLevel)) {
        const int importance = importanceIcon(int(c.integerOr(cLevel, -1)));
        if (importance >= 0) e.icons.append(importance);
    }
    if (recurring) e.icons.append(5);
    if (c.flag(cFiles)) e.icons.append(6);
    e.progress = int(c.integerOr(cProgress, 0));
    e.id = int(c.integerOr(cId, 0));
    e.groupId = int(c.integerOr(cGroup, 0));
    e.inSeries = c.flag(cSeries);
    e.recordStart = start;
    e.recordEnd = storedEnd;
    e.recurring = recurring;
    // The node of a day-tree row from what the entry read (take may
    // move the entry's parts out).
    if (dayRow) {
        LoaderDayRow r;
        r.id = e.id;
        r.groupId = e.groupId;
        r.progress = e.progress;
        r.styleId = styleId;
        r.title = e.caption;
        r.titleCut = e.titleCut;
        r.allDay = allDay;
        r.recurring = recurring;
        r.start = s;
        r.end = readEnd;
        loaderDayNode(r, styles, pick->nodes_);
    }
    take(e);
}

ScheduleLoader::OccurrenceRead::OccurrenceRead(Database& db, const QDate& first, const QDate& last, const QVector<CalendarType>& styles,
                                               int imageCount, std::function<void(PlannerEntry&)> take, DayTreePick* pick)
    : s_(std::make_unique<State>(db, first, last, styles, imageCount, std::move(take), pick))
{
}

ScheduleLoader::OccurrenceRead::~OccurrenceRead() = default;

bool ScheduleLoader::OccurrenceRead::step(int rows)
{
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        if (!s.c.next()) {
            s.done = true;
            if (s.pick) s.pick->complete_ = s.pickHeld && s.pick->sure_ && !s.c.failed();
        } else {
            s.readRow();
        }
    }
    return s.done;
}

bool ScheduleLoader::OccurrenceRead::failed() const { return s_->c.failed(); }

void ScheduleLoader::eachOccurrence(const QDate& first, const QDate& last, const QVector<CalendarType>& styles, int imageCount,
                                    const std::function<void(PlannerEntry&)>& take, DayTreePick* pick)
{
    OccurrenceRead read(db_, first, last, styles, imageCount, take, pick);
    while (!read.step(std::numeric_limits<int>::max())) {
    }
}

QDateTime ScheduleLoader::shownEnd(const QDateTime& start, const QDateTime& storedEnd, bool allDay)
{
    if (storedEnd > start) return storedEnd;
    return allDay ? QDateTime(start.date().addDays(1), QTime(0, 0)) : start.addSecs(60);
}

PlannerEntry ScheduleLoader::occurrence(qint64 id, const QVector<CalendarType>& styles, int imageCount)
{
    QDate day;
    {
        SqlCursor c(db_, QStringLiteral("select startdate from rctable where id=?"), {id});
        if (!c.next()) return {};
        day = c.moment(0).date();
    }
    for (const PlannerEntry& e : occurrences(day, day, styles, imageCount))
        if (e.id == id) return e;
    return {};
}

QVector<PlannerEntry> ScheduleLoader::holidays(const QDate& shownMonth, const QDate& first, const QStringList& solarTable,
                                                const QStringList& lunarTable)
{
    QVector<PlannerEntry> out;
    const QDate last = first.addDays(41);
    auto add = [&out](const QDate& day, const QString& name) {
        PlannerEntry e;
        e.kind = PlannerEntry::Kind::Holiday;
        e.caption = name;
        e.planStart = PlanTime::fromDateTime(QDateTime(day, QTime(0, 0)));
        e.planEnd = PlanTime::fromDateTime(QDateTime(day, QTime(23, 0)));
        e.allDay = true;
        e.marked = true;
        e.readOnly = true;
        e.icons = {10};
        out.append(e);
    };
    // Gregorian table.
    for (const QString& entry : solarTable) {
        if (entry.size() < 6) continue;
        bool okM = false, okD = false;
        const int month = entry.left(2).toInt(&okM);
        const int day = entry.mid(2, 2).toInt(&okD);
        if (!okM || !okD) continue;
        const QString name = entry.mid(5);
        QDate d;
        if (month == shownMonth.month()) {
            if (day >= 1 && day <= shownMonth.daysInMonth()) d = QDate(shownMonth.year(), month, day);
        } else if (month == first.month()) {
            if (day >= first.day() && day <= first.daysInMonth()) d = QDate(first.year(), month, day);
        } else if (month == last.month()) {
            if (day >= 1 && day <= last.day()) d = QDate(last.year(), month, day);
        }
        if (d.isValid()) add(d, name);
    }
    // Lunar table.
    const int l = LunarMonth(first), o = LunarDay(first);
    const int m = LunarMonth(last), r = LunarDay(last);
    if (l == 0 || m == 0) return out; // outside the lunar tables
    int t = -1;
    if (m - l == 2) t = l + 1;
    else if (l == m + 10) t = (m == 1) ? 12 : 1;
    for (const QString& entry : lunarTable) {
        if (entry.size() < 6) continue;
        bool okP = false, okQ = false;
        const int P = entry.left(2).toInt(&okP);
        const int Q = entry.mid(2, 2).toInt(&okQ);
        if (!okP || !okQ) continue;
        const QString name = entry.mid(5);
        QDate d;
        if (P == l) {
            if (Q >= 1 && Q >= o) {
                const QDate c = first.addDays(Q - o);
                if (LunarDay(c) == Q) d = c;
            }
        } else if (P == m) {
            if (Q >= 1 && Q <= r) d = last.addDays(-(r - Q));
            else if (Q == 0) d = last.addDays(-r);
        } else if (P == t) {
            const QDate e = last.addDays(-r);
            const int v = LunarDay(e);
            if (Q >= 1 && Q <= v) d = e.addDays(-(v - Q));
            else if (Q == 0) d = e.addDays(-v);
        }
        if (d.isValid()) add(d, name);
    }
    return out;
}

// The contact reminders of [first, last]: a range on the stored start.
const char* const ScheduleLoader::ContactReminderSql =
    "select u.id as rid,u.title,u.startdate,i.keyid,i.uname,i.kzfield2,i.uemail,i.text1 "
    "from usertable u,userinfo i where u.groupid=i.keyid and u.startdate>=?1 and u.startdate<?2 "
    "order by u.startdate,u.id";

namespace {

// What each yearly date of a contact is read by: the rows that have it
// (the window's condition and the day tree's), its month and day as an
// expression that an index serves ("MM-DD": the characters 6 to 10 of a
// stored Gregorian day, the stored key of a lunar one), and the column
// the entry reads it from.
struct LoaderContactDate {
    const char* windowRows;
    const char* dayRows;
    const char* monthDay;
    const char* column;
};

const LoaderContactDate& loaderContactDate(ScheduleLoader::ContactDate kind)
{
    static const LoaderContactDate dates[] = {
        {"srtxsj>-1 and uisalart<>0 and glrq is not null and glrq<>'' and udtfmt in (?1,?2)",
         "srtxsj>-1 and glrq is not null and glrq<>'' and udtfmt in (?1,?2)", "substr(glrq,6,5)", "glrq"},
        {"srtxsj>-1 and uhsr is not null and uhsr<>'' and udtfmt in (?1,?2)",
         "srtxsj>-1 and uhsr is not null and uhsr<>'' and udtfmt in (?1,?2)", "srmd", "srmd"},
        {"jnrfmt in (?1,?2)", "jnrfmt in (?1,?2)", "jnrmd", "jnrmd"},
        {"ujhjnr is not null and ujhjnr<>'' and jnrfmt in (?1,?2)",
         "ujhjnr is not null and ujhjnr<>'' and jnrfmt in (?1,?2)", "substr(ujhjnr,6,5)", "ujhjnr"},
    };
    return dates[int(kind)];
}

// The condition on a contact date's month and day (?3 to ?4, past the
// year's end when wraps).
QString loaderContactDateRange(ScheduleLoader::ContactDate kind, bool wraps)
{
    const QString md = QLatin1String(loaderContactDate(kind).monthDay);
    return wraps ? QStringLiteral("(%1>=?3 and %1<'12-32' or %1>='00-00' and %1<=?4)").arg(md)
                 : QStringLiteral("%1>=?3 and %1<=?4").arg(md);
}

} // namespace

qint64 ScheduleLoader::windowRowCount(const QDate& first, const QDate& last, bool contactDates)
{
    qint64 count = 0;
    {
        SqlCursor c(db_, QStringLiteral("select count(*) from rctable where startdate>=? and startdate<?"),
                    {loaderDayText(first), loaderDayText(last.addDays(1))});
        if (c.next()) count += c.integerOr(0, 0);
    }
    if (!contactDates) return count;
    const QString F = loaderMonthDay(first), L = loaderMonthDay(last);
    const QString lf = loaderLunarMonthDay(first), ll = loaderLunarMonthDay(last);
    for (ContactDate kind : {ContactDate::Birthday, ContactDate::LunarBirthday, ContactDate::LunarAnniversary,
                             ContactDate::Anniversary}) {
        const bool solar = kind == ContactDate::Birthday || kind == ContactDate::Anniversary;
        const QString from = solar ? F : lf, to = solar ? L : ll;
        SqlCursor c(db_, QStringLiteral("select count(*) from userinfo where ") + loaderContactDateRange(kind, to < from),
                    {QVariant(), QVariant(), from, to});
        if (c.next()) count += c.integerOr(0, 0);
    }
    return count;
}

QString ScheduleLoader::contactDateSql(ContactDate kind, bool wraps)
{
    // Texts of the table above and of this function only, never of data.
    // In the order the rows are stored ("+": the table is not walked in
    // that order instead of the index).
    const LoaderContactDate& d = loaderContactDate(kind);
    const QString range = loaderContactDateRange(kind, wraps);
    return QStringLiteral("select ") + kContactColumns + QLatin1Char(',') + QLatin1String(d.column) +
           QStringLiteral(" from userinfo where ") + range + QStringLiteral(" and ") + QLatin1String(d.windowRows) +
           QStringLiteral(" order by +keyid");
}

QString ScheduleLoader::dayContactDateSql(ContactDate kind)
{
    const LoaderContactDate& d = loaderContactDate(kind);
    return QStringLiteral("select ") + kContactColumns + QLatin1Char(',') + QLatin1String(d.column) +
           QStringLiteral(" from userinfo where ") + QLatin1String(d.monthDay) + QStringLiteral("=?3 and ") +
           QLatin1String(d.dayRows) + QStringLiteral(" order by +keyid");
}

QVector<PlannerEntry> ScheduleLoader::contactDates(const QDate& first, const QDate& last)
{
    QVector<PlannerEntry> out;
    const QString F = loaderMonthDay(first), L = loaderMonthDay(last);
    const QString lf = loaderLunarMonthDay(first), ll = loaderLunarMonthDay(last);
    const QString solar = QStringLiteral("阳历"), lunar = QStringLiteral("阴历"), both = QStringLiteral("阳历阴历");
    LoaderContactMoments moments;

    // Dates of the Gregorian calendar kept in a column (birthdays, wedding
    // anniversaries), each listed on its day of the window. The statement
    // finds the rows of the window's months and days; each is then read as
    // a day.
    auto solarPass = [&](ContactDate kind, const QString& suffix, int image, bool flag) {
        SqlCursor c(db_, contactDateSql(kind, L < F), {solar, both, F, L});
        const LoaderContactColumns k(c);
        const int cDay = c.column(QLatin1StringView(loaderContactDate(kind).column));
        while (c.next()) {
            const QDate g = c.day(cDay);
            if (!g.isValid() || !loaderInRange(loaderMonthDay(g), F, L)) continue;
            const QDate day = loaderDayInYear(loaderYearFor(g.month(), first, last), g.month(), g.day());
            if (!day.isValid()) continue;
            const int key = int(c.integerOr(k.key, 0));
            out.append(loaderContactEntry(moments, loaderPlain(c, k, k.name) + suffix, day, image, flag, c, k, key));
        }
    };
    // Gregorian birthdays.
    solarPass(ContactDate::Birthday, QStringLiteral("-阳历生日"), 8, false);
    // Lunar birthdays and lunar anniversaries.
    struct LunarPass { ContactDate kind; const char* suffix; };
    const LunarPass passes[] = {{ContactDate::LunarBirthday, "-阴历生日"}, {ContactDate::LunarAnniversary, "-阴历纪念日"}};
    for (const LunarPass& p : passes) {
        SqlCursor c(db_, contactDateSql(p.kind, ll < lf), {lunar, both, lf, ll});
        const LoaderContactColumns k(c);
        const int cMd = c.column(QLatin1StringView(loaderContactDate(p.kind).column));
        while (c.next()) {
            const QString md = c.textOr(cMd).trimmed();
            if (md.isEmpty() || !loaderInRange(md, lf, ll)) continue;
            int month = 0, day = 0;
            if (!loaderParseLunar(md, month, day)) continue;
            const QDate d = loaderLunarDay(month, day, first, last);
            if (!d.isValid()) continue;
            const int key = int(c.integerOr(k.key, 0));
            out.append(loaderContactEntry(moments, loaderPlain(c, k, k.name) + QString::fromUtf8(p.suffix), d, 8, true, c, k, key));
        }
    }
    // Gregorian wedding anniversaries.
    solarPass(ContactDate::Anniversary, QStringLiteral("-婚纪念日"), 9, true);
    // Contact reminders.
    {
        SqlCursor c(db_, QString::fromLatin1(ContactReminderSql), {loaderDayText(first), loaderDayText(last.addDays(1))});
        const LoaderContactColumns k(c);
        const int cId = c.column(QLatin1StringView("rid")), cTitle = c.column(QLatin1StringView("title")),
                  cStart = c.column(QLatin1StringView("startdate"));
        while (c.next()) {
            const QDate day = c.moment(cStart).date();
            if (!day.isValid()) continue;
            out.append(loaderContactEntry(moments, c.textOr(cTitle), day, 11, true, c, k, int(c.integerOr(cId, 0)), QTime(16, 0)));
        }
    }
    return out;
}

QString ScheduleLoader::dayTreeRootCaption(const QDate& day)
{
    return WeekdayName(day) + QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ScheduleLoader::timePart(const ScheduleEntry& info)
{
    if (info.allDay || info.kind == QStringLiteral("人脉")) return QStringLiteral("全天事件");
    if (info.start.isValid() && info.end.isValid() && info.start.secsTo(info.end) >= 86400)
        return QStringLiteral("多日事件");
    return loaderHourMinute(info.start) + QLatin1Char('-') + loaderHourMinute(info.end);
}

// The contact reminders of one day: a range on the stored start.
const char* const ScheduleLoader::DayContactReminderSql =
    "select u.id as rid,u.title,i.keyid,i.uname,i.kzfield2,i.uemail,i.text1 from usertable u,userinfo i "
    "where i.keyid=u.groupid and u.startdate>=?1 and u.startdate<?2 order by u.startdate,u.id";

// The occurrences of the day tree: starting on or before the day and ending
// at or after its minute, in two ranges of the stored end, so the
// occurrences of later days are not walked:
// - ending on the day: the end-and-start index between the day's minute
//   and the next day, the end compared by its minute: the first sixteen
//   characters of its text, a day alone being its midnight and a "T" read
//   as the blank (other shapes were rewritten by the upgrade). A text that
//   passes sorts at or after the minute's own text, but for the day alone
//   at midnight: at midnight the range begins at the day itself;
// - ending after the day: such an occurrence starts before the next day, so
//   it ends on a later day than it starts: the index of those alone (its
//   condition is repeated word for word: the planner takes an index with a
//   condition only for a statement that states it).
// The start is tested in the index in both: the inner select reads nothing
// but the indexes (each holds end, start and id), so only the rows of the
// day are read from the table.
const char* const ScheduleLoader::DayOccurrenceSql =
    "select id,groupid,rctitle,startdate,enddate,isqtsj,styletype,activelevel,rwjindw from rctable "
    "where id in (select id from rctable "
    "where enddate>=(case when ?3>?1||' 00:00' then ?3 else ?1 end) and enddate<?2 and +startdate>'' and "
    "+startdate<?2 and "
    "replace(substr(enddate||' 00:00',1,16),'T',' ')>=?3 "
    "union all select id from rctable "
    "where enddate>=?2 and enddate<'9999-12-32' and +startdate>'' and +startdate<?2 and "
    "substr(enddate,1,10)>substr(startdate,1,10)) order by startdate,id";

QVector<DayTreeEntry> ScheduleLoader::dayTree(const QDateTime& day, const QVector<CalendarType>& styles)
{
    QVector<DayTreeEntry> out = dayTreeContacts(day.date());
    out += dayTreeOccurrences(day, styles);
    return out;
}

QVector<DayTreeEntry> ScheduleLoader::dayTreeContacts(const QDate& d)
{
    QVector<DayTreeEntry> out;
    const QString dayText = loaderDayText(d), nextDayText = loaderDayText(d.addDays(1));
    const QString md = loaderMonthDay(d), lmd = loaderLunarMonthDay(d);
    const QString solar = QStringLiteral("阳历"), lunar = QStringLiteral("阴历"), both = QStringLiteral("阳历阴历");
    const QString allDay = QStringLiteral("全天事件  ");
    auto contact = [&](const SqlCursor& c, const LoaderContactColumns& k, const QString& title, int image, bool isAllDay) {
        DayTreeEntry e;
        e.caption = isAllDay ? allDay + title : title;
        e.image = image;
        e.info.kind = QStringLiteral("人脉");
        e.info.imageIndex = image;
        e.info.groupId = int(c.integerOr(k.key, 0));
        e.info.title = title;
        e.info.text = loaderMail(c, k);
        e.info.allDay = isAllDay;
        out.append(e);
    };
    // Contact reminders of the day.
    {
        SqlCursor c(db_, QString::fromLatin1(DayContactReminderSql), {dayText, nextDayText});
        const LoaderContactColumns k(c);
        const int cTitle = c.column(QLatin1StringView("title"));
        while (c.next()) contact(c, k, c.textOr(cTitle), 11, false);
    }
    // Gregorian birthdays, lunar birthdays, lunar anniversaries and
    // Gregorian wedding anniversaries, each by its month and day.
    struct DayPass { ContactDate kind; const char* suffix; };
    const DayPass passes[] = {{ContactDate::Birthday, "-阳历生日"},
                              {ContactDate::LunarBirthday, "-阴历生日"},
                              {ContactDate::LunarAnniversary, "-阴历纪念日"},
                              {ContactDate::Anniversary, "-阳历纪念日"}};
    for (const DayPass& p : passes) {
        const bool gregorian = p.kind == ContactDate::Birthday || p.kind == ContactDate::Anniversary;
        SqlCursor c(db_, dayContactDateSql(p.kind), {gregorian ? solar : lunar, both, gregorian ? md : lmd});
        const LoaderContactColumns k(c);
        const int cDay = c.column(QLatin1StringView(loaderContactDate(p.kind).column));
        while (c.next()) {
            if (gregorian) {
                // Read as a day: a text that is none gives no node.
                const QDate g = c.day(cDay);
                if (!g.isValid() || loaderMonthDay(g) != md) continue;
            }
            contact(c, k, loaderPlain(c, k, k.name) + QString::fromUtf8(p.suffix), 8, true);
        }
    }
    return out;
}

QVector<DayTreeEntry> ScheduleLoader::dayTreeOccurrences(const QDateTime& day, const QVector<CalendarType>& styles)
{
    QVector<DayTreeEntry> out;
    const QDate d = day.date();
    // Touching the day, ending at or after its minute.
    SqlCursor c(db_, QString::fromLatin1(DayOccurrenceSql),
                {loaderDayText(d), loaderDayText(d.addDays(1)), day.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    const LoaderDayColumns k(c);
    LoaderMoments moments;
    while (c.next()) loaderDayNode(c, k, moments, styles, out);
    return out;
}
