#pragma once
// The update program's window "墨舟升级": 检查新版本 compares the
// announced build with the installed one; 立即升级 fetches the update list,
// downloads every file it names into the staging folder, flushes each and
// checks it as stored against its size and SHA-256, and only when all are
// good (and the disk still holds what the install needs) asks the running
// program to quit, puts the files in place all at once (or none) and starts
// the program again. Network work runs on the event loop, never on threads.
#include "update/MainProgramCloser.h"
#include "update/StagedInstall.h"
#include "update/UpdateList.h"
#include "update/UpdatePaths.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace updater {

class UpdateLinkLabel;

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    // installedBuild: the build the program handed over; programFolder: the
    // installation to update, by default the updater's own folder.
    explicit UpdateWindow(int installedBuild, const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~UpdateWindow() override;

    static QString defaultProgramFolder();
    const QString& programFolder() const { return paths_.programFolder(); }
    int installedBuild() const { return installedBuild_; }

    // How long a request may stay silent before it counts as failed.
    int transferTimeoutMs = 15000;
    // Asks the running program to quit (its wait for the lock can be cut in tests).
    MainProgramCloser& closer() { return closer_; }
    // The process started last by runProgram (0 when none).
    qint64 startedProgramPid() const { return startedPid_; }
    // The log, one entry a line.
    QStringList logLines() const;

    void upgradeButtonClicked(); // 立即升级
    void closeButtonClicked();   // 取消
    void checkButtonClicked();   // 检查新版本
    // The version check: fetches the version file and reports in the log.
    void checkVersionThread();
    // Downloads and verifies the entries of the update list in order.
    void downloadFilesThread();
    // Starts a program detached, without arguments; false when it is no file
    // or does not start.
    bool runProgram(const QString& path);
    // Why target (the DeskFile deskFile) cannot be put in place: a folder
    // stands there, or the folder it goes to cannot be made or written.
    // Empty when it can.
    static QString targetProblem(const QString& target, const QString& deskFile);
    // Whether new files can be put into folder (one that exists).
    static bool folderTakesFiles(const QString& folder);

    QLabel* welcomeLabel = nullptr; // 欢迎使用 墨舟 升级向导
    QLabel* introLabel = nullptr;
    UpdateLinkLabel* manualDownloadLink = nullptr; // 手动下载最新安装版
    UpdateLinkLabel* releaseNotesLink = nullptr;   // 查看最新版升级说明
    QProgressBar* progressBar = nullptr;
    QPlainTextEdit* messageLog = nullptr;
    QPushButton* upgradeButton = nullptr; // 立即升级
    QPushButton* closeButton = nullptr;   // 取消
    QPushButton* checkButton = nullptr;   // 检查新版本

Q_SIGNALS:
    // The check ended: the announced build, -1 when it could not be fetched.
    void versionChecked(int latestBuild);
    // An update run ended; installed tells whether the new files are in place.
    void updateFinished(bool installed);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void formCloseQuery();
    void log(const QString& line);
    QNetworkReply* get(const QUrl& url);
    void setProgress(qint64 done, qint64 total);
    void onVersionReply();
    void onListReply();
    void startEntry(int index);
    void onFileData();
    void onFileFinished();
    // Every target of the list can be put in place and the disk holds what
    // the install needs (the downloads too while they are to come); else
    // says why in the log, false.
    bool checkTargets(bool downloadsToCome);
    // Why the finished download of the entry under way does not count
    // (empty when it is whole on disk and matches the list).
    QString downloadProblem(QNetworkReply* reply);
    void closeStaged();
    void failEntry(int index, const QString& why = QString());
    void failRun();
    void closeMainProgram();
    void onMainProgramClosed(bool closed);
    void finishRun(bool installed);
    void abortRun();

    int installedBuild_ = 0;
    UpdatePaths paths_;
    StagedInstall staging_;
    MainProgramCloser closer_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> versionReply_;
    QPointer<QNetworkReply> reply_; // the list or the file under way
    QUrl root_;
    bool running_ = false;
    QList<UpdateEntry> entries_;
    QList<StagedInstall::Item> verified_;
    int index_ = -1;
    // The download under way: its file, written unbuffered so that every
    // failed write shows at once.
    QString stagedPath_;
    int stagedFd_ = -1;
    qint64 received_ = 0;
    bool tooLong_ = false;
    int diskErrno_ = 0; // the first write, flush or close that failed
    qint64 startedPid_ = 0;
};

} // namespace updater
