/*
 * Brings up the modules, shared services, main window and a test account as one object and takes
 * them down when it goes out of scope. A test then opens the memo view or a new editor through the
 * window's own controls and checks the outcome with the SQL helpers, which run on the database
 * behind Db(). Those helpers and the list of editors are static: they need no state of the object,
 * only the database and windows present at the call.
 */
#pragma once
// The wired program with its main window and an account, for the memo tests.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/RunSql.h"
#include "records/MemosPage.h"
#include "records/MemoEditor.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <memory>

struct MemoProgram {
    // Declared first and so destroyed last: the answerer outlives every step of the destructor.
    std::unique_ptr<MsgBoxAnswerer> boxes = std::make_unique<MsgBoxAnswerer>();
    std::unique_ptr<SharedServices> services = std::make_unique<SharedServices>();
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<TestAccount> account;

    explicit MemoProgram(const QString& name = QStringLiteral("memo"))
    {
        InstallModules();
        main = std::make_unique<MainWindow>();
        account = std::make_unique<TestAccount>(name);
        main->resize(1200, 800);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    ~MemoProgram()
    {
        // Marked unmodified, an editor has no unsaved change left when it closes. Deferred deletes
        // then run while the window, account and services still stand.
        for (MemoEditor* e : editors()) {
            e->modified = false;
            e->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        account.reset();
        services.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The 备忘录 button of the navigation bar.
    MemosPage* openView()
    {
        main->findNavButton(QStringLiteral("toolbar08"))->click();
        return qobject_cast<MemosPage*>(main->view(ViewKind::Memo));
    }
    // 操作 › 新建备忘录.
    MemoEditor* newMemoFromMenu()
    {
        auto* a = main->findChild<QAction*>(QStringLiteral("newMemo"));
        if (!a || !a->isVisible()) return nullptr;
        a->trigger();
        QList<MemoEditor*> open = editors();
        return open.isEmpty() ? nullptr : open.last();
    }
    // The visible memo editor windows, oldest first.
    static QList<MemoEditor*> editors()
    {
        QList<MemoEditor*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<MemoEditor*>(w); e && e->isVisible()) out << e;
        return out;
    }
    static int number(const QString& sql, const QVariantList& params = {})
    {
        // -1 means a failed statement or no row, so a count of 0 stays distinct from both.
        SqlQuery q(&Db());
        return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0).toInt() : -1;
    }
    static QString text(const QString& sql, const QVariantList& params = {})
    {
        SqlQuery q(&Db());
        return RunSql(q, sql, params) && !q.isEmpty() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    static void exec(const QString& sql, const QVariantList& params = {})
    {
        SqlQuery q(&Db());
        RunSql(q, sql, params);
    }
};
