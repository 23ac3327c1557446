#pragma once
// "导入 vCard 名片": reads the contacts of a vCard file (2.1, 3.0 or 4.0
// cards, one contact per card, in file order) into the open account, into
// a group of the tree or at its top level, and says how many came in, with
// every card and value it left out in a list that scrolls. A card with no
// name and no value is no contact. 下一步 without a file that exists says
// so; 上一步 goes back from the options to the file.
#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
struct ImportRow;
struct VcardContact;

class VcardImportDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { Page1 = 0, Page3 = 1 };

    explicit VcardImportDialog(QWidget* parent = nullptr);
    // Sets the kind (3 contacts) and the format (4 vCard), shows page1 with
    // 上一步 disabled (enabled on page3).
    void prepare(int importKind, int fileFormat);
    // The main window's command (group 0: the top level) and the contacts
    // page's 导入人脉到此组 (its target group): shown window-modally.
    static void run(QWidget* parent, qint64 group = 0);

    // The file chooser ("选择文件...", "名片|*.vcf"); tests put a picker of
    // their own here. Empty on Cancel.
    using PickOpen = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static PickOpen pickOpen;
    static void resetPicker();

    // The import row of a card: its values by userinfo column, the
    // birthday with its kind (udtfmt) and month and day (srmd) as the
    // contact editor stores them.
    static ImportRow importRowOf(const VcardContact& c);

    int importKind = 3;
    int fileFormat = 4;
    qint64 parentGroupKey = 0;  // the group that receives the contacts (0: top level)

    QStackedWidget* pages = nullptr;
    QLineEdit* fileEdit = nullptr;
    QPushButton* fileButton = nullptr;   // 文件...
    QPushButton* backButton = nullptr;   // 上一步(&P)
    QPushButton* nextButton = nullptr;   // 下一步(&N)
    QPushButton* cancelButton = nullptr; // 取消(&C)
    QRadioButton* importAll = nullptr;     // 导入全部记录
    QRadioButton* skipSameName = nullptr;  // 不导入名称重复记录

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseFile();
    void nextButtonClicked();
    void importFile();
};
