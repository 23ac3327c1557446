// Typed text the sweep over commands does not type into, through the ways
// out, each window reached as a user reaches it in the real main window: the
// name of a new calendar type two windows below 工具 › 选项, and text
// appended to an in-basket item in the processing wizard (its own ✕
// included), and the stopwatch timing a subject. (A template's source:
// documents/tst_templatewaysout.) Each text is saved where its
// window saves it, or kept and offered back into its window at the next
// start, or dropped only where the user said 否.
#include "WindowSweep.h"
#include "support/TestMain.h"

#include "core/LinkTextEdit.h"
#include "core/TextCipher.h"
#include "gtd/ProcessingWizard.h"
#include "schedule/CalendarStyleDialog.h"
#include "schedule/CalendarTypesDialog.h"
#include "shell/SettingsDialog.h"
#include "tasks/StopwatchWindow.h"

#include <QTextEdit>

using namespace waysout;

namespace {

// The processing wizard on the in-basket's item (the page's first record),
// word typed at the end of its text.
ProcessingWizard* appendInWizard(MainWindow& main, const QString& word)
{
    if (!main.showView(ViewKind::InBasket)) return nullptr;
    ModuleView* page = main.view(ViewKind::InBasket);
    chooseFirstRecord(page);
    QAction* open = page->findChild<QAction*>(QStringLiteral("wizardAction"));
    if (!open || !open->isEnabled()) return nullptr;
    open->trigger();
    ProcessingWizard* w = ProcessingWizard::shared();
    if (!w || !w->isVisible()) return nullptr;
    w->memoText->setFocus();
    QTest::keyClick(w->memoText, Qt::Key_End, Qt::ControlModifier);
    TestWidgets::typeText(w->memoText, word);
    return w;
}

// How many calendar types have that name (stored enciphered).
int calendarTypesNamed(const QString& name)
{
    int n = 0;
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select myname from daystyle"))) return -1;
    for (; !q.eof(); q.next()) n += DecryptHex(q.str(QStringLiteral("myname"))) == name;
    return n;
}

QString inBasketText()
{
    return TodayRows::value(QStringLiteral("select group_concat(nodetitle, ' ') from usernote")).toString();
}

} // namespace

class TestWindowSettleDeep : public QObject {
    Q_OBJECT

