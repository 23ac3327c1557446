#pragma once
// The calendar types as a list: one row per type with its name, colour and
// icon, for the calendar types dialog and the editors' type boxes.
#include "schedule/CalendarTypeStore.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

class CalendarTypeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, ColorRole, BuiltInRole };

    explicit CalendarTypeModel(QObject* parent = nullptr);

    void setTypes(const QList<CalendarTypeRow>& types);
    const QList<CalendarTypeRow>& types() const { return types_; }
    const CalendarTypeRow& type(int row) const { return types_[row]; }
    // The row of type id; -1 when none.
    int rowOf(int id) const;
    // Swaps two rows (a move up or down in the dialog).
    void swapRows(int a, int b);
    void removeRowOf(int id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The icon a type shows (its file, else the default icon), loaded once
    // per file.
    QIcon iconOf(const CalendarTypeRow& type) const;

private:
    QList<CalendarTypeRow> types_;
    mutable QHash<QString, QIcon> icons_;
};
