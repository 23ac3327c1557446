#pragma once
// "选择": picks a group of the references tree (the article editor's
// 保存到...). Without the documents view it lists the groups of dydoc
// itself under the root "参考资料"; the root chooses nothing.
#include <QDialog>

class QTreeWidget;

class DocumentGroupDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentGroupDialog(QWidget* parent = nullptr);
    QTreeWidget* groupTree;
    // The chosen group's id and depth; false for the root or no choice.
    bool chosenGroup(qint64& id, int& level) const;

    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int LevelRole = Qt::UserRole + 2;
};
