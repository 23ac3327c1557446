#include "schedule/ScheduleLoader.h"

#include "core/LunarCalendar.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

namespace {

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

// The year a Gregorian month-day of the window is shown in.
int loaderYearFor(int month, const QDate& first, const QDate& last)
{
    if (first.year() == last.year()) return first.year();
    return month == 12 ? first.year() : last.year();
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
    QDate d = LunarToSolar(y, month, day);
    if (!d.isValid()) return {};
    if (d < first) d = LunarToSolar(y + 1, month, day);
    else if (d > last) d = LunarToSolar(y - 1, month, day);
    return d;
}

QString loaderPlain(const SqlQuery& q, const QString& column)
{
    const QString v = q.str(column);
    return q.str(QStringLiteral("kzfield2")) == QLatin1String("2") ? v : DecryptHex(v);
}

QString loaderMail(const SqlQuery& q)
{
    const QString mail = loaderPlain(q, QStringLiteral("uemail"));
    return mail.isEmpty() ? q.str(QStringLiteral("text1")) : mail;
}

ScheduleEntry loaderContactEntry(const QString& caption, const QDate& day, int icon, bool marked, const SqlQuery& q,
                                 qint32 id, QTime endTime = QTime(20, 0))
{
    ScheduleEntry e;
    e.kind = QStringLiteral("人脉");
    e.caption = caption;
    e.start = QDateTime(day, QTime(8, 0));
    e.end = QDateTime(day, endTime);
    e.allDay = true;
    e.marked = marked;
    e.readOnly = true;
    e.icons = {icon};
    e.hasInfo = true;
    e.info.Id = id;
    e.info.GroupId = q.toInt(QStringLiteral("keyid"));
    e.info.Text = loaderMail(q);
    e.info.Title = caption;
    e.info.Kind = e.kind;
    e.info.Start = e.start;
    e.info.End = e.end;
    e.info.AllDay = true;
    return e;
}

const QString kContactColumns = QStringLiteral("keyid,uname,kzfield2,uemail,text1");

} // namespace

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

int ScheduleLoader::styleImage(const QVector<TStyle>& styles, int styleId)
{
    for (int i = 0; i < styles.size(); ++i)
        if (styles[i].id == styleId) return StyleImageBase + i;
    return -1;
}

const QStringList& ScheduleLoader::SolarHolidays()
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

const QStringList& ScheduleLoader::LunarHolidays()
{
    static const QStringList t = {
        QStringLiteral("0101*春节"),   QStringLiteral("0115 元宵节"), QStringLiteral("0202 龙抬头"),
        QStringLiteral("0505 端午节"), QStringLiteral("0707 七七中国情人节"), QStringLiteral("0815 中秋节"),
        QStringLiteral("0909 重阳节"), QStringLiteral("1208 腊八节"), QStringLiteral("1223 小年|祭灶"),
        QStringLiteral("0100*除夕"),
    };
    return t;
}

