/*
 * Paints a 42-day month grid with week numbers and turns mouse presses into a picked date. The
 * shown month lives in year_ and month_, and the first grid day is derived from them on demand, so
 * both must be set before a date is turned into a cell. The highlight follows selCol_ and selRow_,
 * whereas hosts read selectedDate_. A press goes through pressAt, which stores the pick before it
 * emits onDateChange, so that a receiver can read it at once.
 */
#include "schedule/MiniMonthCalendar.h"

#include "platform/Clock.h"
#include "schedule/PlannerPaint.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <array>

namespace {

// Weekday header texts, 0 = Sunday.
const char16_t* const kCalendarWeekdayTexts[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

// 0 Sunday .. 6 Saturday.
int calendarWeekday(const QDate& date) { return date.dayOfWeek() % 7; }

// The text of a day cell: the day number followed by a blank, a lone digit
// between blanks.
const QString& calendarDayText(int day)
{
    // Built once at the first call. Entry 0 stays empty, so day has to be 1 to 31; 7 gives " 7 "
    // and 12 gives "12 ".
    static const auto texts = [] {
        std::array<QString, 32> t;
        for (int d = 1; d <= 31; ++d) t[size_t(d)] = d < 10 ? QStringLiteral(" %1 ").arg(d) : QStringLiteral("%1 ").arg(d);
        return t;
    }();
    return texts[size_t(day)];
}

} // namespace

MiniMonthCalendar::MiniMonthCalendar(QWidget* parent) : QWidget(parent)
{
    const QDate today = Clock::today();
    date_ = today;
    selectedDate_ = today;
    year_ = today.year();
    month_ = today.month();
    selCol_ = calendarWeekday(today);
    selRow_ = 0;
    resize(185, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // -1 means not measured yet; the zeros from the member's initialiser would pass for measured
    // widths and leave the texts off centre.
    for (auto& widths : dayTextWidths_) widths.fill(-1);
}

void MiniMonthCalendar::setDate(const QDate& value)
{
    if (!value.isValid()) return;
    const QDate before = date_;
    if (value.year() != date_.year() || value.month() != date_.month()) {
        year_ = value.year();
        month_ = value.month();
        date_ = value;
    }
    // cellOf counts from the first grid day of year_ and month_, so these have to hold the new
    // month by now. Within the shown month date_ stays as it was, and the signal still fires.
    cellOf(value, selCol_, selRow_);
    selectedDate_ = value;
    Q_EMIT onDateChange(before, 0);
    update();
}

void MiniMonthCalendar::setTopHeight(int value)
{
    if (value == topHeight_ || value <= 5) return;
    topHeight_ = value;
    update();
}

void MiniMonthCalendar::setStartWeek(int value)
{
    if (value == startWeek_) return;
    if (value < 0) value = 0;
    startWeek_ = value % 7;
    cellOf(date_, selCol_, selRow_);
    update();
}

void MiniMonthCalendar::setShowLine(bool value)
{
    if (showLine_ == value) return;
    showLine_ = value;
    update();
}

void MiniMonthCalendar::setCellLineColor(const QColor& value)
{
    if (cellLineColor_ == value) return;
    cellLineColor_ = value;
    update();
}

void MiniMonthCalendar::setSelectedDate(const QDate& value)
{
    if (value == selectedDate_) return;
    selectedDate_ = value;
    Q_EMIT onDateChange(date_, 0);
    // A day outside the 42 shown leaves no cell highlighted. daysTo returns 0 for an invalid date,
    // which alone would pick the first cell, hence the isValid test.
    const qint64 diff = firstGridDay().daysTo(value);
    if (value.isValid() && diff >= 0 && diff < 42) {
        selCol_ = int(diff % 7);
        selRow_ = int(diff / 7);
    } else {
        selCol_ = -1;
        selRow_ = -1;
    }
    update();
}

void MiniMonthCalendar::selectCell(int col, int row)
{
    if (col == selCol_ && row == selRow_) return;
    selCol_ = col;
    selRow_ = row;
    date_ = firstGridDay().addDays(7 * row + col);
    Q_EMIT onDateChange(date_, 0);
    update();
}

void MiniMonthCalendar::getSelectedCell(int& col, int& row) const
{
    col = selCol_;
    row = selRow_;
}

QDate MiniMonthCalendar::firstDayOfMonth() const { return QDate(year_, month_, 1); }

QDate MiniMonthCalendar::firstGridDay() const { return weekStartOf(firstDayOfMonth()); }

QDate MiniMonthCalendar::weekStartOf(const QDate& date) const
{
    const int w = calendarWeekday(date);
    // The dividend lies between -13 and -1, so the result is 0 to -6 and the step never goes
    // forward. With a Monday start (1), a Sunday gives 1 - 0 - 7 = -6, six days back, and a Monday
    // gives -7 % 7 = 0.
    return date.addDays((startWeek_ - w - 7) % 7); // C++ % keeps the dividend's sign
}

void MiniMonthCalendar::markDay(bool clear, const QDate& date)
{
    if (!clear && (!date.isValid() || marked_.contains(date))) return; // nothing changes
    if (clear) marked_.clear();
    if (date.isValid()) marked_.insert(date);
    update();
}

void MiniMonthCalendar::cellOf(const QDate& date, int& col, int& row) const
{
    const qint64 diff = firstGridDay().daysTo(date);
    col = int(((diff % 7) + 7) % 7);
    // Rounds down for days before the grid too, where plain division would round towards zero: the
    // day before the first cell has diff -1 and gets column 6, row -1, which no painted cell
    // matches.
    row = int(diff >= 0 ? diff / 7 : -((-diff + 6) / 7));
}

// Whole pixels only: at 185 wide a column gets 165 / 7 = 23 and 4 pixels stay over at the right,
// which pressAt has to allow for.
int MiniMonthCalendar::columnWidth() const { return (width() - WeekColumnWidth) / 7; }

int MiniMonthCalendar::rowHeight() const { return (height() - topHeight_) / 6; }

int MiniMonthCalendar::weekNumberOfRow(int row) const
{
    const QDate rowStart = firstGridDay().addDays(7 * row);
    // The year of the row's last day decides the count. With a Sunday start and 1 January 2024 on
    // a Monday, k is 31 December 2023 and the row starting there has m = 0, week 1. With a Monday
    // start and 1 January 2023 on a Sunday, k is 2 January, so the row ending on the 1st has m =
    // -1 and shows 52.
    const QDate last = rowStart.addDays(6);
    const QDate jan1(last.year(), 1, 1);
    const QDate k = jan1.addDays(-calendarWeekday(jan1) + startWeek_);
    const qint64 m = k.daysTo(rowStart) / 7;
    if (m >= 0 && m <= 51) return int(m) + 1;
    if (m == -1) return 52;
    return 1;
}

bool MiniMonthCalendar::event(QEvent* e)
{
    // Qt does not support exceptions passing through its event loop, so one thrown while painting,
    // or by a receiver called directly from a mouse handler, is logged here and the event counts
    // as handled.
    try {
        return QWidget::event(e);
    } catch (const std::exception& ex) {
        qWarning("calendar: %s", ex.what());
        return true;
    }
}

void MiniMonthCalendar::paintEvent(QPaintEvent*)
{
    using PP = PlannerPaint;
    QPainter p(this);
    const int w = width();
    const int h = height();
    const int colW = columnWidth();
    const int rowH = rowHeight();
    const QDate first = firstGridDay();
    const QColor inactive = PP::system(palette(), PP::InactiveCaptionText);
    const QColor lineColor = cellLineColor_.isValid() ? cellLineColor_ : palette().color(QPalette::Mid);

    // The widget is marked as opaque, so Qt clears nothing behind it and this fill has to cover
    // the whole area first.
    p.fillRect(rect(), Qt::white);
    p.setPen(inactive);
    p.drawLine(2, topHeight_, w - 3, topHeight_);
    if (showLine_) {
        p.setPen(lineColor);
        for (int i = 0; i <= 5; ++i) p.drawLine(2, topHeight_ + rowH * i, w - 3, topHeight_ + rowH * i);
        for (int i = 1; i <= 6; ++i)
            p.drawLine(WeekColumnWidth + colW * i, topHeight_, WeekColumnWidth + colW * i, h - 2);
    }
    p.setPen(inactive);
    p.drawLine(WeekColumnWidth, 5, WeekColumnWidth, h - 6);

    const QFont normal = font();
    if (normal != widthsFont_) {
        // The widths of the day texts are measured again in a new font.
        widthsFont_ = normal;
        for (auto& widths : dayTextWidths_) widths.fill(-1);
    }
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(normal);
    const QString wang = QStringLiteral("王");
    const int textH = fm.height();

    p.setFont(normal);
    p.setPen(PP::named("clSkyBlue"));
    for (int i = 0; i < 6; ++i) {
        const int y = topHeight_ + rowH * i + (rowH - textH) / 2;
        p.drawText(QPoint(5, y + fm.ascent()), QString::number(weekNumberOfRow(i)));
    }

    p.setPen(PP::named("clBlue"));
    const int wangW = fm.horizontalAdvance(wang);
    for (int i = 0; i < 7; ++i) {
        const QString text = QString::fromUtf16(kCalendarWeekdayTexts[(i + startWeek_) % 7]);
        const int x = WeekColumnWidth + colW * i + (colW - wangW) / 2;
        const int y = (topHeight_ - textH) / 2;
        p.drawText(QPoint(x, y + fm.ascent()), text);
    }

    const QDate monthFirst = firstDayOfMonth();
    const QDate monthLast = monthFirst.addDays(monthFirst.daysInMonth() - 1);
    const QDate today = Clock::today();
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 7; ++i) {
            const QDate d = first.addDays(7 * j + i);
            const int left = WeekColumnWidth + colW * i;
            const int top = topHeight_ + rowH * j;
            QColor color = palette().color(QPalette::WindowText);
            bool isBold = false;
            if (d < monthFirst || d > monthLast) {
                color = inactive;
            } else {
                const int wd = calendarWeekday(d);
                if (wd == 0 || wd == 6) color = PP::named("clMaroon");
                isBold = marked_.contains(d);
            }
            const QFont& f = isBold ? bold : normal;
            const QFontMetrics m(f);
            const QString& text = calendarDayText(d.day());
            int& cachedWidth = dayTextWidths_[isBold ? 1 : 0][size_t(d.day())];
            if (cachedWidth < 0) cachedWidth = m.horizontalAdvance(text);
            const int tw = cachedWidth;
            const int x = left + (colW - tw) / 2;
            const int y = top + (rowH - m.height()) / 2;
            p.setFont(f);
            if (i == selCol_ && j == selRow_) {
                p.fillRect(QRect(x, y, tw, m.height()), PP::named("clBlue"));
                color = Qt::white;
            }
            p.setPen(color);
            p.drawText(QPoint(x, y + m.ascent()), text);
            if (d == today) {
                p.setPen(PP::named("clBlue"));
                const int r = left + colW - 3;
                const int b = top + rowH - 2;
                p.drawLine(left + 1, top + 1, r, top + 1);
                p.drawLine(left + 1, b, r, b);
                p.drawLine(left + 1, top + 1, left + 1, b);
                p.drawLine(r, top + 1, r, b);
            }
        }
    }
}

