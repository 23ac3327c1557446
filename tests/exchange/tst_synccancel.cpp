// 取消 on the sync window of 文件 › OutLook同步, clicked as the user clicks
// it while a pass of 5 000 contacts writes the vdir folder: the pass stops
// before its next item, the message says how many were done, every file
// written so far is in the sync state, and the next pass goes on from
// there (5 000 contacts, 5 000 files, none twice). Clicked while the
// folder is listed, the state or the rows are read, or UIDs are given
// out, the pass ends in that step: nothing of the later steps runs,
// nothing is written, the sync state is as it was.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/TestMain.h"

#include <sqlite3.h>

#include "core/TCustomerData.h"

#include "exchange/Tfrmupoutlook.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "platform/SqlCursor.h"
#include "support/StatementTrace.h"

class TestSyncCancel : public QObject, protected SyncMainWindow {
    Q_OBJECT

    static constexpr int kContacts = 5000;
    static constexpr int kSome = 600;
    static constexpr int kListed = 40000;

    void addContacts(int count = kContacts)
    {
        QVERIFY(Db().exec("delete from userinfo where nodetype=2"));
        QVERIFY(Db().exec(
            "insert into userinfo (nodetype,nodeparentkey,nodelevel,nodeindex,uname,umtel,kzfield2,inserttime,updatetime) "
            "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
            "select 2,0,1,i,'联系人'||i,'138'||substr('00000000'||i,-8),'2','2020-01-01 00:00:00','2020-01-01 00:00:00' "
            "from n",
            {count}));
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
    // What a pass could change: every sync state entry, every contact row
    // and every file of the folder with its bytes.
    static QString accountText()
    {
        QString out;
        for (const char* sql : {"select kind,recid,uid,filename,itemtime,filestamp,rowtime from syncstate order by kind,recid",
                                "select keyid,uname,umtel,updatetime from userinfo where nodetype=2 order by keyid"}) {
            SqlCursor c(Db(), QString::fromLatin1(sql));
            const int columns = int(c.columnNames().size());
            while (c.next())
                for (int i = 0; i < columns; ++i) out += c.textOr(i) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }
    // Every card of the folder with its bytes (the empty files a test puts
    // there only to be listed left out).
    static QMap<QString, QByteArray> folderBytes()
    {
        QMap<QString, QByteArray> out;
        for (const QString& f : VdirClients::files("contacts"))
            if (!f.contains(QLatin1String("/listed-"))) out.insert(f, VdirClients::read(f));
        return out;
    }
    // Whether the program holds the folder open (it lists it), as the
    // system's list of open files shows.
    static bool folderOpen(const QString& folder)
    {
        const QString target = QDir(folder).canonicalPath();
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == target) return true;
        return false;
    }
    static Tfrmupoutlook* runningWindow()
    {
        Tfrmupoutlook* w = Tfrmupoutlook::existing();
        return w && w->isVisible() && w->Button1->isEnabled() ? w : nullptr;
    }
    // Runs the command while the connection's statements are watched; at
    // the first statement that contains clickAt, 取消 is clicked. The
    // statements that ran after the click.
    QStringList runClickingAt(const QString& kind, const QString& direction, const QString& clickAt)
    {
        struct Watch {
            QString clickAt;
            bool clicked = false;
            QStringList after;
        } watch{clickAt};
        sqlite3* h = Db().handle();
        auto trace = [](unsigned, void* ctx, void* p, void*) -> int {
            auto* w = static_cast<Watch*>(ctx);
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
            const QString text = sql ? QString::fromUtf8(sql) : QString();
            sqlite3_free(sql);
            if (w->clicked) {
                w->after << text;
            } else if (text.contains(w->clickAt)) {
                if (Tfrmupoutlook* window = runningWindow()) {
                    w->clicked = true;
                    QTest::mouseClick(window->Button1, Qt::LeftButton);
                }
            }
            return 0;
        };
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, trace, &watch);
        const bool ran = runSync(kind, direction);
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        if (!ran || !watch.clicked) return {QStringLiteral("not clicked")};
        return watch.after;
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

    // 取消 clicked while the pass lists a large folder: the pass ends
    // there. It reads neither the sync state nor the rows, writes nothing,
    // and the next pass does all of it.
    void cancelWhileTheFolderIsListedChangesNothing()
    {
        QVERIFY(openProgram("listing", false));
        addContacts(kSome);
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(VdirClients::files("contacts").size(), kSome);
        // Files enough that the listing takes a while (only listed: the
        // pass is stopped before it reads any).
        const QString folder = VdirClients::root() + QStringLiteral("contacts");
        for (int i = 0; i < kListed; ++i) {
            QFile f(folder + QStringLiteral("/listed-%1.vcf").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Both sides change: a pass would write each way.
        QVERIFY(Db().exec("update userinfo set umtel='1', updatetime='2030-01-01 00:00:00' "
                          "where nodetype=2 and cast(substr(uname,4) as integer)%7=0"));
        const QString firstCard = VdirClients::holding("contacts", "\r\nFN:联系人1\r\n");
        QVERIFY(!firstCard.isEmpty());
        const QByteArray card = VdirClients::read(firstCard);
        QVERIFY(VdirClients::write(firstCard, QByteArray(card).replace("\r\nEND:VCARD", "\r\nNOTE:changed\r\nEND:VCARD")));
        const QString before = accountText();
        const QMap<QString, QByteArray> files = folderBytes();
        boxes_->clear();

        bool clicked = false;
        QStringList statements;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, [&] {
            if (clicked) return;
            Tfrmupoutlook* w = runningWindow();
            if (w && folderOpen(folder)) {
                clicked = true;
                QTest::mouseClick(w->Button1, Qt::LeftButton);
            }
        });
        watch.start();
        statements = StatementsRunBy([this] { QVERIFY(runSync("人脉", "双向同步")); });
        watch.stop();
        QVERIFY(clicked);
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("同步已取消。取消前已处理 0 条。\n写入墨舟 0 条，写入OutLook 0 条。")});
        for (const QString& sql : std::as_const(statements))
            QVERIFY2(!sql.contains(QLatin1String("syncstate")) && !sql.contains(QLatin1String("+nodetype=2")), qPrintable(sql));
        QCOMPARE(accountText(), before);
        QCOMPARE(folderBytes(), files);

        for (int i = 0; i < kListed; ++i) QVERIFY(QFile::remove(folder + QStringLiteral("/listed-%1.vcf").arg(i)));
        boxes_->clear();
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 1 条，写入OutLook %1 条。").arg(kSome / 7)});
    }

