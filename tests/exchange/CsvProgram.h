#pragma once
// The real main window on a test account, as the CSV exchange tests start
// it, and its File › 导入 / 导出 commands reached through the menus.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "core/SharedServices.h"
#include "platform/TempDir.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <memory>

class CsvProgram {
protected:
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // The services, the modules, the main window (shown) and an account.
    void startProgram(const QString& accountName, bool openAccount = true)
    {
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        main_->resize(1000, 760);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        if (openAccount) QVERIFY(openAccountInWindow(accountName));
    }
    // Opens an account as 新建/打开帐户 does.
    bool openAccountInWindow(const QString& accountName)
    {
        account_ = std::make_unique<TestAccount>(accountName, false);
        return main_->openAccount(account_->path(), false);
    }
    void stopProgram()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
    }

    static QAction* actionIn(QMenu* menu, const QString& text)
    {
        if (!menu) return nullptr;
        for (QAction* a : menu->actions()) {
            QString t = a->text();
            t.remove(QLatin1Char('&'));
            if (t == text) return a;
        }
        return nullptr;
    }
    // 文件 › top (导入 or 导出) › kind (人脉, 任务, 日程) › CSV.
    QAction* csvCommand(const QString& top, const QString& kind) const
    {
        QAction* topItem = actionIn(main_->fileMenu(), top);
        if (!topItem || !topItem->isVisible() || !topItem->isEnabled()) return nullptr;
        QAction* kindItem = actionIn(topItem->menu(), kind);
        if (!kindItem || !kindItem->isVisible() || !kindItem->isEnabled()) return nullptr;
        QAction* csv = actionIn(kindItem->menu(), QStringLiteral("CSV"));
        return csv && csv->isVisible() && csv->isEnabled() ? csv : nullptr;
    }

    // Runs 文件 › top › kind › CSV; false when it is not offered.
    bool runCsv(const QString& top, const QString& kind) const
    {
        QAction* a = csvCommand(top, kind);
        if (!a) return false;
        a->trigger();
        return true;
    }

    // A folder of this test function (and data row) alone.
    static QString outFolder()
    {
        QString tag = QString::fromUtf8(QTest::currentTestFunction());
        if (QTest::currentDataTag()) tag += QLatin1Char('-') + QString::number(qHash(QByteArray(QTest::currentDataTag())));
        const QString dir = TempDir() + QStringLiteral("/csv-") + tag + QLatin1Char('/');
        QDir().mkpath(dir);
        return dir;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        return f.write(bytes) == bytes.size();
    }
};
