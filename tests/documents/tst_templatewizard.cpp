// The template wizard "选择模板" in the real main window with the default
// settings: 操作 › 新建文章, the documents view's 新日记, 模板新资料 and
// 模板新文章; its tabs and list, its three buttons; and a document started
// from a seed template with its picture, saved and opened again from the
// documents view.
#include "support/TestMain.h"

#include "documents/EditorProgram.h"
#include "support/Widgets.h"

#include "documents/DocTreeModel.h"
#include "documents/DocumentsPage.h"
#include "documents/TemplateWizard.h"

#include <QListView>
#include <QStandardItemModel>
#include <QTabBar>

// Drives the template chooser with real mouse clicks and checks which editor, if any, comes out of
// it. Each test function gets its own program from init, which also sets the folder that page()
// writes templates under. A test passes throughWizard a command and a lambda; the lambda reads and
// clicks the wizard through the small static helpers, and the new editor comes back for its page
// and docMode to be checked. Template files have to be written before the command runs, and
// openView has to succeed before view_ is used.
class TestTemplateWizard : public QObject, public EditorProgram {
    Q_OBJECT
    QString root_;
    // Null until openView succeeds in finding the page; borrowed from main_, so cleanup drops it
    // before the program stops.
    DocumentsPage* view_ = nullptr;

    // relative is a path below root_: "张三/b.htm" lands in the group 张三, while "r.htm" lies in no
    // folder and is listed under 未分组. The bytes are GBK because the page declares GB2312, which
    // GBK contains.
    void page(const QString& relative, const QString& body)
    {
        writeFile(root_ + relative,
                  Gbk::encode(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                             "charset=GB2312\"></head><body>%1</body></html>")
                                  .arg(body)));
    }
    // Captions in display order, so comparing the list checks the order of the groups too.
    static QStringList tabs(TemplateWizard* w)
    {
        QStringList out;
        for (int i = 0; i < w->groupTabs->count(); ++i) out << w->groupTabs->tabText(i);
        return out;
    }
    static QStringList items(TemplateWizard* w)
    {
        QStringList out;
        for (int r = 0; r < w->items->rowCount(); ++r) out << w->items->item(r)->text();
        return out;
    }
    // A caption without a tab clicks nothing and reports nothing; the check of the items that
    // follows has to notice it.
    static void clickTab(TemplateWizard* w, const QString& caption)
    {
        for (int i = 0; i < w->groupTabs->count(); ++i)
            if (w->groupTabs->tabText(i) == caption)
                QTest::mouseClick(w->groupTabs, Qt::LeftButton, {}, w->groupTabs->tabRect(i).center());
    }
    static void clickItem(TemplateWizard* w, const QString& caption, bool twice = false)
    {
        for (int r = 0; r < w->items->rowCount(); ++r) {
            if (w->items->item(r)->text() != caption) continue;
            // visualRect is in viewport coordinates, so the clicks go to the viewport and not to
            // the list widget.
            const QPoint at = w->templateList->visualRect(w->items->index(r, 0)).center();
            QTest::mouseClick(w->templateList->viewport(), Qt::LeftButton, {}, at);
            if (twice) QTest::mouseDClick(w->templateList->viewport(), Qt::LeftButton, {}, at);
            // Leaves without looking at w again, as a double click may already have closed the
            // wizard.
            return;
        }
        // QFAIL records the failure but returns from this helper only; the calling lambda runs on.
        QFAIL("no such item");
    }
    // Runs a command that shows the wizard; act drives it (the wizard is
    // closed afterwards whatever happened). The editor the command opened.
    ArticleEditor* throughWizard(const std::function<void()>& command, const std::function<void(TemplateWizard*)>& act,
                                bool* shown = nullptr)
    {
        // Counted first because editors from earlier steps of the same test stay open.
        const int before = ArticleEditor::openEditors().size();
        WhenShown<TemplateWizard> answer([&](TemplateWizard* w) {
            act(w);
            // A failed QCOMPARE returns from act early with the wizard still up; rejecting it lets
            // the command finish.
            if (w->isVisible()) w->reject();
        });
        command();
        // Tells a cancelled wizard from one that never appeared, since both give a null editor.
        if (shown) *shown = answer.fired();
        const QList<ArticleEditor*> open = ArticleEditor::openEditors();
        // Exactly one editor more is a success; after 取消 the count is unchanged and the result is
        // null.
        if (open.size() != before + 1) return nullptr;
        ArticleEditor* e = open.last();
        // Waits for the page so that callers can run scripts in it at once; a page that fails to
        // load gives null as well.
        return e->htmlEdit->waitLoaded() ? e : nullptr;
    }
    void newArticle()
    {
        QAction* a = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        QVERIFY(a && a->isVisible());
        a->trigger();
    }
    static QString body(ArticleEditor* e) { return e->htmlEdit->evaluate(QStringLiteral("document.body.innerHTML")).toString(); }
    bool openView()
    {
        // False when the button cannot be clicked, when the view is not a DocumentsPage (the cast
        // gives null) or when it is hidden.
        if (!clickNavButton(QStringLiteral("toolbar07"))) return false;
        view_ = qobject_cast<DocumentsPage*>(main_->view(ViewKind::Document));
        return view_ && view_->isVisible();
    }

