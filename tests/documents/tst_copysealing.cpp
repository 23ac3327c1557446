// The account's copies follow its secrets: a copy made by 备份数据库, an
// automatic backup and a copy a user made under the data folder with a name
// of their own, all made before the safe's question was set and before a
// document was sealed. After 工具 › 密码箱 › 设置 and 加密 in the article
// editor, none of them gives an entry of the safe or a word of the page to
// someone who has only the installation's public keys (the sqlcipher shell
// and openssl are the judges), each restores with the right answer and
// password, and a copy that cannot follow is named in a message.
#include "documents/EditorProgram.h"
#include "records/BankEntries.h"
#include "support/ProgressWatch.h"
#include "support/SealCheck.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DocPassword.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/SealKey.h"
#include "core/SharedServices.h"
#include "core/PasswordPromptDialog.h"
#include "platform/Database.h"
#include "records/SafeStore.h"
#include "records/SafeWindow.h"
#include "records/SafeQuestionDialog.h"
#include "shell/BackupCommands.h"

#include <QTimer>

namespace {

const QString kDocPassword = QStringLiteral("文档密码甲");
const QString kAnswer = QStringLiteral("Mimi 猫");
const QString kWords = QStringLiteral("海底的宝藏在第三块礁石下 hidden words");

// Answers every documents password prompt while it lives.
struct DocPasswordPrompts {
    int asked = 0;
    QTimer timer;
    explicit DocPasswordPrompts(const QString& text)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, text] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<PasswordPromptDialog*>(w);
                if (!d || !d->isVisible()) continue;
                ++asked;
                d->passwordEdit->setText(text);
                d->accept();
                return;
            }
        });
        timer.start();
    }
};

} // namespace

class TestCopySealing : public QObject, public EditorProgram {
    Q_OBJECT

    // 工具 › 密码箱, then 设置 with the question and answer (no question yet).
    void setSafeQuestion(const QString& question, const QString& answer)
    {
        main_->findChild<QAction*>(QStringLiteral("safeAction"))->trigger();
        SafeWindow* w = SafeWindow::instance();
        QVERIFY(w && w->isVisible());
        WhenShown<SafeQuestionDialog> setting([&](SafeQuestionDialog* s) {
            s->questionEdit->setText(question);
            s->answerEdit->setText(answer);
            QTest::mouseClick(s->okButton, Qt::LeftButton);
            if (s->isVisible()) s->reject();
        });
        QVERIFY(TestWidgets::triggerAction(w->findChild<QToolBar*>(QStringLiteral("ToolBar1")), QStringLiteral("设置")));
        QVERIFY(setting.fired());
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
    }

private Q_SLOTS:
    void init() { startEditorProgram(); }
    void cleanup()
    {
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        BackupFileDialogs::reset();
        stopEditorProgram();
    }

