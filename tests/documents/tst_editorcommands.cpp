// The article editor's commands in the real program, reached from 操作 ›
// 新建文章 and driven through the editor's toolbars, menus and dialogs:
// formatting, page background, tables and the table commands, links,
// pictures, media, dates, the find bar, weather icons, emoticons, export
// and import, the labels picker, and a document written with all of them
// found again through the global search. One program per test, each with
// one web engine.
#include "gtd/GtdPageProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"

#include "core/Bundle.h"
#include "core/GlobalSearch.h"
#include "core/LabelStore.h"
#include "core/TCustomerData.h"
#include "documents/DocumentStore.h"
#include "documents/Documents.h"
#include "documents/EditorMarkup.h"
#include "documents/HtmlCommandSet.h"
#include "documents/TEditCommander.h"
#include "documents/TForm10.h"
#include "documents/TInsertTable.h"
#include "documents/TMyHtmlEdit.h"
#include "documents/Tfrmface.h"
#include "documents/Tfrmgetdatetohtml.h"
#include "documents/Tfrmhtmledit.h"
#include "documents/Tfrminserturl.h"
#include "platform/AppDir.h"
#include "platform/DocConverter.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "shell/SearchResultModel.h"
#include "shell/TForm6.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

const bool kShareGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString picture(const QString& path, const QColor& colour, int width)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(width, 12, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path);
    return path;
}

} // namespace

class TestEditorCommands : public QObject, public GtdPageProgram {
    Q_OBJECT

    QTemporaryDir outside_;
    std::unique_ptr<WhenShown<QFileDialog>> fileAnswer_;

