// The article editor's commands in the real program, reached from 操作 ›
// 新建文章 and driven through the editor's toolbars, menus and dialogs:
// formatting, page background, tables and the table commands, links,
// pictures, media, dates and the find bar. One program per test, each with
// one web engine.
#include "documents/EditorProgram.h"
#include "support/TestMain.h"

// Runs the editor's commands one after another and reads each result back from the page, through
// js(), body() or bodyAttribute(), and from the widgets' own state. Each test makes its document
// with newFromMenu() between the start and stop of the program, so nothing passes from test to
// test. Within a test the steps build on each other: the caret, the remembered colours and the
// table left by one step are the starting point of the next. Answers to dialogs are set up before
// the command that opens them. The modified flag is cleared before certain steps, so that a later
// check of it speaks for those steps alone.
class TestEditorCommands : public QObject, public EditorProgram {
    Q_OBJECT

private Q_SLOTS:
    void init() { startEditorProgram(); }
    void cleanup() { stopEditorProgram(); }

    // All steps work on the one text 格式, selected again before most commands. The colour checks
    // follow c->fontColour from step to step, so moving one changes what the next click of the
    // button applies.
    void formattingAndBackground()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->commands;
        write(e, QStringLiteral("格式"));
        select(e);
        click(e->formatBar, c->action(QStringLiteral("bold")));
        QVERIFY(e->modified);
        QVERIFY2(body(e).contains(QStringLiteral("<b>格式</b>")), qPrintable(body(e)));

        // Size "4 (14pt)" sends FontSize 4.
        e->setModified(false);
        // Setting the index from code does not send activated, which Qt keeps for a choice by the
        // user, so the signal is emitted by hand. Indexes count from 0: 3 is the fourth entry,
        // size 4.
        c->fontsize->setCurrentIndex(3);
        Q_EMIT c->fontsize->activated(3);
        QCOMPARE(c->fontsize->currentText(), QStringLiteral("4 (14pt)"));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('font[size]').getAttribute('size')")).toString(), QStringLiteral("4"));
        QVERIFY(e->modified);

        // The colour button without a choice: the window text colour first,
        // then the last colour chosen.
        const auto textStyle = [e](const char* property) {
            // Finds the first text node holding 格式, then climbs from its parent for as long as the
            // computed value is fully transparent. Background colours are not inherited, so the
            // innermost element can report transparent while an outer one paints the colour. An
            // opaque text colour ends the climb at the first element. Without a matching node the
            // result is an empty string.
            return js(e, QStringLiteral("(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
                                        "var n;while((n=w.nextNode()))if(n.data.indexOf('格式')>=0)break;"
                                        "var el=n?n.parentElement:null,v='';while(el){v=getComputedStyle(el)[%1];"
                                        "if(v!=='rgba(0, 0, 0, 0)')break;el=el.parentElement;}return v;})()")
                                .arg(HtmlEditControl::quoted(QLatin1String(property))))
                .toString();
        };
        // Writes a colour the way getComputedStyle reports an opaque one, spaces included:
        // QColor(255, 0, 0) becomes "rgb(255, 0, 0)".
        const auto rgb = [](const QColor& c) {
            return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
        };
        QCOMPARE(c->fontColour, e->palette().color(QPalette::WindowText));
        select(e);
        // Painting blue first means the click below has to change something to pass. It also shows
        // that setForeColor leaves the remembered colour alone, since the click applies the window
        // text colour and not blue.
        c->setForeColor(Qt::blue);
        QCOMPARE(textStyle("color"), rgb(Qt::blue));
        select(e);
        // The point lies near the left edge, away from the side where a button with a menu has its
        // arrow, so the click applies the remembered colour.
        QTest::mouseClick(c->subColor, Qt::LeftButton, {}, QPoint(5, c->subColor->height() / 2));
        QCOMPARE(textStyle("color"), rgb(e->palette().color(QPalette::WindowText)));
        QAction* red = nullptr;
        // Entries are matched by the colour in their data, not by caption. With no red entry the
        // pointer stays null and the check after the loop ends the test before it is used.
        for (QAction* a : c->subColor->menu()->actions())
            if (a->data().value<QColor>() == QColor(255, 0, 0)) red = a;
        QVERIFY(red);
        red->trigger();
        QCOMPARE(c->fontColour, QColor(255, 0, 0));
        QCOMPARE(c->subColor->property("stripColour").value<QColor>(), QColor(255, 0, 0));
        // The stripe is also checked as drawn: in a 16 by 16 image, (8, 14) is about halfway
        // across and in the last row but one.
        const QImage strip = c->subColor->icon().pixmap(16, 16).toImage();
        QCOMPARE(strip.pixelColor(8, 14), QColor(255, 0, 0));
        select(e);
        // Blue again, so that the red found afterwards can only come from the button's click.
        c->setForeColor(Qt::blue);
        select(e);
        QTest::mouseClick(c->subColor, Qt::LeftButton, {}, QPoint(5, c->subColor->height() / 2));
        QCOMPARE(textStyle("color"), rgb(QColor(255, 0, 0)));
        // 自动 applies the button text colour and keeps the last colour.
        select(e);
        // Taken by position, so 自动 has to stay the menu's first entry.
        c->subColor->menu()->actions().first()->trigger();
        QCOMPARE(textStyle("color"), rgb(e->palette().color(QPalette::ButtonText)));
        QCOMPARE(c->fontColour, QColor(255, 0, 0));

