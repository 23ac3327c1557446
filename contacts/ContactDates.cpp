/*
 * Carries a birthday or anniversary between its stored columns, the texts shown for it and the
 * user's answer to a date question. The load methods build a ContactDate from the columns, the
 * apply methods change it by an answer, and gregorianColumn turns it back into a column value. The
 * kind steers all of this: a solar date is handled as a real QDate, while a lunar one stays a
 * "Y-M-D" text and is converted only to find the star sign.
 */
#include "contacts/ContactDates.h"

#include "contacts/ContactCellRules.h"
#include "contacts/ContactFieldLayout.h"
#include "core/LunarCalendar.h"
#include "core/TextRoutines.h"

#include <QDateTime>

namespace {

const QString kSolar = QStringLiteral("阳历");
const QString kLunar = QStringLiteral("阴历");
const QString kBoth = QStringLiteral("阳历阴历");

// A date of both kinds counts as solar, so it is shown and stored by its Gregorian day.
bool isSolarKind(const QString& kind)
{
    const QString k = kind.trimmed();
    return k == kSolar || k == kBoth;
}

// A date counts once it lies after 30 December 1899, the stored zero day.
bool afterZeroDay(const QDate& d) { return d.isValid() && d > QDate(1899, 12, 30); }

QString twoDigitDatePart(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Step 3 of reading a date: a Gregorian date shows itself, a lunar one its
// caption. known: the Gregorian date found so far (invalid: none).
void showStoredDate(ContactDate& d, QDate known)
{
    if (isSolarKind(d.kind)) {
        // The Gregorian column goes first; the date text is read only when that column gave no day
        // after the zero day.
        if (!afterZeroDay(known) && !d.dateText.isEmpty()) {
            known = ContactDates::readDate(d.dateText);
            if (!known.isValid()) return;
        }
        if (afterZeroDay(known)) {
            // The text is rewritten in one form, so "1990/5/3" becomes "1990-05-03".
            d.dateText = known.toString(QStringLiteral("yyyy-MM-dd"));
            d.display = ContactCellRules::chineseDate(known);
        }
    } else if (d.kind.trimmed() == kLunar) {
        d.display = ContactDates::lunarDateCaption(d.dateText);
    }
}

// daysAhead is left alone here; callers that also want the reminder off set it to -1 themselves.
void clearDate(ContactDate& d)
{
    d.display.clear();
    d.kind.clear();
    d.monthDay.clear();
    d.dateText.clear();
}

} // namespace

bool ContactDate::isGregorian() const { return isSolarKind(kind); }

QString ContactDates::zodiacOfYear(int lunarYear)
{
    // The remainder is made positive because C++ gives a negative one for years before 4. For
    // 1990, 1986 % 12 is 6, so the seventh animal is taken; 1984 gives 0, the first.
    const int i = ((lunarYear - 4) % 12 + 12) % 12;
    return ContactFieldLayout::zodiacAnimals().value(i);
}

QString ContactDates::lunarDateCaption(const QString& text) { return ContactCellRules::lunarDateText(text); }

QDate ContactDates::readDate(const QString& text) { return ContactCellRules::readDateTime(text).date(); }

ContactDate ContactDates::loadBirthday(const QString& kind, const QString& uhsr, const QString& glrq, int daysAhead)
{
    ContactDate d;
    d.dateText = uhsr;
    d.kind = kind;
    d.daysAhead = daysAhead;
    QDate b;
    const QString g = glrq.trimmed();
    // A stored "0" means no date, just like an empty text, and does not end the loading as an
    // unreadable one does.
    if (!g.isEmpty() && g != QLatin1String("0")) {
        b = readDate(g);
        if (!b.isValid()) return d;
    }
    // Up to five characters hold only month and day, so the year of glrq is put in front: "05-12"
    // with a glrq in 1980 becomes "1980-05-12". Without a year lunarDateCaption would give an
    // empty text.
    if (afterZeroDay(b) && d.dateText.size() <= 5) d.dateText = QString::number(b.year()) + QLatin1Char('-') + d.dateText;
    showStoredDate(d, b);
    return d;
}

ContactDate ContactDates::loadAnniversary(const QString& kind, const QString& jnrylrq, const QString& ujhjnr,
                                          int daysAhead)
{
    ContactDate d;
    d.dateText = jnrylrq;
    d.kind = kind;
    d.daysAhead = daysAhead;
    QDate a;
    if (!ujhjnr.trimmed().isEmpty()) {
        a = readDate(ujhjnr);
        // An older "mm-dd" is no date: the display stays as it is.
        if (!a.isValid()) return d;
    }
    showStoredDate(d, a);
    return d;
}

// False means cancelled and d unchanged; true means d was rewritten, possibly to an empty date.
// zodiac and starSign may be null, and they are set only when a date is accepted.
bool ContactDates::applyBirthday(ContactDate& d, const ContactDateAnswer& answer, QString* zodiac, QString* starSign)
{
    if (answer.result == ContactDateAnswer::Cancelled) return false;
    if (answer.result == ContactDateAnswer::Deleted) {
        clearDate(d);
        return true;
    }
    d.daysAhead = answer.remind ? answer.days : -1;
    d.display.clear();
    d.kind.clear();
    d.monthDay.clear();
    if (!answer.lunar) {
        const QDate s = answer.solar;
        d.dateText = s.toString(QStringLiteral("yyyy-MM-dd"));
        d.monthDay = s.toString(QStringLiteral("MM-dd"));
        d.display = kSolar + s.toString(QStringLiteral("yyyy年MM月dd日"));
        d.kind = kSolar;
        // The animal follows the lunar year, which in January can still be the one before the
        // Gregorian year.
        if (zodiac) *zodiac = zodiacOfYear(LunarYear(s));
        if (starSign) *starSign = StarSignName(s);
        return true;
    }
    bool ok = false;
    int y = answer.yearText.trimmed().toInt(&ok);
    if (!ok) y = 0;
    const int m = answer.month;
    const int day = answer.day > 0 ? answer.day : 1;
    // These are the years lunarDateText accepts, so a date stored here can be captioned when it is
    // loaded again. Year text that is no number counts as 0 and is refused too, which clears the
    // date and switches the reminder off.
    if (y < 1936 || y > 2031 || m < 1 || m > 12) {
        clearDate(d);
        d.daysAhead = -1;
        return true;
    }
    d.dateText = QString::number(y) + QLatin1Char('-') + twoDigitDatePart(m) + QLatin1Char('-') + twoDigitDatePart(day);
    d.monthDay = twoDigitDatePart(m) + QLatin1Char('-') + twoDigitDatePart(day);
    if (zodiac) *zodiac = zodiacOfYear(y);
    // Star signs follow the solar calendar, so the lunar day is converted first.
    if (starSign) *starSign = StarSignName(LunarToSolar(y, m, day));
    const QString monthText = answer.monthText.isEmpty() ? LunarMonthNameOf(m) : answer.monthText;
    const QString dayText = answer.dayText.isEmpty() ? LunarDayNameOf(day) : answer.dayText;
    d.display = kLunar + answer.yearText + QStringLiteral("年") + monthText + dayText;
    d.kind = kLunar;
    return true;
}

bool ContactDates::applyAnniversary(ContactDate& d, const ContactDateAnswer& answer)
{
    if (answer.result == ContactDateAnswer::Cancelled) return false;
    if (answer.result == ContactDateAnswer::Deleted) {
        clearDate(d);
        return true;
    }
    // Tested before handing over, because applyBirthday would take a missing lunar day as the
    // first of the month.
    if (answer.lunar && answer.day < 1) {
        clearDate(d);
        d.daysAhead = -1;
        return true;
    }
    return applyBirthday(d, answer, nullptr, nullptr);
}

// Has three outcomes: a null QVariant when there is no Gregorian date to store (lunar kind or
// empty text), no value at all when the text cannot be read, and otherwise the day at midnight.
// Callers must tell the first two apart.
std::optional<QVariant> ContactDates::gregorianColumn(const ContactDate& d)
{
    if (!d.isGregorian() || d.dateText.trimmed().isEmpty()) return QVariant();
    const QDate day = readDate(d.dateText);
    if (!day.isValid()) return std::nullopt;
    return QVariant(QDateTime(day, QTime(0, 0)));
}
