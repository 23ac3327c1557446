// 取消 on the sync window of 文件 › OutLook同步, clicked as the user clicks
// it while a pass of 5 000 contacts writes the vdir folder: the pass stops
// before its next item, the message says how many were done, every file
// written so far is in the sync state, and the next pass goes on from
// there (5 000 contacts, 5 000 files, none twice).
#include "SyncCancelProgram.h"
#include "support/TestMain.h"

#include "core/DataModule.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>

class TestSyncCancel : public QObject, protected SyncCancelProgram {
    Q_OBJECT

private Q_SLOTS:
    void init() { startFresh(); }
    void cleanup() { closeProgram(); }

    void cancelPartWayThenTheNextPassCompletes()
    {
        QVERIFY(openProgram("cancel", false));
        QVERIFY(addContacts());
        // The user watches the window and clicks 取消 once 1 000 contacts
        // were written.
        bool clicked = false, shownWithCancel = false;
        int valueAtClick = 0;
        QTimer watch;
        watch.setInterval(2);
        connect(&watch, &QTimer::timeout, [&] {
            SyncWindow* w = SyncWindow::existing();
            if (clicked || !w || !w->isVisible()) return;
            shownWithCancel = shownWithCancel || (w->cancelButton->isVisible() && w->cancelButton->isEnabled());
            if (w->stepLabel->text() != QStringLiteral("正在同步人脉到OutLook...") || w->progressBar->value() < 1000) return;
            clicked = true;
            valueAtClick = w->progressBar->value();
            QTest::mouseClick(w->cancelButton, Qt::LeftButton);
        });
        watch.start();
        QVERIFY(runSync("人脉", "双向同步"));
        watch.stop();
        QVERIFY(shownWithCancel);
        QVERIFY(clicked);
        QCOMPARE(boxes_->count(), 1);
        const QString text = boxes_->texts().first();
        const QRegularExpressionMatch m
            = QRegularExpression(
                  QStringLiteral("^同步已取消。取消前已处理 (\\d+) 条。\n写入墨舟 0 条，写入同步文件夹 (\\d+) 条。")
                  + QRegularExpression::escape(VdirClients::folderLine()) + QStringLiteral("$"))
                  .match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const int sent = m.captured(2).toInt();
        QVERIFY2(sent >= valueAtClick && sent < kContacts, qPrintable(text));
        QCOMPARE(m.captured(1).toInt(), sent);
        QCOMPARE(VdirClients::files("contacts").size(), sent);
        QCOMPARE(recorded(), sent);
        // The window is gone, and takes no click or key of the next run.
        QVERIFY(!SyncWindow::existing()->isVisible());

        boxes_->clear();
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(
            boxes_->texts(),
            QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 0 条，写入同步文件夹 %1 条。").arg(kContacts - sent)
                        + VdirClients::folderLine()});
        QCOMPARE(Db().scalar("select count(*) from userinfo where nodetype=2").toInt(), kContacts);
        QCOMPARE(VdirClients::files("contacts").size(), kContacts);
        QCOMPARE(recorded(), kContacts);
        const QStringList uids = folderUids();
        QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), kContacts);
        // Each contact is in one file.
        QSet<QString> names;
        for (const QString& f : VdirClients::files("contacts")) {
            const QByteArray card = VdirClients::read(f);
            const int at = int(card.indexOf("\nFN:"));
            names.insert(QString::fromUtf8(card.mid(at + 4, card.indexOf('\r', at) - at - 4)));
        }
        QCOMPARE(names.size(), kContacts);
        // Settled: a third pass writes nothing.
        boxes_->clear();
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 0 条，写入同步文件夹 0 条。")
                             + VdirClients::folderLine()});
    }
};

QM_TEST_MAIN(TestSyncCancel)
#include "tst_synccancel.moc"