    // 取消 clicked in a later step ends the pass in that step: what the
    // steps after it do (their statements) never runs.
    void cancelInEachStepEndsThePassThere_data()
    {
        QTest::addColumn<QString>("clickAt");
        QTest::addColumn<QStringList>("never");
        QTest::newRow("reading the sync state") << "from syncstate where kind" << QStringList{"+nodetype=2", "into syncstate"};
        QTest::newRow("reading the rows") << "+nodetype=2" << QStringList{"into syncstate"};
        QTest::newRow("giving out UIDs") << "insert or ignore into syncstate" << QStringList{"insert or replace into syncstate"};
    }
    void cancelInEachStepEndsThePassThere()
    {
        QFETCH(QString, clickAt);
        QFETCH(QStringList, never);
        QVERIFY(openProgram("steps", false));
        addContacts(kSome);
        const QStringList after = runClickingAt("人脉", "双向同步", clickAt);
        QVERIFY(after != QStringList{QStringLiteral("not clicked")});
        for (const QString& sql : after)
            for (const QString& part : never) QVERIFY2(!sql.contains(part), qPrintable(sql));
        QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("同步已取消。取消前已处理 0 条。\n写入墨舟 0 条，写入OutLook 0 条。")});
        QVERIFY(VdirClients::files("contacts").isEmpty());
        QCOMPARE(recorded(), 0);
    }
};

QM_TEST_MAIN(TestSyncCancel)
#include "tst_synccancel.moc"
