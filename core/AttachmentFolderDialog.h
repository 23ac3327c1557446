#pragma once
// "附件文件夹": picks (or makes) a sub-folder of the account's attachments
// folder for new copies.
#include <QDialog>
#include <functional>

class QStandardItem;
class QStandardItemModel;
class QTreeView;

class AttachmentFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit AttachmentFolderDialog(QWidget* parent = nullptr);

    // The chosen folder below the attachments folder, each level followed by
    // "/"; empty for the attachments folder itself.
    QString subFolder() const { return subFolder_; }
    // Selects the node of a sub-folder ("a/b/"; empty: the root).
    void selectSubFolder(const QString& sub);

    // Asks the name of a new folder; false on Cancel. Tests put their own in place.
    static std::function<bool(QWidget*, QString&)> askFolderName;

    // Shows the dialog modally; false on Cancel (sub is then empty).
    static bool choose(QWidget* parent, QString& sub);

    QTreeView* folderTree;

public Q_SLOTS:
    void btnNewFolderClick();
    void btnOkClick();

private:
    QStandardItem* selectedNode() const;
    QString relativeOf(const QStandardItem* node) const;

    QStandardItemModel* model_;
    QStandardItem* root_;
    QString subFolder_;
};
