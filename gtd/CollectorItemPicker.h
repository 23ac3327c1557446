#pragma once
// "全部信息": every in-basket item, newest first, in one list, for the
// collector's 列表 > 更多… (the submenu itself holds only the newest items).
// 打开 (or a double-click, or Enter) picks the selected item.
#include <QDialog>
#include <optional>

class InBasketEntryModel;
class QListView;
class QPushButton;

class CollectorItemPicker : public QDialog {
    Q_OBJECT
public:
    // maxBytes: how long a caption may be (code page 936 bytes); first: the
    // row selected at the start.
    CollectorItemPicker(QWidget* parent, int maxBytes, int first);

    // The selected item's key; nothing while no row is selected.
    std::optional<qint64> chosenKey() const;

    // Runs the list window-modally above parent; the chosen item's key, or
    // nothing when the user cancelled.
    static std::optional<qint64> pick(QWidget* parent, int maxBytes, int first);

    QListView* list;
    QPushButton* openButton;
    QPushButton* cancelButton;

private:
    InBasketEntryModel* model_;
};