    QByteArray account_; // an account with a record of every kind, the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithRecords();
        QVERIFY(!account_.isEmpty());
    }

    // The name of a new calendar type typed in 定义日历样式 (工具 › 选项 ›
    // 日程表 › 设置日历类型 › 新建): SIGTERM stores the type as 确定 does;
    // a name that is taken cannot be stored as it stands: kept, and offered
    // back at the next start.
    void calendarTypeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        QTest::newRow("a new name") << QStringLiteral("STYLEWORD") << true;
        QTest::newRow("a name that is taken") << QString() << false;
    }
    void calendarTypeName()
    {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        Sweep s;
        s.prepare(account_);
        QVERIFY(s.start());
        const QString taken
            = DecryptHex(TodayRows::value(QStringLiteral("select myname from daystyle limit 1")).toString());
        const QString typed = stored ? name : taken;
        QVERIFY(!typed.isEmpty());
        QAction* options = nullptr;
        for (QAction* a : s.main->toolsMenu()->actions())
            if (captionOf(a->text()) == QStringLiteral("选项")) options = a;
        QVERIFY(options);
        bool ended = false, reached = false;
        visitWindows([options] { options->trigger(); },
                     [&](QWidget* settings) {
                         auto* d = qobject_cast<SettingsDialog*>(settings);
                         if (!d || !d->selectNode(QStringLiteral("日程表"))) return;
                         visitWindows([d] { d->findChild<QPushButton*>(QStringLiteral("btCalendarTypes"))->click(); },
                                      [&](QWidget* types) {
                                          auto* t = qobject_cast<CalendarTypesDialog*>(types);
                                          if (!t) return;
                                          visitWindows([t] { t->newButton->click(); },
                                                       [&](QWidget* style) {
                                                           auto* e = qobject_cast<CalendarStyleDialog*>(style);
                                                           if (!e) return;
                                                           reached = true;
                                                           e->nameEdit->setFocus();
                                                           e->nameEdit->selectAll();
                                                           QTest::keyClick(e->nameEdit, Qt::Key_Delete);
                                                           TestWidgets::typeText(e->nameEdit, typed);
                                                           s.asked.clear();
                                                           Sweep::terminate();
                                                           ended = Sweep::waitForTheEnd();
                                                       });
                                      });
                     });
        QVERIFY(reached);
        QVERIFY(ended);
        QCOMPARE(s.asked, QStringList());
        s.afterEnd();
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.start());
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        QTest::qWait(50);
        back.noteShown(s.main.get());
        // A new type of that name, or still only the one that had it.
        QCOMPARE(calendarTypesNamed(typed), 1);
        QCOMPARE(s.offers.size(), stored ? 0 : 1);
        if (!stored) QVERIFY2(Sweep::contains(s.takenBackTexts, typed), "the kept name is not shown again");
    }

    // The stopwatch with a subject and its clock running (工具 › 计时器,
    // 开始): every way out makes the schedule item its 存为日程 would, from
    // the start it shows; 退出 asks first.
    void stopwatchTiming_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("SIGTERM") << int(WayOut::Signal);
        QTest::newRow("account switch") << int(WayOut::Switch);
        QTest::newRow("退出, 是") << int(WayOut::Quit);
    }
    void stopwatchTiming()
    {
        QFETCH(int, way);
        Sweep s;
        s.prepare(account_);
        const QString other = AccountService::pathForName(QStringLiteral("另一个"));
        if (WayOut(way) == WayOut::Switch) QVERIFY(AccountService::createAccountFile(other));
        QVERIFY(s.start());
        QAction* open = nullptr;
        for (QAction* a : s.main->toolsMenu()->actions())
            if (captionOf(a->text()) == QStringLiteral("计时器")) open = a;
        QVERIFY(open);
        open->trigger();
        StopwatchWindow* w = StopwatchWindow::shared();
        QVERIFY(w && w->isVisible());
        const QString subject = QStringLiteral("WATCHWORD%1").arg(way);
        TestWidgets::typeText(w->subjectEdit, subject);
        QTest::mouseClick(w->startPauseButton, Qt::LeftButton);
        const QString started = w->startTimeEdit->text();
        QVERIFY(!started.isEmpty());
        s.asked.clear();
        QVERIFY(leaveBy(s, WayOut(way), other));
        QCOMPARE(s.asked.size(), WayOut(way) == WayOut::Quit ? 1 : 0);
        openAgain(s, WayOut(way));
        const QString stored
            = TodayRows::value(QStringLiteral("select startdtime from rcmytask where rctitle=?"), {subject}).toString();
        QVERIFY2(stored.endsWith(started), qPrintable(stored + " does not start at " + started));
    }

    // Text appended to an in-basket item in the processing wizard: written
    // into the item on SIGTERM and the account switch; its own ✕ asks, 是
    // writes it, 否 drops it.
    void wizardText_data()
    {
        QTest::addColumn<bool>("ownClose");
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("SIGTERM") << false << int(WayOut::Signal) << 0 << true;
        QTest::newRow("account switch") << false << int(WayOut::Switch) << 0 << true;
        QTest::newRow("✕, 是") << true << 0 << int(QMessageBox::Yes) << true;
        QTest::newRow("✕, 否") << true << 0 << int(QMessageBox::No) << false;
    }
    void wizardText()
    {
        QFETCH(bool, ownClose);
        QFETCH(int, way);
        QFETCH(int, answer);
        QFETCH(bool, written);
        Sweep s;
        s.prepare(account_);
        s.answer = [answer](const MsgBoxRequest&) { return QMessageBox::StandardButton(answer); };
        const QString other = AccountService::pathForName(QStringLiteral("另一个"));
        if (WayOut(way) == WayOut::Switch) QVERIFY(AccountService::createAccountFile(other));
        QVERIFY(s.start());
        const QString word = QStringLiteral("WIZWORD%1%2").arg(way).arg(answer);
        QPointer<ProcessingWizard> w = appendInWizard(*s.main, word);
        QVERIFY(w);
        s.asked.clear();
        if (ownClose) {
            QCloseEvent close;
            QCoreApplication::sendEvent(w->windowHandle(), &close);
            QCOMPARE(s.asked.size(), 1);
            QVERIFY(s.asked.first().startsWith(QStringLiteral("是否保存工作篮信息：")));
            QTRY_VERIFY(!w || !w->isVisible());
            QCOMPARE(inBasketText().contains(word), written);
            return;
        }
        QVERIFY(leaveBy(s, WayOut(way), other));
        QCOMPARE(s.asked, QStringList());
        openAgain(s, WayOut(way));
        QCOMPARE(s.offers, QStringList());
        QVERIFY2(inBasketText().contains(word), qPrintable(inBasketText()));
    }
};

QM_TEST_MAIN(TestWindowSettleDeep)
#include "tst_windowsettledeep.moc"
