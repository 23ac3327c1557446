#pragma once
// The small month calendar above the lists of the schedule, documents and
// memo views: six weeks of one month with week numbers in a narrow column at
// the left, days with records in bold, today outlined. A click on a day or a
// week number reports the pick through OnDateChange; hosts then read
// GetSelectedDate(). The hosts provide the month navigation (SetDate with a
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
    QDate Date() const { return date_; }
    // Shows Value's month (Date changes only when the month does), selects
    // Value and fires OnDateChange with the former Date and change type 0.
    void SetDate(const QDate& value);
    int TopHeight() const { return topHeight_; }
    // Accepted only when different and above 5.
    void SetTopHeight(int value);
    int Year() const { return year_; }
    int Month() const { return month_; }
    // Weekday of the first grid column, 0 = Sunday.
    int StartWeek() const { return startWeek_; }
    void SetStartWeek(int value);
    bool ShowLine() const { return showLine_; }
    void SetShowLine(bool value);
    // Invalid: the palette's line colour.
    QColor CellLineColor() const { return cellLineColor_; }
    void SetCellLineColor(const QColor& value);

    QDate GetSelectedDate() const { return selectedDate_; }
    // Selects a day without changing the shown month.
    void SetSelectedDate(const QDate& value);
    void SelectCell(int col, int row);
    void GetSelectedCell(int& col, int& row) const;
    // The 1st of the shown month.
    QDate FirstDayOfMonth() const;
    // The first grid day: the StartWeek weekday on or before the 1st.
    QDate FirstGridDay() const;
    // The StartWeek weekday on or before date.
    QDate WeekStartOf(const QDate& date) const;
    // Empties the marks when clear, then marks date (drawn bold).
    void MarkDay(bool clear, const QDate& date);
    bool IsMarked(const QDate& date) const { return marked_.contains(date); }

    int ColumnWidth() const;
    int RowHeight() const;
    // The week number shown in row (0..5).
    int WeekNumberOfRow(int row) const;

    QSize sizeHint() const override { return QSize(185, 160); }

Q_SIGNALS:
    // changeType 0 set by code, 1 a day clicked, 2 a week number clicked.
    void OnDateChange(const QDate& date, int changeType);
    void OnClick();
    void OnDblClick();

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