void MiniMonthCalendar::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    pressAt(e->position().toPoint());
}

void MiniMonthCalendar::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) Q_EMIT onClick();
}

void MiniMonthCalendar::mouseDoubleClickEvent(QMouseEvent* e)
{
    Q_EMIT onDblClick();
    // The second press of a double click arrives here instead of in mousePressEvent; clearing
    // pressed_ keeps the release that follows from firing onClick again.
    pressed_ = false;
    pressAt(e->position().toPoint());
}

void MiniMonthCalendar::pressAt(const QPoint& pos)
{
    if (pos.y() <= topHeight_) return;
    // At least 1, so that a very small widget cannot cause a division by zero.
    const int rowH = qMax(1, rowHeight());
    const int colW = qMax(1, columnWidth());
    // Pixels left over below the last row count as that row: at the default size y = 159 gives 134
    // / 22 = 6, bounded to 5.
    const int row = qBound(0, (pos.y() - topHeight_) / rowH, 5);
    const QDate first = firstGridDay();
    if (pos.x() < WeekColumnWidth) {
        selCol_ = 0;
        selRow_ = row;
        selectedDate_ = first.addDays(7 * row);
        Q_EMIT onDateChange(date_, 2);
        update();
        return;
    }
    const int col = qBound(0, (pos.x() - WeekColumnWidth) / colW, 6);
    // A press on the highlighted cell reports nothing, while a press on a week number fires even
    // when repeated.
    if (col == selCol_ && row == selRow_) return;
    selCol_ = col;
    selRow_ = row;
    selectedDate_ = first.addDays(7 * row + col);
    Q_EMIT onDateChange(date_, 1);
    update();
}
