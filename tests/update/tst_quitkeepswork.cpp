// The update program asks the running program to quit while a new safe
// entry holds typed text (a modal dialog of the real main window): the
// program asks about it. Kept (取消, or 是 for an entry that cannot be stored
// yet and then 取消 instead of 丢弃), the program stays with the text, and
// the update installs nothing and its log says why.
#include "UpdateFixture.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "records/SafeEntryEditor.h"
#include "records/SafeWindow.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"

#include <QLineEdit>
#include <QToolBar>

using namespace updatetest;

class TestQuitKeepsWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clearProxies();
    }

    void typedSafeEntryKeepsTheProgram_data()
    {
        QTest::addColumn<QList<int>>("answers"); // to the running program's boxes
        QTest::addColumn<QStringList>("asked");
        const QString question = QStringLiteral("是否保存密码信息?");
        QTest::newRow("取消 at the question") << QList<int>{QMessageBox::Cancel} << QStringList{question};
        QTest::newRow("是, cannot be stored yet, kept")
            << QList<int>{QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Cancel}
            << QStringList{question, QStringLiteral("请输入标签、用户名、密码和确认密码"),
                           QStringLiteral("“密码信息”的内容未能保存，仍保留在窗口中。\n"
                                          "选择“丢弃”将丢弃这些内容并继续关闭；选择“取消”则不关闭，"
                                          "改正内容或腾出磁盘空间后可再保存。")};
    }
    void typedSafeEntryKeepsTheProgram()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        LocalHttpServer server;
        prepareInstallation(server);
        writeFile(AppDir() + "a.bin", "old a");
        server.set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("a.bin", "new a")})});
        server.set("/upd/a.bin", {"200 OK", "new a"});

        MsgBoxAnswerer boxes;
        SharedServices services;
        TestAccount account(QStringLiteral("日常"));
        InstallModules();
        MainWindow main;
        main.show();
        InstanceGuard guard;
        QCOMPARE(guard.take(), InstanceGuard::Result::Acquired);
        ConnectInstanceGuard(guard, main); // the program's own answer to "quit"

        updater::UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(checkVersion(w, server, "541"));

        QAction* safeCommand = main.findChild<QAction*>(QStringLiteral("safeAction"));
        QVERIFY(safeCommand);
        safeCommand->trigger();
        SafeWindow* safe = SafeWindow::instance();
        QVERIFY(safe && safe->isVisible());

        bool ran = false, stayed = false;
        QString titleAfter;
        WhenShown<SafeEntryEditor> entry([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("网上银行"));
            // 立即升级 (its own question answered 是), then the program's boxes.
            boxes.queue(QMessageBox::Yes);
            for (int a : answers) boxes.queue(QMessageBox::StandardButton(a));
            QSignalSpy finished(&w, &updater::UpdateWindow::updateFinished);
            QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
            ran = finished.wait(30000);
            stayed = d->isVisible();
            titleAfter = d->titleEdit->text();
            d->reject();
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(entry.fired());
        QVERIFY(ran);
        QCOMPARE(boxes.texts().mid(1), asked);

        // The program stays, the text in its window.
        QVERIFY(stayed);
        QCOMPARE(titleAfter, QStringLiteral("网上银行"));
        QVERIFY(!SharedServices::quitRequested());
        QVERIFY(Db().isOpen());
        QVERIFY(main.isVisible());

        // The update installed nothing, started nothing, and says why.
        const QStringList log = w.logLines();
        QCOMPARE(log.last(), QStringLiteral("更新失败......"));
        QVERIFY(!log.contains(QStringLiteral("升级完成......")));
        QVERIFY2(log.size() > 1 && log.at(log.size() - 2).contains(QStringLiteral("其中有尚未保存的内容")) &&
                     log.at(log.size() - 2).contains(QStringLiteral("没有安装任何文件")),
                 qPrintable(log.join('|')));
        QCOMPARE(readFile(AppDir() + "a.bin"), QByteArray("old a"));
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(AppDir() + "started.txt"));
        safe->close();
    }
};

QM_TEST_MAIN(TestQuitKeepsWork)
#include "tst_quitkeepswork.moc"
