// Protected documents sealed with the documents password, as a user makes
// and opens them: 加密 in the article editor, the save, the internal link,
// the documents view's preview and export. The stored page and pictures
// against another program that has only the password, the installation's
// default that only locks, a new password that seals them anew, and the
// working folder that never keeps a protected page.
#include "documents/EditorProgram.h"
#include "support/SealCheck.h"
#include "support/TestMain.h"

#include "core/AccountState.h"
#include "core/DocPassword.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/SealKey.h"
#include "core/SharedServices.h"
#include "core/TextCipher.h"
#include "core/PasswordPromptDialog.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocTreeModel.h"
#include "platform/TempDir.h"
#include "shell/EncryptionHintDialog.h"

#include <QDirIterator>

namespace {

QByteArray docColumn(const char* name, qint64 id)
{
    return Db().scalar(QStringLiteral("select %1 from dydoc where id=?").arg(QLatin1String(name)), {id}).toByteArray();
}

QString storedDocPassword() { return Db().scalar(QStringLiteral("select docdefpsd from usermsg limit 1")).toString(); }

// The account has a documents password of its own, as after a start: the
// password is kept, its key not yet typed.
void ownDocPassword(const QString& password)
{
    const QString digest = MakePasswordDigest(password);
    QVERIFY(Db().exec(QStringLiteral("update usermsg set docdefpsd=?"), {digest}));
    Account().docPassword = digest;
    QVERIFY(!DocumentsKey());
}

// Every aligned 16-byte piece of bytes (the pieces a picture is made of).
QList<QByteArray> pieces(const QByteArray& bytes)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i + 16 <= bytes.size(); i += 16) out << bytes.mid(i, 16);
    return out;
}

// The files under the program's private working folder that hold bytes.
QStringList workingFilesHolding(const QByteArray& bytes)
{
    QStringList out;
    QDirIterator it(TempDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (readFile(f).contains(bytes)) out << f;
    }
    return out;
}

// Answers every documents password prompt while it lives.
struct DocPasswordAnswer {
    int asked = 0;
    QTimer timer;
    explicit DocPasswordAnswer(const QString& text)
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

class TestDocSealing : public QObject, public EditorProgram {
    Q_OBJECT

    DocumentsPage* view_ = nullptr;

    bool openView()
    {
        if (!clickNavButton(QStringLiteral("toolbar07"))) return false;
        view_ = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        return view_ && view_->isVisible();
    }
    void clickRef(qint64 id)
    {
        DocNode* n = view_->referenceModel()->findById(QString::number(id));
        QVERIFY(n);
        const QModelIndex i = view_->referenceModel()->indexOf(n);
        view_->referenceTree->scrollTo(i);
        QTest::mouseClick(view_->referenceTree->viewport(), Qt::LeftButton, {}, view_->referenceTree->visualRect(i).center());
    }
    // A protected document with words and a picture, written in a new
    // editor and saved (加密 before the save).
    qint64 writeProtected(const QString& title, const QString& words, const QString& picturePath)
    {
        ArticleEditor* e = newFromMenu();
        if (!e) return -1;
        e->dytitle->setText(title);
        write(e, words);
        e->insertPicture(picturePath);
        e->encryptAction->trigger(); // 加密
        if (!e->encryptAction->isChecked() || !e->saveDocument(0)) return -1;
        const qint64 id = e->docId;
        // Nothing of the page is left in the working folder.
        if (QFile::exists(e->workingFile()) || !workingFilesHolding(Gbk::encode(words)).isEmpty()) return -1;
        e->close();
        QApplication::processEvents();
        return id;
    }
    static QString bodyText(ArticleEditor* e)
    {
        return e->htmlEdit->evaluate(QStringLiteral("document.body.innerText")).toString();
    }

private Q_SLOTS:
    void init() { startEditorProgram(); }
    void cleanup()
    {
        view_ = nullptr;
        stopEditorProgram();
    }

