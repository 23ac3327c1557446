// Ways out that cannot ask or that come while another asks. SIGTERM (the
// session's end) reaches the real program through its own signal handler:
// no question shows; what can be saved is saved, and typed text that cannot
// be (a new safe entry without its user name and password) is kept and
// offered back when the account opens next, back in its own window. A second
// ✕ while the quit's question is open is not taken: after 取消 the main window
// is there and the tray shows it again.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/SecretFinder.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/EditorRegistry.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "platform/Database.h"
#include "core/InstallSettings.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"
#include "records/SafeEntryEditor.h"
#include "records/MemoEditor.h"
#include "records/SafeWindow.h"
#include "records/SafeQuestionDialog.h"
#include "core/SealKey.h"
#include "core/UnsavedDrafts.h"
#include "gtd/Gtd.h"
#include "records/SafeStore.h"
#include "shell/TerminateSignal.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QWindow>
#include <QPushButton>
#include <QMessageBox>
#include <csignal>
#include <unistd.h>

namespace {
// The rows of a query on the account file, read with a connection of its own.
QStringList rows(const QString& path, const QString& sql)
{
    Database db;
    if (!db.open(path, DbPassword(), Database::Mode::ReadOnly)) return {QStringLiteral("<not opened>")};
    SqlQuery q(&db);
    if (!RunSql(q, sql)) return {QStringLiteral("<failed>")};
    QStringList out;
    for (; !q.eof(); q.next()) out << q.str(QStringLiteral("v"));
    return out;
}

QAction* trayEntry(MainWindow& main, const QString& text)
{
    for (QAction* a : main.icoPopupMenu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}
} // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<TestAccount> account_; // the data module and the account file, across starts
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    bool ended_ = false;

