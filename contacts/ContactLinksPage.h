#pragma once
// The page 日程任务 of the contact editor and of the contacts page's detail
// pane: the tasks and schedule items the contact is linked to. In the editor
// new links stay in the page until the editor's save; a deleted link goes at
// once (the task or schedule item itself stays). The detail pane stores new
// links at once too (setStoresAtOnce).
#include "contacts/ContactRecordRow.h"

#include <QVector>
#include <QWidget>
#include <functional>

class QMenu;
class QPushButton;
class QStandardItemModel;
class QTreeView;

class ContactLinksPage : public QWidget {
    Q_OBJECT
public:
    explicit ContactLinksPage(QWidget* parent = nullptr);

    // Every new link is stored as it is made, for the contact contactKey
    // gives (the detail pane); the page has no buttons then, and the first
    // click on a header after a load sorts ascending.
    void setStoresAtOnce(bool on);
    std::function<qint64()> contactKey;

    void load(qint64 contactKey);
    int count() const;
    void clear();
    // Links not stored yet, in list order.
    QVector<ContactRecordRow> newLinks() const;
    // After the editor's save: the ids of newLinks() in that order.
    void applyIds(const QVector<qint64>& ids);

    // Commands.
    void newTask();               // 新任务
    void newScheduleItem();       // 新日程
    void openLink();              // 打开, double click
    void deleteLink();            // 删除
    void sortByColumn(int column);

    QTreeView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }
    QMenu* popupMenu() const { return menu_; }
    ContactRecordRow linkAt(int row) const;
    // The key the lists sort a text by: case-insensitive, Chinese by the
    // code page 936 byte order.
    static QString sortKey(const QString& text);

Q_SIGNALS:
    // A link was added or deleted.
    void countChanged();

private:
    bool storeNewLink(ContactRecordRow& r);
    void appendLink(const ContactRecordRow& r);
    void showLink(int row, const ContactRecordRow& r);
    int selectedRow() const;

    QTreeView* list_;
    QStandardItemModel* model_;
    QMenu* menu_;
    QPushButton* newTaskButton_;
    QPushButton* newScheduleButton_;
    QPushButton* deleteButton_;
    int sortColumn_ = 2;
    bool descending_ = false;
    bool atOnce_ = false;
};
