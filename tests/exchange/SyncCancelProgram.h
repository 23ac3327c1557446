#pragma once
// The real main window for the tests of 取消 in 文件 › OutLook同步 with the
// vdir folder: contacts in the account, what a pass could change, and
// 取消 clicked on the sync window where a given step runs.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/StatementTrace.h"
#include "support/TestHome.h"

#include "core/DataModule.h"
#include "exchange/SyncWindow.h"
#include "platform/SqlCursor.h"

#include <QDir>
#include <QPushButton>
#include <sqlite3.h>

class SyncCancelProgram : protected SyncMainWindow {
protected:
    static constexpr int kContacts = 5000;

    // Each test: a fresh home, message boxes answered; the program closed
    // after it.
    void startFresh()
    {
        TestHome::reset();
        ResetAppDir();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void closeProgram()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Contacts 联系人1 … 联系人count in place of the account's own.
    static bool addContacts(int count = kContacts)
    {
        return Db().exec("delete from userinfo where nodetype=2") &&
               Db().exec("insert into userinfo "
                         "(nodetype,nodeparentkey,nodelevel,nodeindex,uname,umtel,kzfield2,inserttime,updatetime) "
                         "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                         "select 2,0,1,i,'联系人'||i,'138'||substr('00000000'||i,-8),'2','2020-01-01 00:00:00',"
                         "'2020-01-01 00:00:00' from n",
                         {count});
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
    static SyncWindow* runningWindow()
    {
        SyncWindow* w = SyncWindow::existing();
        return w && w->isVisible() && w->cancelButton->isEnabled() ? w : nullptr;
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
        } watch{clickAt, false, {}};
        bool ran = false;
        {
            sqlite3* const account = Db().handle();
            StatementListener listener([&watch, account](sqlite3* connection, sqlite3_stmt* statement) {
                if (connection != account) return;
                char* sql = sqlite3_expanded_sql(statement);
                const QString text = sql ? QString::fromUtf8(sql) : QString();
                sqlite3_free(sql);
                if (watch.clicked) {
                    watch.after << text;
                } else if (text.contains(watch.clickAt)) {
                    if (SyncWindow* window = runningWindow()) {
                        watch.clicked = true;
                        QTest::mouseClick(window->cancelButton, Qt::LeftButton);
                    }
                }
            });
            ran = runSync(kind, direction);
        }
        if (!ran || !watch.clicked) return {QStringLiteral("not clicked")};
        return watch.after;
    }

};
