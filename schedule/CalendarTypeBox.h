#pragma once
// A box to choose a calendar type: its list and its closed face draw each
// type alike (icon, colour swatch, name; CalendarTypeDelegate::boxRows).
#include <QComboBox>

class CalendarTypeBox : public QComboBox {
    Q_OBJECT
public:
    explicit CalendarTypeBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
