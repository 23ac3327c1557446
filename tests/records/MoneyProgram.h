/*
 * Gives a test class that derives from it a running program with a set clock, and a way into the
 * account book through the main window's controls. startProgram must come first, since the other
 * methods use the window or database it sets up, and stopProgram undoes it in an order that lets
 * windows go before the data they work on. In between, openBook yields the book's window, while
 * the static helpers write and read rows directly through Db().
 */
#pragma once
// The real main window with the account book reached as the user reaches
// it: 工具 › 墨舟记帐本 (or the status line's button), answering the password
// prompt when one is asked; a fixed clock, answered message boxes.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/PasswordPromptDialog.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"
#include "records/AccountBookMainWindow.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

class MoneyProgram {
protected:
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    void startProgram(const QDateTime& now = QDateTime(QDate(2024, 3, 10), QTime(10, 0)))
    {
        TestHome::reset();
        InstallModules();
        // The clock and the answerer are in place before the services and the window are built, so
        // code run while those start meets both.
        clock_ = std::make_unique<FixedClock>(now);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(QStringLiteral("book"));
        main_->resize(1000, 700);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void stopProgram()
    {
        // The book's window is not held by a member, so it is fetched and deleted here, before the
        // main window. Deletes still pending run next, ahead of the account and services.
        if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) delete w;
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }
    // 工具 › 墨舟记帐本 (statusLine: the status line's button), typing password
    // into the prompt when one shows. The window, or null when none opened.
    AccountBookMainWindow* openBook(const std::optional<QString>& password = std::nullopt, bool statusLine = false,
                        bool* prompted = nullptr)
    {
        // Set up before the click, because a modal prompt would hold the click until it is closed.
        // No password cancels the prompt; an empty string is still typed in and accepted.
        WhenShown<PasswordPromptDialog> prompt([password](PasswordPromptDialog* d) {
            if (!password) {
                d->reject();
                return;
            }
            d->passwordEdit->setText(*password);
            d->accept();
        });
        if (statusLine) {
            auto* button = main_->findChild<QToolButton*>(QStringLiteral("accountBookButton"));
            if (!button || !button->isVisible()) return nullptr;
            button->click();
        } else if (!TestWidgets::triggerAction(main_.get(), QStringLiteral("墨舟记帐本")))
            return nullptr;
        // Set even when no book opens afterwards, so a test can tell a refused prompt from none;
        // left untouched if the button or menu entry could not be used.
        if (prompted) *prompted = prompt.fired();
        AccountBookMainWindow* w = AccountBookMainWindow::instance();
        if (!w || !QTest::qWaitForWindowExposed(w)) return nullptr;
        return w;
    }
    static void exec(const QString& sql, const QVariantList& params = {}) { QVERIFY(Db().exec(sql, params)); }
    static QVariant cell(const QString& sql, const QVariantList& params = {})
    {
        // An invalid QVariant stands for a failed statement or no row.
        SqlQuery q(&Db());
        if (!RunSql(q, sql, params) || q.isEmpty()) return {};
        return q.value(0);
    }
    static qint64 addRecord(int type, const QString& item, const QString& when, double amount, const QString& remark = {},
                            const QString& member = {})
    {
        // type picks the column for the amount, the other getting 0: type 1 with 25.5 stores srje
        // 0 and zcje 25.5. A type other than 0 or 1 leaves both at 0.
        Db().exec(QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) values (0,?,?,?,?,?,?,?)"),
                  {type, item, when, remark, type == 0 ? amount : 0.0, type == 1 ? amount : 0.0, member});
        return Db().lastInsertId();
    }
};