QVector<ScheduleEntry> ScheduleLoader::occurrences(const QDate& first, const QDate& last, const QVector<TStyle>& styles,
                                                   int imageCount)
{
    QVector<ScheduleEntry> out;
    SqlQuery q(&db_);
    const QString f = first.toString(Qt::ISODate), l = last.toString(Qt::ISODate);
    const QString sql = QStringLiteral(
        "select r.id,r.groupid,r.rctitle,r.startdate,r.enddate,r.isqtsj,r.styletype,r.isalarm,r.tasklevel,"
        "r.activelevel,r.fjnum,r.rwjindw,r.isgroup from rctable r where "
        "(strftime('%Y-%m-%d',r.startdate)<=? and strftime('%Y-%m-%d',r.enddate)>=?) or "
        "(strftime('%Y-%m-%d',r.startdate)<=? and strftime('%Y-%m-%d',r.enddate)>=?) or "
        "(strftime('%Y-%m-%d',r.startdate)>=? and strftime('%Y-%m-%d',r.startdate)<=?) or "
        "(strftime('%Y-%m-%d',r.enddate)>=? and strftime('%Y-%m-%d',r.enddate)<=?) order by r.startdate,r.id");
    if (!RunSql(q, sql, {f, f, l, l, f, l, f, l})) return out;
    for (; !q.eof(); q.next()) {
        ScheduleEntry e;
        const QDateTime start = q.dateTime(QStringLiteral("startdate"));
        QDateTime end = q.dateTime(QStringLiteral("enddate"));
        if (!start.isValid()) continue;
        if (!end.isValid()) end = start;
        const bool allDay = q.toBool(QStringLiteral("isqtsj"));
        if (end <= start) end = allDay ? QDateTime(start.date().addDays(1), QTime(0, 0)) : start.addSecs(60);
        e.kind = QStringLiteral("日程");
        e.caption = q.str(QStringLiteral("rctitle"));
        e.start = start;
        e.end = end;
        e.allDay = allDay;
        e.status = 2;
        const int styleId = q.toInt(QStringLiteral("styletype"), -1);
        e.color = QColor(Qt::white); // the window colour unless a type gives one
        for (const TStyle& s : styles)
            if (s.id == styleId) {
                if (s.color.isValid()) e.color = s.color;
                break;
            }
        const int typeImage = styleImage(styles, styleId);
        if (typeImage >= 0 && typeImage < imageCount) e.icons.append(typeImage);
        if (q.toBool(QStringLiteral("isalarm"))) e.icons.append(1);
        if (q.isNull(QStringLiteral("tasklevel")) == false) {
            const int imp = importanceIcon(q.toInt(QStringLiteral("tasklevel"), -1));
            if (imp >= 0) e.icons.append(imp);
        }
        const bool recurring = q.toInt(QStringLiteral("activelevel")) > 0;
        if (recurring) e.icons.append(5);
        if (q.toBool(QStringLiteral("fjnum"))) e.icons.append(6);
        e.progress = q.toInt(QStringLiteral("rwjindw"));
        e.hasInfo = true;
        e.info.Id = q.toInt(QStringLiteral("id"));
        e.info.GroupId = q.toInt(QStringLiteral("groupid"));
        e.info.InSeries = q.toBool(QStringLiteral("isgroup"));
        e.info.Title = e.caption;
        e.info.Start = start;
        e.info.End = end;
        e.info.Recurring = recurring;
        out.append(e);
    }
    return out;
}

ScheduleEntry ScheduleLoader::occurrence(qint64 id, const QVector<TStyle>& styles, int imageCount)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select startdate from rctable where id=?"), {id}) || q.eof()) return {};
    const QDate day = q.dateTime(QStringLiteral("startdate")).date();
    for (const ScheduleEntry& e : occurrences(day, day, styles, imageCount))
        if (e.info.Id == id) return e;
    return {};
}

