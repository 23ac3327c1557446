#pragma once
// The page 联系记录 of the contact editor and of the contacts page's detail
// pane: the contact's records with their description, label and time. In
// the editor new records stay in the page until the editor's save; edits of
// stored records and deletions are written at once. The detail pane writes
// every change at once (setStoresAtOnce).
#include "contacts/ContactRecordRow.h"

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

    // Every record is stored as it is added (the detail pane): a record
    // later than the contact's last-contact time moves it; a record without
    // description is not listed. The page has no buttons then.
    void setStoresAtOnce(bool on);
    bool storesAtOnce() const { return atOnce_; }

    void load(qint64 contactKey);
    void clear();
    // The records in list order.
    QVector<ContactRecordRow> records() const;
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
    int count() const;
    bool sortDescending() const { return descending_; }

Q_SIGNALS:
    // A record was added or deleted.
    void countChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendRecord(const ContactRecordRow& r);
    void showRecord(int row, const ContactRecordRow& r);
    ContactRecordRow recordAt(int row) const;
    int focusedRow() const;
    void fitColumns();

    QTreeView* list_;
    QStandardItemModel* model_;
    QMenu* menu_;
    QPushButton* addButton_;
    QPushButton* deleteButton_;
    int sortColumn_ = -1;
    bool descending_ = false;
    bool atOnce_ = false;
};
