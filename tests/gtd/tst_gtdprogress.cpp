// Long work of the GTD pages, started where the user starts it in the
// running main window. The print previews of the in-basket, goal and today
// pages: the report is laid out under a window-modal progress dialog with
// 取消 and drawn into the preview under a second one; 取消 at either stage
// leaves no preview; a long report shows its progress from the start. The
// in-basket's CSV export: written under a progress with 取消, which leaves
// no file.
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "GoalRows.h"
#include "GtdPageProgram.h"
#include "GtdRows.h"
#include "TodayRows.h"

#include "core/ReportPreview.h"
#include "gtd/InBasketCsvExport.h"
#include "gtd/TodayPrint.h"
#include "gtd/InBasketPage.h"
#include "gtd/TodayPage.h"
#include "platform/Database.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// A Wednesday.
const QDateTime kNow(QDate(2024, 12, 11), QTime(10, 0));

const QString kLaying = QStringLiteral("正在准备打印预览...");
const QString kDrawing = QStringLiteral("正在生成预览页面...");
// Longer than any test runs: only work that shows its progress from its
// start shows one.
constexpr int kNeverMs = 3600 * 1000;

enum class Page { Inbox, Goal, Today };

void addRows(Page page, int count)
{
    Transaction t(Db());
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("第%1条").arg(i, 5, 10, QLatin1Char('0'));
        switch (page) {
        case Page::Inbox: GtdRows::addItem(i + 1, title, QStringLiteral("2"), kNow.addSecs(-60 * i)); break;
        case Page::Goal: GoalRows::addGoal(i + 1, 0, title, i, 0); break;
        case Page::Today: TodayRows::addTask(title, kNow.addDays(-1), kNow.addSecs(3600)); break;
        }
    }
    QVERIFY(t.commit());
}

} // namespace

Q_DECLARE_METATYPE(Page)

class TestGtdProgress : public QObject, public GtdPageProgram {
    Q_OBJECT

    // The page's navigation button opens it.
    bool openPage(Page page)
    {
        const char* nav = page == Page::Inbox ? "toolbar02" : page == Page::Goal ? "toolbar03" : "toolbar01";
        return clickNavButton(QLatin1String(nav));
    }

