#pragma once
// The page 日程任务 of the contact editor: the tasks and schedule items the
// contact is linked to. New links stay in the page until the editor's save;
// a deleted link goes at once (the task or schedule item itself stays).
#include "contacts/TUserRcd.h"

#include <QVector>
#include <QWidget>

class QMenu;
class QPushButton;
class QStandardItemModel;
class QTreeView;

class ContactLinksPage : public QWidget {
    Q_OBJECT
public:
    explicit ContactLinksPage(QWidget* parent = nullptr);

    void load(qint64 contactKey);
    void clear();
    // Links not stored yet, in list order.
    QVector<TUserRcd> newLinks() const;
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
    TUserRcd linkAt(int row) const;

private:
    void appendLink(const TUserRcd& r);
    void showLink(int row, const TUserRcd& r);
    int selectedRow() const;

    QTreeView* list_;
    QStandardItemModel* model_;
    QMenu* menu_;
    QPushButton* newTaskButton_;
    QPushButton* newScheduleButton_;
    QPushButton* deleteButton_;
    int sortColumn_ = 2;
    bool descending_ = false;
};