    // One start of the program on the account (the first one opens it);
    // ended: the program may end while it starts (a signal during the offer).
    void start(bool mayEnd = false)
    {
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        main_->resize(1000, 700);
        InstallTerminateHandler(main_.get());
        if (!account_) account_ = std::make_unique<TestAccount>(QStringLiteral("会话"));
        else QVERIFY(main_->openAccount(account_->path(), false));
        main_->show();
        if (!mayEnd) QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    // The program has taken its exit: its window and services go, and one
    // turn of the application's loop clears the exit for the next start.
    void afterEnd()
    {
        // Windows of this start go with it (the safe window is one for the
        // whole program, memo windows delete themselves only on a close).
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        QList<QPointer<MemoEditor>> memos;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MemoEditor*>(w)) memos << m;
        for (const QPointer<MemoEditor>& m : memos) delete m.data();
        main_.reset();
        services_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    static void terminate() { QCOMPARE(::kill(::getpid(), SIGTERM), 0); }

    // 操作 › 新建备忘录, and a subject typed into the new memo's window.
    MemoEditor* typeNewMemo(const QString& subject)
    {
        QAction* newMemo = main_->findChild<QAction*>(QStringLiteral("newMemo"));
        if (!newMemo || !newMemo->isVisible()) return nullptr;
        MemoEditor* memo = TestWidgets::openedTopLevel<MemoEditor>([newMemo] { newMemo->trigger(); });
        if (memo) TestWidgets::typeText(memo->subjectEdit, subject);
        return memo;
    }

    SafeWindow* openSafe()
    {
        QAction* a = main_->findChild<QAction*>(QStringLiteral("safeAction"));
        if (!a || !a->isVisible()) return nullptr;
        a->trigger();
        SafeWindow* w = SafeWindow::instance();
        return w && w->isVisible() ? w : nullptr;
    }

    // 设置 in the safe: the answer in force first (when there is one), then
    // the question and the new answer typed, 确定.
    static void setSafeQuestion(SafeWindow* safe, const QString& oldAnswer, const QString& newAnswer)
    {
        int shown = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<SafeQuestionDialog*>(w);
                if (!d || !d->isVisible() || d->property("typedByTest").toBool()) continue;
                d->setProperty("typedByTest", true);
                ++shown;
                if (d->windowTitle() == QStringLiteral("设置密码箱问答")) {
                    d->questionEdit->setText(QStringLiteral("小学的名字"));
                    d->answerEdit->setText(newAnswer);
                } else {
                    d->answerEdit->setText(oldAnswer);
                }
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            }
        });
        poll.start();
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("设置")));
        QCOMPARE(shown, oldAnswer.isEmpty() ? 1 : 2);
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        ended_ = false;
    }
    void cleanup()
    {
        if (main_ && !SharedServices::quitRequested()) {
            boxes_->setFallback(QMessageBox::No);
            main_->quitProgram();
        }
        afterEnd();
        if (DataModule* d = DataModule::instance()) d->dbConnection.close();
        account_.reset();
        boxes_.reset();
    }

    // A new safe entry with its subject and note typed, nothing more: it
    // cannot be stored, so the signal keeps it; the next start offers it
    // back, 是 reopens the safe with the entry's window holding the text, and
    // once completed it is stored and kept no more.
    void safeEntryKeptAndOfferedBack()
    {
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        bool signalled = false;
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("网上银行"));
            d->remarkEdit->setPlainText(QStringLiteral("周五前改密码"));
            TestWidgets::typeText(d->passwordEdit, QStringLiteral("secret-1"));
            terminate();
            signalled = QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000);
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(typing.fired());
        QVERIFY(signalled);
        // No one was asked anything, and nothing was stored half-done.
        QCOMPARE(boxes_->texts(), QStringList());
        const QString path = account_->path();
        QCOMPARE(rows(path, QStringLiteral("select count(*) as v from psdbox")), QStringList{"0"});
        QCOMPARE(rows(path, QStringLiteral("select kind || '|' || caption as v from unsaveddraft")),
                 QStringList{QStringLiteral("safeentry|密码信息")});
        // The password typed was not kept where no answer of the safe seals it.
        const QStringList kept = rows(path, QStringLiteral("select cast(fields as text) as v from unsaveddraft"));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().contains(QStringLiteral("网上银行")));
        QVERIFY(!kept.first().contains(QStringLiteral("secret-1")));
        afterEnd();

        // The next start: offered back, 是, the entry's window holds the text.
        boxes_->queue(QMessageBox::Yes);
        QString titleShown, noteShown;
        bool stayed = true;
        WhenShown<SafeEntryEditor> reopened([&](SafeEntryEditor* d) {
            titleShown = d->titleEdit->text();
            noteShown = d->remarkEdit->toPlainText();
            d->userBox->setEditText(QStringLiteral("me"));
            d->passwordEdit->setText(QStringLiteral("pw"));
            d->confirmEdit->setText(QStringLiteral("pw"));
            d->labelsEdit->setText(QStringLiteral("银行"));
            QTest::mouseClick(d->saveButton, Qt::LeftButton);
            stayed = d->isVisible();
            if (stayed) d->reject();
        });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(reopened.fired(), 10000);
        QVERIFY(boxes_->count() >= 1);
        QVERIFY(boxes_->texts().first().startsWith(QStringLiteral("上次墨舟关闭时，“密码信息”中输入的内容未能保存")));
        QCOMPARE(boxes_->requests().first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Discard);
        QCOMPARE(titleShown, QStringLiteral("网上银行"));
        QCOMPARE(noteShown, QStringLiteral("周五前改密码"));
        QVERIFY(!stayed);
        QCOMPARE(accountCount(QStringLiteral("select count(*) from psdbox")), 1);
        QCOMPARE(accountCount(QStringLiteral("select count(*) from unsaveddraft")), 0);
    }

    // With the safe's question set, what the signal keeps of a new entry is
    // sealed with the answer's key, the password typed included: the file
    // gives none of it back without the answer. The next start asks the
    // question before the entry's window takes the text back.
    void sealedSafeEntryKept()
    {
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        {
            WhenShown<SafeQuestionDialog> setting([](SafeQuestionDialog* s) {
                s->questionEdit->setText(QStringLiteral("小学的名字"));
                s->answerEdit->setText(QStringLiteral("实验小学"));
                QTest::mouseClick(s->okButton, Qt::LeftButton);
                if (s->isVisible()) s->reject();
            });
            QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                               QStringLiteral("设置")));
            QVERIFY(setting.fired());
        }
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("网上银行"));
            TestWidgets::typeText(d->passwordEdit, QStringLiteral("secret-1"));
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(SharedServices::quitRequested());
        QCOMPARE(boxes_->texts(), QStringList());
        const QString path = account_->path();
        QCOMPARE(rows(path, QStringLiteral("select sealed as v from unsaveddraft")), QStringList{"1"});
        {
            Database db;
            QVERIFY(db.open(path, DbPassword(), Database::Mode::ReadOnly));
            const QByteArray kept = db.scalar(QStringLiteral("select fields from unsaveddraft")).toByteArray();
            QVERIFY(SealKey::isSealedBytes(kept));
            QVERIFY(!kept.contains(QStringLiteral("网上银行").toUtf8()));
            QVERIFY(!kept.contains("secret-1"));
        }
        afterEnd();

        boxes_->queue(QMessageBox::Yes);
        WhenShown<SafeQuestionDialog> answer([](SafeQuestionDialog* d) {
            d->answerEdit->setText(QStringLiteral("实验小学"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        QString titleShown, passwordShown;
        WhenShown<SafeEntryEditor> reopened([&](SafeEntryEditor* d) {
            titleShown = d->titleEdit->text();
            passwordShown = d->passwordEdit->text();
            d->reject();
        });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(reopened.fired(), 10000);
        QVERIFY(answer.fired());
        QCOMPARE(titleShown, QStringLiteral("网上银行"));
        QCOMPARE(passwordShown, QStringLiteral("secret-1"));
    }

    // 否 keeps the draft for the next opening, 丢弃 throws it away: the user's
    // word either way.
    void offerAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("keptAfter");
        QTest::newRow("否: asked again next time") << int(QMessageBox::No) << 1;
        QTest::newRow("丢弃: gone") << int(QMessageBox::Discard) << 0;
    }
    void offerAnswers()
    {
        QFETCH(int, answer);
        QFETCH(int, keptAfter);
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("邮箱"));
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(SharedServices::quitRequested());
        afterEnd();
        boxes_->queue(QMessageBox::StandardButton(answer));
        start();
        QTRY_COMPARE_WITH_TIMEOUT(boxes_->count(), 1, 10000);
        QTest::qWait(50);
        QVERIFY(!SafeWindow::instance() || !SafeWindow::instance()->isVisible());
        QCOMPARE(accountCount(QStringLiteral("select count(*) from unsaveddraft")), keptAfter);
    }

    // A new entry's passwords typed while the safe has no question, shown as
    // dots or in the clear (显示密码): the signal keeps the entry without
    // them (no file of the home gives them back with the built-in keys), and
    // the offer says they were not kept.
    void passwordsLeftOutWithoutQuestion_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("masked") << false;
        QTest::newRow("显示密码") << true;
    }
    void passwordsLeftOutWithoutQuestion()
    {
        QFETCH(bool, shown);
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("网上银行"));
            TestWidgets::typeText(d->passwordEdit, QStringLiteral("pw-first-7"));
            TestWidgets::typeText(d->confirmEdit, QStringLiteral("pw-first-7"));
            TestWidgets::typeText(d->secondPasswordEdit, QStringLiteral("pw-second-7"));
            if (shown) QTest::mouseClick(d->showPasswordButton, Qt::LeftButton);
            QCOMPARE(d->passwordEdit->echoMode() == QLineEdit::Normal, shown);
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(SharedServices::quitRequested());
        const QStringList kept = rows(account_->path(), QStringLiteral("select cast(fields as text) as v from unsaveddraft"));
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().contains(QStringLiteral("网上银行")));
        afterEnd();
        for (const char* secret : {"pw-first-7", "pw-second-7"})
            QCOMPARE(SecretFinder::find(TestHome::path(), QString::fromLatin1(secret)), QStringList());
        QVERIFY(SecretFinder::decipheredFiles(TestHome::path()).contains(QStringLiteral("data/会话.lmz")));

        boxes_->queue(QMessageBox::No);
        start();
        QTRY_COMPARE_WITH_TIMEOUT(boxes_->count(), 1, 10000);
        QCOMPARE(boxes_->texts().first(),
                 QStringLiteral("上次墨舟关闭时，“密码信息”中输入的内容未能保存，已为您保留。\n"
                                "其中的密码等需要加密的内容没有可用来加密的答案或密码，未保留，请重新输入。\n"
                                "选择“是”现在打开这些内容；选择“否”下次打开账户时再提示；选择“丢弃”将丢弃这些内容。"));
    }

    // A new answer of the safe takes its drafts along in the same step:
    // one sealed with the old answer, or kept without its passwords before
    // there was a question, opens with the new answer, and is offered back
    // with it; nothing of it stays readable with the built-in keys.
    void newAnswerTakesTheDrafts_data()
    {
        QTest::addColumn<bool>("questionBefore");
        QTest::newRow("sealed with the old answer") << true;
        QTest::newRow("kept before any question") << false;
    }
    void newAnswerTakesTheDrafts()
    {
        QFETCH(bool, questionBefore);
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        if (questionBefore) setSafeQuestion(safe, QString(), QStringLiteral("实验小学"));
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("邮箱"));
            TestWidgets::typeText(d->passwordEdit, QStringLiteral("pw-mail-3"));
            QTest::mouseClick(d->showPasswordButton, Qt::LeftButton);
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(SharedServices::quitRequested());
        afterEnd();

        // Next start: 否 to the offer, then the safe gets a new answer.
        boxes_->queue(QMessageBox::No);
        WhenShown<SafeQuestionDialog> asked([](SafeQuestionDialog* d) {
            d->answerEdit->setText(QStringLiteral("实验小学"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        start();
        QTRY_COMPARE_WITH_TIMEOUT(boxes_->count(), 1, 10000);
        safe = openSafe();
        QVERIFY(safe);
        QCOMPARE(asked.fired(), questionBefore);
        setSafeQuestion(safe, questionBefore ? QStringLiteral("实验小学") : QString(), QStringLiteral("光明小学"));
        {
            SafeStore store(Db());
            QString question, stored;
            store.readQuestion(question, stored);
            const std::shared_ptr<SealKey> key = SafeStore::answerKey(QStringLiteral("光明小学"), stored);
            const QList<UnsavedDraft> drafts = UnsavedDrafts::all();
            QCOMPARE(drafts.size(), 1);
            QVERIFY(drafts.first().sealed());
            QVariantMap fields;
            QVERIFY(UnsavedDrafts::fieldsOf(drafts.first(), key.get(), fields));
            QVERIFY(fields.values().contains(QStringLiteral("邮箱")));
            QCOMPARE(fields.values().contains(QStringLiteral("pw-mail-3")), questionBefore);
        }
        QCOMPARE(SecretFinder::find(TestHome::path(), QStringLiteral("pw-mail-3")), QStringList());
        QCOMPARE(SecretFinder::find(TestHome::path(), QStringLiteral("邮箱")), QStringList());
        safe->close();
        boxes_->setFallback(QMessageBox::No);
        main_->quitProgram();
        afterEnd();

        // And the start after: offered back with the new answer.
        boxes_->setFallback(QMessageBox::NoButton);
        boxes_->queue(QMessageBox::Yes);
        WhenShown<SafeQuestionDialog> newAnswer([](SafeQuestionDialog* d) {
            d->answerEdit->setText(QStringLiteral("光明小学"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QString titleShown;
        WhenShown<SafeEntryEditor> reopened([&](SafeEntryEditor* d) {
            titleShown = d->titleEdit->text();
            d->reject();
        });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(reopened.fired(), 10000);
        QVERIFY(newAnswer.fired());
        QCOMPARE(titleShown, QStringLiteral("邮箱"));
    }

    // A draft taken back goes from the account as its window takes the
    // text: a signal while that window is open keeps it once, not twice.
    void draftTakenBackIsKeptOnce()
    {
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("论坛"));
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        afterEnd();

        boxes_->queue(QMessageBox::Yes);
        int keptWhileShown = -1;
        WhenShown<SafeEntryEditor> reopened([&](SafeEntryEditor* d) {
            QTRY_COMPARE(d->titleEdit->text(), QStringLiteral("论坛"));
            keptWhileShown = accountCount(QStringLiteral("select count(*) from unsaveddraft"));
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        start(true);
        QTRY_VERIFY_WITH_TIMEOUT(reopened.fired(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(SharedServices::quitRequested(), 10000);
        QCOMPARE(keptWhileShown, 0);
        QCOMPARE(rows(account_->path(), QStringLiteral("select caption as v from unsaveddraft")),
                 QStringList{QStringLiteral("密码信息")});
        afterEnd();
        boxes_->clear();
        boxes_->queue(QMessageBox::Discard);
        start();
        QTRY_COMPARE_WITH_TIMEOUT(boxes_->count(), 1, 10000);
        QTest::qWait(100);
        QCOMPARE(boxes_->count(), 1);
    }

    // The offer of a draft shows above the collector, which stays on top
    // and is shown at start: the real box stays on top as well.
    void offerAboveTheCollector()
    {
        start();
        SafeWindow* safe = openSafe();
        QVERIFY(safe);
        WhenShown<SafeEntryEditor> typing([&](SafeEntryEditor* d) {
            TestWidgets::typeText(d->titleEdit, QStringLiteral("论坛"));
            terminate();
            QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        afterEnd();

        // No answerer: the box is the real one.
        boxes_.reset();
        bool collectorShown = false, onTop = false, ownWindow = false, overMain = false;
        QString text;
        WhenShown<QMessageBox> offer([&](QMessageBox* box) {
            text = box->text();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            // A window manager keeps a transient box in its parent's layer,
            // under the collector: the box has no parent window, holds the
            // whole program and lies over the main window.
            ownWindow = !box->parentWidget() && box->windowModality() == Qt::ApplicationModal &&
                        !(box->windowHandle() && box->windowHandle()->transientParent());
            const QWidget* main = MainWindow::instance();
            overMain = main && main->frameGeometry().contains(box->frameGeometry().center());
            QWidget* collector = Gtd::FirstCollector();
            collectorShown = collector && collector->isVisible() &&
                             collector->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->button(QMessageBox::No)->click();
        });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(offer.fired(), 10000);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QVERIFY(text.startsWith(QStringLiteral("上次墨舟关闭时")));
        QVERIFY(collectorShown);
        QVERIFY(onTop);
        QVERIFY(ownWindow);
        QVERIFY(overMain);
    }

    // A memo typed into its window (not modal) is saved by the signal,
    // without a question.
    void memoSavedUnasked()
    {
        start();
        MemoEditor* memo = typeNewMemo(QStringLiteral("买菜"));
        QVERIFY(memo);
        memo->notetext->setFocus();
        TestWidgets::typeText(memo->notetext, QStringLiteral("葱姜蒜"));
        QVERIFY(memo->isModified());
        terminate();
        QTRY_VERIFY_WITH_TIMEOUT(SharedServices::quitRequested(), 10000);
        QCOMPARE(boxes_->texts(), QStringList());
        QCOMPARE(rows(account_->path(), QStringLiteral("select count(*) as v from newnote where nodetitle='买菜'")),
                 QStringList{"1"});
    }

    // The signal while the quit's question is open: the question closes
    // unanswered and the end follows without questions, the memo saved.
    void signalDuringTheQuestion()
    {
        start();
        MemoEditor* memo = typeNewMemo(QStringLiteral("会议纪要"));
        QVERIFY(memo);
        QVERIFY(memo->isModified());
        QVERIFY(EditorRegistry::editors().contains(memo));
        QStringList asked;
        MsgBox::setAnswerer([&](const MsgBoxRequest& r) {
            asked << r.text;
            // The session ends while the question waits; then the box closes unanswered.
            main_->endSession();
            return QMessageBox::Cancel;
        });
        QVERIFY(TestWidgets::triggerAction(main_->fileMenu(), QStringLiteral("退出")));
        QTRY_VERIFY_WITH_TIMEOUT(SharedServices::quitRequested(), 10000);
        // The test's answerer again, for the rest of the test and its cleanup.
        boxes_.reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QCOMPARE(asked, QStringList{QStringLiteral("是否保存备忘录：会议纪要?")});
        QCOMPARE(rows(account_->path(), QStringLiteral("select count(*) as v from newnote where nodetitle='会议纪要'")),
                 QStringList{"1"});
    }

    // A second ✕ while the quit asks is not taken; after 取消 the window is
    // there, and the tray's 最小化/还原主窗口 and 打开主窗口 hide and show it.
    // Each ✕ comes as the window system sends it, to the native window.
    void secondCloseDuringTheQuestion()
    {
        start();
        MemoEditor* memo = typeNewMemo(QStringLiteral("草稿"));
        QVERIFY(memo);
        QVERIFY(memo->isModified());
        QWindow* native = main_->windowHandle();
        QVERIFY(native);
        auto closeBox = [native] {
            QCloseEvent e;
            QCoreApplication::sendEvent(native, &e);
        };
        QStringList asked;
        bool stayedDuringTheQuestion = false;
        MsgBox::setAnswerer([&](const MsgBoxRequest& r) {
            asked << r.text;
            if (asked.size() == 1) {
                closeBox(); // the user clicks ✕ again while the question is open
                QTest::qWait(50);
                stayedDuringTheQuestion = main_->isVisible() && main_->windowHandle() && main_->windowHandle()->handle();
            }
            return QMessageBox::Cancel;
        });
        closeBox(); // ✕
        QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 5000);
        QTest::qWait(100);
        boxes_.reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        QCOMPARE(asked, QStringList{QStringLiteral("是否保存备忘录：草稿?")});
        QVERIFY(stayedDuringTheQuestion);
        QVERIFY(!SharedServices::quitRequested());
        QVERIFY(main_->isVisible());
        QVERIFY(main_->windowHandle() && main_->windowHandle()->handle());
        QVERIFY(Db().isOpen());
        QVERIFY(memo->isVisible());
        QCOMPARE(memo->subjectEdit->text(), QStringLiteral("草稿"));

        QAction* toggle = trayEntry(*main_, QStringLiteral("最小化/还原主窗口"));
        QAction* open = trayEntry(*main_, QStringLiteral("打开主窗口"));
        QVERIFY(toggle && open);
        toggle->trigger();
        QVERIFY(!main_->isShowing());
        toggle->trigger();
        QVERIFY(main_->isShowing());
        toggle->trigger();
        QVERIFY(!main_->isShowing());
        open->trigger();
        QVERIFY(main_->isShowing());
    }

private:
    static int accountCount(const QString& sql)
    {
        SqlQuery q(&Db());
        return RunSql(q, sql) && !q.isEmpty() ? q.value(0).toInt() : -1;
    }
};

QM_TEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