    // The page's print command where the user finds it: the in-basket's 打印
    // button, the main window's 打印预览 on the goal page, 打印 in the
    // pop-up menu of the today page's task list.
    bool print(Page page)
    {
        switch (page) {
        case Page::Inbox: {
            auto* p = qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
            if (!p || !p->printAction->isEnabled()) return false;
            p->printAction->trigger();
            return true;
        }
        case Page::Goal:
            if (!main_->printPreviewAction()->isEnabled()) return false;
            main_->printPreviewAction()->trigger();
            return true;
        case Page::Today: {
            auto* p = qobject_cast<TodayPage*>(main_->view(ViewKind::Today));
            QTreeView* v = p ? p->list(TodayListTag::Task) : nullptr;
            if (!v || v->model()->rowCount() == 0) return false;
            const QPoint at = v->visualRect(v->model()->index(0, 0)).center();
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, v->viewport()->mapToGlobal(at));
            QApplication::sendEvent(v->viewport(), &e);
            QMenu* m = p->popupMenu;
            if (!m->isVisible()) return false;
            QAction* a = menuAction(m, QStringLiteral("打印"));
            m->hide();
            if (!a || !a->isEnabled()) return false;
            a->trigger();
            return true;
        }
        }
        return false;
    }

    QPrintPreviewDialog* shownPreview() const
    {
        flushDeletes();
        for (QPrintPreviewDialog* d : main_->findChildren<QPrintPreviewDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }

private slots:
    void init() { startProgram(kNow, QStringLiteral("printing"), QSize(1000, 700)); }
    void cleanup()
    {
        InBasketCsvExport::pickFile() = nullptr;
        for (QPrintPreviewDialog* d : main_->findChildren<QPrintPreviewDialog*>()) delete d;
        stopProgram();
    }

    void previewShowsProgressAndCancels_data()
    {
        QTest::addColumn<Page>("page");
        QTest::newRow("工作篮") << Page::Inbox;
        QTest::newRow("目标") << Page::Goal;
        QTest::newRow("今天") << Page::Today;
    }
    // Both stages show a window-modal progress with 取消; 取消 while the
    // report is laid out opens nothing, 取消 while its pages are drawn
    // closes the preview; the command works again afterwards.
    void previewShowsProgressAndCancels()
    {
        QFETCH(Page, page);
        addRows(page, 150);
        QVERIFY(openPage(page));
        ProgressWatch watch;
        QVERIFY(print(page));
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QCOMPARE(watch.labels, QStringList({kLaying, kDrawing}));
        QPrintPreviewDialog* preview = shownPreview();
        QVERIFY(preview);
        delete preview;

        watch.restart(true);
        QVERIFY(print(page));
        QCOMPARE(watch.labels, QStringList{kLaying});
        QVERIFY(!shownPreview());

        watch.restart(true);
        watch.cancelLabel = kDrawing;
        QVERIFY(print(page));
        QCOMPARE(watch.labels, QStringList({kLaying, kDrawing}));
        QTRY_VERIFY(!shownPreview());

        watch.restart(false);
        watch.cancelLabel.clear();
        QVERIFY(print(page));
        QVERIFY(shownPreview());
    }

    // A long in-basket shows the progress of its preview at once, not
    // after the usual wait; so does the drawing of its many pages.
    // The today page's texts are gathered once the preview's progress is up,
    // in steps the user can stop: a long page shows its progress before the
    // first text is read, and 取消 then opens nothing.
    void todayTextsAreGatheredUnderTheProgress()
    {
        QVERIFY(openPage(Page::Today));
        QWidget* page = main_->view(ViewKind::Today);
        bool progressUp = false;
        int gathered = 0;
        const TodayPrint::Gather gather = [&](TodayPrint::Lists& lists, const std::function<bool(int)>& step) {
            progressUp = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) progressUp = true;
            for (gathered = 0; gathered < kLongPreviewRows; ++gathered) {
                if (!step(gathered)) return false;
                lists.tasks << QStringLiteral("第%1条").arg(gathered);
            }
            return true;
        };
        ProgressWatch watch(kNeverMs);
        QPrintPreviewDialog* preview = TodayPrint::preview(page, kLongPreviewRows, gather);
        QVERIFY(progressUp);
        QCOMPARE(watch.labels.value(0), kLaying);
        QVERIFY(preview);
        delete preview;

        watch.restart(true);
        QVERIFY(!TodayPrint::preview(page, kLongPreviewRows, gather));
        // Cancelled as the progress showed: the first text was never taken.
        QCOMPARE(gathered, 0);
        QCOMPARE(watch.labels, QStringList{kLaying});
    }

    void longReportShowsProgressFromItsStart()
    {
        addRows(Page::Inbox, kLongPreviewRows);
        QVERIFY(openPage(Page::Inbox));
        ProgressWatch watch(kNeverMs);
        QVERIFY(print(Page::Inbox));
        QCOMPARE(watch.labels, QStringList({kLaying, kDrawing}));
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(shownPreview());
    }

    void inboxExportShowsProgressAndCancels()
    {
        addRows(Page::Inbox, 300);
        QVERIFY(openPage(Page::Inbox));
        auto* p = qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
        QTemporaryDir dir;
        const QString file = dir.filePath("收集.csv");
        InBasketCsvExport::pickFile() = [&](QWidget*) { return file; };
        ProgressWatch watch;
        menuAction(p->popupMenu, QStringLiteral("导出当前窗口内容"))->trigger();
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("00299"));
        f.close();

        QVERIFY(QFile::remove(file));
        watch.restart(true);
        menuAction(p->popupMenu, QStringLiteral("导出当前窗口内容"))->trigger();
        QVERIFY(watch.sawDialog);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(boxes_->texts().isEmpty());
    }

    // A long list's export shows its progress from its start, before the
    // items' texts are read, and 取消 there writes nothing.
    void longInboxExportShowsProgressFromItsStart()
    {
        addRows(Page::Inbox, LongWork::kLongRows);
        QVERIFY(openPage(Page::Inbox));
        auto* p = qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
        QTemporaryDir dir;
        const QString file = dir.filePath("收集.csv");
        InBasketCsvExport::pickFile() = [&](QWidget*) { return file; };
        ProgressWatch watch(kNeverMs);
        menuAction(p->popupMenu, QStringLiteral("导出当前窗口内容"))->trigger();
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(QFile::exists(file));
        QVERIFY(QFile::remove(file));
        watch.restart(true);
        menuAction(p->popupMenu, QStringLiteral("导出当前窗口内容"))->trigger();
        QVERIFY(watch.sawDialog);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

QM_TEST_MAIN(TestGtdProgress)
#include "tst_gtdprogress.moc"