    Tfrmhtmledit* newFromMenu()
    {
        const int before = Tfrmhtmledit::openEditors().size();
        QAction* a = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        if (!a || !a->isVisible()) return nullptr;
        a->trigger();
        const QList<Tfrmhtmledit*> open = Tfrmhtmledit::openEditors();
        if (open.size() != before + 1) return nullptr;
        Tfrmhtmledit* e = open.last();
        if (!e->HtmlEdit1->waitLoaded()) return nullptr;
        e->SetModified(false);
        return e;
    }
    static QVariant js(Tfrmhtmledit* e, const QString& script) { return e->HtmlEdit1->evaluate(script); }
    static QString body(Tfrmhtmledit* e) { return js(e, QStringLiteral("document.body.innerHTML")).toString(); }
    static void write(Tfrmhtmledit* e, const QString& text)
    {
        e->HtmlEdit1->Commander->ExecCommand(QStringLiteral("insertText"), text);
    }
    // Selects the text of the body's first element, or the contents of the
    // node a script expression gives.
    static void select(Tfrmhtmledit* e, const QString& node = QStringLiteral("document.body"))
    {
        js(e, QStringLiteral("(function(){var n=%1;var r=document.createRange();r.selectNodeContents(n);"
                             "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                  .arg(node));
    }
    static void caretIn(Tfrmhtmledit* e, const QString& node)
    {
        js(e, QStringLiteral("(function(){var n=%1;var r=document.createRange();r.selectNodeContents(n);r.collapse(true);"
                             "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                  .arg(node));
    }
    // Clicks a toolbar command as the user does.
    static void click(QToolBar* bar, QAction* a)
    {
        QVERIFY(a && a->isVisible());
        QWidget* w = bar->widgetForAction(a);
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // The next file dialog picks path.
    void answerFile(const QString& path)
    {
        fileAnswer_ = std::make_unique<WhenShown<QFileDialog>>([path](QFileDialog* d) {
            d->selectFile(path);
            d->accept();
        });
    }
    static QAction* item(QMenu* menu, const QString& objectName)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == objectName) return a;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("docs"), QSize(1000, 700),
                     [] { InstallModules(); });
        IniFile ini(ConfigIniPath());
        ini.writeBool(QStringLiteral("DForm"), QStringLiteral("ShowHintDlg"), true);
        main_->show();
    }
    void cleanup()
    {
        fileAnswer_.reset();
        if (Tfrmface* f = Tfrmface::existing()) delete f;
        for (Tfrmhtmledit* e : Tfrmhtmledit::openEditors()) {
            e->discardWork();
            delete e;
        }
        DocConverter::setFakeForTests({});
        Shell::setHandler({});
        stopProgram();
    }

    void formattingAndBackground()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->Commands;
        write(e, QStringLiteral("格式"));
        select(e);
        click(e->SpTBXToolbar2, c->action(QStringLiteral("bold")));
        QVERIFY(e->Modified);
        QVERIFY2(body(e).contains(QStringLiteral("<b>格式</b>")), qPrintable(body(e)));

        // Size "4 (14pt)" sends FontSize 4.
        e->SetModified(false);
        c->fontsize->setCurrentIndex(3);
        Q_EMIT c->fontsize->activated(3);
        QCOMPARE(c->fontsize->currentText(), QStringLiteral("4 (14pt)"));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('font[size]').getAttribute('size')")).toString(), QStringLiteral("4"));
        QVERIFY(e->Modified);

        // The colour button without a choice: the window text colour first,
        // then the last colour chosen.
        const auto textStyle = [e](const char* property) {
            return js(e, QStringLiteral("(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
                                        "var n;while((n=w.nextNode()))if(n.data.indexOf('格式')>=0)break;"
                                        "var el=n?n.parentElement:null,v='';while(el){v=getComputedStyle(el)[%1];"
                                        "if(v!=='rgba(0, 0, 0, 0)')break;el=el.parentElement;}return v;})()")
                                .arg(TMyHtmlEdit::quoted(QLatin1String(property))))
                .toString();
        };
        const auto rgb = [](const QColor& c) {
            return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
        };
        QCOMPARE(c->FontColour, e->palette().color(QPalette::WindowText));
        select(e);
        c->SetForeColor(Qt::blue);
        QCOMPARE(textStyle("color"), rgb(Qt::blue));
        select(e);
        QTest::mouseClick(c->subColor, Qt::LeftButton, {}, QPoint(5, c->subColor->height() / 2));
        QCOMPARE(textStyle("color"), rgb(e->palette().color(QPalette::WindowText)));
        QAction* red = nullptr;
        for (QAction* a : c->subColor->menu()->actions())
            if (a->data().value<QColor>() == QColor(255, 0, 0)) red = a;
        QVERIFY(red);
        red->trigger();
        QCOMPARE(c->FontColour, QColor(255, 0, 0));
        QCOMPARE(c->subColor->property("stripColour").value<QColor>(), QColor(255, 0, 0));
        const QImage strip = c->subColor->icon().pixmap(16, 16).toImage();
        QCOMPARE(strip.pixelColor(8, 14), QColor(255, 0, 0));
        select(e);
        c->SetForeColor(Qt::blue);
        select(e);
        QTest::mouseClick(c->subColor, Qt::LeftButton, {}, QPoint(5, c->subColor->height() / 2));
        QCOMPARE(textStyle("color"), rgb(QColor(255, 0, 0)));
        // 自动 applies the button text colour and keeps the last colour.
        select(e);
        c->subColor->menu()->actions().first()->trigger();
        QCOMPARE(textStyle("color"), rgb(e->palette().color(QPalette::ButtonText)));
        QCOMPARE(c->FontColour, QColor(255, 0, 0));

        // 字体背景色: white by default, the palette choice remembered.
        QCOMPARE(c->HighlightColour, QColor(Qt::white));
        select(e);
        for (QAction* a : c->SpTBXSubmenuItem5->menu()->actions())
            if (a->data().value<QColor>() == QColor(255, 255, 0)) a->trigger();
        QCOMPARE(c->HighlightColour, QColor(255, 255, 0));
        QCOMPARE(textStyle("backgroundColor"), rgb(QColor(255, 255, 0)));

        // Page background: colour, default, picture, none.
        QMenu* bg = c->SpTBXSubmenuItem6->menu();
        QMenu* colours = bg->findChild<QMenu*>(QStringLiteral("backgroundColourMenu"));
        QVERIFY(colours);
        e->SetModified(false);
        for (QAction* a : colours->actions())
            if (a->data().value<QColor>() == QColor(255, 128, 0)) a->trigger();
        QCOMPARE(e->HtmlEdit1->bodyAttribute(QStringLiteral("bgcolor")), QStringLiteral("#FF8000"));
        QVERIFY(e->Modified);
        item(colours, QStringLiteral("backgroundDefault"))->trigger();
        QCOMPARE(js(e, QStringLiteral("document.body.getAttribute('bgcolor')")).toString(), QString());
        const QString sky = AppDir() + QStringLiteral("res/backgroundimg/sky.jpg");
        QVERIFY(QFileInfo::exists(sky)); // copied out on first use
        answerFile(sky);
        item(bg, QStringLiteral("backgroundImage"))->trigger();
        QCOMPARE(e->HtmlEdit1->bodyAttribute(QStringLiteral("background")), sky);
        item(bg, QStringLiteral("clearBackgroundImage"))->trigger();
        QCOMPARE(e->HtmlEdit1->bodyAttribute(QStringLiteral("background")), QString());

        // Alignment and lists through the editing toolbar.
        select(e);
        click(e->SpTBXToolbar3, c->action(QStringLiteral("justifyCenter")));
        click(e->SpTBXToolbar3, c->action(QStringLiteral("orderedList")));
        QVERIFY2(body(e).contains(QStringLiteral("<ol>")), qPrintable(body(e)));
        QVERIFY2(body(e).contains(QStringLiteral("center")), qPrintable(body(e)));
    }

    void tablesAndTheirCommands()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->Commands;
        {
            WhenShown<TInsertTable> answer([](TInsertTable* d) {
                d->SpinEdit1->setValue(3);
                d->SpinEdit2->setValue(2);
                d->SpinEdit3->setValue(1);
                d->SpinEdit4->setValue(100);
                d->accept();
            });
            click(e->SpTBXToolbar2, c->action(QStringLiteral("insertTable")));
            QVERIFY(answer.fired());
        }
        QVERIFY(e->Modified);
        const auto shape = [e] {
            return js(e, QStringLiteral("(function(){var t=document.querySelector('table');if(!t)return '';var o=[];"
                                        "for(var i=0;i<t.rows.length;i++){var r=[];for(var j=0;j<t.rows[i].cells.length;j++)"
                                        "r.push(t.rows[i].cells[j].colSpan);o.push(r.join(','));}return o.join('|');})()"))
                .toString();
        };
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1"));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('table').getAttribute('width')")).toString(), QStringLiteral("100%"));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('table').getAttribute('bordercolor')")).toString(),
                 QStringLiteral("#000000"));

        // The table commands of the right-click menu, on the cell at the caret.
        QMenu* popup = e->TBPopupMenu1;
        const auto run = [popup](const char* caption) {
            QAction* a = menuAction(popup, QString::fromUtf8(caption));
            QVERIFY2(a, caption);
            a->trigger();
        };
        caretIn(e, QStringLiteral("document.querySelector('td')"));
        run("插入行");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1|1,1"));
        run("插入列");
        QCOMPARE(shape(), QStringLiteral("1,1,1|1,1,1|1,1,1|1,1,1"));
        // Merging the cells of a row the selection touches; splitting back.
        js(e, QStringLiteral("(function(){var c=document.querySelector('tr').cells;var r=document.createRange();"
                             "r.setStart(c[0],0);r.setEnd(c[1],1);var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
        run("合并单元格");
        QCOMPARE(shape(), QStringLiteral("2,1|1,1,1|1,1,1|1,1,1"));
        caretIn(e, QStringLiteral("document.querySelector('td')"));
        run("拆分单元格");
        QCOMPARE(shape(), QStringLiteral("1,1,1|1,1,1|1,1,1|1,1,1"));
        run("删除列");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1|1,1"));
        run("删除行");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1"));
        caretIn(e, QStringLiteral("document.querySelector('td')"));
        run("删除单元格");
        QCOMPARE(shape(), QStringLiteral("1|1,1|1,1"));
        run("插入单元格");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1"));
        // Outside a table they do nothing.
        caretIn(e, QStringLiteral("document.body.lastChild"));
        const QString before = body(e);
        run("插入行");
        QCOMPARE(body(e), before);
        // Cancelled: nothing pasted.
        {
            WhenShown<TInsertTable> answer([](TInsertTable* d) { d->reject(); });
            e->SetModified(false);
            c->action(QStringLiteral("insertTable"))->trigger();
        }
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('table').length")).toInt(), 1);
        QVERIFY(!e->Modified);
    }

    void linksPicturesMediaDatesAndTime()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->Commands;
        const auto link = [e, c](const QString& address, const QString& text) {
            WhenShown<Tfrminserturl> answer([&](Tfrminserturl* d) {
                d->Edit1->setText(address);
                d->Edit2->setText(text);
                d->accept();
            });
            click(e->SpTBXToolbar3, c->action(QStringLiteral("link")));
        };
        const QString odd = QStringLiteral("http://a.cn/?q=\"1\"<b>");
        link(odd, QString());
        QCOMPARE(js(e, QStringLiteral("document.querySelector('a').getAttribute('href')")).toString(), odd);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('a').textContent")).toString(), odd);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('a').getAttribute('target')")).toString(), QStringLiteral("_blank"));
        link(QStringLiteral("  "), QStringLiteral("无址"));
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('a').length")).toInt(), 1);
        QVERIFY(!body(e).contains(QStringLiteral("无址")));

        // 图片: the file's full path, a quote in it kept.
        const QString pic = picture(outside_.path() + QStringLiteral("/q\"p/a.png"), Qt::red, 17);
        answerFile(pic);
        click(e->SpTBXToolbar3, c->action(QStringLiteral("picture")));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), pic);

        // 插入音乐: the EMBED tag with the chosen file.
        const QString tune = AppDir() + QStringLiteral("res/sound/小曲.wav");
        QVERIFY(QFileInfo::exists(tune));
        answerFile(tune);
        click(e->SpTBXToolbar3, c->action(QStringLiteral("music")));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('embed').getAttribute('src')")).toString(), tune);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('embed').getAttribute('width')")).toString(), QStringLiteral("180"));
        // Video and Flash through the 插入 menu of the right-click menu.
        const QString flash = AppDir() + QStringLiteral("res/flash/空白.swf");
        answerFile(flash);
        menuAction(e->TBPopupMenu1, QStringLiteral("Flash"))->trigger();
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('embed')[1].getAttribute('src')")).toString(), flash);
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('embed')[1].getAttribute('width')")).toString(),
                 QStringLiteral("300"));

        // 插入日期: the chosen format.
        {
            WhenShown<Tfrmgetdatetohtml> answer([](Tfrmgetdatetohtml* d) {
                d->ListBox1->setCurrentRow(1);
                d->okButton->click();
            });
            e->SetModified(false);
            click(e->SpTBXToolbar2, c->action(QStringLiteral("insertDate")));
            QVERIFY(answer.fired());
        }
        QVERIFY(body(e).contains(QStringLiteral("2026年3月5日")));
        QVERIFY(e->Modified);
        // The hidden 插入时间 and 分割线.
        c->action(QStringLiteral("insertTime"))->trigger();
        QVERIFY(body(e).contains(QLocale::system().toString(QTime(10, 0), QLocale::ShortFormat)));
        c->action(QStringLiteral("insertRule"))->trigger();
        QVERIFY(body(e).contains(QStringLiteral("<hr>")));
    }

    void findBar()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->Commands;
        write(e, QStringLiteral("海鸥飞过海面"));
        QVERIFY(c->findBar->isHidden());
        click(e->SpTBXToolbar2, c->action(QStringLiteral("find")));
        QVERIFY(c->findBar->isVisible());
        auto* status = c->findBar->findChild<QLabel*>(QStringLiteral("findStatus"));
        c->findEdit->setText(QStringLiteral("海面"));
        QTest::keyClick(c->findEdit, Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(status->text(), QString());
        c->findEdit->setText(QStringLiteral("山川"));
        c->findBar->findChild<QPushButton*>(QStringLiteral("findNext"))->click();
        QTRY_COMPARE(status->text(), QStringLiteral("找不到"));
        c->findEdit->setText(QStringLiteral("海"));
        c->findBar->findChild<QPushButton*>(QStringLiteral("findPrevious"))->click();
        QTRY_COMPARE(status->text(), QString());
        c->findBar->findChild<QPushButton*>(QStringLiteral("findClose"))->click();
        QVERIFY(c->findBar->isHidden());
    }

    void weatherIcons()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->Commands;
        // The drawn icons are there from the first use.
        QVERIFY(c->WeatherIcons.contains(QStringLiteral("晴.gif")));
        const QString folder = AppDir() + QStringLiteral("res/WeatherIcons/");
        QDir(folder).removeRecursively();
        picture(folder + QStringLiteral("晴.天.gif"), Qt::yellow, 8);
        picture(folder + QStringLiteral("雨.png"), Qt::blue, 9);
        writeFile(folder + QStringLiteral("说明.txt"), "x");
        item(c->WeatherSubmenu, QStringLiteral("weatherRefresh"))->trigger();
        QTRY_COMPARE(c->WeatherIcons, (QStringList{QStringLiteral("晴.天.gif"), QStringLiteral("雨.png")}));
        QStringList captions;
        for (QAction* a : c->WeatherSubmenu->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{QStringLiteral("晴.天"), QStringLiteral("雨"), QStringLiteral("-"),
                                        QStringLiteral("图标管理..."), QStringLiteral("刷新菜单")}));
        QUrl opened;
        Shell::setHandler([&](const QUrl& u) {
            opened = u;
            return true;
        });
        item(c->WeatherSubmenu, QStringLiteral("weatherManage"))->trigger();
        QCOMPARE(opened, QUrl::fromLocalFile(folder));

        menuAction(c->WeatherSubmenu, QStringLiteral("雨"))->trigger();
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), folder + QStringLiteral("雨.png"));
        // A file removed before the click.
        QFile::remove(folder + QStringLiteral("晴.天.gif"));
        boxes_->clear();
        menuAction(c->WeatherSubmenu, QStringLiteral("晴.天"))->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("资源文件已经不存在！"));
        QCOMPARE(js(e, QStringLiteral("document.images.length")).toInt(), 1);
        // An empty folder: only the two commands.
        QDir(folder).removeRecursively();
        item(c->WeatherSubmenu, QStringLiteral("weatherRefresh"))->trigger();
        QTRY_COMPARE(c->WeatherSubmenu->actions().size(), 2);
    }

    void emoticonsFromThePicker()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        e->SetModified(false);
        QCursor::setPos(QPoint(300, 200));
        click(e->SpTBXToolbar3, e->Commands->action(QStringLiteral("emoticons")));
        Tfrmface* face = Tfrmface::existing();
        QVERIFY(face && face->isVisible());
        QCOMPARE(face->TargetEditor.data(), e->Commands);
        QVERIFY(face->Emoticons.size() >= 30); // the drawn faces
        QWidget* grid = face->StringGrid1;
        QMouseEvent move(QEvent::MouseMove, QPoint(35, 5), grid->mapToGlobal(QPoint(35, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        QVERIFY(face->imgpanel->isVisible());
        const QString chosen = face->CurrentEmoticon;
        QCOMPARE(chosen, face->Emoticons.at(1));
        QPointer<Tfrmface> guard(face);
        QTest::mouseClick(face->Image1, Qt::LeftButton);
        QTRY_VERIFY(!guard);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), chosen);
        QVERIFY(e->Modified);
    }

    void exportAndImport()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        write(e, QStringLiteral("导出的页"));
        const QString base = outside_.path() + QStringLiteral("/out/page");
        QDir().mkpath(QFileInfo(base).absolutePath());
        answerFile(base);
        menuAction(e->TBPopupMenu1, QStringLiteral("另存为HTML"))->trigger();
        const QByteArray written = readFile(base + QStringLiteral(".htm"));
        QVERIFY(Gbk::decode(written).contains(QStringLiteral("导出的页")));
        QVERIFY(written.contains("charset=GB2312"));
        // Existing: asked; No keeps the file, Yes writes it.
        write(e, QStringLiteral("又一段"));
        boxes_->clear();
        boxes_->queue(QMessageBox::No);
        answerFile(base + QStringLiteral(".htm"));
        menuAction(e->TBPopupMenu1, QStringLiteral("另存为HTML"))->trigger();
        QCOMPARE(boxes_->last(), QStringLiteral("文件已经存在是否覆盖？"));
        QCOMPARE(readFile(base + QStringLiteral(".htm")), written);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(e->Commands->ExportHtmlTo(base + QStringLiteral(".htm")));
        QVERIFY(Gbk::decode(readFile(base + QStringLiteral(".htm"))).contains(QStringLiteral("又一段")));
        QVERIFY(e->Commands->ExportHtmlTo(base + QStringLiteral("2.HTML")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("2.HTML")));

        // Import HTML: Word's VML pictures shown, relative pictures absolute.
        const QString page = outside_.path() + QStringLiteral("/in/imp.htm");
        picture(outside_.path() + QStringLiteral("/in/imp_files/p.png"), Qt::green, 23);
        writeFile(page, Gbk::encode(QStringLiteral("<html><head><title>x</title></head><body><p>导入正文</p>\r\n"
                                                   "<v:imagedata src=\"imp_files/p.png\"></v:imagedata></body></html>")));
        e->SetModified(false);
        answerFile(page);
        QAction* importHtml = menuAction(e->TBPopupMenu1, QStringLiteral("html"));
        QVERIFY(importHtml);
        importHtml->trigger();
        QVERIFY2(body(e).contains(QStringLiteral("导入正文")), qPrintable(body(e)));
        QVERIFY(!body(e).contains(QStringLiteral("v:imagedata")));
        QCOMPARE(js(e, QStringLiteral("document.images[0].getAttribute('src')")).toString(),
                 outside_.path() + QStringLiteral("/in/imp_files/p.png"));
        QVERIFY(e->Modified);
        // Saved: the imported picture is packed.
        e->dytitle->setText(QStringLiteral("导入"));
        QVERIFY(e->SaveDocument(0));
        QVERIFY(Gbk::decode(Db().scalar(QStringLiteral("select filemsg from dydoc where id=?"), {e->DocId}).toByteArray())
                    .contains(QStringLiteral("template.files\\p.png")));

        // Word import: offered only with a converter; its page pasted.
        QAction* word = menuAction(e->TBPopupMenu1, QStringLiteral("doc、rtf"));
        QVERIFY(word);
        Q_EMIT e->Commands->importMenu->aboutToShow();
        QCOMPARE(word->isVisible(), DocConverter::available());
        QString convertedIn;
        DocConverter::setFakeForTests([&](const QString& source, const QString& outDir, QString*) {
            convertedIn = outDir;
            writeFile(outDir + QStringLiteral("/w.html"),
                      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>来自Word😀</p></body></html>").toUtf8());
            Q_UNUSED(source);
            return outDir + QStringLiteral("/w.html");
        });
        Q_EMIT e->Commands->importMenu->aboutToShow();
        QVERIFY(word->isVisible());
        const QString doc = outside_.path() + QStringLiteral("/in/a.docx");
        writeFile(doc, "PK");
        answerFile(doc);
        word->trigger();
        QVERIFY2(body(e).contains(QStringLiteral("来自Word😀")), qPrintable(body(e)));
        QVERIFY(convertedIn.startsWith(e->workingFolder()));
        // A failing converter says why and pastes nothing.
        DocConverter::setFakeForTests([](const QString&, const QString&, QString* error) {
            *error = QStringLiteral("无法转换该文件。");
            return QString();
        });
        boxes_->clear();
        const QString before = body(e);
        e->Commands->ImportWordFile(doc);
        QCOMPARE(boxes_->last(), QStringLiteral("无法转换该文件。"));
        QCOMPARE(body(e), before);
    }

    // 操作 › 新建文章, 加粗 on typed text, 插入日期, 表情, 标签 with a new
    // label, 保存并关闭; the global search opens it with all of it.
    void endToEnd()
    {
        Tfrmhtmledit* e = newFromMenu();
        QVERIFY(e);
        e->dytitle->setText(QStringLiteral("周末"));
        write(e, QStringLiteral("阳光明媚"));
        select(e);
        click(e->SpTBXToolbar2, e->Commands->action(QStringLiteral("bold")));
        caretIn(e, QStringLiteral("document.body.lastChild"));
        js(e, QStringLiteral("getSelection().collapseToEnd()"));
        {
            WhenShown<Tfrmgetdatetohtml> answer([](Tfrmgetdatetohtml* d) {
                d->ListBox1->setCurrentRow(2);
                d->okButton->click();
            });
            click(e->SpTBXToolbar2, e->Commands->action(QStringLiteral("insertDate")));
        }
        click(e->SpTBXToolbar3, e->Commands->action(QStringLiteral("emoticons")));
        Tfrmface* face = Tfrmface::existing();
        QVERIFY(face);
        QMouseEvent move(QEvent::MouseMove, QPoint(5, 5), QPoint(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(face->StringGrid1, &move);
        const QString emoticon = face->CurrentEmoticon;
        QTest::mouseClick(face->Image1, Qt::LeftButton);
        {
            WhenShown<TForm10> answer([](TForm10* d) {
                QTest::mouseClick(d->newButton, Qt::LeftButton);
                QLineEdit* editor = nullptr;
                for (QLineEdit* l : d->ListView1->viewport()->findChildren<QLineEdit*>())
                    if (l->isVisible()) editor = l;
                QVERIFY(editor);
                editor->selectAll();
                editor->insert(QStringLiteral("旅行"));
                QTest::keyClick(editor, Qt::Key_Return);
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                d->CheckLabels(QStringLiteral("旅行"));
                d->okButton->click();
            });
            QTest::mouseClick(e->Button1, Qt::LeftButton);
            QVERIFY(answer.fired());
        }
        QCOMPARE(e->Edit1->currentText(), QStringLiteral("旅行 "));
        QPointer<Tfrmhtmledit> guard(e);
        e->saveitem1->trigger();
        QTRY_VERIFY(!guard);

        const qint64 id = Db().scalar(QStringLiteral("select max(id) from dydoc")).toLongLong();
        QVERIFY(id > 0);
        QList<LabelStore::Label> labels = LabelStore(Db(), LabelStore::Family::Documents).labels();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].name, QStringLiteral("旅行"));
        QCOMPARE(labels[0].usage, 1);

        menuAction(main_->operationMenu(), QStringLiteral("综合搜索"))->trigger();
        TForm6* search = TForm6::shared();
        QVERIFY(search);
        search->kindBox(SearchKind::Document)->setChecked(true);
        search->Edit1->setText(QStringLiteral("周末"));
        search->Button1->click();
        QTRY_VERIFY(search->results()->rowCount() >= 1);
        search->ListView1->selectRow(0);
        search->ListView1DblClick();
        Tfrmhtmledit* opened = Tfrmhtmledit::findEditor(id);
        QVERIFY(opened);
        QVERIFY(opened->HtmlEdit1->waitLoaded());
        const QString html = body(opened);
        QVERIFY2(html.contains(QStringLiteral("<b>阳光明媚</b>")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("2026年3月5日星期四")), qPrintable(html));
        QCOMPARE(js(opened, QStringLiteral("document.images[0].getAttribute('src')")).toString(),
                 QStringLiteral("template.files\\") + QFileInfo(emoticon).fileName());
        QTRY_VERIFY(js(opened, QStringLiteral("document.images[0].complete&&document.images[0].naturalWidth")).toInt() > 0);
        QCOMPARE(opened->Edit1->currentText(), QStringLiteral("旅行 "));
        search->close();
    }
};

QM_TEST_MAIN(TestEditorCommands)
#include "tst_editorcommands.moc"
