#pragma once
// "日历类型": the calendar types of the account with their icon, colour and
// name; creates, edits (through the style editor), deletes and reorders
// them. Run modally; the opener reloads the program's calendar types
// afterwards.
#include <QDialog>

class CalendarTypeModel;
class QListView;
class QMenu;
class QPushButton;

class CalendarTypesDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarTypesDialog(QWidget* parent = nullptr);

    // Reloads the list from the table in display order and renumbers the
    // order 1 .. n; the selected type stays selected.
    void reloadCalendarTypes();

    void newType();     // 新建
    void editType();    // 修改, double click
    void deleteType();  // 删除
    void moveUp();      // 上移
    void moveDown();    // 下移

    // The selected type's id; 0 when none.
    int selectedId() const;
    void selectRow(int row);

    QListView* typeList;
    CalendarTypeModel* model;
    QPushButton* newButton;
    QPushButton* editButton;
    QPushButton* deleteButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* quitButton;
    QMenu* popupMenu;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runStyleEditor(int id);
    void move(int by);
};
