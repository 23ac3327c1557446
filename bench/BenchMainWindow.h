#pragma once
// A page opened again and again through the real main window, in one
// process: the program is set up as at start-up (the services window, the
// data module, the installation routine, the main window) on an account of
// the bench's own home; firstOpen() frees every view, so the page is
// created, loaded and painted anew. Only the first creation in a process is
// what the user waits on at a start; the later ones find Qt's and the
// program's caches warm, so the lines these helpers print say "(warm)".
// The cold first open, in a fresh process per sample with the default
// settings, is bench_firstopen's (bench/BenchColdStart.h).
#include "bench/BenchCompare.h"
#include "core/AccountService.h"
#include "core/ModuleView.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>

namespace bench {

class MainWindowProgram {
public:
    // Call after the QApplication exists. The account file is made from the
    // template and opened; fill it with Db() before the first firstOpen().
    explicit MainWindowProgram(const QString& account = QStringLiteral("bench"))
    {
        qputenv("QUILLMARCH_HOME", home_.path().toUtf8());
        ResetAppDir();
        services_ = std::make_unique<SharedServices>();
        data_ = std::make_unique<DataModule>();
        InstallModules();
        // The automatic backup as the program runs it; no reminder poll
        // comes between the samples.
        InstallDataModule(*data_);
        data_->onReminderPoll = nullptr;
        data_->onMemoPoll = nullptr;
        main_ = std::make_unique<MainWindow>();
        path_ = AccountService::pathForName(account);
        AccountService::createAccountFile(path_);
        if (!main_->openAccount(path_, true)) qFatal("bench: the account did not open");
        main_->resize(1200, 800);
        main_->show();
        QApplication::processEvents();
    }
    ~MainWindowProgram()
    {
        main_->releaseModuleViews();
        main_.reset();
    }

    MainWindow& main() { return *main_; }
    QString accountPath() const { return path_; }

    // Frees every view, as when another account opens (not part of what
    // the user waits on for the next page: time it apart or not at all).
    void closeViews()
    {
        main_->releaseModuleViews();
        QApplication::processEvents();
    }
    // Shows kind, created and loaded anew after closeViews(), and paints the
    // whole window once. The page's own pixels are returned to keep the
    // painting from being optimised away. Call closeViews() before each
    // (compare()'s untimed step); without it the views are freed here, and
    // the freeing is timed with the open.
    qint64 firstOpen(ViewKind kind)
    {
        if (main_->view(kind)) main_->releaseModuleViews();
        main_->showView(kind);
        waitLoaded(kind);
        const QPixmap shot = main_->grab();
        return shot.cacheKey();
    }
    // The page's fixed cost: its first open on the account as it is (empty).
    void measureFixedCost(const QString& label, ViewKind kind, int reps)
    {
        bench::measure(label + QStringLiteral(" (warm)"), [&] { volatile qint64 k = firstOpen(kind); (void)k; }, reps,
                       [&] { closeViews(); });
    }
    // The page's first open against the raw read of its rows.
    void compareFirstOpen(const QString& label, ViewKind kind, const std::function<void()>& raw, int reps)
    {
        bench::compare(label + QStringLiteral(" (warm)"), [&] { volatile qint64 k = firstOpen(kind); (void)k; }, raw, reps,
                       [&] { closeViews(); });
    }
    // Shows kind when it is not on screen yet (created once) and paints.
    qint64 switchTo(ViewKind kind)
    {
        main_->showView(kind);
        waitLoaded(kind);
        const QPixmap shot = main_->grab();
        return shot.cacheKey();
    }
    // A page that reads over turns of the event loop (a large contact
    // tree) has read all it shows.
    void waitLoaded(ViewKind kind)
    {
        while (main_->view(kind) && main_->view(kind)->loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<DataModule> data_;
    std::unique_ptr<MainWindow> main_;
    QString path_;
};

} // namespace bench
