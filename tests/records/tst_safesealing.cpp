// The safe sealed by its answer, as a user sets it from the safe window
// (工具 › 密码箱 › 设置) and as a copy of the account file shows it to
// someone without the answer: the stored columns against the public keys,
// another program opening them with the answer, a new answer, a failure and
// a kill halfway through the re-seal, older rows sealed at the first open,
// the waits after wrong answers and the clipboard that forgets a password;
// while no question is set, the window and the entry dialog say so and offer
// to set it.
#include "MemoProgram.h"
#include "support/FixedClock.h"
#include "support/HangWatch.h"
#include "support/SealCheck.h"
#include "support/SecretFinder.h"
#include "support/TestHome.h"
#include "support/WhenShown.h"

#include "core/AccountState.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/SealKey.h"
#include "core/TextCipher.h"
#include "platform/Gbk.h"
#include "platform/Shell.h"
#include "platform/SqlCursor.h"
#include "records/SafeEntryModel.h"
#include "records/SafeStore.h"
#include "records/SafeEntryEditor.h"
#include "records/SafeWindow.h"
#include "records/SafeQuestionDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <csignal>
#include <unistd.h>

namespace {

// The text columns of an entry, as the store keeps them.
const char* const kColumns[] = {"boxtype", "boxtitle", "boxname", "boxpsd1", "boxpsd2", "boxurl", "boxremark", "psdwordtow"};

struct SafeItem {
    QString title, user, password, second, url, remark, labels;

    // The plain text a column holds for this entry.
    QString plain(const char* column) const
    {
        const QByteArray c(column);
        if (c == "boxtype") return labels;
        if (c == "boxtitle") return title;
        if (c == "boxname") return user;
        if (c == "boxpsd1" || c == "boxpsd2") return password;
        if (c == "boxurl") return url;
        if (c == "boxremark") return remark;
        return second;
    }
};

// Long, distinct texts: none of them turns up by chance in random bytes.
SafeItem item(int n, const QString& password)
{
    return {QStringLiteral("邮箱账号%1").arg(n), QStringLiteral("someone%1@mail.example").arg(n), password,
            QStringLiteral("第二密码二号%1").arg(n), QStringLiteral("https://mail%1.example.com/login").arg(n),
            QStringLiteral("备注：每月更换%1").arg(n), QStringLiteral("网站账号 工作邮箱%1").arg(n)};
}

// The stored text columns of every entry, by id order.
QList<QStringList> storedRows()
{
    QList<QStringList> out;
    SqlCursor c(Db(), QStringLiteral("select boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,psdwordtow "
                                     "from psdbox order by id"));
    while (c.next()) {
        QStringList r;
        for (int i = 0; i < 8; ++i) r << c.textOr(i);
        out << r;
    }
    return out;
}

QString usermsgText(const char* column)
{
    return Db().scalar(QStringLiteral("select %1 from usermsg limit 1").arg(QLatin1String(column))).toString();
}

// Every stored value of the entries, opened with the key of answer under
// the stored digest; the texts, or an empty list when one did not open.
QList<QStringList> openedWith(const QString& answer)
{
    const auto key = SafeStore::answerKey(answer, usermsgText("boxtext2"));
    QList<QStringList> out;
    for (const QStringList& row : storedRows()) {
        QStringList r;
        for (int i = 0; i < 8; ++i) {
            QString plain;
            if (row[i].isEmpty()) {
                r << QString();
                continue;
            }
            if (!key || !key->openText(row[i], kColumns[i], plain)) return {};
            r << plain;
        }
        out << r;
    }
    return out;
}

QStringList plainRow(const SafeItem& e)
{
    QStringList r;
    for (const char* c : kColumns) r << e.plain(c);
    return r;
}

// Forgets the open account as the end of the program does.
void endSafeProgram()
{
    Db().close();
    Account() = AccountState();
}

// The child program of the kill test: opens the account, answers the
// safe's question and re-seals the entries under a new answer, killed
// (SIGKILL) after the given number of entries, or after the commit (0).
int runResealChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    MsgBoxAnswerer boxes;
    DataModule data;
    TestAccountUi ui;
    if (!AccountService::openAccount(qEnvironmentVariable("QM_RESEAL_PATH"), false, ui)) return 2;
    SafeStore store(Db());
    QString question, stored, digest;
    store.readQuestion(question, stored);
    if (!store.verifyAnswer(qEnvironmentVariable("QM_RESEAL_OLD"), stored, &digest)) return 3;
    const auto from = SafeStore::answerKey(qEnvironmentVariable("QM_RESEAL_OLD"), digest);
    const int stopAt = qEnvironmentVariableIntValue("QM_RESEAL_STOP");
    store.setQuestion(true, question, qEnvironmentVariable("QM_RESEAL_NEW"), from.get(), nullptr,
                      [stopAt](int done, int) {
                          if (done == stopAt) ::kill(::getpid(), SIGKILL);
                          return true;
                      });
    ::kill(::getpid(), SIGKILL);
    return 4;
}

} // namespace

