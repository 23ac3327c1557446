/*
 * Turns the stored values of a contact row into the texts its list cells show. A caller enters
 * through cell, which finds the column and passes it to cellAt, or calls cellAt directly with a
 * position it already has; cellAt then picks a formatter by rule set and column name. The
 * formatters read dates with readDateTime, whose invalid result tells them that a text is no date.
 * Birthday and anniversary texts combine several columns of the row, so they need the whole row
 * and not just the cell's own value.
 */
#include "contacts/ContactCellRules.h"

#include "contacts/ContactRowReader.h"
#include "core/LunarCalendar.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>

namespace {

// A moment counts as a date when it lies after 30 December 1899, the day
// the stored numbers count from.
bool hasWholeDay(const QDateTime& moment) { return moment.isValid() && moment.date() > QDate(1899, 12, 30); }

// An unreadable date gives 1899, a year that lunarDateText refuses: "05-12" completed to
// "1899-05-12" ends as an empty cell.
int yearOrZeroYear(const QDateTime& moment) { return moment.isValid() ? moment.date().year() : 1899; }

QString lunarOfDay(const QDate& day) { return GanZhiYearOf(day) + LunarMonthName(day) + LunarDayName(day); }

} // namespace

QDateTime ContactCellRules::readDateTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks only the digits, so "2023-2-30" gets this far and is turned away here.
    if (!day.isValid()) return {};
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        // A bad time such as "25:00" makes the whole text unreadable; it does not fall back to
        // midnight.
        if (!time.isValid()) return {};
    }
    return QDateTime(day, time);
}

QString ContactCellRules::chineseDate(const QDate& date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString ContactCellRules::lunarDateText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    // A text without a year, such as "05-12", has two parts and gives nothing, so callers put the
    // year in front first.
    if (parts.size() != 3) return {};
    bool okY = false, okM = false, okD = false;
    const int y = parts[0].toInt(&okY);
    const int m = parts[1].toInt(&okM);
    const int d = parts[2].toInt(&okD);
    if (!okY || !okM || !okD) return {};
    if (y < 1936 || y > 2031 || m < 1 || d < 1) return {};
    return QStringLiteral("阴历") + QString::number(y) + QStringLiteral("年") + LunarMonthNameOf(m) + LunarDayNameOf(d);
}

namespace {

QString starsOfText(const QString& importance)
{
    bool ok = false;
    const int level = importance.trimmed().toInt(&ok);
    // Text that is no number counts as level 0 and gives one star; levels outside the range are
    // clamped, so "7" gives five stars and "-2" gives one.
    return QString(std::clamp(ok ? level : 0, 0, 4) + 1, QChar(0x2605));
}

} // namespace

QString ContactCellRules::stars(const QVariant& importance) { return starsOfText(ContactRowReader::textOf(importance)); }

QString ContactCellRules::birthdayRuleA(const ContactRowReader& row)
{
    const QString f = row.text(QStringLiteral("udtfmt")).trimmed();
    const QDateTime g = readDateTime(row.text(QStringLiteral("glrq")));
    // Only the exact kind 阴历 takes the lunar path; every other kind, an empty one included, shows
    // the Gregorian date.
    if (f != QStringLiteral("阴历")) return hasWholeDay(g) ? chineseDate(g.date()) : QString();
    QString s = row.text(QStringLiteral("uhsr")).trimmed();
    // Fewer than six characters means a month and day without a year, which then comes from glrq:
    // "05-12" with a glrq in 1980 becomes "1980-05-12". An empty uhsr becomes "1980-", which
    // lunarDateText answers with an empty text.
    if (s.size() < 6) s = QString::number(yearOrZeroYear(g)) + QLatin1Char('-') + s;
    return lunarDateText(s);
}

// Unlike rule A, this looks for the kinds as parts of the text, so 阳历阴历 gives two lines, and it
// works out the lunar day from glrq instead of reading it from uhsr.
QString ContactCellRules::birthdayRuleB(const ContactRowReader& row)
{
    const QString f = row.text(QStringLiteral("udtfmt")).trimmed();
    const QDateTime g = readDateTime(row.text(QStringLiteral("glrq")));
    const bool solar = f.contains(QStringLiteral("阳历"));
    const bool lunar = f.contains(QStringLiteral("阴历"));
    QString text;
    if (hasWholeDay(g)) {
        if (solar) text = QStringLiteral("阳历") + chineseDate(g.date());
        if (lunar) {
            if (!text.isEmpty()) text += QStringLiteral("\r\n");
            text += QStringLiteral(" 阴历") + lunarOfDay(g.date());
        }
        return text;
    }
    // Without a usable glrq only the lunar kind still shows something: uhsr just as stored, with
    // no check of its form.
    const QString uhsr = row.text(QStringLiteral("uhsr"));
    if (lunar && !uhsr.isEmpty()) text = QStringLiteral(" 阴历 ") + uhsr;
    return text;
}

