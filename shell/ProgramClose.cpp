// The main window's ways out of the program: 文件 › 退出, ✕, the tray's 退出
// and the update program's quit request ask about unsaved work; SIGTERM and
// the session's end cannot ask and save or keep it (WorkSettler). One quit at
// a time: while one asks, further quit commands are not taken.
#include "shell/MainWindow.h"

#include "core/ChangeNotices.h"
#include "core/EditorRegistry.h"
#include "core/FileRoutines.h"
#include "core/SaveFailureCause.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/TempDir.h"
#include "shell/StatusTicker.h"
#include "shell/UpdateCheck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {
void removeWorkingFile(const QString& path)
{
    if (QFileInfo::exists(path)) QFile::remove(path);
}

// Settings the way out could not write are said, not only logged.
void tellUnwrittenSettings(QWidget* parent, int failedBefore)
{
    if (IniFile::failedSaves() == failedBefore) return;
    MsgBox::warn(parent, QStringLiteral("墨舟的设置未能写入 config.ini（%1），窗口和列表的布局这次没有保存。\n"
                                        "腾出磁盘空间或让该文件可写后，下次退出时会再保存。")
                             .arg(FileWriteFailureCause(ConfigIniPath())));
}
} // namespace

bool MainWindow::quitProgram()
{
    if (closing_) return true;
    if (quitAsking_) {
        // A quit is asking already: this command is not taken.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return false;
    }
    quitAsking_ = true;
    const bool agreed = formCloseQuery(WorkSettler::Mode::Ask);
    quitAsking_ = false;
    if (agreed) {
        finishQuit();
        return true;
    }
    // The user kept the program: its window is there to go on with (an end
    // of the session that came meanwhile follows on its own).
    if (!endPending_) bringToFront();
    return false;
}

void MainWindow::endSession()
{
    if (closing_) return;
    if (quitAsking_ || WorkSettler::settling()) {
        // A question is open: it closes unanswered (取消), and the end
        // follows once that way out has stopped.
        endPending_ = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->reject();
        QTimer::singleShot(50, this, &MainWindow::endSession);
        return;
    }
    endPending_ = false;
    // No one answers: what can be saved is saved, the rest kept for the
    // next start; no box waits on the way out.
    MsgBox::Unattended quiet;
    formCloseQuery(WorkSettler::Mode::Unattended);
    finishQuit();
}

void MainWindow::quitAfterSaving()
{
    if (closing_) return;
    releaseAccount();
    finishQuit();
}

void MainWindow::finishQuit()
{
    closeConfirmed_ = true;
    closing_ = true;
    hide();
    if (SharedServices* f = SharedServices::instance()) f->shutdown();
    else QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeConfirmed_) {
        event->accept();
        return;
    }
    event->ignore();
    if (Settings().exitOnClose) {
        // The quit asks its questions once this close has returned: while a
        // close is being handled, the window system's next ✕ is taken as
        // accepted and the window destroyed. Queued, a second ✕ is a close
        // of its own, which the asking quit does not take.
        QTimer::singleShot(0, this, [this] { quitProgram(); });
    } else {
        hideMain();
        updateCheck_->startDelayedCheck();
    }
}

void MainWindow::saveWindowLayout()
{
    IniFile ini(ConfigIniPath());
    const bool maximized = isMaximized();
    ini.writeString(QStringLiteral("FormMain"), QStringLiteral("FormMainState"),
                    maximized ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
    if (!maximized) {
        ini.writeInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainHieght"), height());
        ini.writeInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainWidth"), width());
        ini.writeInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainTop"), y());
        ini.writeInteger(QStringLiteral("FormMain"), QStringLiteral("FormMainLeft"), x());
    }
}

bool MainWindow::savePendingWork(WorkSettler::Mode mode)
{
    // Windows with unsaved work, modal dialogs first: a save that fails
    // stops the close unless the user throws that text away.
    if (!WorkSettler::settle(this, mode)) return false;
    // The views save their layout and pending work while the account is still open.
    for (const auto& [kind, v] : views_) {
        if (!v) continue;
        try {
            v->saveLayout();
        } catch (...) {
        }
    }
    saveWindowLayout();
    return true;
}

bool MainWindow::formCloseQuery(WorkSettler::Mode mode)
{
    const int failedBefore = IniFile::failedSaves();
    if (!savePendingWork(mode)) return false;
    releaseAccount();
    tellUnwrittenSettings(isVisible() ? this : nullptr, failedBefore);
    return true;
}

void MainWindow::releaseAccount()
{
    ticker_->setRunning(false);
    // The user answered for every window: each is settled, so the account's
    // closing notice below saves none of them again.
    for (RecordEditor* e : EditorRegistry::editors()) {
        e->discardWork();
        EditorRegistry::remove(e);
    }
    releaseModuleViews();
    if (DataModule* d = DataModule::instance(); d && d->isConnected()) {
        // Windows holding rows of the account (collectors) save them now.
        ChangeNotices::announceAccountClosing();
        d->dbConnection.close();
    }

    // Working files.
    ClearTempDir();
    DeleteFolderTree(AppDir() + QStringLiteral("template.files/"));
    for (const char* f : {"pretemplate.htm", "pretemphtml.htm", "pretemphtml.img", "template1.htm", "template.htm"})
        removeWorkingFile(AppDir() + QLatin1String(f));
}