    void copiesFollowTheSafeAndTheSealedPage()
    {
        // The account has a documents password of its own; a document and
        // two safe entries, none sealed yet.
        const QString docDigest = MakePasswordDigest(kDocPassword);
        QVERIFY(Db().exec(QStringLiteral("update usermsg set docdefpsd=?"), {docDigest}));
        Account().docPassword = docDigest;
        DocumentSave doc;
        doc.title = QStringLiteral("藏宝图");
        doc.created = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
        doc.page = Gbk::encode(QStringLiteral("<html><body><p>") + kWords + QStringLiteral("</p></body></html>"));
        const qint64 docId = DocumentStore(Db()).save(doc);
        QVERIFY(docId > 0);
        QList<SafeEntry> entries = {bankEntry(1), bankEntry(2)};
        for (SafeEntry& e : entries) {
            QString first;
            QCOMPARE(SafeStore(Db()).save(e, QStringLiteral("银行 "), first), SafeStore::SaveResult::Saved);
        }
        QStringList plains = {kWords.left(12), QStringLiteral("hidden words")};
        for (const SafeEntry& e : std::as_const(entries))
            plains << bankSecrets(e);

        // 备份数据库, an automatic backup, and a copy of the user's.
        const QString manual = AppDir() + QStringLiteral("20260305docs.lmz");
        BackupFileDialogs::save = [&](QWidget*, const QString&, const QString&, const QString&) { return manual; };
        BackupAccountCommand(main_.get());
        QVERIFY(Backup::testOpenBackup(manual));
        // It said which copy it made; the safe's follow below is said next.
        QVERIFY(boxes_->last().startsWith(QStringLiteral("数据备份完成！")));
        boxes_->clear();
        QVERIFY(Backup::autoBackupTick());
        const QString automatic = Backup::defaultBackupDir() + QStringLiteral("0305100000_docs.lmz");
        QVERIFY(Backup::testOpenBackup(automatic));
        const QString users = AppDir() + QStringLiteral("data/x.dat");
        QVERIFY(QFile::copy(account_->path(), users));
        const QStringList copies = {manual, automatic, users};
        // Before: the public keys read them all.
        for (const QString& copy : copies) {
            const QStringList rows = SealCheck::sqlcipherRows(copy, DbPassword(), QStringLiteral("select boxtitle from psdbox"));
            QCOMPARE(rows.size(), 2);
            QVERIFY(SealCheck::revealsAny(QByteArray::fromHex(rows[0].toLatin1()), plains));
        }
        // A copy whose safe someone sealed with another answer cannot follow.
        const QString stubborn = AppDir() + QStringLiteral("data/old/stubborn.lmz");
        QVERIFY(QDir().mkpath(AppDir() + QStringLiteral("data/old")));
        QVERIFY(QFile::copy(users, stubborn));
        {
            Database other;
            QVERIFY(other.open(stubborn, DbPassword()));
            QVERIFY(SafeStore(other).setQuestion(true, QStringLiteral("另一个问题"), QStringLiteral("别的答案"), nullptr));
        }

        // 设置 in the safe: the copies follow, the stubborn one is named.
        setSafeQuestion(QStringLiteral("我的猫叫什么？"), kAnswer);
        QTRY_COMPARE(boxes_->count(), 1);
        QVERIFY2(boxes_->last().contains(QDir::toNativeSeparators(stubborn)), qPrintable(boxes_->last()));
        QVERIFY(boxes_->last().contains(QStringLiteral("仍保留原来的保护")));
        for (const QString& copy : copies) QVERIFY2(!boxes_->last().contains(copy), qPrintable(copy));

        // 加密 in the article editor seals the page here and in the copies.
        DocPasswordPrompts prompts(kDocPassword);
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(docId));
        ArticleEditor* e = ArticleEditor::findEditor(docId);
        QVERIFY(e);
        QVERIFY(e->htmlEdit->waitLoaded());
        e->encryptAction->trigger();
        QVERIFY(e->encryptAction->isChecked());
        QCOMPARE(prompts.asked, 1);
        e->close();
        QApplication::processEvents();
        QCOMPARE(boxes_->count(), 1);

        // The outsider's view of each copy: every safe value sealed, the page
        // sealed, nothing of either readable with the public keys.
        const QString safeColumns = QStringLiteral("boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,psdwordtow");
        for (const QString& copy : copies) {
            const QStringList rows =
                SealCheck::sqlcipherRows(copy, DbPassword(), QStringLiteral("select %1 from psdbox order by id").arg(safeColumns));
            QCOMPARE(rows.size(), 2);
            for (const QString& row : rows) {
                const QStringList values = row.split(QLatin1Char('|'));
                QCOMPARE(values.size(), 8);
                for (const QString& v : values) {
                    QVERIFY2(v.startsWith(QStringLiteral("S1:")), qPrintable(copy + ": " + v));
                    QVERIFY2(!SealCheck::revealsAny(SealCheck::ofText(v), plains), qPrintable(copy));
                    QVERIFY2(!SealCheck::revealsAny(v.toLatin1(), plains), qPrintable(copy));
                }
            }
            const QStringList page = SealCheck::sqlcipherRows(
                copy, DbPassword(), QStringLiteral("select hex(filemsg) from dydoc where id=%1").arg(docId));
            QCOMPARE(page.size(), 1);
            const QByteArray stored = QByteArray::fromHex(page[0].toLatin1());
            QVERIFY2(SealKey::isSealedBytes(stored), qPrintable(copy));
            QVERIFY2(!SealCheck::revealsAny(stored, plains), qPrintable(copy));
            QVERIFY2(!SealCheck::revealsAny(SealCheck::ofBytes(stored), plains), qPrintable(copy));
            // Nothing else of the copy is left beside it.
            QVERIFY(!QFileInfo::exists(copy + ".part"));
        }
        // The stubborn copy keeps its own answer.
        QCOMPARE(SealCheck::sqlcipherRows(stubborn, DbPassword(), QStringLiteral("select boxtext2 from usermsg")).size(), 1);
        QVERIFY(SealCheck::sqlcipherRows(stubborn, DbPassword(), QStringLiteral("select boxtext2 from usermsg"))[0] !=
                Db().scalar(QStringLiteral("select boxtext2 from usermsg limit 1")).toString());

