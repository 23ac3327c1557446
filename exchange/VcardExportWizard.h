#pragma once
// "导出...": the small wizard that writes contacts as vCard files (one per
// contact, into a chosen folder) and schedule items as one iCalendar file.
//
// Pages: page1 the target (for vCard a folder: typed into the path box,
// picked in the tree of the home folder or with 文件... in the standard
// folder dialog; for iCalendar a file through 文件...), page2 the period, page3 the progress, page4 which contacts.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class LongWork;
class QCheckBox;
class QDateEdit;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeView;

class VcardExportWizard : public QDialog {
    Q_OBJECT
public:
    enum Kind { Contacts = 1, Tasks = 2, Schedule = 3 };
    enum Format { ICalendar = 2, VCard = 4 };
    enum Page { Page1 = 0, Page2 = 1, Page3 = 2, Page4 = 3 };

    explicit VcardExportWizard(QWidget* parent = nullptr);
    ~VcardExportWizard() override;
    // Sets the kind and format, shows page1 with 上一步 disabled (call
    // before showing).
    void prepare(int exportKind, int fileFormat);
    // The main window's commands: a fresh dialog, shown window-modally.
    static void run(QWidget* parent, int exportKind, int fileFormat);

    // The save dialog of the iCalendar file ("另存为...", "iCalendar|*.ics");
    // tests put a picker of their own here. Empty on Cancel.
    using PickSave = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static PickSave pickSave;
    static void resetPicker();

    int exportKind = Contacts;
    int fileFormat = VCard;

    QLineEdit* fileEdit = nullptr;
    QPushButton* backButton = nullptr;       // 上一步(&P)
    QPushButton* nextButton = nullptr;       // 下一步(&N)
    QPushButton* exitButton = nullptr;       // 退出(&E)
    QPushButton* fileButton = nullptr;       // 文件...
    QPushButton* showResultButton = nullptr; // 察看结果
    QTreeView* folderTree = nullptr;
    QFileSystemModel* folders = nullptr;
    QCheckBox* allRecords = nullptr;  // 全部记录
    QDateEdit* startDate = nullptr;
    QDateEdit* endDate = nullptr;
    QProgressBar* progressBar = nullptr;
    QRadioButton* selectedOnly = nullptr;  // 只导出选择用户
    QRadioButton* allContacts = nullptr;   // 导出所有用户
    QListWidget* fieldList = nullptr;
    QPushButton* selectAllFields = nullptr;
    QPushButton* selectNoFields = nullptr;
    QStackedWidget* pages = nullptr;

    int currentPage() const;
    // Whether an export is running (its 取消 stops it).
    bool running() const { return running_; }

    // 退出 and Esc close the dialog; while an export runs they cancel it.
    void reject() override;

private:
    // An export's run of rows records: the bar from 0 to steps, 退出
    // reading 取消, the other buttons disabled until it ends. The shared
    // progress with 取消 goes above the wizard as well, from the start
    // when rows say the run is long.
    void beginRun(int steps, int rows);
    // Ends the run; after a cancelled run the bar is empty and 导出 and
    // 上一步 can be pressed again.
    void endRun();
    // Reports done steps: the bar moves and the window paints (and takes
    // 取消, its own or the progress dialog's) every few milliseconds.
    // False once 取消 was pressed.
    bool keepGoing(int done);
    void backButtonClicked();
    void nextButtonClicked();
    void chooseFile();
    void folderChosen();
    void chooseFolder();
    bool folderReady();
    void showPage(int page);
    // The contacts chosen on page4 (all, or those of the contacts page's
    // selected node) written into the folder of fileEdit.
    bool exportContacts();
    // One vCard file per contact of "select * from userinfo where " + where
    // (its values bound to the "?") into folder, in the contacts' order:
    // the cards go into a staging folder and into place together, the bar
    // moving three steps a contact (read, written, moved). False, after its
    // message, when nothing was written or the run was cancelled.
    bool writeVCards(const QString& where, const QVariantList& params, const QString& folder);
    bool exportSchedule();

    bool running_ = false;
    bool cancelled_ = false;
    QString exitText_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<LongWork> work_;
};
