// What the sync and the vCard import do not take, named: the files of
// tests/exchange/data/foreign that no path can take as they are (a start on
// 30 February, in month 13, at hour 25 or none, an end before the start, a
// DURATION that is none, a file cut after its start, a file of two events,
// birthdays khard and RFC 6350 write that a contact cannot hold, 10 000
// cards each begun inside the one before) put in one vdir folder and
// synced once from the running main window: the result names each file
// with its reason, the account holds exactly what could be taken, and
// every file stays as it was. The results show in the program's result box,
// which keeps within the screen however long they are; a write that fails
// names its file and the system's reason.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "exchange/VcardImportMenu.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/OwnMounts.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/DbTime.h"
#include "platform/ResultBox.h"
#include "platform/ResultList.h"
#include "platform/SqlCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

// A collection folder made read-only for the super-user too is a
// read-only mount of its own.
const bool g_ownMounts = OwnMountNamespace();

QString foreignFile(const QString& name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/foreign/") + name;
}

// The files of the folder, where each goes and why the sync names it.
struct NamedFile {
    const char* file;
    const char* collection;
    const char* reason;
};

const NamedFile kNamedFiles[] = {
    {"event-feb-30.ics", "calendar", "开始时间“20270230T090000”无法识别"},
    {"event-month-13.ics", "calendar", "开始时间“20261321T090000”无法识别"},
    {"event-hour-25.ics", "calendar", "开始时间“20261221T250000”无法识别"},
    {"event-no-dtstart.ics", "calendar", "没有开始时间（DTSTART）"},
    {"event-end-before-start.ics", "calendar",
     "结束时间 2026-12-21 08:00 早于开始时间 2026-12-21 09:00，结束时间按开始时间"},
    {"event-bad-duration.ics", "calendar", "时长（DURATION）“1H”无法识别，结束时间按开始时间"},
    {"event-cut.ics", "calendar", "文件不完整：缺少 END:VEVENT、END:VCALENDAR"},
    {"event-two-events.ics", "calendar", "文件中另有日程（VEVENT）“第二个会”未同步"},
    {"khard-bday-712.vcf", "contacts", "“712-02-12”无法识别为日期，未同步此项"},
    {"bday-yearless.vcf", "contacts", "生日“--0228”没有年份，未同步此项"},
    {"nested-cards.vcf", "contacts", "文件中的 10000 张名片都没有姓名也没有任何内容，不是联系人"},
};

// The rows of a table as "title start end" (appointments) or "name mobile
// birthday" (contacts), in key order.
QStringList storedAppointments()
{
    QStringList out;
    SqlCursor c(Db(), QStringLiteral("select rctitle,startdate,enddate from rctable order by id"));
    while (c.next())
        out << c.textOr(0) + QLatin1Char(' ') + DbTime::fromDb(c.textOr(1)).toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                + QLatin1Char(' ') + DbTime::fromDb(c.textOr(2)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out;
}

QStringList storedContacts()
{
    QStringList out;
    SqlCursor c(Db(), QStringLiteral("select uname,umtel,glrq from userinfo where nodetype=2 order by keyid"));
    while (c.next()) out << c.textOr(0) + QLatin1Char(' ') + c.textOr(1) + QLatin1Char(' ') + c.textOr(2);
    return out;
}

// Whether the whole of a window, and a widget of it, lie on its screen's
// available part (the box shown, its frame known).
bool onScreen(QWidget* window, QWidget* part, QString* why)
{
    const QRect free = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QRect button(part->mapToGlobal(QPoint(0, 0)), part->size());
    if (!free.contains(frame))
        *why = QStringLiteral("box %1 outside %2").arg(QDebug::toString(frame), QDebug::toString(free));
    else if (!part->isVisible() || !free.contains(button))
        *why = QStringLiteral("button %1 not shown").arg(QDebug::toString(button));
    return why->isEmpty();
}

// Whether the box opened over the window that asked for it (its middle
// inside that window: the vCard import's dialog while it shows, else the
// main window the sync ran from), not in a corner of the screen.
bool overItsWindow(QWidget* box, QString* why)
{
    QWidget* asker = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<VcardImportDialog*>(w) || (!asker && qobject_cast<QMainWindow*>(w))))
            asker = w;
    if (!asker) *why = QStringLiteral("no window that asked shows");
    else if (!asker->frameGeometry().contains(box->frameGeometry().center()))
        *why = QStringLiteral("box %1 not over its window %2")
                   .arg(QDebug::toString(box->frameGeometry()), QDebug::toString(asker->frameGeometry()));
    return why->isEmpty();
}

