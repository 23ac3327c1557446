// The lock of the main window where the desktop has no tray: Alt+X (and the
// tray menu's 锁定/解锁主窗口) leaves the window minimised behind its lock;
// whatever brings it back, the password comes first and nothing of the
// account is painted before it. Auto-start without a tray shows the window
// minimised, so the program is reachable.
#include "shell/Install.h"
#include "support/FakeKeyring.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/RememberedPassword.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IniFile.h"
#include "core/ModuleRegistry.h"
#include "core/PasswordPromptDialog.h"
#include "shell/MainWindow.h"
#include "tasks/Tasks.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeView>

namespace {

// Answers every password prompt that comes up with the next of its texts and
// notes what the main window showed at that moment.
class PromptAnswerer : public QObject {
public:
    PromptAnswerer(MainWindow& w, QStringList answers) : w_(w), answers_(std::move(answers))
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start();
    }
    int prompts = 0;
    bool contentVisibleAtPrompt = false;
    QImage shot; // the main window when the first prompt came

private:
    void answer()
    {
        PasswordPromptDialog* d = PasswordPromptDialog::shared();
        if (!d || !d->isVisible() || answers_.isEmpty()) return;
        ++prompts;
        contentVisibleAtPrompt = contentVisibleAtPrompt || w_.mainArea()->isVisible();
        if (shot.isNull()) shot = w_.grab().toImage();
        d->passwordEdit->setText(answers_.takeFirst());
        d->accept();
    }
    MainWindow& w_;
    QStringList answers_;
    QTimer timer_;
};

// The task view's rows, as painted: the visible task trees.
int visibleTaskRows(MainWindow& w)
{
    int rows = 0;
    for (QTreeView* v : w.findChildren<QTreeView*>())
        if (v->isVisible() && v->model()) rows += v->model()->rowCount();
    return rows;
}

} // namespace

class TestWindowLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InstallModules(); }
    void init() { TestHome::reset(); }

    void lockedWindowComesBackOnlyThroughThePassword_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+X") << "hotkey";
        QTest::newRow("tray menu") << "tray";
    }
    void lockedWindowComesBackOnlyThroughThePassword()
    {
        QFETCH(QString, how);
        MsgBoxAnswerer boxes;
        SharedServices services;
        QVERIFY(!services.hasTray());
        MainWindow w;
        TestAccount acc("locked");
        QVERIFY(AccountService::setAccountPassword("pw"));
        Db().exec("insert into mytask (rctitle, parentid) values ('机密任务', 0)");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.showView(ViewKind::Task));
        Tasks::LoadTasks();
        QVERIFY(visibleTaskRows(w) > 0);

        if (how == "hotkey") {
            Q_EMIT w.globalHotKeys()->activated(MainWindow::HotKeySysClose);
        } else {
            QAction* lock = nullptr;
            for (QAction* a : w.icoPopupMenu()->actions())
                if (a->text() == QStringLiteral("锁定/解锁主窗口")) lock = a;
            QVERIFY(lock);
            lock->trigger();
        }
        QVERIFY(Account().windowLocked);
        QVERIFY(w.isVisible()); // reachable from the taskbar
        QVERIFY(w.isMinimized());
        QVERIFY(w.isContentLocked());
        QVERIFY(!w.mainArea()->isVisible());
        QVERIFY(!w.menuBar()->isVisible());

        // The window manager restores it; a wrong password sends it back.
        {
            PromptAnswerer answers(w, {"wrong"});
            w.setWindowState(Qt::WindowNoState);
            QTRY_COMPARE(answers.prompts, 1);
            QVERIFY(!answers.contentVisibleAtPrompt);
            QVERIFY(w.lockPanel()->isVisible() || w.isMinimized());
            QTRY_VERIFY(w.isMinimized());
            QVERIFY(w.isContentLocked());
            QCOMPARE(boxes.last(), QStringLiteral("密码错误,不能取消保护!"));
            QCOMPARE(visibleTaskRows(w), 0);
            answers.shot.save(QDir::tempPath() + "/qm-locked-" + how + ".png");
        }
        // Restored again with the right password: everything is back.
        {
            PromptAnswerer answers(w, {"pw"});
            w.showNormal();
            QTRY_COMPARE(answers.prompts, 1);
            QVERIFY(!answers.contentVisibleAtPrompt);
            QTRY_VERIFY(!w.isContentLocked());
            QVERIFY(!w.isMinimized());
            QVERIFY(w.mainArea()->isVisible());
            QVERIFY(w.menuBar()->isVisible());
            QVERIFY(visibleTaskRows(w) > 0);
        }
    }

    void menuKeysDoNothingWhileLocked()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("keys");
        QVERIFY(AccountService::setAccountPassword("pw"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Q_EMIT w.globalHotKeys()->activated(MainWindow::HotKeySysClose);
        QVERIFY(w.isContentLocked());
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
        QTest::keyClick(w.lockPanel(), Qt::Key_O, Qt::ControlModifier); // 新建/打开帐户
        QApplication::processEvents();
        QVERIFY(!opened);
    }

    void autoStartWithoutTrayShowsTheWindowMinimised_data()
    {
        QTest::addColumn<bool>("password");
        QTest::newRow("protected") << true;
        QTest::newRow("no password") << false;
    }
    void autoStartWithoutTrayShowsTheWindowMinimised()
    {
        QFETCH(bool, password);
        MsgBoxAnswerer boxes;
        FakeKeyring keyring;
        SharedServices services;
        QString path;
        {
            TestAccount made("auto");
            if (password) QVERIFY(AccountService::setAccountPassword("pw"));
            path = made.path();
        }
        // The password kept in the keyring opens the protected account silently.
        if (password) RememberedPassword::remember(path, QStringLiteral("pw"));
        DataModule data;
        MainWindow w;
        // What start-up does for "start" with [SYS] AutStMin.
        QVERIFY(w.openAccount(path, true));
        w.showAfterAutoStart();
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
        QCOMPARE(w.isContentLocked(), password);
        QCOMPARE(w.mainArea()->isVisible(), !password);
    }
};

QM_TEST_MAIN(TestWindowLock)
#include "tst_windowlock.moc"
