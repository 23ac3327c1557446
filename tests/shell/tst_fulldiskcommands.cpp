// Every command of the 文件 menu (its submenus included), enumerated from
// the real main window as it stands, run on a full disk (a file-size limit
// of zero bytes on the process) as a user would: the password dialogs typed
// into, a file to save chosen in the data folder, any other dialog closed.
// Whatever ends in a failure message says that the disk is full. The
// account keeps every byte. Only 退出 is left out: it ends the program.
#include "shell/Install.h"
#include "support/FileSizeLimit.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/NewPasswordDialog.h"
#include "core/PasswordPromptDialog.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/Shell.h"
#include "shell/BackupCommands.h"
#include "shell/MainWindow.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kPassword = QStringLiteral("旧密码 old1");

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The commands of menu and of its submenus, by their path ("导出 › 任务 › CSV").
void collect(QMenu* menu, const QString& path, QList<QPair<QString, QAction*>>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString name = path.isEmpty() ? a->text() : path + QStringLiteral(" › ") + a->text();
        if (QMenu* sub = a->menu()) collect(sub, name, out);
        else out.append({name, a});
    }
}

// Plays the user at every modal dialog the command brings up: the account
// password where it is asked, a new password typed twice, a file to save
// named in the data folder; every other dialog (a file to open, a wizard, a
// preview) is closed. Progress dialogs are left to the work they show.
class DialogPlayer : public QObject {
public:
    explicit DialogPlayer(const QString& saveFolder) : saveFolder_(saveFolder)
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &DialogPlayer::play);
        timer_.start();
    }

private:
    void play()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top->property("played").toBool() || qobject_cast<QProgressDialog*>(top)) return;
        // Each dialog once: what it does next may bring up the next one
        // (this is then called again from within).
        top->setProperty("played", true);
        if (auto* d = qobject_cast<PasswordPromptDialog*>(top)) {
            d->passwordEdit->setText(kPassword);
            d->accept();
        } else if (auto* d = qobject_cast<NewPasswordDialog*>(top)) {
            d->passwordEdit->setText(QStringLiteral("新密码 new2"));
            d->confirmEdit->setText(QStringLiteral("新密码 new2"));
            d->okButton->click();
            // Refused (the failure said): the user gives up.
            if (d->isVisible()) d->cancelButton->click();
        } else if (auto* d = qobject_cast<QFileDialog*>(top); d && d->acceptMode() == QFileDialog::AcceptSave) {
            d->selectFile(saveFolder_ + QStringLiteral("saved-%1").arg(++saves_));
            static_cast<QDialog*>(d)->accept();
            // A name the dialog does not take: the user gives up.
            if (d->isVisible()) d->reject();
        } else if (auto* d = qobject_cast<QDialog*>(top)) {
            d->reject();
        } else {
            top->close();
        }
    }

    QString saveFolder_;
    QTimer timer_;
    int saves_ = 0;
};

} // namespace

class TestFullDiskCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InstallModules(); }

    void everyFileCommandSaysAFullDisk()
    {
        TestHome::reset();
        MsgBoxAnswerer boxes;
        // A question is answered as the cautious user answers it.
        boxes.setFallback(QMessageBox::No);
        Shell::setHandler([](const QUrl&) { return true; });
        const QString path = AccountService::pathForName(QStringLiteral("满"));
        QVERIFY(AccountService::createAccountFile(path));
        SharedServices services;
        DataModule data;
        InstallModules();
        MainWindow w;
        QVERIFY(w.openAccount(path, false));
        QVERIFY(AccountService::setAccountPassword(kPassword));
        w.show();
        const QString saveFolder = AppDir() + QStringLiteral("saved/");
        QVERIFY(QDir().mkpath(saveFolder));
        BackupFileDialogs::save = [saveFolder](QWidget*, const QString&, const QString&, const QString&) {
            return saveFolder + QStringLiteral("手动备份.lmz");
        };

        QList<QPair<QString, QAction*>> commands;
        collect(w.fileMenu(), QString(), commands);
        QVERIFY(commands.size() > 10);
        QStringList failures, ran;
        for (const auto& [name, action] : std::as_const(commands)) {
            if (action->text() == QStringLiteral("退出") || !action->isEnabled()) continue;
            const QByteArray account = bytesOf(path);
            boxes.clear();
            {
                DialogPlayer player(saveFolder);
                FileSizeLimit full;
                action->trigger();
                QCoreApplication::processEvents();
            }
            ran << name;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t != &w && t->isVisible() && !qobject_cast<QMenu*>(t)) t->close();
            for (const QString& text : boxes.texts())
                if ((text.contains(QStringLiteral("失败")) || text.contains(QStringLiteral("未能"))) &&
                    !text.contains(QStringLiteral("磁盘已满")))
                    failures << name + QStringLiteral(": ") + text;
            if (bytesOf(path) != account) failures << name + QStringLiteral(": the account changed");
            QVERIFY2(DataModule::instance()->isConnected(), qPrintable(name));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        qInfo().noquote() << "ran:" << ran.join(QLatin1Char('|'));
        // The commands that write the account or a copy of it ran.
        for (const QString& must : {QStringLiteral("备份数据库"), QStringLiteral("压缩数据"), QStringLiteral("密码保护"),
                                    QStringLiteral("取消密码保护")})
            QVERIFY2(ran.contains(must), qPrintable(ran.join(QLatin1Char('|'))));
        BackupFileDialogs::reset();
        Shell::setHandler({});
        Account() = AccountState();
    }
};

QM_TEST_MAIN(TestFullDiskCommands)
#include "tst_fulldiskcommands.moc"
