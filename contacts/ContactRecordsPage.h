#pragma once
// The page 联系记录 of the contact editor: the contact's records with their
// description, label and time. New records stay in the page until the
// editor's save; edits of stored records and deletions are written at once.
#include "contacts/TUserRcd.h"

#include <QVector>
#include <QWidget>
#include <functional>

class QMenu;
class QPushButton;
class QStandardItemModel;
class QTreeView;

class ContactRecordsPage : public QWidget {
    Q_OBJECT
public:
    explicit ContactRecordsPage(QWidget* parent = nullptr);

    // The contact's key (-1 while it is not stored) and what the page tells
    // the editor: a new last-contact time (raiseOnly: only when later).
    std::function<qint64()> contactKey;
    std::function<void(const QDateTime&, bool raiseOnly)> lastContactChanged;

    void load(qint64 contactKey);
    void clear();
    // The records in list order.
    QVector<TUserRcd> records() const;
    // After the editor's save: the ids of records() in that order.
    void applyIds(const QVector<qint64>& ids);

    // Commands.
    void addRecord();               // 联系记录
    void openRecord();              // 打开, double click
    void deleteRecord();            // 删除
    void sortByColumn(int column);  // a click on a header

    QTreeView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }
    QMenu* popupMenu() const { return menu_; }
    int sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return descending_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendRecord(const TUserRcd& r);
    void showRecord(int row, const TUserRcd& r);
    TUserRcd recordAt(int row) const;
    int focusedRow() const;
    void fitColumns();

    QTreeView* list_;
    QStandardItemModel* model_;
    QMenu* menu_;
    QPushButton* addButton_;
    QPushButton* deleteButton_;
    int sortColumn_ = -1;
    bool descending_ = false;
};
