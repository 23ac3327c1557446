// 取消 on the sync window of 文件 › OutLook同步, clicked as the user clicks
// it while a pass of 5 000 contacts writes the vdir folder: the pass stops
// before its next item, the message says how many were done, every file
// written so far is in the sync state, and the next pass goes on from
// there (5 000 contacts, 5 000 files, none twice).
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/TestMain.h"

#include "core/TCustomerData.h"

#include "exchange/Tfrmupoutlook.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

class TestSyncCancel : public QObject, protected SyncMainWindow {
    Q_OBJECT

    static constexpr int kContacts = 5000;

    void addContacts()
    {
        QVERIFY(Db().exec("delete from userinfo where nodetype=2"));
        QVERIFY(Db().exec(
            "insert into userinfo (nodetype,nodeparentkey,nodelevel,nodeindex,uname,umtel,kzfield2,inserttime,updatetime) "
            "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
            "select 2,0,1,i,'联系人'||i,'138'||substr('00000000'||i,-8),'2','2020-01-01 00:00:00','2020-01-01 00:00:00' "
            "from n",
            {kContacts}));
    }
    // The UIDs of the folder's cards, one per file.
    static QStringList folderUids()
    {
        QStringList uids;
        for (const QString& f : VdirClients::files("contacts")) {
            const QByteArray card = VdirClients::read(f);
            const int at = int(card.indexOf("\nUID:"));
            uids << (at < 0 ? QString() : QString::fromUtf8(card.mid(at + 5, card.indexOf('\r', at) - at - 5)));
        }
        return uids;
    }
    static int recorded()
    {
        return Db().scalar("select count(*) from syncstate where kind='contact' and coalesce(filename,'')<>''").toInt();
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        ResetAppDir();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cancelPartWayThenTheNextPassCompletes()
    {
        QVERIFY(openProgram("cancel", false));
        addContacts();
        // The user watches the window and clicks 取消 once 1 000 contacts
        // were written.
        bool clicked = false, shownWithCancel = false;
        int valueAtClick = 0;
        QTimer watch;
        watch.setInterval(2);
        connect(&watch, &QTimer::timeout, [&] {
            Tfrmupoutlook* w = Tfrmupoutlook::existing();
            if (clicked || !w || !w->isVisible()) return;
            shownWithCancel = shownWithCancel || (w->Button1->isVisible() && w->Button1->isEnabled());
            if (w->Label1->text() != QStringLiteral("正在同步人脉到OutLook...") || w->progressBar->value() < 1000) return;
            clicked = true;
            valueAtClick = w->progressBar->value();
            QTest::mouseClick(w->Button1, Qt::LeftButton);
        });
        watch.start();
        QVERIFY(runSync("人脉", "双向同步"));
        watch.stop();
        QVERIFY(shownWithCancel);
        QVERIFY(clicked);
        QCOMPARE(boxes_->count(), 1);
        const QString text = boxes_->texts().first();
        const QRegularExpressionMatch m = QRegularExpression("^同步已取消。取消前已处理 (\\d+) 条。\n写入墨舟 0 条，写入OutLook (\\d+) 条。$").match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const int sent = m.captured(2).toInt();
        QVERIFY2(sent >= valueAtClick && sent < kContacts, qPrintable(text));
        QCOMPARE(m.captured(1).toInt(), sent);
        QCOMPARE(VdirClients::files("contacts").size(), sent);
        QCOMPARE(recorded(), sent);
        // The window is gone, and takes no click or key of the next run.
        QVERIFY(!Tfrmupoutlook::existing()->isVisible());

        boxes_->clear();
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 0 条，写入OutLook %1 条。").arg(kContacts - sent)});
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
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 0 条，写入OutLook 0 条。")});
    }
};

QM_TEST_MAIN(TestSyncCancel)
#include "tst_synccancel.moc"
