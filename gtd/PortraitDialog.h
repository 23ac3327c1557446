#pragma once
// The portrait picker "自定义个人形象管理": the pictures of the portrait
// folder as a grid of thumbnails; 添加 copies a picture into the folder,
// 删除 deletes the selected one after asking, 确定 returns the chosen one.
// One picker lives from its first use to the end of the run; its list is
// read from the folder when it is created.
#include <QDialog>
#include <functional>

class PortraitGridModel;
class QPushButton;
class QTableView;

class PortraitDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortraitDialog(QWidget* parent = nullptr);

    static PortraitDialog* shared();
    static void releaseShared();

    // The chosen picture (empty when none is chosen).
    QString chosenPath() const { return chosen_; }
    int selectedIndex() const { return selected_; }
    PortraitGridModel* model() const { return model_; }

    // Selecting the cell of picture number index (-1: none).
    void selectCell(int row, int column);
    void addPicture();     // 添加
    void deletePicture();  // 删除

    // The open dialog of 添加 (tests put their own in place).
    static std::function<QString(QWidget*)>& openPictureDialog();

    QTableView* pictureGrid;
    QPushButton* addButton;    // 添加
    QPushButton* deleteButton; // 删除
    QPushButton* okButton;     // 确定
    QPushButton* cancelButton; // 取消

private:
    void listFolder();

    PortraitGridModel* model_;
    int selected_ = -1;
    QString chosen_;
};