class TestSafeSealing : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoProgram> p;

    void start()
    {
        static int n = 0;
        p = std::make_unique<MemoProgram>(QStringLiteral("sealed%1").arg(++n));
    }

    // 工具 › 密码箱, the question answered with answer when it is asked.
    SafeWindow* openSafe(const QString& answer = QString())
    {
        std::unique_ptr<WhenShown<SafeQuestionDialog>> ask;
        if (!answer.isEmpty())
            ask = std::make_unique<WhenShown<SafeQuestionDialog>>([answer](SafeQuestionDialog* d) {
                d->answerEdit->setText(answer);
                QTest::mouseClick(d->okButton, Qt::LeftButton);
                if (d->isVisible()) d->reject();
            });
        p->main->findChild<QAction*>(QStringLiteral("safeAction"))->trigger();
        SafeWindow* w = SafeWindow::instance();
        return w && w->isVisible() ? w : nullptr;
    }
    static void toolbar(SafeWindow* w, const QString& text)
    {
        QVERIFY(TestWidgets::triggerAction(w->findChild<QToolBar*>(QStringLiteral("ToolBar1")), text));
    }
    // 设置: the current answer (when a question is set), then the setting
    // dialog with the question and the new answer (an empty answer unticks
    // the box).
    void setQuestion(SafeWindow* w, const QString& current, const QString& question, const QString& answer)
    {
        const auto setting = [question, answer](SafeQuestionDialog* s) {
            QCOMPARE(s->windowTitle(), QStringLiteral("设置密码箱问答"));
            if (answer.isEmpty()) {
                QTest::mouseClick(s->enableCheck, Qt::LeftButton);
            } else {
                s->questionEdit->setText(question);
                s->answerEdit->setText(answer);
            }
            QTest::mouseClick(s->okButton, Qt::LeftButton);
            if (s->isVisible()) s->reject();
        };
        std::unique_ptr<WhenShown<SafeQuestionDialog>> second;
        WhenShown<SafeQuestionDialog> first([&](SafeQuestionDialog* d) {
            if (current.isEmpty()) {
                setting(d);
                return;
            }
            d->answerEdit->setText(current);
            second = std::make_unique<WhenShown<SafeQuestionDialog>>(setting, d);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        toolbar(w, QStringLiteral("设置"));
        QVERIFY(first.fired());
    }
    static void newEntry(SafeWindow* w, const SafeItem& e)
    {
        WhenShown<SafeEntryEditor> editor([e](SafeEntryEditor* d) {
            d->titleEdit->setText(e.title);
            d->userBox->setEditText(e.user);
            d->passwordEdit->setText(e.password);
            d->confirmEdit->setText(e.password);
            d->secondPasswordEdit->setText(e.second);
            d->urlEdit->setText(e.url);
            d->remarkEdit->setPlainText(e.remark);
            d->labelsEdit->setText(e.labels);
            QTest::mouseClick(d->saveButton, Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(editor.fired());
    }
    static QStringList column(SafeWindow* w, int c)
    {
        QStringList out;
        for (int r = 0; r < w->entries_->rowCount(); ++r) out << w->entries_->index(r, c).data().toString();
        return out;
    }
    // 显示所有记录 of the status line: every entry.
    static QStringList allTitles(SafeWindow* w)
    {
        QTest::mouseClick(w->showAllButton_, Qt::LeftButton);
        return column(w, 0);
    }
    static void clickRow(SafeWindow* w, int row)
    {
        const QRect rect = w->entryList->visualRect(w->entries_->index(row, 0));
        QTest::mouseClick(w->entryList->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    void cleanup()
    {
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        p.reset();
        QApplication::clipboard()->clear();
    }

    // What a copy of the account file gives to someone without the answer:
    // the file opened with the public key (or with the account's password),
    // each column tried with the text cipher's key and the public database
    // key as openssl deciphers DES; only the answer opens them.
    void storedEntriesOpenOnlyWithTheAnswer_data()
    {
        QTest::addColumn<QString>("accountPassword");
        QTest::newRow("no account password") << QString();
        QTest::newRow("account password") << QStringLiteral("账户密码A");
    }
    void storedEntriesOpenOnlyWithTheAnswer()
    {
        QFETCH(QString, accountPassword);
        start();
        if (!accountPassword.isEmpty()) QVERIFY(AccountService::setAccountPassword(accountPassword));
        SafeWindow* w = openSafe();
        QVERIFY(w);
        const QString answer = QStringLiteral("Mimi 猫");
        setQuestion(w, {}, QStringLiteral("我的猫叫什么？"), answer);
        QVERIFY(p->boxes->texts().isEmpty());
        const QList<SafeItem> items = {item(1, QStringLiteral("Same-Pa55word")), item(2, QStringLiteral("Same-Pa55word"))};
        for (const SafeItem& e : items) newEntry(w, e);
        QTest::keyClick(w, Qt::Key_Escape);

        const QByteArray fileKey = accountPassword.isEmpty() ? DbPassword() : accountPassword.toUtf8();
        const QStringList lines = SealCheck::sqlcipherRows(
            p->account->path(), fileKey,
            QStringLiteral("select boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,psdwordtow from psdbox order by id"));
        QCOMPARE(lines.size(), 2);
        const QString digest = usermsgText("boxtext2");
        QVERIFY(IsPasswordDigest(digest));
        QList<SealCheck::Sealed> withAnswer, withWrong;
        QList<QByteArray> plains;
        for (int r = 0; r < 2; ++r) {
            const QStringList stored = lines[r].split(QLatin1Char('|'));
            QCOMPARE(stored.size(), 8);
            for (int c = 0; c < 8; ++c) {
                const QString plain = items[r].plain(kColumns[c]);
                QVERIFY2(stored[c].startsWith(QStringLiteral("S1:")), kColumns[c]);
                const QByteArray utf8 = plain.toUtf8(), gbk = Gbk::encode(plain);
                QVERIFY(!stored[c].toUtf8().contains(utf8));
                for (const QByteArray& publicKey : {DesKey().toLatin1(), DbPassword()}) {
                    for (const QByteArray& bytes : {SealCheck::ofText(stored[c]), QByteArray::fromHex(stored[c].toLatin1())}) {
                        const QByteArray out = SealCheck::opensslDes(bytes, publicKey);
                        QVERIFY(!out.isEmpty());
                        QVERIFY2(!out.contains(utf8) && !out.contains(gbk), kColumns[c]);
                    }
                }
                withAnswer << SealCheck::Sealed{answer, digest, QStringLiteral("safe"), kColumns[c], SealCheck::ofText(stored[c])};
                withWrong << SealCheck::Sealed{QStringLiteral("mimi 猫"), digest, QStringLiteral("safe"), kColumns[c],
                                               SealCheck::ofText(stored[c])};
                plains << utf8;
            }
            // Equal passwords, and the password and its confirmation, differ as stored.
            QVERIFY(stored[3] != stored[4]);
        }
        QVERIFY(lines[0].split(QLatin1Char('|'))[3] != lines[1].split(QLatin1Char('|'))[3]);
        // Another program opens every value with the answer, none without it.
        const QList<std::optional<QByteArray>> opened = SealCheck::pythonOpens(withAnswer);
        QCOMPARE(opened.size(), plains.size());
        for (int i = 0; i < plains.size(); ++i) QCOMPARE(opened[i], std::optional<QByteArray>(plains[i]));
        const QList<std::optional<QByteArray>> refused = SealCheck::pythonOpens(withWrong);
        QCOMPARE(refused.size(), withWrong.size());
        for (const std::optional<QByteArray>& o : refused) QVERIFY(!o);
        // The question itself is no secret; the answer is only a digest.
        QVERIFY(!digest.contains(QStringLiteral("Mimi")));
    }

    // With the answer, the safe works as before: lists, labels, search,
    // shown passwords, copies and the editor all read the sealed entries.
    void sealedEntriesWorkInEveryCommand()
    {
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        setQuestion(w, {}, QStringLiteral("问题"), QStringLiteral("答案"));
        newEntry(w, {QStringLiteral("Bank"), QStringLiteral("me"), QStringLiteral("pw-1"), QStringLiteral("two"),
                     QStringLiteral("www.BANK.com"), QStringLiteral("remark"), QStringLiteral("money web")});
        newEntry(w, {QStringLiteral("Mail"), QStringLiteral("me"), QStringLiteral("pw-2"), QString(), {}, {},
                     QStringLiteral("web")});
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->key());

        QVERIFY(openSafe(QStringLiteral("答案")) == w);
        QVERIFY(w->key());
        QStringList labels;
        for (int r = 0; r < w->labels_->rowCount(); ++r)
            labels << w->labels_->item(r, 0)->text() + QLatin1Char('=') + w->labels_->item(r, 1)->text();
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("money=1"), QStringLiteral("web=2")}));
        QCOMPARE(allTitles(w), (QStringList{QStringLiteral("Bank"), QStringLiteral("Mail")}));
        QCOMPARE(column(w, 3), (QStringList{QStringLiteral("********"), QString()}));
        QTest::mouseClick(w->passwordsButton_, Qt::LeftButton);
        QCOMPARE(column(w, 2), (QStringList{QStringLiteral("pw-1"), QStringLiteral("pw-2")}));
        QCOMPARE(column(w, 3), (QStringList{QStringLiteral("two"), QString()}));
        w->keywordEdit_->setText(QStringLiteral("bank"));
        toolbar(w, QStringLiteral("搜索"));
        QCOMPARE(column(w, 0), QStringList{QStringLiteral("Bank")});
        QCOMPARE(column(w, 4), QStringList{QStringLiteral("www.BANK.com")});
        clickRow(w, 0);
        toolbar(w, QStringLiteral("复制密码"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("pw-1"));
        QStringList opened;
        Shell::setHandler([&opened](const QUrl& u) {
            opened << u.toString();
            return true;
        });
        toolbar(w, QStringLiteral("打开网址"));
        Shell::setHandler({});
        QCOMPARE(opened, QStringList{QStringLiteral("http://www.bank.com")});
        // The editor shows the entry and one user name for two equal ones.
        QStringList shown, names;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            shown << d->titleEdit->text() << d->userBox->currentText() << d->passwordEdit->text() << d->secondPasswordEdit->text();
            for (int i = 0; i < d->userBox->count(); ++i) names << d->userBox->itemText(i);
            d->titleEdit->setText(QStringLiteral("Bank 2"));
            QTest::mouseClick(d->saveButton, Qt::LeftButton);
        });
        toolbar(w, QStringLiteral("修改"));
        QCOMPARE(shown, (QStringList{QStringLiteral("Bank"), QStringLiteral("me"), QStringLiteral("pw-1"), QStringLiteral("two")}));
        QCOMPARE(names, QStringList{QStringLiteral("me")});
        QCOMPARE(openedWith(QStringLiteral("答案")).value(0).value(1), QStringLiteral("Bank 2"));
        QVERIFY(p->boxes->texts().isEmpty());
    }

    // A new answer: every entry opens with it and none with the old one;
    // the safe opens with the new answer only.
    void aNewAnswerResealsEveryEntry()
    {
        FixedClock clock(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        setQuestion(w, {}, QStringLiteral("问题"), QStringLiteral("旧答案"));
        const QList<SafeItem> items = {item(1, QStringLiteral("a1")), item(2, QStringLiteral("b2")), item(3, QStringLiteral("c3"))};
        for (const SafeItem& e : items) newEntry(w, e);
        const QString oldDigest = usermsgText("boxtext2");
        const QList<QStringList> before = storedRows();
        QCOMPARE(openedWith(QStringLiteral("旧答案")), (QList<QStringList>{plainRow(items[0]), plainRow(items[1]), plainRow(items[2])}));

        setQuestion(w, QStringLiteral("旧答案"), QStringLiteral("新问题"), QStringLiteral("新答案"));
        QVERIFY(p->boxes->texts().isEmpty());
        QVERIFY(usermsgText("boxtext2") != oldDigest);
        QCOMPARE(openedWith(QStringLiteral("新答案")), (QList<QStringList>{plainRow(items[0]), plainRow(items[1]), plainRow(items[2])}));
        QVERIFY(openedWith(QStringLiteral("旧答案")).isEmpty());
        // Nor with the old answer under the old digest.
        const auto oldKey = SafeStore::answerKey(QStringLiteral("旧答案"), oldDigest);
        QString plain;
        for (const QStringList& row : storedRows())
            for (int c = 0; c < 8; ++c) QVERIFY(!oldKey->openText(row[c], kColumns[c], plain));
        QVERIFY(storedRows() != before);
        // The window went on with the new key.
        QCOMPARE(allTitles(w), (QStringList{items[0].title, items[1].title, items[2].title}));
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!openSafe(QStringLiteral("旧答案")));
        QCOMPARE(p->boxes->last(), QStringLiteral("答案错误，请重新输入！"));
        clock.advance(1); // the wait after a wrong answer
        QVERIFY(openSafe(QStringLiteral("新答案")));
        QCOMPARE(allTitles(w), (QStringList{items[0].title, items[1].title, items[2].title}));
    }

    // Removing the question asks first, saying what then protects the
    // entries (the account's password, or on an account without one only the
    // program's own cipher); 否 changes nothing, 是 keeps the entries in the
    // text cipher again.
    void removingTheQuestionAsksFirst_data()
    {
        QTest::addColumn<bool>("accountPassword");
        QTest::addColumn<QString>("question");
        QTest::newRow("no account password")
            << false
            << QStringLiteral("取消问答后，保险箱中的记录不再用答案加密，只用程序自带的密钥加密，拿到账户文件的人可以读出。"
                              "确定要取消问答吗？");
        QTest::newRow("account password")
            << true << QStringLiteral("取消问答后，保险箱中的记录不再用答案加密，只受账户密码保护。确定要取消问答吗？");
    }
    void removingTheQuestionAsksFirst()
    {
        QFETCH(bool, accountPassword);
        QFETCH(QString, question);
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        if (accountPassword) QVERIFY(AccountService::setAccountPassword(QStringLiteral("账户密码")));
        setQuestion(w, {}, QStringLiteral("问题"), QStringLiteral("答案"));
        const SafeItem e = item(1, QStringLiteral("pw"));
        newEntry(w, e);
        const QList<QStringList> sealed = storedRows();
        p->boxes->queue(QMessageBox::No);
        setQuestion(w, QStringLiteral("答案"), {}, {});
        QCOMPARE(p->boxes->texts(), QStringList{question});
        QCOMPARE(storedRows(), sealed);
        QVERIFY(IsPasswordDigest(usermsgText("boxtext2")));

        p->boxes->clear();
        setQuestion(w, QStringLiteral("答案"), {}, {});
        QCOMPARE(p->boxes->count(), 1);
        QCOMPARE(usermsgText("boxtext2"), QString());
        const QStringList row = storedRows().value(0);
        for (int c = 0; c < 8; ++c) QCOMPARE(row[c], EncryptHex(e.plain(kColumns[c])));
        QCOMPARE(column(w, 0), QStringList{e.title});
        QVERIFY(!w->key());
    }

    // A statement that fails halfway through the re-seal: the message says
    // so, and the question and every entry stay as they were.
    void aFailedResealChangesNothing()
    {
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        setQuestion(w, {}, QStringLiteral("问题"), QStringLiteral("答案"));
        for (int i = 1; i <= 3; ++i) newEntry(w, item(i, QStringLiteral("pw")));
        const QList<QStringList> before = storedRows();
        const QString digest = usermsgText("boxtext2");
        const qint64 last = Db().scalar(QStringLiteral("select max(id) from psdbox")).toLongLong();
        QVERIFY(Db().exec(QStringLiteral("create temp trigger refuse_last before update on psdbox when old.id=%1 "
                                         "begin select raise(abort,'refused'); end")
                              .arg(last)));
        setQuestion(w, QStringLiteral("答案"), QStringLiteral("问题"), QStringLiteral("新答案"));
        QVERIFY(Db().exec(QStringLiteral("drop trigger refuse_last")));
        QCOMPARE(p->boxes->texts(), QStringList{QStringLiteral("保存失败！密码箱的问答和记录都没有改变。")});
        QCOMPARE(usermsgText("boxtext2"), digest);
        QCOMPARE(storedRows(), before);
        QCOMPARE(openedWith(QStringLiteral("答案")).size(), 3);
        // The window keeps working with the answer it opened with.
        QCOMPARE(allTitles(w).size(), 3);
        QTest::mouseClick(w->passwordsButton_, Qt::LeftButton);
        QCOMPARE(column(w, 2), (QStringList{QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("pw")}));
    }

    // The program killed while it re-seals: every entry opens with the one
    // answer the account keeps, the old one or the new one.
    void killedWhileResealing_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<bool>("newAnswer");
        QTest::newRow("after the first entry") << 1 << false;
        QTest::newRow("halfway") << 3 << false;
        QTest::newRow("after the last entry") << 6 << false;
        QTest::newRow("after the commit") << 0 << true;
    }
    void killedWhileResealing()
    {
        QFETCH(int, stopAt);
        QFETCH(bool, newAnswer);
        MsgBoxAnswerer boxes;
        static int run = 0;
        TestAccount acc(QStringLiteral("killed%1").arg(++run));
        SafeStore store(Db());
        std::shared_ptr<SealKey> key;
        QVERIFY(store.setQuestion(true, QStringLiteral("问题"), QStringLiteral("旧答案"), nullptr, &key));
        store.setKey(key);
        QList<SafeItem> items;
        for (int i = 1; i <= 6; ++i) {
            items << item(i, QStringLiteral("pw%1").arg(i));
            SafeEntry e;
            e.title = items.last().title;
            e.user = items.last().user;
            e.password = e.confirm = items.last().password;
            e.password2 = items.last().second;
            e.url = items.last().url;
            e.remark = items.last().remark;
            QString first;
            QCOMPARE(store.save(e, items.last().labels, first), SafeStore::SaveResult::Saved);
        }
        QList<QStringList> expected;
        for (const SafeItem& e : items) expected << plainRow(e);
        QCOMPARE(openedWith(QStringLiteral("旧答案")), expected);
        endSafeProgram();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_RESEAL_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QM_RESEAL_PATH"), acc.path());
        env.insert(QStringLiteral("QM_RESEAL_OLD"), QStringLiteral("旧答案"));
        env.insert(QStringLiteral("QM_RESEAL_NEW"), QStringLiteral("新答案"));
        env.insert(QStringLiteral("QM_RESEAL_STOP"), QString::number(stopAt));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QVERIFY(acc.open());
        const QString kept = newAnswer ? QStringLiteral("新答案") : QStringLiteral("旧答案");
        const QString lost = newAnswer ? QStringLiteral("旧答案") : QStringLiteral("新答案");
        QVERIFY(VerifyPassword(kept, usermsgText("boxtext2")));
        QCOMPARE(openedWith(kept), expected);
        QVERIFY(openedWith(lost).isEmpty());
    }

    // Entries written before the answer sealed them (an older account with
    // its enciphered answer, or one whose question was set before) are
    // sealed at the first open with the answer.
    void olderEntriesAreSealedAtTheFirstOpen_data()
    {
        QTest::addColumn<bool>("digestAnswer");
        QTest::newRow("enciphered answer") << false;
        QTest::newRow("answer as a digest") << true;
    }
    void olderEntriesAreSealedAtTheFirstOpen()
    {
        QFETCH(bool, digestAnswer);
        start();
        const SafeItem e = item(1, QStringLiteral("old-pw"));
        SafeEntry entry;
        entry.title = e.title;
        entry.user = e.user;
        entry.password = entry.confirm = e.password;
        entry.password2 = e.second;
        entry.url = e.url;
        entry.remark = e.remark;
        QString first;
        QCOMPARE(SafeStore(Db()).save(entry, e.labels, first), SafeStore::SaveResult::Saved);
        QCOMPARE(storedRows().value(0).value(1), EncryptHex(e.title));
        const QString answer = QStringLiteral("Old Answer");
        QVERIFY(Db().exec(QStringLiteral("update usermsg set boxtext1=?,boxtext2=?"),
                          {EncryptHex(QStringLiteral("问题")), digestAnswer ? MakePasswordDigest(answer) : EncryptHex(answer)}));

        SafeWindow* w = openSafe(answer);
        QVERIFY(w);
        QVERIFY(p->boxes->texts().isEmpty());
        QVERIFY(IsPasswordDigest(usermsgText("boxtext2")));
        for (const QString& v : storedRows().value(0)) QVERIFY(v.startsWith(QStringLiteral("S1:")));
        QCOMPARE(openedWith(answer), QList<QStringList>{plainRow(e)});
        QCOMPARE(column(w, 0), QStringList{e.title});
    }

    // Each wrong answer makes the next try wait longer: 1, 2, 4, 8, 16 and
    // then 30 seconds on the program's clock; a right answer ends it.
    void wrongAnswersWaitLongerEachTime()
    {
        FixedClock clock(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
        start();
        QVERIFY(SafeStore(Db()).setQuestion(true, QStringLiteral("问题"), QStringLiteral("答案"), nullptr));
        QList<int> waits;
        bool opened = false;
        WhenShown<SafeQuestionDialog> ask([&](SafeQuestionDialog* d) {
            for (int i = 0; i < 7; ++i) {
                QVERIFY(d->okButton->isEnabled());
                d->answerEdit->setText(QStringLiteral("错"));
                QTest::keyClick(d->answerEdit, Qt::Key_Return);
                QVERIFY(!d->okButton->isEnabled() && !d->answerEdit->isEnabled());
                QVERIFY(d->waitNote->isVisible());
                // Enter does nothing while it waits.
                QTest::mouseClick(d->okButton, Qt::LeftButton);
                int waited = 0;
                while (!d->okButton->isEnabled() && waited < 60) {
                    clock.advance(1);
                    ++waited;
                }
                waits << waited;
                QVERIFY(d->answerEdit->isEnabled());
                QVERIFY(!d->waitNote->isVisible());
            }
            d->answerEdit->setText(QStringLiteral("答案"));
            QTest::keyClick(d->answerEdit, Qt::Key_Return);
            opened = !d->isVisible();
        });
        QVERIFY(openSafe());
        QVERIFY(opened);
        QCOMPARE(waits, (QList<int>{1, 2, 4, 8, 16, 30, 30}));
        QCOMPARE(p->boxes->count(), 7);
        QCOMPARE(SafeQuestionDialog::wrongAnswers(), 0);
        QTest::keyClick(SafeWindow::instance(), Qt::Key_Escape);

        // A wait goes on in the next dialog: closing it does not skip it.
        WhenShown<SafeQuestionDialog> wrong([](SafeQuestionDialog* d) {
            d->answerEdit->setText(QStringLiteral("错"));
            QTest::keyClick(d->answerEdit, Qt::Key_Return);
            d->reject();
        });
        QVERIFY(!openSafe());
        bool waitingAgain = false;
        WhenShown<SafeQuestionDialog> again([&](SafeQuestionDialog* d) {
            waitingAgain = !d->okButton->isEnabled();
            clock.advance(1);
            d->answerEdit->setText(QStringLiteral("答案"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QVERIFY(openSafe());
        QVERIFY(waitingAgain);
    }

    // A copied password leaves the clipboard after 30 seconds, only while
    // the clipboard still holds it; the user name stays.
    void copiedPasswordsLeaveTheClipboard()
    {
        FixedClock clock(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        newEntry(w, {QStringLiteral("a"), QStringLiteral("user-a"), QStringLiteral("secret-a"), {}, {}, {}, QStringLiteral("x")});
        newEntry(w, {QStringLiteral("b"), QStringLiteral("user-b"), QStringLiteral("secret-b"), {}, {}, {}, QStringLiteral("x")});
        QClipboard* clipboard = QApplication::clipboard();

        clickRow(w, 0);
        toolbar(w, QStringLiteral("复制密码"));
        QCOMPARE(clipboard->text(), QStringLiteral("secret-a"));
        clock.advance(kSecretClipboardSeconds - 1);
        QCOMPARE(clipboard->text(), QStringLiteral("secret-a"));
        clock.advance(1);
        QCOMPARE(clipboard->text(), QString());

        // Something copied since stays.
        toolbar(w, QStringLiteral("复制密码"));
        clipboard->setText(QStringLiteral("my own text"));
        clock.advance(kSecretClipboardSeconds);
        QCOMPARE(clipboard->text(), QStringLiteral("my own text"));

        // A later password keeps its own 30 seconds.
        toolbar(w, QStringLiteral("复制密码"));
        clock.advance(20);
        clickRow(w, 1);
        toolbar(w, QStringLiteral("复制密码"));
        clock.advance(10);
        QCOMPARE(clipboard->text(), QStringLiteral("secret-b"));
        clock.advance(20);
        QCOMPARE(clipboard->text(), QString());

        // The user name is no secret; the editor's 复制密码 goes as well.
        toolbar(w, QStringLiteral("复制用户名"));
        clock.advance(kSecretClipboardSeconds);
        QCOMPARE(clipboard->text(), QStringLiteral("user-b"));
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            QTest::mouseClick(d->copyPasswordButton, Qt::LeftButton);
            QCOMPARE(clipboard->text(), QStringLiteral("secret-b"));
            clock.advance(kSecretClipboardSeconds);
            QCOMPARE(clipboard->text(), QString());
            d->reject();
        });
        toolbar(w, QStringLiteral("修改"));
        QVERIFY(editor.fired());
    }

    // Without a question the safe says, where passwords are typed, that only
    // the program's built-in key seals them: a line above the lists and one
    // in the entry dialog, each with 设置问答. The first new entry sets the
    // question from its own dialog and is sealed with the answer; the lines
    // go once a question is set.
    void withoutAQuestionTheSafeSaysWhatSealsIt()
    {
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        auto* note = w->findChild<QWidget*>(QStringLiteral("questionNote"));
        QVERIFY(note && note->isVisible());
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("questionNoteText"))->text().contains(QStringLiteral("程序自带的密钥")));
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("questionNoteButton"))->isVisible());

        const SafeItem e = item(7, QStringLiteral("首条记录的密码 Pw7!"));
        bool offered = false, goneAfter = false;
        WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
            offered = d->plainNote->isVisible() && d->questionButton->isVisible() &&
                      d->plainNote->text().contains(QStringLiteral("程序自带的密钥"));
            d->titleEdit->setText(e.title);
            d->userBox->setEditText(e.user);
            d->passwordEdit->setText(e.password);
            d->confirmEdit->setText(e.password);
            d->secondPasswordEdit->setText(e.second);
            d->urlEdit->setText(e.url);
            d->remarkEdit->setPlainText(e.remark);
            d->labelsEdit->setText(e.labels);
            WhenShown<SafeQuestionDialog> setting(
                [](SafeQuestionDialog* s) {
                    s->questionEdit->setText(QStringLiteral("第一只猫叫什么？"));
                    s->answerEdit->setText(QStringLiteral("花花"));
                    QTest::mouseClick(s->okButton, Qt::LeftButton);
                    if (s->isVisible()) s->reject();
                },
                d);
            QTest::mouseClick(d->questionButton, Qt::LeftButton);
            goneAfter = !d->plainNote->isVisible() && !d->questionButton->isVisible();
            QTest::mouseClick(d->saveButton, Qt::LeftButton);
            if (d->isVisible()) d->reject();
        });
        toolbar(w, QStringLiteral("新建"));
        QVERIFY(editor.fired());
        QVERIFY(offered);
        QVERIFY(goneAfter);
        QVERIFY(!note->isVisible());
        // The entry, typed before the question was set, is sealed with the answer.
        QCOMPARE(openedWith(QStringLiteral("花花")), QList<QStringList>{plainRow(e)});
        QVERIFY(!SafeStore(Db()).hasUnsealed());
        const SecretFinder::Reading outsider(TestHome::path());
        for (const QString& secret : {e.password, e.second, e.title})
            QVERIFY2(outsider.find(secret).isEmpty(), qPrintable(secret + ": " + outsider.find(secret).join('|')));
    }

    // The setting dialog says what the answer does: a forgotten one cannot
    // be recovered; without a question (none set, or the box unticked) only
    // the program's own cipher; on an account without a password, 密码保护
    // encrypts the file.
    void settingDialogSaysWhatTheAnswerDoes()
    {
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        struct Seen {
            bool answerNote = false, plainTicked = false, plainUnticked = false, accountNote = false;
            QString answerText, plainText, accountText;
        };
        const auto look = [](Seen& seen) {
            return [&seen](SafeQuestionDialog* d) {
                seen.answerNote = d->answerNote->isVisible();
                seen.answerText = d->answerNote->text();
                seen.plainTicked = d->plainNote->isVisible();
                QTest::mouseClick(d->enableCheck, Qt::LeftButton);
                seen.plainUnticked = d->plainNote->isVisible();
                seen.plainText = d->plainNote->text();
                seen.accountNote = d->accountNote->isVisible();
                seen.accountText = d->accountNote->text();
                d->reject();
            };
        };
        Seen none;
        {
            WhenShown<SafeQuestionDialog> dialog(look(none));
            toolbar(w, QStringLiteral("设置"));
            QVERIFY(dialog.fired());
        }
        QVERIFY(none.answerNote);
        QVERIFY(none.answerText.contains(QStringLiteral("忘记答案")));
        QVERIFY(none.plainTicked);
        QVERIFY(none.plainUnticked);
        QVERIFY(none.plainText.contains(QStringLiteral("程序自带的密钥")));
        QVERIFY(none.accountNote);
        QVERIFY(none.accountText.contains(QStringLiteral("文件 › 密码保护")));

        setQuestion(w, {}, QStringLiteral("问题"), QStringLiteral("答案"));
        QVERIFY(AccountService::setAccountPassword(QStringLiteral("账户密码")));
        Seen set;
        {
            std::unique_ptr<WhenShown<SafeQuestionDialog>> setting;
            WhenShown<SafeQuestionDialog> verify([&](SafeQuestionDialog* d) {
                d->answerEdit->setText(QStringLiteral("答案"));
                setting = std::make_unique<WhenShown<SafeQuestionDialog>>(look(set), d);
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            });
            toolbar(w, QStringLiteral("设置"));
            QVERIFY(setting && setting->fired());
        }
        QVERIFY(set.answerNote);
        QVERIFY(!set.plainTicked);
        QVERIFY(set.plainUnticked);
        QVERIFY(!set.accountNote);
    }

    // The dialog lays out the same at every open: its question and answer
    // boxes keep their height (the verifying dialog and the setting dialog,
    // each opened twice).
    void dialogLaysOutTheSameEveryTime()
    {
        start();
        SafeWindow* w = openSafe();
        QVERIFY(w);
        setQuestion(w, {}, QStringLiteral("问题"), QStringLiteral("答案"));
        QList<QList<int>> seen;
        const auto measure = [&seen](SafeQuestionDialog* d) {
            QCoreApplication::processEvents();
            seen << QList<int>{d->questionEdit->height(), d->answerEdit->height(), d->height()};
            const int want = d->questionEdit->sizeHint().height();
            QVERIFY2(d->questionEdit->height() >= want && d->answerEdit->height() >= want,
                     qPrintable(QStringLiteral("%1 %2 < %3").arg(d->questionEdit->height()).arg(d->answerEdit->height()).arg(want)));
            QVERIFY(d->height() >= d->minimumSizeHint().height());
        };
        for (int open = 0; open < 2; ++open) {
            std::unique_ptr<WhenShown<SafeQuestionDialog>> setting;
            WhenShown<SafeQuestionDialog> verify([&](SafeQuestionDialog* d) {
                measure(d);
                d->answerEdit->setText(QStringLiteral("答案"));
                setting = std::make_unique<WhenShown<SafeQuestionDialog>>(
                    [&](SafeQuestionDialog* s) {
                        measure(s);
                        s->reject();
                    },
                    d);
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            });
            toolbar(w, QStringLiteral("设置"));
            QVERIFY(setting && setting->fired());
        }
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[2], seen[0]);
        QCOMPARE(seen[3], seen[1]);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QM_RESEAL_CHILD")) return runResealChild(argc, argv);
    TestHome::prepareEnvironment();
    HangWatch::start();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TestSafeSealing tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_safesealing.moc"
