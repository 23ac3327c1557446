// The pictures of a page through saving and reopening. A new document
// started from a template page in another folder (操作 › 新建文章 with
// [DForm] NewMode1=3) keeps every picture of the page: pictures, the body's
// background, the backgrounds of other elements and the pictures of its
// styles. A picture taken from the disk that is gone before the save is
// dropped with a note; what is no picture, or lies elsewhere without the
// user's word, never enters the account.
#include "documents/BlankNewDocuments.h"
#include "documents/StoredPictures.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "documents/DocFileTransfer.h"
#include "documents/HtmlCommandSet.h"
#include "documents/EditCommandSender.h"
#include "documents/HtmlEditControl.h"
#include "documents/ArticleEditor.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>

namespace {

const bool kShareGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QByteArray storedColumn(const char* name, qint64 id)
{
    return Db().scalar(QStringLiteral("select %1 from dydoc where id=?").arg(QLatin1String(name)), {id}).toByteArray();
}

} // namespace

class TestPagePictures : public QObject, public GtdPageProgram {
    Q_OBJECT

    QTemporaryDir outside_;

    static void makePicture(const QString& path, const QColor& colour, int width)
    {
        QImage img(width, 8, QImage::Format_RGB32);
        img.fill(colour);
        QVERIFY(img.save(path));
    }

    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ArticleEditor* newArticle(const QString& title)
    {
        QAction* newArticle = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        if (!newArticle || !newArticle->isVisible()) return nullptr;
        newArticle->trigger();
        if (ArticleEditor::openEditors().size() != 1) return nullptr;
        ArticleEditor* e = ArticleEditor::openEditors().first();
        if (!e->htmlEdit->waitLoaded()) return nullptr;
        e->dytitle->setText(title);
        return e;
    }

private Q_SLOTS:
    void init()
    {
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("tpl"), QSize(1000, 700),
                     [] { InstallModules(); });
        newDocumentsStartBlank();
        main_->show();
    }
    void cleanup()
    {
        for (ArticleEditor* e : ArticleEditor::openEditors()) {
            e->discardWork();
            delete e;
        }
        stopProgram();
    }

    void backgroundsOfATemplateAreKept()
    {
        const QString folder = AppDir() + QStringLiteral("res/template/模板/");
        QVERIFY(QDir().mkpath(folder));
        makePicture(folder + "sky.jpg", Qt::blue, 11);
        makePicture(folder + "cell.png", Qt::green, 12);
        makePicture(folder + "dot.png", Qt::red, 13);
        makePicture(folder + "lines.png", Qt::yellow, 14);
        makePicture(folder + "pic.png", Qt::black, 15);
        QFile page(folder + "sky.htm");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">"
                   "<style>p.lined { background: url('lines.png') }</style></head>"
                   "<body background=\"sky.jpg\"><p class=\"lined\">line</p>"
                   "<table><tr><td background=\"cell.png\">cell</td></tr></table>"
                   "<div id=\"d\" style=\"background-image: url(dot.png); height: 20px\">dot</div>"
                   "<img src=\"pic.png\"></body></html>");
        page.close();
        {
            IniFile ini(ConfigIniPath());
            ini.writeInteger(QStringLiteral("DForm"), QStringLiteral("NewMode1"), 3);
            ini.writeString(QStringLiteral("DForm"), QStringLiteral("NewModeFileName1"), QStringLiteral("sky.htm"));
        }

        // 操作 › 新建文章 starts from the template.
        QAction* newArticle = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        QVERIFY(newArticle && newArticle->isVisible());
        newArticle->trigger();
        QCOMPARE(ArticleEditor::openEditors().size(), 1);
        ArticleEditor* e = ArticleEditor::openEditors().first();
        QVERIFY(e->htmlEdit->waitLoaded());
        e->dytitle->setText(QStringLiteral("天空"));
        QVERIFY(e->saveDocument(0));
        const qint64 id = e->docId;
        const QString stored = Gbk::decode(storedColumn("filemsg", id));
        const QString bodyBackground = QString::number(id) + "backgroundsky.jpg";
        for (const QString& ref : {"<body background=\"template.files\\" + bodyBackground + "\"",
                                   QStringLiteral("background=\"template.files\\cell.png\""),
                                   QStringLiteral("url(&quot;template.files/dot.png&quot;)"),
                                   QStringLiteral("url(\"template.files/lines.png\")"),
                                   QStringLiteral("src=\"template.files\\pic.png\"")})
            QVERIFY2(stored.contains(ref, Qt::CaseInsensitive), qPrintable(ref + "\n" + stored));
        QPointer<ArticleEditor> gone(e);
        e->close();
        QTRY_VERIFY(!gone);

        // Reopened from its link: every picture is in the editor's folder,
        // and the page shows them from there.
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        ArticleEditor* opened = ArticleEditor::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->htmlEdit->waitLoaded());
        const QString pictures = opened->workingFolder() + "template.files/";
        QStringList names = QDir(pictures).entryList(QDir::Files);
        names.sort();
        QStringList expected{bodyBackground, "cell.png", "dot.png", "lines.png", "pic.png"};
        expected.sort();
        QCOMPARE(names, expected);
        const QString shown = opened->htmlEdit
                                  ->evaluate(QStringLiteral(
                                      "[getComputedStyle(document.getElementById('d')).backgroundImage,"
                                      "getComputedStyle(document.querySelector('p.lined')).backgroundImage,"
                                      "getComputedStyle(document.querySelector('td')).backgroundImage,"
                                      "getComputedStyle(document.body).backgroundImage,"
                                      "String(document.images[0].naturalWidth)].join('|')"))
                                  .toString();
        const QStringList parts = shown.split('|');
        QCOMPARE(parts.size(), 5);
        for (const QString& name : {QStringLiteral("dot.png"), QStringLiteral("lines.png"), QStringLiteral("cell.png"),
                                    bodyBackground})
            QVERIFY2(parts.join('|').contains("template.files/" + name), qPrintable(shown));
        QCOMPARE(parts.at(4), QStringLiteral("15"));

        // Saved again unchanged: the same bytes.
        const QByteArray pageBefore = storedColumn("filemsg", id);
        const QByteArray picturesBefore = storedColumn("imgfiles", id);
        QVERIFY(opened->saveDocument(0));
        QCOMPARE(storedColumn("filemsg", id), pageBefore);
        QCOMPARE(storedColumn("imgfiles", id), picturesBefore);
    }

    // A picture taken from the disk that is gone before the save no longer
    // fails every save: it is dropped from the page, said once, and the
    // rest is saved.
    void aPictureGoneBeforeTheSaveIsDroppedWithANote()
    {
        ArticleEditor* e = newArticle(QStringLiteral("花"));
        QVERIFY(e);
        e->htmlEdit->commander->execCommand(QStringLiteral("insertText"), QStringLiteral("一朵花 "));
        const QString kept = outside_.path() + "/flower.png";
        const QString gone = outside_.path() + "/gone.png";
        makePicture(kept, Qt::red, 21);
        makePicture(gone, Qt::green, 22);
        e->insertPicture(kept);
        e->insertPicture(gone);
        QVERIFY(QFile::remove(gone));
        boxes_->clear();
        QVERIFY(e->saveDocument(0));
        QCOMPARE(boxes_->texts(), QStringList{"以下图片找不到或不是图片文件，已从资料中去掉：\n" + QDir::toNativeSeparators(gone)});
        QVERIFY(!e->isModified());
        const qint64 id = e->docId;
        QCOMPARE(storedPictures(id).keys(), QStringList{"flower.png"});
        QVERIFY(!Gbk::decode(storedColumn("filemsg", id)).contains("gone.png"));
        // Said once: the next save has nothing to say.
        boxes_->clear();
        QVERIFY(e->saveDocument(0));
        QVERIFY(boxes_->texts().isEmpty());
        QPointer<ArticleEditor> closed(e);
        e->close();
        QTRY_VERIFY(!closed);
        SharedServices::instance()->openInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        ArticleEditor* opened = ArticleEditor::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->htmlEdit->waitLoaded());
        QCOMPARE(opened->htmlEdit
                     ->evaluate(QStringLiteral("Array.from(document.images).filter(function(i){return i.naturalWidth>0;})"
                                               ".map(function(i){return i.naturalWidth;}).join(',')"))
                     .toString(),
                 QStringLiteral("21"));
    }

    // What a page names that is no picture, or lies elsewhere without the
    // user's word, never enters the account: a private file by a file
    // address, by a path that climbs out of the editor's folder or a style
    // picture; a text file that calls itself a picture. A picture from
    // elsewhere that came with pasted content is asked about once; the
    // answer holds for the later saves.
    void pastedPagesBringNothingPrivate()
    {
        ArticleEditor* e = newArticle(QStringLiteral("粘贴"));
        QVERIFY(e);
        const QString fake = outside_.path() + "/notes.png";
        {
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("secret notes, not a picture\n");
        }
        const QString elsewhere = outside_.path() + "/sea.png";
        makePicture(elsewhere, Qt::cyan, 31);
        const QString climb = QStringLiteral("../../../../../../../../../../etc/group");
        e->commands->pasteHtml(QStringLiteral("<p>粘贴的内容</p><img src=\"file:///etc/passwd\"><img src=\"") + climb +
                               QStringLiteral("\"><img src=\"") + QUrl::fromLocalFile(fake).toString() +
                               QStringLiteral("\"><div style=\"background-image: url('file:///etc/passwd')\">x</div>"
                                              "<img src=\"") +
                               QUrl::fromLocalFile(elsewhere).toString() + QStringLiteral("\">"));
        boxes_->clear();
        boxes_->queue(QMessageBox::No);
        QVERIFY(e->saveDocument(0));
        const QStringList texts = boxes_->texts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("资料中有 1 个图片来自资料以外的文件夹")), qPrintable(texts.at(0)));
        QVERIFY(texts.at(0).contains(QDir::toNativeSeparators(elsewhere)));
        QVERIFY(!texts.at(0).contains(QStringLiteral("passwd")));
        QVERIFY2(texts.at(1).startsWith(QStringLiteral("以下图片找不到或不是图片文件，已从资料中去掉：")), qPrintable(texts.at(1)));
        for (const QString& named : {QStringLiteral("/etc/passwd"), QStringLiteral("notes.png"), QStringLiteral("group")})
            QVERIFY2(texts.at(1).contains(named), qPrintable(texts.at(1)));
        const qint64 id = e->docId;
        QVERIFY(storedPictures(id).isEmpty());
        const QByteArray page = storedColumn("filemsg", id);
        for (const char* name : {"passwd", "group", "notes.png", "sea.png"}) QVERIFY2(!page.contains(name), name);
        QVERIFY(!storedColumn("imgfiles", id).contains(readAll("/etc/passwd").left(30)));

        // 导出 writes the page and nothing private beside it.
        QTemporaryDir out;
        QVERIFY(DocFileTransfer::exportDocument(nullptr, id, out.path() + "/p.htm"));
        QDirIterator written(out.path(), QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (written.hasNext()) files << QDir(out.path()).relativeFilePath(written.next());
        QCOMPARE(files, QStringList{"p.htm"});

        // Pasted again and agreed to: the picture comes in, asked once.
        e->commands->pasteHtml(QStringLiteral("<img src=\"") + QUrl::fromLocalFile(elsewhere).toString() +
                               QStringLiteral("\">"));
        boxes_->clear();
        QVERIFY(e->saveDocument(0));
        QCOMPARE(boxes_->count(), 0); // declined before: not asked again, not taken
        QVERIFY(storedPictures(id).isEmpty());
        const QString another = outside_.path() + "/hill.png";
        makePicture(another, Qt::darkGreen, 32);
        e->commands->pasteHtml(QStringLiteral("<img src=\"") + QUrl::fromLocalFile(another).toString() + QStringLiteral("\">"));
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(e->saveDocument(0));
        QCOMPARE(boxes_->count(), 1);
        QCOMPARE(storedPictures(id).keys(), QStringList{"hill.png"});
        QCOMPARE(storedPictures(id).value("hill.png"), readAll(another));
        boxes_->clear();
        QVERIFY(e->saveDocument(0));
        QCOMPARE(boxes_->count(), 0);
    }
};

QM_TEST_MAIN(TestPagePictures)
#include "tst_pagepictures.moc"
