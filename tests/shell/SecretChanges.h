#pragma once
// The new secrets of an account whose copies follow them (PendingFollow's
// kinds), each made as a user makes it in the real main window, with the
// answer to the question a later open asks to finish its follow, and a test
// of whether a copy has followed it, how a copy opens and what a user typed
// that no outsider may read once the copies followed. HomeProgram is the
// program as a start makes it on the data folder in use.
#include "records/BankEntries.h"
#include "support/MsgBoxAnswerer.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "core/AccountService.h"
#include "core/NewPasswordDialog.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/InstallSettings.h"
#include "core/PasswordPromptDialog.h"
#include "core/PendingFollow.h"
#include "core/SharedServices.h"
#include "platform/Database.h"
#include "records/SafeQuestionDialog.h"
#include "records/SafeStore.h"
#include "records/SafeWindow.h"
#include "shell/DocumentsPasswordDialog.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"

#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

namespace SecretChanges {

inline const QString kQuestion = QStringLiteral("我的猫叫什么？");
inline const QString kAnswer = QStringLiteral("Mimi 猫");
inline const QString kDocPassword = QStringLiteral("文档密码丙");
inline const QByteArray kPage = "<html><body><p>藏宝图 treasure map</p></body></html>";
inline const QString kAccountPassword = QStringLiteral("账户密码丁 pw4");

// What the secrets protect: two entries of the safe (no question yet) and a
// page protected under the installation's documents password.
inline bool fill(Database& db)
{
    for (int n = 1; n <= 2; ++n) {
        SafeEntry e = bankEntry(n);
        QString first;
        if (SafeStore(db).save(e, QStringLiteral("银行 "), first) != SafeStore::SaveResult::Saved) return false;
    }
    return db.exec(QStringLiteral("insert into dydoc (id, title, nodetype, bhpsd, filemsg) values (1, 'a', '2', 'marker', ?)"),
                   {kPage});
}

struct Change {
    // Makes the new secret through the main window.
    std::function<void(MainWindow&)> make;
    // Answers, while it lives, the question a later open asks for the secret.
    std::function<std::shared_ptr<void>()> answerAtOpen;
    // Whether the copy open in copy has followed the secret of account.
    std::function<bool(Database& copy, Database& account)> followed;
    // Opens a copy of the account at path, with the secret where the change
    // keyed it; empty: with the installation's key.
    std::function<bool(const QString& path, Database& db)> open;
    // Whether the user may keep copies left as they are (else they are named
    // at every open until they follow or are gone).
    bool keepable = true;
    // How many copies of the account the change itself keeps in the backup
    // folder while it runs (the account as it was, until the new one is proved).
    int keptCopies = 0;
    // What the user typed or stored that no file of the home gives back to
    // an outsider once every copy followed.
    QStringList secrets;
};

// Opens the copy at path as change keyed it.
inline bool openCopy(const Change& change, const QString& path, Database& db)
{
    return change.open ? change.open(path, db) : db.open(path, DbPassword(), Database::Mode::ReadOnly);
}

inline QHash<QString, Change> all()
{
    QHash<QString, Change> changes;
    // 工具 › 密码箱 › 设置: the safe's first question and answer.
    changes.insert(
        PendingFollow::kSafe,
        {[](MainWindow& main) {
             main.findChild<QAction*>(QStringLiteral("safeAction"))->trigger();
             SafeWindow* w = SafeWindow::instance();
             QVERIFY(w && w->isVisible());
             WhenShown<SafeQuestionDialog> setting([](SafeQuestionDialog* s) {
                 s->questionEdit->setText(kQuestion);
                 s->answerEdit->setText(kAnswer);
                 QTest::mouseClick(s->okButton, Qt::LeftButton);
             });
             QVERIFY(TestWidgets::triggerAction(w->findChild<QToolBar*>(QStringLiteral("ToolBar1")), QStringLiteral("设置")));
             QVERIFY(setting.fired());
         },
         [] {
             return std::static_pointer_cast<void>(std::make_shared<WhenShown<SafeQuestionDialog>>([](SafeQuestionDialog* d) {
                 d->answerEdit->setText(kAnswer);
                 QTest::mouseClick(d->okButton, Qt::LeftButton);
             }));
         },
         [](Database& copy, Database& account) {
             const QString q = QStringLiteral("select boxtext2 from usermsg limit 1");
             return copy.scalar(q).toString() == account.scalar(q).toString() && !SafeStore(copy).hasUnsealed();
         },
         {},
         true,
         0,
         bankSecrets(bankEntry(1)) + bankSecrets(bankEntry(2)) + QStringList{kAnswer}});
    // 工具 › 选项 › 日记资料: the account's first documents password.
    changes.insert(PendingFollow::kDocuments,
                   {[](MainWindow& main) {
                        WhenShown<SettingsDialog> settings([](SettingsDialog* dlg) {
                            QVERIFY(dlg->selectNode(QStringLiteral("日记资料")));
                            WhenShown<PasswordPromptDialog> current([](PasswordPromptDialog* d) {
                                d->passwordEdit->setText(DefaultDocPassword());
                                d->accept();
                            });
                            WhenShown<DocumentsPasswordDialog> next([](DocumentsPasswordDialog* d) {
                                d->newPasswordEdit->setText(kDocPassword);
                                d->confirmEdit->setText(kDocPassword);
                                d->accept();
                            });
                            dlg->btDocPassword->click();
                            dlg->reject();
                        });
                        QVERIFY(TestWidgets::triggerAction(&main, QStringLiteral("选项")));
                        QVERIFY(settings.fired());
                    },
                    [] {
                        return std::static_pointer_cast<void>(
                            std::make_shared<WhenShown<PasswordPromptDialog>>([](PasswordPromptDialog* d) {
                                d->passwordEdit->setText(kDocPassword);
                                d->accept();
                            }));
                    },
                    [](Database& copy, Database& account) {
                        const QString q = QStringLiteral("select docdefpsd from usermsg limit 1");
                        return copy.scalar(q).toString() == account.scalar(q).toString() &&
                               copy.scalar(QStringLiteral("select filemsg from dydoc where id=1")).toByteArray() != kPage;
                    },
                    {},
                    true,
                    0,
                    {QStringLiteral("藏宝图 treasure map"), kDocPassword}});
    // 文件 › 密码保护: the account's first password, which keys the account
    // and every copy of it.
    changes.insert(PendingFollow::kAccount,
                   {[](MainWindow& main) {
                        WhenShown<NewPasswordDialog> setting([](NewPasswordDialog* d) {
                            d->passwordEdit->setText(kAccountPassword);
                            d->confirmEdit->setText(kAccountPassword);
                            QVERIFY(TestWidgets::clickButton(d, QStringLiteral("确定")));
                        });
                        QVERIFY(TestWidgets::triggerAction(main.fileMenu(), QStringLiteral("密码保护")));
                        QVERIFY(setting.fired());
                    },
                    [] {
                        return std::static_pointer_cast<void>(
                            std::make_shared<WhenShown<PasswordPromptDialog>>([](PasswordPromptDialog* d) {
                                d->passwordEdit->setText(kAccountPassword);
                                d->accept();
                            }));
                    },
                    [](Database& copy, Database&) { return copy.key() == kAccountPassword.toUtf8(); },
                    [](const QString& path, Database& db) {
                        return db.open(path, kAccountPassword.toUtf8(), Database::Mode::ReadOnly) ||
                               db.open(path, DbPassword(), Database::Mode::ReadOnly);
                    },
                    false,
                    1,
                    bankSecrets(bankEntry(1)) + bankSecrets(bankEntry(2)) +
                        QStringList{QStringLiteral("藏宝图 treasure map"), kAccountPassword}});
    return changes;
}

} // namespace SecretChanges

// The program as a start makes it on the data folder in use: the services,
// the modules wired, the main window; start() opens the account config.ini
// names as the start opens it.
struct HomeProgram {
    MsgBoxAnswerer boxes;
    std::unique_ptr<SharedServices> services = std::make_unique<SharedServices>();
    std::unique_ptr<DataModule> data = std::make_unique<DataModule>();
    std::unique_ptr<MainWindow> main;

    HomeProgram()
    {
        InstallModules();
        main = std::make_unique<MainWindow>();
    }
    bool start() { return AccountService::openAccountAtStart(Account().currentDbFile, *main); }
    ~HomeProgram()
    {
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        Backup::waitForBackgroundChecks();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        data.reset();
        services.reset();
        Account() = AccountState();
    }
};
