#pragma once
// The small month calendar above the lists of the schedule, documents and
// memo views: six weeks of one month with week numbers in a narrow column at
// the left, days with records in bold, today outlined. A click on a day or a
// week number reports the pick through onDateChange; hosts then read
// getSelectedDate(). The hosts provide the month navigation (setDate with a
// day a month or a year away).
#include <QDate>
#include <QFont>
#include <QSet>
#include <QWidget>

#include <array>

class MiniMonthCalendar : public QWidget {
    Q_OBJECT
public:
    // Width of the week-number column.
    static constexpr int WeekColumnWidth = 20;

    explicit MiniMonthCalendar(QWidget* parent = nullptr);

    // The date that last changed the shown month.
    QDate date() const { return date_; }
    // Shows Value's month (Date changes only when the month does), selects
    // Value and fires onDateChange with the former Date and change type 0.
    void setDate(const QDate& value);
    int topHeight() const { return topHeight_; }
    // Accepted only when different and above 5.
    void setTopHeight(int value);
    int year() const { return year_; }
    int month() const { return month_; }
    // Weekday of the first grid column, 0 = Sunday.
    int startWeek() const { return startWeek_; }
    void setStartWeek(int value);
    bool showLine() const { return showLine_; }
    void setShowLine(bool value);
    // Invalid: the palette's line colour.
    QColor cellLineColor() const { return cellLineColor_; }
    void setCellLineColor(const QColor& value);

    QDate getSelectedDate() const { return selectedDate_; }
    // Selects a day without changing the shown month.
    void setSelectedDate(const QDate& value);
    void selectCell(int col, int row);
    void getSelectedCell(int& col, int& row) const;
    // The 1st of the shown month.
    QDate firstDayOfMonth() const;
    // The first grid day: the startWeek weekday on or before the 1st.
    QDate firstGridDay() const;
    // The startWeek weekday on or before date.
    QDate weekStartOf(const QDate& date) const;
    // Empties the marks when clear, then marks date (drawn bold).
    void markDay(bool clear, const QDate& date);
    bool isMarked(const QDate& date) const { return marked_.contains(date); }

    int columnWidth() const;
    int rowHeight() const;
    // The week number shown in row (0..5).
    int weekNumberOfRow(int row) const;

    QSize sizeHint() const override { return QSize(185, 160); }

Q_SIGNALS:
    // changeType 0 set by code, 1 a day clicked, 2 a week number clicked.
    void onDateChange(const QDate& date, int changeType);
    void onClick();
    void onDblClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void pressAt(const QPoint& pos);
    void cellOf(const QDate& date, int& col, int& row) const;

    QDate date_;
    int topHeight_ = 25;
    int year_ = 0;
    int month_ = 0;
    int startWeek_ = 0;
    bool showLine_ = false;
    QColor cellLineColor_;
    QDate selectedDate_;
    int selCol_ = 0;
    int selRow_ = 0;
    QSet<QDate> marked_;
    bool pressed_ = false;
    // The width of each day's text in the normal [0] and bold [1] font,
    // measured when first drawn (-1 until then) in widthsFont_.
    QFont widthsFont_;
    std::array<std::array<int, 32>, 2> dayTextWidths_{};
};