    // The stored page and pictures hold none of the page's words or picture
    // bytes; another program opens them with the password alone; the right
    // password opens the document as it was saved.
    void protectedPageAndPicturesAreSealed()
    {
        ownDocPassword(QStringLiteral("文档密码1"));
        const QString words = QStringLiteral("今天的秘密是蓝色的海 secret words");
        const QString pic = picture(outside_.path() + QStringLiteral("/pics/sea.png"), QColor(10, 200, 30), 40);
        const QByteArray picBytes = readFile(pic);
        // 加密 asks the documents password once (its key is not held yet).
        DocPasswordAnswer answer(QStringLiteral("文档密码1"));
        const qint64 id = writeProtected(QStringLiteral("秘密资料"), words, pic);
        QVERIFY(id > 0);
        QCOMPARE(answer.asked, 1);

        const QByteArray page = docColumn("filemsg", id), pictures = docColumn("imgfiles", id);
        QVERIFY(SealKey::isSealedBytes(page));
        QVERIFY(SealKey::isSealedBytes(pictures));
        for (const QByteArray& w : {Gbk::encode(QStringLiteral("蓝色的海")), QByteArray("secret words"), QByteArray("<html")})
            QVERIFY(!page.contains(w) && !pictures.contains(w));
        for (const QByteArray& piece : pieces(picBytes)) QVERIFY(!pictures.contains(piece) && !page.contains(piece));
        // The title and the tree stay readable.
        QCOMPARE(QString::fromLatin1(docColumn("title", id)), EncryptHex(QStringLiteral("秘密资料")));

        // Another program with the password and the stored digest.
        const QString digest = storedDocPassword();
        const QList<std::optional<QByteArray>> opened = SealCheck::pythonOpens({
            {QStringLiteral("文档密码1"), digest, QStringLiteral("documents"), "filemsg", SealCheck::ofBytes(page)},
            {QStringLiteral("文档密码1"), digest, QStringLiteral("documents"), "imgfiles", SealCheck::ofBytes(pictures)},
            {DefaultDocPassword(), digest, QStringLiteral("documents"), "filemsg", SealCheck::ofBytes(page)},
        });
        QCOMPARE(opened.size(), 3);
        QVERIFY(opened[0] && Gbk::decode(*opened[0]).contains(words));
        QVERIFY(opened[1]);
        QVERIFY(!opened[2]);
        const std::optional<DocumentRecord> loaded = DocumentStore(Db()).load(id);
        QVERIFY(loaded && !loaded->sealed);
        QCOMPARE(loaded->page, *opened[0]);
        QCOMPARE(loaded->pictures, *opened[1]);

        // Opened again through its internal link: the password, then the
        // page as saved with its picture byte for byte, and no page file.
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        QCOMPARE(answer.asked, 2);
        ArticleEditor* e = ArticleEditor::findEditor(id);
        QVERIFY(e);
        QVERIFY(e->htmlEdit->waitLoaded());
        QVERIFY(bodyText(e).contains(words));
        // Its picture shows, held in memory as the page is: neither the page
        // nor the picture stays in the working folder once loaded.
        const QString shownWidth = QStringLiteral("document.querySelector('img').naturalWidth");
        QCOMPARE(e->htmlEdit->evaluate(shownWidth).toInt(), 40);
        QVERIFY(!QFile::exists(e->workingFile()));
        QVERIFY(!QFile::exists(e->workingFolder() + QStringLiteral("template.files/sea.png")));
        QVERIFY(workingFilesHolding(Gbk::encode(QStringLiteral("蓝色的海"))).isEmpty());
        QVERIFY(workingFilesHolding(picBytes).isEmpty());
        // The editor's own preview tab loads the page and lets it go again.
        e->pageTabs->setCurrentIndex(1);
        QVERIFY(e->previewView && e->previewView->waitLoaded());
        QVERIFY(e->previewView->evaluate(QStringLiteral("document.body.innerText")).toString().contains(words));
        QCOMPARE(e->previewView->evaluate(shownWidth).toInt(), 40);
        QVERIFY(workingFilesHolding(Gbk::encode(QStringLiteral("蓝色的海"))).isEmpty());
        QVERIFY(workingFilesHolding(picBytes).isEmpty());
        // A save keeps it sealed, its picture with it, and leaves nothing.
        e->pageTabs->setCurrentIndex(0);
        e->dytitle->setText(QStringLiteral("秘密资料二"));
        QVERIFY(e->saveDocument(0));
        QVERIFY(SealKey::isSealedBytes(docColumn("filemsg", id)));
        QVERIFY(workingFilesHolding(Gbk::encode(QStringLiteral("蓝色的海"))).isEmpty());
        QVERIFY(workingFilesHolding(picBytes).isEmpty());
        QPointer<ArticleEditor> guard(e);
        e->close();
        QTRY_VERIFY(!guard);
        SharedServices::instance()->openInternalLink(QStringLiteral("\\Quillmarch:References_%1").arg(id));
        e = ArticleEditor::findEditor(id);
        QVERIFY(e && e->htmlEdit->waitLoaded());
        QCOMPARE(e->htmlEdit->evaluate(shownWidth).toInt(), 40);
        QVERIFY(workingFilesHolding(picBytes).isEmpty());
        // 加密 off: the picture is back in the working folder byte for byte.
        e->encryptAction->trigger();
        QVERIFY(!e->encryptAction->isChecked());
        QCOMPARE(readFile(e->workingFolder() + QStringLiteral("template.files/sea.png")), picBytes);
    }