        // 字体背景色: white by default, the palette choice remembered.
        QCOMPARE(c->highlightColour, QColor(Qt::white));
        select(e);
        // If no entry carried yellow, nothing would be triggered and the next comparison would
        // fail, the remembered colour still being white.
        for (QAction* a : c->highlightButton->menu()->actions())
            if (a->data().value<QColor>() == QColor(255, 255, 0)) a->trigger();
        QCOMPARE(c->highlightColour, QColor(255, 255, 0));
        QCOMPARE(textStyle("backgroundColor"), rgb(QColor(255, 255, 0)));

        // Page background: colour, default, picture, none.
        QMenu* bg = c->pageColourButton->menu();
        QMenu* colours = bg->findChild<QMenu*>(QStringLiteral("backgroundColourMenu"));
        QVERIFY(colours);
        e->setModified(false);
        for (QAction* a : colours->actions())
            if (a->data().value<QColor>() == QColor(255, 128, 0)) a->trigger();
        // The attribute is compared as upper-case hex: 255, 128, 0 gives FF, 80, 00.
        QCOMPARE(e->htmlEdit->bodyAttribute(QStringLiteral("bgcolor")), QStringLiteral("#FF8000"));
        QVERIFY(e->modified);
        item(colours, QStringLiteral("backgroundDefault"))->trigger();
        QCOMPARE(js(e, QStringLiteral("document.body.getAttribute('bgcolor')")).toString(), QString());
        const QString sky = AppDir() + QStringLiteral("res/backgroundimg/sky.jpg");
        QVERIFY(QFileInfo::exists(sky)); // copied out on first use
        // Has to come before the trigger, because the command asks for its file while it runs and
        // the attribute is read straight afterwards.
        answerFile(sky);
        item(bg, QStringLiteral("backgroundImage"))->trigger();
        QCOMPARE(e->htmlEdit->bodyAttribute(QStringLiteral("background")), sky);
        item(bg, QStringLiteral("clearBackgroundImage"))->trigger();
        QCOMPARE(e->htmlEdit->bodyAttribute(QStringLiteral("background")), QString());

