#pragma once
// "导入...": reads one contact from a vCard file (2.1, 3.0 or 4.0) into the
// open account, at the top level of the group tree.
#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
struct VcardContact;

class Tfrmimport : public QDialog {
    Q_OBJECT
public:
    enum Page { Page1 = 0, Page3 = 1 };

    explicit Tfrmimport(QWidget* parent = nullptr);
    // Sets the kind (3 contacts) and the format (4 vCard), shows page1 with
    // 上一步 disabled.
    void prepare(int importKind, int fileFormat);
    // The main window's and the contacts page's command: shown window-modally.
    static void Run(QWidget* parent);

    // The file chooser ("选择文件...", "名片|*.vcf"); tests put a picker of
    // their own here. Empty on Cancel.
    using PickOpen = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static PickOpen pickOpen;
    static void resetPicker();

    // Inserts the contact as a new top-level row (one transaction). With
    // skipSameName, a contact whose name is already held is not inserted
    // (*skipped set). False when the write failed.
    static bool insertContact(const VcardContact& c, bool skipSameName, qint64* keyid, bool* skipped);

    int ImportKind = 3;
    int FileFormat = 4;

    QStackedWidget* pages = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn4 = nullptr;  // 文件...
    QPushButton* BitBtn1 = nullptr;  // 上一步(&P)
    QPushButton* BitBtn2 = nullptr;  // 下一步(&N)
    QPushButton* BitBtn3 = nullptr;  // 取消(&C)
    QRadioButton* importAll = nullptr;     // 导入全部记录
    QRadioButton* skipSameName = nullptr;  // 不导入名称重复记录

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseFile();
    void BitBtn2Click();
    void importFile();
};
