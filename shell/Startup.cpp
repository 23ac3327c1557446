#include "shell/Startup.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/ExampleAccount.h"
#include "schedule/Schedule.h"
#include "core/InstanceGuard.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/StallLog.h"
#include "platform/IniFile.h"
#include "platform/InstallJournal.h"
#include "platform/MsgBox.h"
#include "platform/PinnedLocalZone.h"
#include "platform/QtTranslations.h"
#include "platform/SafeWrite.h"
#include "platform/TempDir.h"
#include "platform/WebSandbox.h"
#include "core/ProgramSettings.h"
#include "shell/Install.h"
#include "shell/QtTextSupplement.h"
#include "shell/StartupProbe.h"
#include "shell/MainWindow.h"
#include "shell/AccountDialog.h"
#include "shell/TerminateSignal.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

QString StartupLockFailedText(const QString& dataFolder)
{
    return QStringLiteral("墨舟无法在数据文件夹中写入文件：\n%1\n\n请检查磁盘是否已满、该文件夹是否可写，然后再启动墨舟。")
        .arg(QDir::toNativeSeparators(dataFolder));
}

bool PassInstanceGuard(InstanceGuard& guard, int& exitCode)
{
    QString why;
    switch (guard.take(&why)) {
    case InstanceGuard::Result::Acquired:
        return true;
    case InstanceGuard::Result::Held:
        InstanceGuard::sendShowRequest();
        exitCode = 0;
        return false;
    case InstanceGuard::Result::Failed:
        break;
    }
    // Not another copy: the data folder refuses the lock file, and with it
    // the settings and the accounts.
    qWarning().noquote() << "instance guard: cannot make" << InstanceGuard::lockFilePath() << why;
    MsgBox::error(nullptr, StartupLockFailedText(AppDir()));
    exitCode = 1;
    return false;
}

bool SetUpApplication(QApplication& app)
{
    // No display name: the window system would append it to every caption
    // ("墨舟 专业时间管理软件 — 墨舟"); the captions name the program themselves.
    app.setApplicationName(QStringLiteral("quillmarch"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    app.setQuitOnLastWindowClosed(false);
    // The program speaks Chinese: day and month names in dates follow.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own texts (standard buttons, dialogs) in Chinese.
    const bool base = LoadQtChineseTranslations(app);
    // The few texts of Qt's dialogs its catalogue leaves in English.
    app.installTranslator(new QtTextSupplement(&app));
    return base;
}

int RunQuillmarch(int argc, char** argv)
{
    // The article editor's web views share the application's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Decided before the web engine can start.
    const QString sandboxOff = WebSandbox::apply();
    // Before any thread: local times read the zone's file once, not per call.
    PinnedLocalZone::pin();
    QApplication app(argc, argv);
    InstallTerminateHandler(&app);
    if (!SetUpApplication(app)) qWarning("Qt's Chinese translations were not found; standard buttons stay English");
    AppDir();
    DebugLog::install();
    StallLog::startFromEnvironment();
    if (!sandboxOff.isEmpty()) qInfo().noquote() << WebSandbox::logLine(sandboxOff);
    // An update cut off while it put files in place is finished (or taken
    // back) before anything of the program is used.
    // An install finished or taken back is told once the window is there.
    QString installNote;
    {
        const InstallJournal::Outcome outcome =
            InstallJournal::finishInterrupted(QCoreApplication::applicationDirPath(), &installNote);
        if (outcome == InstallJournal::Outcome::Unreadable || outcome == InstallJournal::Outcome::Failed) {
            MsgBox::warn(nullptr, installNote);
            installNote.clear();
        }
    }
    if (TerminateRequested()) return 0;
    // Working folders that copies which ended abnormally left behind.
    SweepWorkingFolders();
    // Settings an earlier version wrote readable by others become the user's alone.
    if (QFileInfo::exists(ConfigIniPath())) SafeWrite::makePrivate(ConfigIniPath());

    bool several = false, minimizeAfterAutoStart = true;
    {
        IniFile ini(ConfigIniPath());
        several = ini.readBool(QStringLiteral("SYS"), QStringLiteral("startall"), false);
        minimizeAfterAutoStart = ini.readBool(QStringLiteral("SYS"), QStringLiteral("AutStMin"), true);
    }
    InstanceGuard guard;
    int guardExit = 0;
    if (!several && !PassInstanceGuard(guard, guardExit)) return TerminateRequested() ? 0 : guardExit;
    const QString startParam = argc > 1 ? QString::fromLocal8Bit(argv[1]).trimmed() : QString();
    const bool autoStart = startParam == QLatin1String("start");

    SharedServices services;
    DataModule data;
    InstallModules();
    InstallDataModule(data);
    InstallDefaultSounds();
    MainWindow main;
    InstallIdleWork(&main);
    ConnectInstanceGuard(guard, main);

    // The first start finds no account: the example is put there to try.
    ExampleAccount::installIfNoAccount(Clock::today());
    const QString last = Account().currentDbFile;
    if (!last.isEmpty() && QFileInfo::exists(last)) {
        if (autoStart && minimizeAfterAutoStart) {
            // An account that waits for its password stays closed; the tray's
            // 登陆 opens it. Without a tray the window is there, minimised.
            main.openAccount(last, true);
            main.showAfterAutoStart();
        } else if (AccountService::openAccountAtStart(last, main)) {
            main.showMain();
        } else {
            main.hideMain();
        }
    } else {
        main.showMain();
        AccountDialog::showShared(main, &main);
        if (SharedServices::quitRequested()) return 0;
        main.showMain();
    }
    if (Settings().mainFormState == QLatin1String("Maximized")) main.setWindowState(main.windowState() | Qt::WindowMaximized);

    if (SharedServices::quitRequested()) return 0;
    if (!installNote.isEmpty()) {
        // A note that waits for nothing: the program goes on beside it.
        if (MsgBox::hasAnswerer()) {
            MsgBox::info(&main, installNote);
        } else {
            auto* box = new QMessageBox(QMessageBox::Information, MsgBox::caption(), installNote, QMessageBox::Ok, &main);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setModal(false);
            box->show();
        }
    }
    // Start-up timing (bench/bench_startup), when asked for.
    StartupProbe::armIfAsked(main);
    const int rc = app.exec();
    Backup::waitForBackgroundChecks();
    ClearTempDir();
    return rc;
}