QString ContactCellRules::anniversaryText(const ContactRowReader& row)
{
    const QString f = row.text(QStringLiteral("jnrfmt")).trimmed();
    const QString stored = row.plain(QStringLiteral("ujhjnr"));
    // The two halves test this date differently. The solar line takes any valid date and otherwise
    // shows the stored text, so "05-12" gives "阳历05-12"; the lunar line needs a day after the zero
    // day and otherwise falls back to jnrylrq.
    const QDateTime d = readDateTime(stored);
    QString text;
    if (f.contains(QStringLiteral("阳历")) && !stored.trimmed().isEmpty())
        text = QStringLiteral("阳历") + (d.isValid() ? chineseDate(d.date()) : stored);
    if (f.contains(QStringLiteral("阴历"))) {
        const QString l = hasWholeDay(d) ? lunarOfDay(d.date()) : row.text(QStringLiteral("jnrylrq"));
        text = text.isEmpty() ? QStringLiteral("阴历") + l : text + QStringLiteral("\r\n 阴历") + l;
    }
    return text;
}

QString ContactCellRules::contactTimeText(const QString& stored)
{
    const QDateTime t = readDateTime(stored);
    // Day 1900 of the stored count is 14 March 1905.
    if (!t.isValid() || t <= QDateTime(QDate(1905, 3, 14), QTime(0, 0))) return {};
    // The default locale decides the form of the day, so the same row can read differently under
    // other regional settings.
    const QString day = QLocale().toString(t.date(), QLocale::ShortFormat);
    if (t.time() == QTime(0, 0)) return day;
    return day + QLatin1Char(' ') + t.time().toString(QStringLiteral("H:mm:ss"));
}

QString ContactCellRules::cell(ContactCellRuleSet set, const QString& column, const ContactRowReader& row)
{
    // cellAt compares with lower-case names, so the column must be lowered before it is passed on.
    const QString c = column.toLower();
    const int at = row.positionOf(c);
    if (at < 0) return {};
    return cellAt(set, c, at, row);
}

QString ContactCellRules::cellAt(ContactCellRuleSet set, const QString& c, int at, const ContactRowReader& row)
{
    // Answered before the switch, so the importance shows as stars under every rule set, Simple
    // included.
    if (c == QLatin1String("ulevel")) return starsOfText(row.textAt(at));
    switch (set) {
    case ContactCellRuleSet::Fill:
        if (c == QLatin1String("lxtime")) {
            const QDateTime t = readDateTime(row.textAt(at));
            return hasWholeDay(t) ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
        }
        // Both birthday columns show the same combined text, whichever of them the list contains.
        if (c == QLatin1String("glrq") || c == QLatin1String("uhsr"))
            return row.isLegacy() ? birthdayRuleB(row) : birthdayRuleA(row);
        if (c == QLatin1String("ujhjnr")) return anniversaryText(row);
        if (c == QLatin1String("jnrylrq")) return row.isLegacy() ? row.textAt(at) : anniversaryText(row);
        if (c == QLatin1String("activenewtime")) return contactTimeText(row.textAt(at));
        return row.plainAt(at);
    case ContactCellRuleSet::Refresh:
        // A refreshed row takes rule B without asking isLegacy; lxtime, jnrylrq and activenewtime
        // have no rule of their own here and come out plain.
        if (c == QLatin1String("glrq") || c == QLatin1String("uhsr")) return birthdayRuleB(row);
        if (c == QLatin1String("ujhjnr")) return anniversaryText(row);
        return row.plainAt(at);
    case ContactCellRuleSet::FieldSet:
        if (c == QLatin1String("activenewtime")) return contactTimeText(row.textAt(at));
        return row.plainAt(at);
    case ContactCellRuleSet::Simple:
        return row.plainAt(at);
    }
    // Reached only with a value outside the enumerators, since each case returns.
    return {};
}
