// The pictures of a page through saving and reopening. A new document
// started from a template page in another folder (操作 › 新建文章 with
// [DForm] NewMode1=3) keeps every picture of the page: pictures, the body's
// background, the backgrounds of other elements and the pictures of its
// styles. A picture taken from the disk that is gone before the save fails
// the save, which keeps the page in its window.
#include "documents/BlankNewDocuments.h"
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"

#include "core/TCustomerData.h"
#include "core/TForm1.h"
#include "documents/TEditCommander.h"
#include "documents/TMyHtmlEdit.h"
#include "documents/Tfrmhtmledit.h"
#include "platform/AppDir.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"

#include <QDir>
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
        for (Tfrmhtmledit* e : Tfrmhtmledit::openEditors()) {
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
        QCOMPARE(Tfrmhtmledit::openEditors().size(), 1);
        Tfrmhtmledit* e = Tfrmhtmledit::openEditors().first();
        QVERIFY(e->HtmlEdit1->waitLoaded());
        e->dytitle->setText(QStringLiteral("天空"));
        QVERIFY(e->SaveDocument(0));
        const qint64 id = e->DocId;
        const QString stored = Gbk::decode(storedColumn("filemsg", id));
        const QString bodyBackground = QString::number(id) + "backgroundsky.jpg";
        for (const QString& ref : {"<body background=\"template.files\\" + bodyBackground + "\"",
                                   QStringLiteral("background=\"template.files\\cell.png\""),
                                   QStringLiteral("url(&quot;template.files/dot.png&quot;)"),
                                   QStringLiteral("url(\"template.files/lines.png\")"),
                                   QStringLiteral("src=\"template.files\\pic.png\"")})
            QVERIFY2(stored.contains(ref, Qt::CaseInsensitive), qPrintable(ref + "\n" + stored));
        QPointer<Tfrmhtmledit> gone(e);
        e->close();
        QTRY_VERIFY(!gone);

        // Reopened from its link: every picture is in the editor's folder,
        // and the page shows them from there.
        TForm1::instance()->OpenInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        Tfrmhtmledit* opened = Tfrmhtmledit::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->HtmlEdit1->waitLoaded());
        const QString pictures = opened->workingFolder() + "template.files/";
        QStringList names = QDir(pictures).entryList(QDir::Files);
        names.sort();
        QStringList expected{bodyBackground, "cell.png", "dot.png", "lines.png", "pic.png"};
        expected.sort();
        QCOMPARE(names, expected);
        const QString shown = opened->HtmlEdit1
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
        QVERIFY(opened->SaveDocument(0));
        QCOMPARE(storedColumn("filemsg", id), pageBefore);
        QCOMPARE(storedColumn("imgfiles", id), picturesBefore);
    }

    void aPictureGoneBeforeTheSaveFailsIt()
    {
        QAction* newArticle = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        QVERIFY(newArticle && newArticle->isVisible());
        newArticle->trigger();
        QCOMPARE(Tfrmhtmledit::openEditors().size(), 1);
        Tfrmhtmledit* e = Tfrmhtmledit::openEditors().first();
        QVERIFY(e->HtmlEdit1->waitLoaded());
        e->dytitle->setText(QStringLiteral("花"));
        e->HtmlEdit1->Commander->ExecCommand(QStringLiteral("insertText"), QStringLiteral("一朵花 "));
        const QString kept = outside_.path() + "/flower.png";
        const QString gone = outside_.path() + "/gone.png";
        makePicture(kept, Qt::red, 21);
        makePicture(gone, Qt::green, 22);
        e->InsertPicture(kept);
        e->InsertPicture(gone);
        QVERIFY(QFile::remove(gone));
        QVERIFY(!e->SaveDocument(0));
        QCOMPARE(boxes_->last(), QStringLiteral("保存失败！"));
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from dydoc")).toInt(), 0);
        QVERIFY(e->isModified());
        QCOMPARE(e->HtmlEdit1->evaluate(QStringLiteral("String(document.images.length)")).toString(), QStringLiteral("2"));
        // The picture back, the save goes through and the page reopens with both.
        makePicture(gone, Qt::green, 22);
        QVERIFY(e->SaveDocument(0));
        const qint64 id = e->DocId;
        QPointer<Tfrmhtmledit> closed(e);
        e->close();
        QTRY_VERIFY(!closed);
        TForm1::instance()->OpenInternalLink(QStringLiteral("\\\\Quillmarch:References_%1").arg(id));
        Tfrmhtmledit* opened = Tfrmhtmledit::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->HtmlEdit1->waitLoaded());
        QCOMPARE(opened->HtmlEdit1
                     ->evaluate(QStringLiteral("Array.from(document.images).map(function(i){return i.naturalWidth;}).join(',')"))
                     .toString(),
                 QStringLiteral("21,22"));
    }
};

QM_TEST_MAIN(TestPagePictures)
#include "tst_pagepictures.moc"