private Q_SLOTS:
    void init()
    {
        // The default settings: 新资料 and 新日记 open the wizard.
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("docs"), QSize(1000, 700),
                     [] { InstallModules(); });
        main_->show();
        root_ = AppDir() + QStringLiteral("res/template/模板/");
    }
    void cleanup()
    {
        view_ = nullptr;
        stopEditorProgram();
    }

    // Tabs per group with "未分组" last (the same on a second showing);
    // 使用选中模板 without a choice asks for 不使用模板; a chosen template
    // starts the editor; 不使用模板 starts it blank; 取消 starts nothing.
    void tabsListAndButtons()
    {
        // The upper-case suffix checks that templates are found whatever the case of their
        // extension.
        page(QStringLiteral("张三/a.HTML"), QStringLiteral("<p>upper</p>"));
        page(QStringLiteral("张三/b.htm"), QStringLiteral("<p>bee</p>"));
        // Neither this picture folder nor note.txt below may show up as an item: 张三 has to list
        // just a and b, 未分组 just r.
        writeFile(root_ + QStringLiteral("张三/b_files/p.png"), "x");
        QDir().mkpath(root_ + QStringLiteral("李四"));
        page(QStringLiteral("r.htm"), QStringLiteral("<p>rooted</p>"));
        writeFile(root_ + QStringLiteral("note.txt"), "x");
        // The thumbnail mirrors the template's group and base name in a folder of its own; its
        // path is expected in the item's UserRole data.
        picture(AppDir() + QStringLiteral("res/template/模板缩略图/张三/b.jpg"), Qt::blue, 30);

        QStringList firstTabs;
        bool shown = false;
        ArticleEditor* e = throughWizard([this] { newArticle(); }, [&](TemplateWizard* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("选择模板"));
            firstTabs = tabs(w);
            QCOMPARE(w->groupTabs->currentIndex(), 0);
            QCOMPARE(items(w), QStringList()); // 李四 holds none
            // Emptied so that last() can only be the message of the next click.
            boxes_->clear();
            QTest::mouseClick(w->useTemplateButton, Qt::LeftButton);
            QCOMPARE(boxes_->last(), QStringLiteral("未选定模板，请点击“不使用模板”按钮！"));
            QVERIFY(w->isVisible());
            clickTab(w, QStringLiteral("张三"));
            QCOMPARE(items(w), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
            QCOMPARE(w->items->item(1)->data(Qt::UserRole).toString(),
                     AppDir() + QStringLiteral("res/template/模板缩略图/张三/b.jpg"));
            clickTab(w, QStringLiteral("未分组"));
            QCOMPARE(items(w), QStringList{QStringLiteral("r")});
            clickTab(w, QStringLiteral("张三"));
            clickItem(w, QStringLiteral("a"));
            // The path keeps the extension as it is on disk, although the list shows just "a".
            QCOMPARE(w->templateFile, root_ + QStringLiteral("张三/a.HTML"));
            QTest::mouseClick(w->useTemplateButton, Qt::LeftButton);
            QVERIFY(!w->isVisible());
        }, &shown);
        QVERIFY(shown);
        QCOMPARE(firstTabs, (QStringList{QStringLiteral("李四"), QStringLiteral("张三"), QStringLiteral("未分组")}));
        QVERIFY(e);
        QCOMPARE(e->docMode, 0);
        QVERIFY(body(e).contains(QStringLiteral("upper")));

        // Shown again: the same tabs; 不使用模板 starts blank.
        e = throughWizard([this] { newArticle(); }, [&](TemplateWizard* w) {
            QCOMPARE(tabs(w), firstTabs);
            QTest::mouseClick(w->noTemplateButton, Qt::LeftButton);
        });
        QVERIFY(e);
        QVERIFY(!body(e).contains(QStringLiteral("upper")));
        QVERIFY(!body(e).contains(QStringLiteral("bee")));

        // A double click uses the item; 取消 opens nothing.
        e = throughWizard([this] { newArticle(); }, [&](TemplateWizard* w) {
            clickTab(w, QStringLiteral("未分组"));
            clickItem(w, QStringLiteral("r"), true);
        });
        QVERIFY(e);
        QVERIFY(body(e).contains(QStringLiteral("rooted")));
        shown = false;
        e = throughWizard([this] { newArticle(); }, [&](TemplateWizard* w) { QTest::mouseClick(w->cancelButton, Qt::LeftButton); },
                          &shown);
        QVERIFY(shown);
        QVERIFY(!e);
        // Three editors: from template a, blank, and from r by double click. The cancelled run
        // added none.
        QCOMPARE(ArticleEditor::openEditors().size(), 3);
    }

    // From 新日记 the article is a diary entry with or without a template;
    // the documents view's 模板新资料 and 模板新文章 show the wizard for a
    // reference even when 新资料 starts blank.
    void diaryAndTheViewsTemplateCommands()
    {
        page(QStringLiteral("r.htm"), QStringLiteral("<p>rooted</p>"));
        QVERIFY(openView());
        QWidget* diaryButton = view_->toolbar->widgetForAction(view_->newDiaryAction);
        QVERIFY(diaryButton);
        ArticleEditor* e = throughWizard([&] { QTest::mouseClick(diaryButton, Qt::LeftButton); }, [&](TemplateWizard* w) {
            // With r.htm alone in the root there is one tab, already current, so r can be clicked
            // without choosing a tab.
            QCOMPARE(tabs(w), QStringList{QStringLiteral("未分组")});
            clickItem(w, QStringLiteral("r"));
            QTest::mouseClick(w->useTemplateButton, Qt::LeftButton);
        });
        QVERIFY(e);
        QCOMPARE(e->docMode, 1);
        QVERIFY(body(e).contains(QStringLiteral("rooted")));
        e = throughWizard([&] { QTest::mouseClick(diaryButton, Qt::LeftButton); },
                          [&](TemplateWizard* w) { QTest::mouseClick(w->noTemplateButton, Qt::LeftButton); });
        QVERIFY(e);
        QCOMPARE(e->docMode, 1);

        // Called after the diary checks, so a wizard shown in the loop below comes from the
        // template commands themselves and not from the setting.
        newDocumentsStartBlank();
        for (const auto& [menu, caption] : {std::pair{view_->listviewPopMenu, QStringLiteral("模板新资料")},
                                            std::pair{view_->referenceMenu, QStringLiteral("模板新文章")}}) {
            QAction* a = TestWidgets::findByText<QAction>(menu, caption);
            QVERIFY(a && a->isVisible());
            bool shown = false;
            e = throughWizard([a] { a->trigger(); }, [&](TemplateWizard* w) { QTest::mouseClick(w->noTemplateButton, Qt::LeftButton); },
                              &shown);
            QVERIFY(shown);
            QVERIFY(e);
            QCOMPARE(e->docMode, 0);
        }
    }

    // End to end with the seed store: 操作 › 新建文章 shows "选择模板"; a
    // template with a picture opens in the editor with it; 保存并关闭; the
    // document opens again from the documents view with the picture.
    void aTemplateWithAPictureFromStartToReopening()
    {
        ArticleEditor* e = throughWizard([this] { newArticle(); }, [&](TemplateWizard* w) {
            QCOMPARE(tabs(w), (QStringList{QStringLiteral("工作"), QStringLiteral("生活"), QStringLiteral("未分组")}));
            clickTab(w, QStringLiteral("生活"));
            clickItem(w, QStringLiteral("旅行日记"));
            QTest::mouseClick(w->useTemplateButton, Qt::LeftButton);
        });
        QVERIFY(e);
        // Gives 0 while there is no picture or it is still loading, and also for a broken one,
        // which is complete with a natural width of 0. Hence the retrying compare.
        const QString width = QStringLiteral("(function(){var i=document.images[0];return i&&i.complete?i.naturalWidth:0;})()");
        QTRY_COMPARE(e->htmlEdit->evaluate(width).toInt(), 240);
        e->dytitle->setText(QStringLiteral("游记"));
        // Read before saving: it is the id the new document will take, provided nothing else is
        // stored in between.
        const qint64 id = DocumentStore(Db()).nextId();
        // Turns null when the editor is destroyed, which may happen after the click returns; e
        // must not be used from then on.
        QPointer<ArticleEditor> guard(e);
        click(e->documentBar, e->saveAndCloseAction);
        QTRY_VERIFY(!guard);
        const std::optional<DocumentRecord> r = DocumentStore(Db()).load(id);
        QVERIFY(r);
        QCOMPARE(r->title, QStringLiteral("游记"));
        QVERIFY(!r->pictures.isEmpty());

        QVERIFY(openView());
        DocNode* n = view_->referenceModel()->findById(QString::number(id));
        QVERIFY(n);
        const QModelIndex i = view_->referenceModel()->indexOf(n);
        // An item under a collapsed parent has an empty visualRect, so the branch is opened and
        // scrolled to before the click point is computed.
        view_->referenceTree->expand(i.parent());
        view_->referenceTree->scrollTo(i);
        const QPoint at = view_->referenceTree->visualRect(i).center();
        QTest::mouseClick(view_->referenceTree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view_->referenceTree->viewport(), Qt::LeftButton, {}, at);
        ArticleEditor* again = ArticleEditor::findEditor(id);
        QVERIFY(again);
        QVERIFY(again->htmlEdit->waitLoaded());
        QTRY_COMPARE(again->htmlEdit->evaluate(width).toInt(), 240);
    }
};

QM_TEST_MAIN(TestTemplateWizard)
#include "tst_templatewizard.moc"