    // The documents view never shows a protected page once its lock applies
    // again: after its editor closed, after the view was left and entered
    // again, over the password prompt and after a wrong password; the right
    // password shows it.
    void aLockedPageIsNeverShown()
    {
        ownDocPassword(QStringLiteral("钥匙"));
        const QString words = QStringLiteral("锁住的话");
        QStringList answers{QStringLiteral("钥匙")};
        QStringList seenAtPrompt;
        DocPreviewPane* pane = nullptr;
        const auto previewText = [&pane] {
            if (!pane || !pane->pageView) return QString();
            return pane->pageView->evaluate(QStringLiteral("document.documentElement?document.documentElement.outerHTML:''"))
                .toString();
        };
        QTimer prompt;
        prompt.setInterval(10);
        QObject::connect(&prompt, &QTimer::timeout, &prompt, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<PasswordPromptDialog*>(w);
                if (!d || !d->isVisible()) continue;
                seenAtPrompt << previewText();
                const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
                if (a.isEmpty()) d->reject();
                else {
                    d->passwordEdit->setText(a);
                    d->accept();
                }
                return;
            }
        });
        prompt.start();
        const qint64 id = writeProtected(QStringLiteral("锁"), words, picture(outside_.path() + QStringLiteral("/l.png"), Qt::red, 12));
        QVERIFY(id > 0);
        QVERIFY(openView());
        pane = view_->preview;
        // The right password shows it.
        answers = {QStringLiteral("钥匙")};
        clickRef(id);
        QVERIFY(answers.isEmpty());
        QVERIFY(pane->pageView && pane->pageView->waitLoaded());
        QVERIFY(previewText().contains(words));
        // Its editor from 编  辑, closed: the page is gone from the preview.
        QTest::mouseClick(pane->editButton, Qt::LeftButton);
        ArticleEditor* e = ArticleEditor::findEditor(id);
        QVERIFY(e && e->htmlEdit->waitLoaded());
        QPointer<ArticleEditor> guard(e);
        e->close();
        QTRY_VERIFY(!guard);
        QApplication::processEvents();
        QVERIFY(!previewText().contains(words));
        QVERIFY(pane->currentId().isEmpty());
        // Shown again, then the view left and entered again.
        answers = {QStringLiteral("钥匙")};
        clickRef(id);
        QVERIFY(previewText().contains(words));
        QVERIFY(clickNavButton(QStringLiteral("toolbar01")));
        QVERIFY(openView());
        QCOMPARE(view_->preview, pane);
        QVERIFY(!previewText().contains(words));
        // A wrong password: nothing over the prompt, nothing after it.
        seenAtPrompt.clear();
        answers = {QStringLiteral("不对")};
        boxes_->clear();
        clickRef(id);
        QCOMPARE(boxes_->last(), QStringLiteral("密码不正确！"));
        QCOMPARE(seenAtPrompt.size(), 1);
        QVERIFY(!seenAtPrompt.first().contains(words));
        QVERIFY(!previewText().contains(words));
        QVERIFY(pane->currentId().isEmpty());
        // The right one shows it again.
        seenAtPrompt.clear();
        answers = {QStringLiteral("钥匙")};
        clickRef(id);
        QVERIFY(!seenAtPrompt.isEmpty() && !seenAtPrompt.first().contains(words));
        QVERIFY(previewText().contains(words));
    }

    // With the installation's default password a protected document is only
    // locked: the hint says so. A password of the account's own seals every
    // protected document; going back to the default opens them again.
    void theDefaultPasswordOnlyLocks()
    {
        IniFile(ConfigIniPath()).writeBool(QStringLiteral("DForm"), QStringLiteral("ShowHintDlg"), false);
        QString note;
        WhenShown<EncryptionHintDialog> hint([&note](EncryptionHintDialog* d) {
            note = d->lockedNote && d->lockedNote->isVisible() ? d->lockedNote->text() : QString();
            d->noMoreHintsCheck->setChecked(true);
            d->accept();
        });
        DocPasswordAnswer answer(DefaultDocPassword());
        const QString pic = picture(outside_.path() + QStringLiteral("/p.png"), Qt::blue, 20);
        const qint64 id = writeProtected(QStringLiteral("锁定"), QStringLiteral("只是锁定的文字"), pic);
        QVERIFY(id > 0);
        QCOMPARE(answer.asked, 0);
        QVERIFY(hint.fired());
        QVERIFY(note.contains(QStringLiteral("只是锁定")));
        QVERIFY(Gbk::decode(docColumn("filemsg", id)).contains(QStringLiteral("只是锁定的文字")));
        QVERIFY(!SealKey::isSealedBytes(docColumn("imgfiles", id)));

        // A password of the account's own (the current one typed first, as
        // the settings ask it): sealed.
        QVERIFY(VerifyDocPassword(DefaultDocPassword()));
        QVERIFY(ChangeDocPassword(QStringLiteral("自己的")));
        QVERIFY(SealKey::isSealedBytes(docColumn("filemsg", id)));
        QVERIFY(SealKey::isSealedBytes(docColumn("imgfiles", id)));
        QVERIFY(!docColumn("filemsg", id).contains(Gbk::encode(QStringLiteral("只是锁定的文字"))));
        // Back to the default: open again, only locked.
        QVERIFY(ChangeDocPassword(DefaultDocPassword()));
        QCOMPARE(storedDocPassword(), QString());
        QVERIFY(!DocumentsSealed());
        QVERIFY(Gbk::decode(docColumn("filemsg", id)).contains(QStringLiteral("只是锁定的文字")));
        QVERIFY(VerifyDocPassword(DefaultDocPassword()));
        QVERIFY(IsPasswordDigest(QString::fromUtf8(docColumn("bhpsd", id))));
    }

    // A new password seals every protected document anew: each opens with
    // it and none with the old one. A failure halfway changes nothing.
    void aNewPasswordResealsEveryProtectedDocument()
    {
        ownDocPassword(QStringLiteral("旧密码"));
        // The editor's way to a sealed document is shown above: two saved
        // by the store, with the key held.
        QVERIFY(VerifyDocPassword(QStringLiteral("旧密码")));
        const auto save = [](const QString& title) {
            DocumentSave s;
            s.title = title;
            s.created = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
            s.page = Gbk::encode(QStringLiteral("<html><body>") + title + QStringLiteral("的内容</body></html>"));
            s.pictures = QByteArray::fromHex("46494C4532000000FFFF") + title.toUtf8();
            s.protect = true;
            return DocumentStore(Db()).save(s);
        };
        const qint64 a = save(QStringLiteral("甲"));
        const qint64 b = save(QStringLiteral("乙"));
        QVERIFY(a > 0 && b > 0);
        QVERIFY(SealKey::isSealedBytes(docColumn("filemsg", a)) && SealKey::isSealedBytes(docColumn("imgfiles", b)));
        const QByteArray beforeA = docColumn("filemsg", a);
        const QString oldDigest = storedDocPassword();

        QVERIFY(Db().exec(QStringLiteral("create temp trigger refuse_b before update of filemsg on dydoc when old.id=%1 "
                                         "begin select raise(abort,'refused'); end")
                              .arg(b)));
        QVERIFY(!ChangeDocPassword(QStringLiteral("新密码")));
        QVERIFY(Db().exec(QStringLiteral("drop trigger refuse_b")));
        QCOMPARE(storedDocPassword(), oldDigest);
        QCOMPARE(docColumn("filemsg", a), beforeA);
        QVERIFY(VerifyDocPassword(QStringLiteral("旧密码")));

        QVERIFY(ChangeDocPassword(QStringLiteral("新密码")));
        const QString digest = storedDocPassword();
        QList<SealCheck::Sealed> values;
        for (const qint64 id : {a, b})
            for (const char* column : {"filemsg", "imgfiles"})
                for (const QString& pw : {QStringLiteral("新密码"), QStringLiteral("旧密码")})
                    values << SealCheck::Sealed{pw, digest, QStringLiteral("documents"), column,
                                                SealCheck::ofBytes(docColumn(column, id))};
        const QList<std::optional<QByteArray>> opened = SealCheck::pythonOpens(values);
        QCOMPARE(opened.size(), values.size());
        for (int i = 0; i < opened.size(); ++i) QCOMPARE(bool(opened[i]), i % 2 == 0);
        QVERIFY(Gbk::decode(*opened[0]).contains(QStringLiteral("甲的内容")));
        QVERIFY(!VerifyDocPassword(QStringLiteral("旧密码")));
    }

    // A document protected before pages were sealed is sealed when the
    // documents password is next typed right.
    void olderProtectedDocumentsAreSealedWhenThePasswordIsTyped()
    {
        ownDocPassword(QStringLiteral("我的"));
        QVERIFY(Db().exec(QStringLiteral("insert into dydoc (id,title,createdate,updatedate,filemsg,imgfiles,nodelevel,"
                                         "parentid,indexnum,nodetype,bhdoc,bhpsd,docmode,tagid,tagpath) values "
                                         "(7,?,'2026-03-01 09:00:00','2026-03-01 09:00:00',?,?,1,0,1,'2',1,?,0,0,'')"),
                          {EncryptHex(QStringLiteral("旧的")), Gbk::encode(QStringLiteral("<html><body>旧的内容</body></html>")),
                           QByteArray(), DocProtectionMarker()}));
        DocPasswordAnswer answer(QStringLiteral("我的"));
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_7"));
        QCOMPARE(answer.asked, 1);
        QVERIFY(SealKey::isSealedBytes(docColumn("filemsg", 7)));
        ArticleEditor* e = ArticleEditor::findEditor(7);
        QVERIFY(e && e->htmlEdit->waitLoaded());
        QVERIFY(bodyText(e).contains(QStringLiteral("旧的内容")));
    }

    // The documents view: the preview of a protected document asks its
    // password, shows the page and keeps no file of it; 导出 › Html asks
    // it as well and writes the page as saved.
    void previewAndExportAskThePassword()
    {
        ownDocPassword(QStringLiteral("看"));
        DocPasswordAnswer answer(QStringLiteral("看"));
        const QString pic = picture(outside_.path() + QStringLiteral("/v.png"), Qt::darkGreen, 26);
        const qint64 id = writeProtected(QStringLiteral("看的"), QStringLiteral("预览的内容"), pic);
        QVERIFY(id > 0);
        QCOMPARE(answer.asked, 1); // 加密
        QVERIFY(openView());
        clickRef(id);
        QCOMPARE(answer.asked, 2);
        DocPreviewPane* pane = view_->preview;
        QCOMPARE(pane->currentId(), QString::number(id));
        QVERIFY(pane->pageView && pane->pageView->waitLoaded());
        QVERIFY(pane->pageView->evaluate(QStringLiteral("document.body.innerText")).toString().contains(
            QStringLiteral("预览的内容")));
        // Neither the page nor its picture stays in the working folder.
        QVERIFY(workingFilesHolding(Gbk::encode(QStringLiteral("预览的内容"))).isEmpty());
        QVERIFY(workingFilesHolding(readFile(pic)).isEmpty());

        QTemporaryDir out;
        DocumentsPage::dialogs().saveFile = [&out](QWidget*, const QString&, const QString&) {
            return out.path() + QStringLiteral("/x.htm");
        };
        view_->exportHtml();
        DocumentsPage::resetDialogs();
        QCOMPARE(answer.asked, 3);
        QVERIFY(Gbk::decode(readFile(out.path() + QStringLiteral("/x.htm"))).contains(QStringLiteral("预览的内容")));
        QCOMPARE(readFile(out.path() + QStringLiteral("/template.files/v.png")), readFile(pic));
    }
};

QM_TEST_MAIN(TestDocSealing)
#include "tst_docsealing.moc"