// The main window in the screen's lower right, away from the top-left
// corner, where a box put in the corner would still lie over it.
void awayFromTheCorner(QWidget* main)
{
    const QRect free = main->screen()->availableGeometry();
    main->move(free.right() - main->frameGeometry().width() - 40, free.bottom() - main->frameGeometry().height() - 40);
}

} // namespace

class TestSyncNamed : public QObject, protected SyncMainWindow {
    Q_OBJECT

    // The result box of the next command, as the user sees it: its
    // summary and lines, checked to lie within the screen; closed with 确定.
    struct Shown {
        QString summary;
        QStringList lines;
        QString placement; // empty when the box and its button lie on the screen, over the window that asked
        int scrollRange = 0;
    };
    static std::unique_ptr<WhenShown<ResultBox>> watchResult(Shown& shown)
    {
        return std::make_unique<WhenShown<ResultBox>>([&shown](ResultBox* box) {
            const bool exposed = QTest::qWaitForWindowExposed(box);
            shown.summary = box->result()->summaryLabel()->text();
            shown.lines = box->result()->lines();
            if (!exposed) shown.placement = QStringLiteral("the box was never shown");
            else if (onScreen(box, box->okButton(), &shown.placement)) overItsWindow(box, &shown.placement);
            shown.scrollRange = box->result()->listView()->verticalScrollBar()->maximum();
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
        });
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup()
    {
        VcardImportDialog::resetPicker();
        closeProgram();
    }

    // One two-way sync of every kind over the folder: each file named with
    // its reason under its own name, the appointments and contacts that
    // could be taken taken as the editor would hold them (an end before the
    // start at the start, an unreadable length none), nothing of the
    // others, no empty contact; every file as it was; the result box names
    // the folder and lies on the screen.
    void oneSyncNamesEveryFile()
    {
        LocalZone zone("Asia/Shanghai");
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        QVERIFY(openProgram(QStringLiteral("named"), false));
        QVERIFY(Db().exec(QStringLiteral("delete from userinfo where nodetype=2")));
        QVERIFY(Db().exec(QStringLiteral("delete from rctable")));
        QHash<QString, QByteArray> before;
        for (const NamedFile& f : kNamedFiles) {
            const QString path
                = VdirClients::root() + QLatin1String(f.collection) + QLatin1Char('/') + QLatin1String(f.file);
            QFile source(foreignFile(QLatin1String(f.file)));
            QVERIFY2(source.open(QIODevice::ReadOnly), f.file);
            before.insert(path, source.readAll());
            QVERIFY(VdirClients::write(path, before.value(path)));
        }
        // The box itself, as the user sees it.
        awayFromTheCorner(main_.get());
        boxes_.reset();
        Shown shown;
        {
            auto watch = watchResult(shown);
            QVERIFY(runSync(QStringLiteral("以上全部"), QStringLiteral("双向同步")));
            QVERIFY(watch->fired());
        }
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QVERIFY2(shown.placement.isEmpty(), qPrintable(shown.placement));
        QVERIFY2(shown.summary.startsWith(QStringLiteral("同步全部信息完成。")), qPrintable(shown.summary));
        QVERIFY2(shown.summary.contains(QStringLiteral("同步文件夹：") + QDir::toNativeSeparators(VdirClients::root())),
                 qPrintable(shown.summary));
        QVERIFY2(!shown.summary.contains(QStringLiteral("OutLook")), qPrintable(shown.summary));
        for (const NamedFile& f : kNamedFiles) {
            const QString head = QStringLiteral("  ") + QLatin1String(f.collection) + QLatin1Char('/')
                + QLatin1String(f.file) + QStringLiteral("：");
            QStringList said;
            for (const QString& line : std::as_const(shown.lines))
                if (line.startsWith(head)) said << line.mid(head.size());
            QVERIFY2(said.join(QLatin1Char('\n')).contains(QString::fromUtf8(f.reason)),
                     qPrintable(QLatin1String(f.file) + QStringLiteral(" said: ") + said.join(QStringLiteral(" | "))));
        }
        QCOMPARE(storedAppointments(),
                 (QStringList{QStringLiteral("时长坏了 2026-12-21 09:00 2026-12-21 09:00"),
                              QStringLiteral("倒着的会 2026-12-21 09:00 2026-12-21 09:00"),
                              QStringLiteral("第一个会 2026-12-21 09:00 2026-12-21 10:00")}));
        QCOMPARE(storedContacts(),
                 (QStringList{QStringLiteral("钱年 13100000014 "), QStringLiteral("唐明 13100000015 ")}));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(VdirClients::read(it.key()) == it.value(), qPrintable(it.key()));
        // A second pass finds nothing new and names nothing it took.
        QVERIFY(runSync(QStringLiteral("以上全部"), QStringLiteral("双向同步")));
        QVERIFY2(!boxes_->last().contains(QStringLiteral("event-two-events.ics")), qPrintable(boxes_->last()));
        QVERIFY2(boxes_->last().contains(QStringLiteral("calendar/event-cut.ics：文件不完整")),
                 qPrintable(boxes_->last()));
        QCOMPARE(storedAppointments().size(), 3);
        QCOMPARE(storedContacts().size(), 2);
    }

    // 文件 › 导入 › 人脉 › vCard(名片): the nested cards store nothing and
    // are named once; a file of many cards whose birthdays no contact can
    // hold names each line in a list that scrolls. The box stays on the
    // screen with its 确定 either way.
    void importResultFitsTheScreen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<int>("lines");
        QFile nested(foreignFile(QStringLiteral("nested-cards.vcf")));
        QVERIFY(nested.open(QIODevice::ReadOnly));
        QTest::newRow("10000 nested cards")
            << nested.readAll() << 0 << QStringLiteral("导入完成！共导入 0 条人脉记录，10000 张空名片未导入")
            << QStringLiteral("第 1 行：从此行起共 10000 张名片没有姓名也没有任何内容，不是联系人，未导入") << 1;
        QByteArray many;
        for (int i = 0; i < 3000; ++i)
            many += QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:客户%1\r\nBDAY:--0101\r\nEND:VCARD\r\n")
                        .arg(i)
                        .toUtf8();
        QTest::newRow("3000 yearless birthdays") << many << 3000 << QStringLiteral("导入完成！共导入 3000 条人脉记录")
                                                 << QStringLiteral("第 4 行：生日“--0101”没有年份，未导入此项") << 3000;
    }
    void importResultFitsTheScreen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, contacts);
        QFETCH(QString, summary);
        QFETCH(QString, firstLine);
        QFETCH(int, lines);
        QVERIFY(openProgram(QStringLiteral("import"), false));
        QVERIFY(Db().exec(QStringLiteral("delete from userinfo where nodetype=2")));
        const QString path = AppDir() + QStringLiteral("cards.vcf");
        QVERIFY(VdirClients::write(path, bytes));
        awayFromTheCorner(main_.get());
        boxes_.reset();
        Shown shown;
        {
            auto watch = watchResult(shown);
            runVcardImport(main_.get(), path);
            QVERIFY(watch->fired());
        }
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QVERIFY2(shown.placement.isEmpty(), qPrintable(shown.placement));
        QCOMPARE(shown.summary, summary);
        QCOMPARE(shown.lines.size(), lines);
        QCOMPARE(shown.lines.value(0), firstLine);
        // A list longer than the box scrolls.
        if (lines > 100) QVERIFY(shown.scrollRange > 0);
        QCOMPARE(storedContacts().size(), contacts);
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from userinfo where nodetype=2 and "
                                            "(trim(uname)='' or uname is null or uname=?)"),
                             {QStringLiteral("无姓名")})
                     .toInt(),
                 0);
    }

    // A file the sync cannot write (its folder read-only for everyone) is
    // named with the system's reason; the rest of the pass is said too.
    void failedWriteNamesTheFileAndWhy()
    {
        QVERIFY2(g_ownMounts, "no mount namespace of its own could be made");
        QVERIFY(openProgram(QStringLiteral("readonly"), false));
        QVERIFY(Db().exec(QStringLiteral("delete from userinfo where nodetype=2")));
        QVERIFY(Db().exec(QStringLiteral("insert into userinfo (nodetype,uname,umtel,kzfield2,updatetime) values "
                                         "(2,'孙八','13300000000','2','2020-01-01 00:00:00')")));
        const QByteArray folder = QFile::encodeName(VdirClients::root() + QStringLiteral("contacts"));
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(folder)));
        QVERIFY(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0);
        QVERIFY(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
        const bool ran = runSync(QStringLiteral("人脉"), QStringLiteral("从墨舟同步到outlook"));
        QVERIFY(::umount2(folder.constData(), 0) == 0);
        QVERIFY(ran);
        const QString said = boxes_->last();
        QVERIFY2(said.startsWith(QStringLiteral("同步失败！\n写入同步文件夹 0 条，有记录未能写入。")),
                 qPrintable(said));
        const QString line = boxes_->requests().last().lines.value(1);
        QVERIFY2(line.startsWith(QStringLiteral("  contacts/")) && line.contains(QStringLiteral(".vcf：未能写入："))
                     && line.endsWith(QStringLiteral("：未能写入：磁盘是只读的")),
                 qPrintable(said));
        QCOMPARE(boxes_->requests().last().lines.value(0), QStringLiteral("详细说明："));
    }
};

QM_TEST_MAIN(TestSyncNamed)
#include "tst_syncnamed.moc"