QVector<ScheduleEntry> ScheduleLoader::holidays(const QDate& shownMonth, const QDate& first, const QStringList& solarTable,
                                                const QStringList& lunarTable)
{
    QVector<ScheduleEntry> out;
    const QDate last = first.addDays(41);
    auto add = [&out](const QDate& day, const QString& name) {
        ScheduleEntry e;
        e.kind = QStringLiteral("节日");
        e.caption = name;
        e.start = QDateTime(day, QTime(0, 0));
        e.end = QDateTime(day, QTime(23, 0));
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

QVector<ScheduleEntry> ScheduleLoader::contactDates(const QDate& first, const QDate& last)
{
    QVector<ScheduleEntry> out;
    const QString F = loaderMonthDay(first), L = loaderMonthDay(last);
    const QString lf = loaderLunarMonthDay(first), ll = loaderLunarMonthDay(last);
    const QString solar = QStringLiteral("阳历"), lunar = QStringLiteral("阴历"), both = QStringLiteral("阳历阴历");
    SqlQuery q(&db_);

    // Gregorian birthdays.
    if (RunSql(q, QStringLiteral("select ") + kContactColumns + QStringLiteral(",glrq from userinfo where srtxsj>-1 and "
                                 "uisalart<>0 and glrq is not null and glrq<>'' and udtfmt in (?,?)"),
               {solar, both})) {
        for (; !q.eof(); q.next()) {
            const QDate g = DbTime::dateFromDb(q.value(QStringLiteral("glrq")));
            if (!g.isValid() || !loaderInRange(loaderMonthDay(g), F, L)) continue;
            const QDate day = loaderDayInYear(loaderYearFor(g.month(), first, last), g.month(), g.day());
            if (!day.isValid()) continue;
            const int key = q.toInt(QStringLiteral("keyid"));
            out.append(loaderContactEntry(loaderPlain(q, QStringLiteral("uname")) + QStringLiteral("-阳历生日"), day, 8,
                                          false, q, key));
        }
    }
    // Lunar birthdays and lunar anniversaries.
    struct LunarPass { const char* sql; const char* column; const char* suffix; };
    const LunarPass passes[] = {
        {"select keyid,uname,kzfield2,uemail,text1,srmd as md from userinfo where srtxsj>-1 and uhsr is not null and "
         "uhsr<>'' and udtfmt in (?,?)", "md", "-阴历生日"},
        {"select keyid,uname,kzfield2,uemail,text1,jnrmd as md from userinfo where jnrfmt in (?,?)", "md", "-阴历纪念日"},
    };
    for (const LunarPass& p : passes) {
        if (!RunSql(q, QString::fromUtf8(p.sql), {lunar, both})) continue;
        for (; !q.eof(); q.next()) {
            const QString md = q.str(QString::fromUtf8(p.column)).trimmed();
            if (md.isEmpty() || !loaderInRange(md, lf, ll)) continue;
            int month = 0, day = 0;
            if (!loaderParseLunar(md, month, day)) continue;
            const QDate d = loaderLunarDay(month, day, first, last);
            if (!d.isValid()) continue;
            const int key = q.toInt(QStringLiteral("keyid"));
            out.append(loaderContactEntry(loaderPlain(q, QStringLiteral("uname")) + QString::fromUtf8(p.suffix), d, 8,
                                          true, q, key));
        }
    }
    // Gregorian wedding anniversaries.
    if (RunSql(q, QStringLiteral("select ") + kContactColumns + QStringLiteral(",ujhjnr from userinfo where ujhjnr is not "
                                 "null and ujhjnr<>'' and jnrfmt in (?,?)"),
               {solar, both})) {
        for (; !q.eof(); q.next()) {
            const QDate a = DbTime::dateFromDb(q.value(QStringLiteral("ujhjnr")));
            if (!a.isValid() || !loaderInRange(loaderMonthDay(a), F, L)) continue;
            const QDate day = loaderDayInYear(loaderYearFor(a.month(), first, last), a.month(), a.day());
            if (!day.isValid()) continue;
            const int key = q.toInt(QStringLiteral("keyid"));
            out.append(loaderContactEntry(loaderPlain(q, QStringLiteral("uname")) + QStringLiteral("-婚纪念日"), day, 9,
                                          true, q, key));
        }
    }
    // Contact reminders.
    if (RunSql(q, QStringLiteral("select u.id as rid,u.title,u.startdate,i.keyid,i.uname,i.kzfield2,i.uemail,i.text1 "
                                 "from usertable u,userinfo i where u.groupid=i.keyid and "
                                 "strftime('%Y-%m-%d',u.startdate)>=? and strftime('%Y-%m-%d',u.startdate)<=? "
                                 "order by u.startdate"),
               {first.toString(Qt::ISODate), last.toString(Qt::ISODate)})) {
        for (; !q.eof(); q.next()) {
            const QDate day = q.dateTime(QStringLiteral("startdate")).date();
            if (!day.isValid()) continue;
            out.append(loaderContactEntry(q.str(QStringLiteral("title")), day, 11, true, q, q.toInt(QStringLiteral("rid")),
                                          QTime(16, 0)));
        }
    }
    return out;
}

QString ScheduleLoader::dayTreeRootCaption(const QDate& day)
{
    return WeekdayName(day) + QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ScheduleLoader::timePart(const TRC_Info& info)
{
    if (info.AllDay || info.Kind == QStringLiteral("人脉")) return QStringLiteral("全天事件");
    if (info.Start.isValid() && info.End.isValid() && info.Start.secsTo(info.End) >= 86400)
        return QStringLiteral("多日事件");
    return info.Start.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + info.End.toString(QStringLiteral("HH:mm"));
}

QVector<DayTreeEntry> ScheduleLoader::dayTree(const QDateTime& day, const QVector<TStyle>& styles)
{
    QVector<DayTreeEntry> out;
    const QDate d = day.date();
    const QString dayText = d.toString(Qt::ISODate);
    const QString md = loaderMonthDay(d), lmd = loaderLunarMonthDay(d);
    const QString solar = QStringLiteral("阳历"), lunar = QStringLiteral("阴历"), both = QStringLiteral("阳历阴历");
    const QString allDay = QStringLiteral("全天事件  ");
    SqlQuery q(&db_);
    auto contact = [&](const QString& title, int image, bool isAllDay) {
        DayTreeEntry e;
        e.caption = isAllDay ? allDay + title : title;
        e.image = image;
        e.info.Kind = QStringLiteral("人脉");
        e.info.ImageIndex = image;
        e.info.GroupId = q.toInt(QStringLiteral("keyid"));
        e.info.Title = title;
        e.info.Text = loaderMail(q);
        e.info.AllDay = isAllDay;
        out.append(e);
    };
    // Contact reminders of the day.
    if (RunSql(q, QStringLiteral("select u.title,i.keyid,i.uname,i.kzfield2,i.uemail,i.text1 from usertable u,userinfo i "
                                 "where i.keyid=u.groupid and strftime('%Y-%m-%d',u.startdate)=? order by u.startdate"),
               {dayText}))
        for (; !q.eof(); q.next()) contact(q.str(QStringLiteral("title")), 11, false);
    // Gregorian birthdays.
    if (RunSql(q, QStringLiteral("select ") + kContactColumns + QStringLiteral(",glrq from userinfo where srtxsj>-1 and "
                                 "glrq is not null and glrq<>'' and udtfmt in (?,?)"),
               {solar, both}))
        for (; !q.eof(); q.next()) {
            const QDate g = DbTime::dateFromDb(q.value(QStringLiteral("glrq")));
            if (g.isValid() && loaderMonthDay(g) == md)
                contact(loaderPlain(q, QStringLiteral("uname")) + QStringLiteral("-阳历生日"), 8, true);
        }
    // Lunar birthdays.
    if (RunSql(q, QStringLiteral("select ") + kContactColumns + QStringLiteral(" from userinfo where srtxsj>-1 and uhsr is "
                                 "not null and uhsr<>'' and udtfmt in (?,?) and srmd=?"),
               {lunar, both, lmd}))
        for (; !q.eof(); q.next()) contact(loaderPlain(q, QStringLiteral("uname")) + QStringLiteral("-阴历生日"), 8, true);
    // Lunar anniversaries.
    if (RunSql(q, QStringLiteral("select ") + kContactColumns + QStringLiteral(" from userinfo where jnrfmt in (?,?) and "
                                 "jnrmd=?"),
               {lunar, both, lmd}))
        for (; !q.eof(); q.next()) contact(loaderPlain(q, QStringLiteral("uname")) + QStringLiteral("-阴历纪念日"), 8, true);
    // Gregorian wedding anniversaries.
    if (RunSql(q, QStringLiteral("select ") + kContactColumns + QStringLiteral(",ujhjnr from userinfo where ujhjnr is not "
                                 "null and ujhjnr<>'' and jnrfmt in (?,?)"),
               {solar, both}))
        for (; !q.eof(); q.next()) {
            const QDate a = DbTime::dateFromDb(q.value(QStringLiteral("ujhjnr")));
            if (a.isValid() && loaderMonthDay(a) == md)
                contact(loaderPlain(q, QStringLiteral("uname")) + QStringLiteral("-阳历纪念日"), 8, true);
        }
    // Occurrences touching the day (ending at or after its minute).
    if (RunSql(q, QStringLiteral("select id,groupid,rctitle,startdate,enddate,isqtsj,styletype,activelevel,rwjindw from "
                                 "rctable where strftime('%Y-%m-%d',startdate)<=? and "
                                 "strftime('%Y-%m-%d %H:%M',enddate)>=? order by startdate,id"),
               {dayText, day.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}))
        for (; !q.eof(); q.next()) {
            DayTreeEntry e;
            TRC_Info& i = e.info;
            i.Kind = QStringLiteral("日程");
            i.Id = q.toInt(QStringLiteral("id"));
            i.GroupId = q.toInt(QStringLiteral("groupid"));
            i.Title = q.str(QStringLiteral("rctitle"));
            i.AllDay = q.toBool(QStringLiteral("isqtsj"));
            i.Recurring = q.toInt(QStringLiteral("activelevel")) > 0;
            i.Start = q.dateTime(QStringLiteral("startdate"));
            i.End = q.dateTime(QStringLiteral("enddate"));
            i.Progress = q.toInt(QStringLiteral("rwjindw"));
            const int image = styleImage(styles, q.toInt(QStringLiteral("styletype"), -1));
            e.image = image < 0 ? 0 : image;
            i.ImageIndex = e.image;
            if (i.AllDay) e.caption = allDay + i.Title;
            else if (i.Start.isValid() && i.End.isValid() && i.Start.secsTo(i.End) >= 86400)
                e.caption = QStringLiteral("多日事件  ") + i.Title;
            else
                e.caption = i.Start.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') +
                            i.End.toString(QStringLiteral("HH:mm")) + QStringLiteral("     ") + i.Title;
            out.append(e);
        }
    return out;
}