        // Each copy restores with the answer and the documents password.
        for (const QString& copy : copies) {
            clock_->advance(60);
            QCOMPARE(Backup::restoreFrom(copy, account_->ui), Backup::RestoreResult::Restored);
            SafeStore store(Db());
            QString question, stored, digest;
            store.readQuestion(question, stored);
            QCOMPARE(question, QStringLiteral("我的猫叫什么？"));
            QVERIFY(store.verifyAnswer(kAnswer, stored, &digest));
            store.setKey(SafeStore::answerKey(kAnswer, digest));
            const QList<SafeListRow> rows = store.allEntries();
            QCOMPARE(rows.size(), 2);
            QStringList passwords;
            for (const SafeListRow& r : rows) passwords << r.password();
            passwords.sort();
            QCOMPARE(passwords, (QStringList{entries[0].password, entries[1].password}));
            QVERIFY(VerifyDocPassword(kDocPassword));
            const std::optional<DocumentRecord> loaded = DocumentStore(Db()).load(docId);
            QVERIFY(loaded && !loaded->sealed);
            QVERIFY2(Gbk::decode(loaded->page).contains(kWords), qPrintable(copy));
        }
    }

    // Many copies to change show a window-modal progress dialog with 取消
    // from the start; 取消 leaves every copy not yet changed as it was,
    // and the message names them. The account itself keeps its new answer.
    void cancelledFollowLeavesCopiesAsTheyWere()
    {
        SafeEntry e = bankEntry(3);
        QString first;
        QCOMPARE(SafeStore(Db()).save(e, QStringLiteral("银行 "), first), SafeStore::SaveResult::Saved);
        QVERIFY(Backup::autoBackupTick());
        const QString automatic = Backup::defaultBackupDir() + QStringLiteral("0305100000_docs.lmz");
        const QString users = AppDir() + QStringLiteral("data/y.dat");
        QVERIFY(QFile::copy(account_->path(), users));
        QByteArray before[2];
        for (int i = 0; i < 2; ++i) before[i] = readFile(i == 0 ? automatic : users);

        ProgressWatch watch(600000);
        watch.cancelLabel = QStringLiteral("正在更新账户的备份...");
        watch.restart(true);
        setSafeQuestion(QStringLiteral("问题"), kAnswer);
        QVERIFY(watch.labels.contains(watch.cancelLabel));
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QTRY_COMPARE(boxes_->count(), 1);
        for (const QString& copy : {automatic, users})
            QVERIFY2(boxes_->last().contains(QDir::toNativeSeparators(copy)), qPrintable(boxes_->last()));
        QVERIFY(boxes_->last().contains(QStringLiteral("仍保留原来的保护")));
        QCOMPARE(readFile(automatic), before[0]);
        QCOMPARE(readFile(users), before[1]);
        QVERIFY(!QFileInfo::exists(automatic + ".part") && !QFileInfo::exists(users + ".part"));
        QVERIFY(SafeStore::questionInForce(QStringLiteral("问题"),
                                           Db().scalar(QStringLiteral("select boxtext2 from usermsg limit 1")).toString()));
    }
};

QM_TEST_MAIN(TestCopySealing)
#include "tst_copysealing.moc"