        // Alignment and lists through the editing toolbar.
        select(e);
        click(e->editBar, c->action(QStringLiteral("justifyCenter")));
        click(e->editBar, c->action(QStringLiteral("orderedList")));
        QVERIFY2(body(e).contains(QStringLiteral("<ol>")), qPrintable(body(e)));
        // Looks for the word alone, so it holds whether the engine writes an align attribute or a
        // text-align style.
        QVERIFY2(body(e).contains(QStringLiteral("center")), qPrintable(body(e)));
    }

    // Follows one table, 3 rows by 2 columns at first, through the commands. Each expected shape
    // is the previous one changed by a single command, so a step cannot be moved or dropped
    // without reworking those after it.
    void tablesAndTheirCommands()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->commands;
        {
            WhenShown<InsertTableDialog> answer([](InsertTableDialog* d) {
                d->rowsEdit->setValue(3);
                d->columnsEdit->setValue(2);
                d->borderEdit->setValue(1);
                d->widthEdit->setValue(100);
                d->accept();
            });
            click(e->formatBar, c->action(QStringLiteral("insertTable")));
            // Stops here if no dialog came up, instead of failing later on a missing table.
            QVERIFY(answer.fired());
        }
        QVERIFY(e->modified);
        // Describes the first table as text: rows parted by |, and in each row the colSpan of
        // every cell. A 2 therefore marks two merged columns: "2,1|1,1,1" is a row with a merged
        // pair and one cell, then a row of three. Without a table it is empty.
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
        QMenu* popup = e->editorMenu;
        // A failed check in here returns from the lambda only: the test counts as failed, but its
        // next steps still run.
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
        // The range runs from the start of cell 0 to offset 1 in cell 1, so cell 1 must have a
        // child node for setEnd to accept it. The third cell is not touched and stays apart, hence
        // 2,1.
        run("合并单元格");
        QCOMPARE(shape(), QStringLiteral("2,1|1,1,1|1,1,1|1,1,1"));
        // The selection spanned two cells before the merge, so the caret is put into the merged
        // cell for the split to act on.
        caretIn(e, QStringLiteral("document.querySelector('td')"));
        run("拆分单元格");
        QCOMPARE(shape(), QStringLiteral("1,1,1|1,1,1|1,1,1|1,1,1"));
        run("删除列");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1|1,1"));
        run("删除行");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1"));
        // The row deletion can take the caret's cell with it, so the caret is placed in the new
        // first cell.
        caretIn(e, QStringLiteral("document.querySelector('td')"));
        run("删除单元格");
        QCOMPARE(shape(), QStringLiteral("1|1,1|1,1"));
        // No caret placement in between: the deletion has to leave the caret in the shortened
        // first row, or the new cell would not bring 1 back to 1,1.
        run("插入单元格");
        QCOMPARE(shape(), QStringLiteral("1,1|1,1|1,1"));
        // Outside a table they do nothing.
        caretIn(e, QStringLiteral("document.body.lastChild"));
        // The caret is outside only as long as the page keeps a node after the table; otherwise
        // the body's last child would be the table itself.
        const QString before = body(e);
        run("插入行");
        QCOMPARE(body(e), before);
        // Cancelled: nothing pasted.
        {
            WhenShown<InsertTableDialog> answer([](InsertTableDialog* d) { d->reject(); });
            e->setModified(false);
            c->action(QStringLiteral("insertTable"))->trigger();
        }
        // The one table is the one made at the start of the test.
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('table').length")).toInt(), 1);
        QVERIFY(!e->modified);
    }

    // After 插入表格 the caret stands at the start of the new table's first
    // cell, also below a table already there; typing goes into that cell.
    void insertedTableTakesTheCaret()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        // The page has the keys once clicked (the caret then in its body).
        e->activateWindow();
        // The web view passes its focus to an inner widget, and that one handles mouse and keys;
        // the view itself is the fallback when there is no proxy.
        QWidget* keys = e->htmlEdit->focusProxy() ? e->htmlEdit->focusProxy() : e->htmlEdit;
        // The page runs in a process of its own and handles the click some time after it is sent,
        // so the test goes on only once the page has reported the mouseup.
        QVERIFY(sendToPage(e->htmlEdit, QStringLiteral("mouseup"),
                           [keys] { QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(1, 1)); }));
        // Makes 2 rows of 3 cells, which the cell count at the end relies on.
        const auto insert = [e] {
            WhenShown<InsertTableDialog> answer([](InsertTableDialog* d) {
                d->rowsEdit->setValue(2);
                d->columnsEdit->setValue(3);
                d->accept();
            });
            click(e->formatBar, e->commands->action(QStringLiteral("insertTable")));
            QVERIFY(answer.fired());
        };
        insert();
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('table').length")).toInt(), 1);
        QVERIFY(caretInside(e, QStringLiteral("document.querySelectorAll('table')[0].querySelector('td')")));
        caretIn(e, QStringLiteral("document.body.lastChild"));
        insert();
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('table').length")).toInt(), 2);
        // Index 1 is the new table because the caret stood below the first one, and
        // querySelectorAll answers in document order.
        const QString second = QStringLiteral("document.querySelectorAll('table')[1].querySelector('td')");
        QVERIFY(caretInside(e, second));
        QVERIFY(sendToPage(e->htmlEdit, QStringLiteral("keyup"), [keys] { QTest::keyClicks(keys, QStringLiteral("xy")); }));
        // Polled, as typed text reaches the page with a delay. Only the start is compared, since
        // the cell may hold filler behind the text.
        QTRY_VERIFY2(js(e, second + QStringLiteral(".textContent")).toString().startsWith(QStringLiteral("xy")), qPrintable(body(e)));
        const QStringList cells = js(e, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('td'),"
                                                       "function(c){return c.textContent;})"))
                                      .toStringList();
        // 2 tables of 2 by 3 cells make 12; exactly one of them may hold the typed text, so none
        // of it went astray into another cell.
        QCOMPARE(cells.size(), 12);
        QCOMPARE(cells.filter(QStringLiteral("xy")).size(), 1);
    }

    void linksPicturesMediaDatesAndTime()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->commands;
        const auto link = [e, c](const QString& address, const QString& text) {
            WhenShown<InsertLinkDialog> answer([&](InsertLinkDialog* d) {
                d->urlEdit->setText(address);
                d->textEdit->setText(text);
                d->accept();
            });
            click(e->editBar, c->action(QStringLiteral("link")));
        };
        // Quotes and an angle bracket would end the attribute or open a tag if pasted as they are,
        // so the address survives only if it is escaped. The empty text makes the address serve as
        // the link's text too.
        const QString odd = QStringLiteral("http://a.cn/?q=\"1\"<b>");
        link(odd, QString());
        QCOMPARE(js(e, QStringLiteral("document.querySelector('a').getAttribute('href')")).toString(), odd);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('a').textContent")).toString(), odd);
        QCOMPARE(js(e, QStringLiteral("document.querySelector('a').getAttribute('target')")).toString(), QStringLiteral("_blank"));
        // An address of blanks alone counts as none: no link is made and its text is not inserted
        // either, so the count stays at 1.
        link(QStringLiteral("  "), QStringLiteral("无址"));
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('a').length")).toInt(), 1);
        QVERIFY(!body(e).contains(QStringLiteral("无址")));

        // 图片: the file's full path, a quote in it kept.
        const QString pic = picture(outside_.path() + QStringLiteral("/q\"p/a.png"), Qt::red, 17);
        answerFile(pic);
        click(e->editBar, c->action(QStringLiteral("picture")));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('img').getAttribute('src')")).toString(), pic);

        // 插入音乐: the EMBED tag with the chosen file.
        const QString tune = AppDir() + QStringLiteral("res/sound/小曲.wav");
        QVERIFY(QFileInfo::exists(tune));
        answerFile(tune);
        click(e->editBar, c->action(QStringLiteral("music")));
        QCOMPARE(js(e, QStringLiteral("document.querySelector('embed').getAttribute('src')")).toString(), tune);
        // The width depends on the kind of media: 180 for music, 300 for Flash below.
        QCOMPARE(js(e, QStringLiteral("document.querySelector('embed').getAttribute('width')")).toString(), QStringLiteral("180"));
        // Video and Flash through the 插入 menu of the right-click menu.
        const QString flash = AppDir() + QStringLiteral("res/flash/空白.swf");
        answerFile(flash);
        menuAction(e->editorMenu, QStringLiteral("Flash"))->trigger();
        // Index 1, because the music's tag is still in the page and comes first.
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('embed')[1].getAttribute('src')")).toString(), flash);
        QCOMPARE(js(e, QStringLiteral("document.querySelectorAll('embed')[1].getAttribute('width')")).toString(),
                 QStringLiteral("300"));

        // 插入日期: the chosen format.
        {
            WhenShown<DateTextDialog> answer([](DateTextDialog* d) {
                // Rows count from 0, so this is the second format. The date expected below is a
                // fixed one, as is the 10:00 after it, so both need the program's clock to be set
                // to that moment.
                d->formatList->setCurrentRow(1);
                d->okButton->click();
            });
            e->setModified(false);
            click(e->formatBar, c->action(QStringLiteral("insertDate")));
            QVERIFY(answer.fired());
        }
        QVERIFY(body(e).contains(QStringLiteral("2026年3月5日")));
        QVERIFY(e->modified);
        // The hidden 插入时间 and 分割线.
        c->action(QStringLiteral("insertTime"))->trigger();
        // Built with the system locale's short format, since the written form of 10:00 differs
        // between machines.
        QVERIFY(body(e).contains(QLocale::system().toString(QTime(10, 0), QLocale::ShortFormat)));
        c->action(QStringLiteral("insertRule"))->trigger();
        QVERIFY(body(e).contains(QStringLiteral("<hr>")));
    }

    // The status label goes from empty to 找不到 and back to empty, and the order matters: the last
    // search can prove that a hit clears the message only because the miss came before it.
    void findBar()
    {
        ArticleEditor* e = newFromMenu();
        QVERIFY(e);
        HtmlCommandSet* c = e->commands;
        write(e, QStringLiteral("海鸥飞过海面"));
        QVERIFY(c->findBar->isHidden());
        click(e->formatBar, c->action(QStringLiteral("find")));
        QVERIFY(c->findBar->isVisible());
        auto* status = c->findBar->findChild<QLabel*>(QStringLiteral("findStatus"));
        c->findEdit->setText(QStringLiteral("海面"));
        QTest::keyClick(c->findEdit, Qt::Key_Return);
        // A fixed wait, because the label is empty before the search as well as after a hit.
        // Polling would pass at once, while this leaves time for a wrong 找不到 to appear.
        QTest::qWait(300);
        QCOMPARE(status->text(), QString());
        c->findEdit->setText(QStringLiteral("山川"));
        c->findBar->findChild<QPushButton*>(QStringLiteral("findNext"))->click();
        QTRY_COMPARE(status->text(), QStringLiteral("找不到"));
        c->findEdit->setText(QStringLiteral("海"));
        c->findBar->findChild<QPushButton*>(QStringLiteral("findPrevious"))->click();
        // Polling works here, as the label still shows 找不到 when the search begins.
        QTRY_COMPARE(status->text(), QString());
        c->findBar->findChild<QPushButton*>(QStringLiteral("findClose"))->click();
        QVERIFY(c->findBar->isHidden());
    }

};

// The moc output is included after the class because a Q_OBJECT class declared in a source file
// needs its generated code in the same unit.
QM_TEST_MAIN(TestEditorCommands)
#include "tst_editorcommands.moc"
