#pragma once
// The sync window "同步" of the OutLook同步 commands: a label, a progress
// bar and 取消. It stays on top and is kept for the rest of the run once
// made; it is on screen before the store's folder is read. Each routine
// exchanges one kind of records with the item store (VdirItemStore, the
// vdir folder of [SYNC] StoreFolder) and hides the window at its end
// (under 以上全部 the window stays until the last kind is done).
//
// While a routine runs the window is modal to the whole program: the
// windows repaint and the sync window answers (every few milliseconds), but
// no other window takes input, so no account switch, second sync or edit
// slips between its statements. 取消 (or Esc) stops the routine at once,
// wherever it is (listing the folder, reading, matching, writing); what it
// wrote so far is kept, and the next run goes on from there.
#include "exchange/SyncPasses.h"

#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <memory>

class DataModule;
class QLabel;
class QProgressBar;
class QPushButton;

// What a sync command exchanges.
enum class SyncKind { Contacts, Tasks, Calendar, Notes, All };

class SyncWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncWindow(QWidget* parent = nullptr);

    // The window of the run (made on first use, owned by parent).
    static SyncWindow* shared(QWidget* parent);
    static SyncWindow* existing();

    SyncResult syncContacts(int direction);
    SyncResult syncTasks(int direction);
    SyncResult syncCalendar(int direction);
    SyncResult syncNotes(int direction);

    QLabel* stepLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr; // 取消

    // The store the routines open (the vdir folder unless a test sets
    // another); an empty factory restores the vdir folder.
    using StoreFactory = std::function<std::unique_ptr<ItemStore>()>;
    static void setStoreFactory(StoreFactory factory);
    static std::unique_ptr<ItemStore> openStore();

    // The File › OutLook同步 commands: shows the window with the kind's
    // text, runs the routine(s) with the direction (1, 2 or 3) and says the
    // outcome above parent in one message: "同步人脉完成。" … (or
    // "同步失败！"), what was written each way, how many records one side
    // deleted were left on the other, the folder it read and wrote, and
    // each file skipped or otherwise named with why; 以上全部 says it for
    // every kind under "同步全部信息完成。". A routine stopped with 取消
    // says "同步已取消。" and how many it had done.
    static void runCommand(QWidget* parent, SyncKind kind, int direction);
    // That message: the summary (the outcome, what each kind did and the
    // store's folder, "同步文件夹：…") and the lines that name files (the
    // files skipped with why, then every other line a routine named about
    // an item), shown in a list that scrolls.
    struct Result {
        QString summary;
        QStringList lines;
        bool ok = true;
    };
    static Result resultOf(SyncKind kind, int direction, const QList<SyncResult>& results);
    // 导入 › 人脉 › OutLook联系人 (top level, with pinyin initials) and the
    // contacts page's 导入人脉到此组 › OutLook联系人 (into group): the store's
    // contacts whose names are new, in the window with its progress and
    // 取消 from the start, then "共导入 N 条人脉记录!", the folder they came
    // from and the files skipped or named. The import writes all its
    // contacts or none: 取消 leaves the account as it was
    // ("导入已取消，没有导入任何人脉记录。").
    static void importContacts(QWidget* parent, qint64 group, bool withInitials);

    // Whether 取消 was asked during the routine that runs.
    bool cancelRequested() const { return cancelled_; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool beginCommand(const QString& label);
    void endCommand();
    SyncResult run(const std::function<SyncResult(SyncPasses&)>& routine);
    void repaintNow(bool always = true);
    void requestCancel();
    void showNow();

    QElapsedTimer sinceRepaint_;
    bool running_ = false;
    bool cancelled_ = false;
    bool keepShown_ = false; // a routine of 以上全部 leaves the window to the next
    // The automatic backup's timer, stopped while a command runs.
    QPointer<DataModule> backupData_;
    bool backupDue_ = false;

};
