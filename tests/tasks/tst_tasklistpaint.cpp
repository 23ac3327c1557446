// The task lists draw their plain text cells themselves, keeping the laid-out
// lines between paints: every cell must come out exactly as the style draws
// it, pixel for pixel, whatever its text, width, elision, font, colours and
// state, the first time and when drawn again from the kept lines.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "tasks/ListWidgets.h"
#include "TaskRows.h"

#include "core/CellTextPainter.h"
#include "tasks/ReviewListModel.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskRowDelegate.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTreeView>

using namespace TaskRows;

namespace {

// The tests run at this moment, set through FixedClock in init(). The due dates in addTasks() are
// chosen around it: 20 May is the same day, 21 May the day after, 19 May the day before.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// Reads the option a delegate fills in from the model, to tell which cells
// take the kept-line path.
class OptionReader : public QStyledItemDelegate {
public:
    // initStyleOption() is protected in the Qt class, so a subclass has to open it. The text, icon
    // and check box data come from the index into the caller's option, and nothing is painted.
    void fill(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }
};

// Paints one cell on a fresh image a little larger than the cell, so paint that spills over an
// edge changes the result too. QRect::right() is left + width - 1: a cell at x 3, 4 wide, ends at
// 6 and gets an image 10 wide, with three spare columns on each side.
QImage paintCell(QStyledItemDelegate* delegate, const QStyleOptionViewItem& option, const QModelIndex& index,
                 bool styleOnly)
{
    QImage image(option.rect.right() + 4, option.rect.bottom() + 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    // The qualified call turns off virtual dispatch for paint(), so Qt's own drawing runs on the
    // same delegate object, with the same index and option. That picture is the yardstick for the
    // delegate's own paint().
    if (styleOnly)
        delegate->QStyledItemDelegate::paint(&p, option, index);
    else
        delegate->paint(&p, option, index);
    // Ends the painting before the image is handed out, because a painter must not still be active
    // on an image that is returned.
    p.end();
    return image;
}

} // namespace

class TestTaskListPaint : public QObject {
    Q_OBJECT

    TasksPage* view_ = nullptr;
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;

    // Tasks whose cells hold every kind of text the lists show: dates as
    // words and as days, percentages, times, and subjects in several scripts.
    void addTasks()
    {
        const QStringList subjects = {
            QStringLiteral("A rather long English subject that needs eliding in any narrow column"),
            QStringLiteral("混合 mixed 文字 and ÄÖÜ ß é — “quotes”"),
            QStringLiteral("עברית בתוך טקסט"),
            QStringLiteral("العربية نص"),
            QStringLiteral("😀 emoji ✓"),
            QStringLiteral("  leading blanks"),
            QStringLiteral("W"),
            QStringLiteral("整理材料并提交给部门负责人审阅"),
            QStringLiteral("trailing blanks   "),
            QStringLiteral("tab\there"),
        };
        // Six values for ten subjects, taken in turn with i % 6: the seventh subject gets the
        // first date again. The last entry leaves a task without a due date.
        const QStringList dues = {"2024-05-20 00:00:00", "2024-05-21 00:00:00", "2024-05-19 00:00:00",
                                  "2024-06-30 00:00:00", "2023-01-01 00:00:00", ""};
        int parent = 0;
        for (int i = 0; i < subjects.size(); ++i) {
            // One progress per subject, picked by the same index: a new subject needs a value here
            // as well, or at() runs past the end.
            const int progress = QList<int>{0, 5, 55, 100, 99, 100, 12, 100, 40, 0}.at(i);
            // The digits are put together so that each i gives a valid date. For i = 9 the start
            // is 2024-01-19 09:00:00 and the update time 2024-05-19 19:39:00; tasklevel runs from
            // -1 to 3.
            QVariantMap more{{"enddtime", dues.at(i % dues.size())},
                             {"startdtime", QStringLiteral("2024-0%1-1%2 09:00:00").arg(1 + i % 9).arg(i % 10)},
                             {"updatetime", QStringLiteral("2024-05-%1 1%2:3%3:00").arg(10 + i).arg(i % 10).arg(i % 10)},
                             {"tasklevel", i % 5 - 1}};
            if (progress == 100) more.insert("Achievetime", QStringLiteral("2024-05-0%1 08:00:00").arg(1 + i % 9));
            // The third task of each group of three goes under the first one: task 2 under task 0,
            // 5 under 3, 8 under 6. That gives seven top-level rows and three subtasks, the ten
            // rows the paint test counts on.
            const int id = add(subjects.at(i), i % 3 == 2 ? parent : 0, i, progress, more);
            if (i % 3 == 0) parent = id;
        }
    }

    // Fills the review list through the page's own search button, as a user would. view_ must
    // already be open, since the page is reached through it.
    void showReviewList()
    {
        Tasks::ShowTaskSearch();
        ReviewPage* page = view_->reviewPage();
        page->timeFieldBox()->setCurrentIndex(page->timeFieldBox()->findText(QString()));
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        page->list()->expandAll();
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("paint");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    void cleanup()
    {
        // The view goes before the message boxes, clock and account it was working with. The
        // pointer is cleared because a later test may end before it opens a view, and cleanup()
        // would then delete the old one again.
        delete view_;
        view_ = nullptr;
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    void textCellsLookAsTheStyleDrawsThem_data()
    {
        QTest::addColumn<bool>("review");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("elide");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("wholeCell"); // the selection shown across the whole cell, as the views have it
        const int enabled = int(QStyle::State_Enabled), active = int(QStyle::State_Active),
                  selected = int(QStyle::State_Selected);
        // Eleven rows for each of the two lists. The row name becomes part of a picture's file
        // name when a cell differs, so it must hold no slash.
        for (const bool review : {false, true}) {
            const char* list = review ? "review list" : "task tree";
            QTest::addRow("%s, active", list) << review << (enabled | active) << int(Qt::ElideRight) << 9 << false << true;
            QTest::addRow("%s, selected", list) << review << (enabled | active | selected) << int(Qt::ElideRight) << 9 << false << true;
            QTest::addRow("%s, selected in an inactive window", list)
                << review << (enabled | selected) << int(Qt::ElideRight) << 9 << false << true;
            QTest::addRow("%s, inactive window", list) << review << enabled << int(Qt::ElideRight) << 9 << false << true;
            QTest::addRow("%s, disabled", list) << review << 0 << int(Qt::ElideRight) << 9 << false << true;
            QTest::addRow("%s, elided in the middle", list) << review << (enabled | active) << int(Qt::ElideMiddle) << 9 << false << true;
            QTest::addRow("%s, elided on the left", list) << review << (enabled | active) << int(Qt::ElideLeft) << 9 << false << true;
            QTest::addRow("%s, never elided", list) << review << (enabled | active) << int(Qt::ElideNone) << 9 << false << true;
            QTest::addRow("%s, large bold font", list) << review << (enabled | active | selected) << int(Qt::ElideRight) << 15 << true << true;
            QTest::addRow("%s, selection beside the text only", list)
                << review << (enabled | active | selected) << int(Qt::ElideRight) << 9 << false << false;
            QTest::addRow("%s, small font", list) << review << (enabled | active) << int(Qt::ElideMiddle) << 7 << false << true;
        }
    }
    void textCellsLookAsTheStyleDrawsThem()
    {
        QFETCH(bool, review);
        QFETCH(int, state);
        QFETCH(int, elide);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        QFETCH(bool, wholeCell);
        addTasks();
        view_ = ListWidgets::openTaskView(1000, 600);
        QVERIFY(view_);
        QTreeView* list = view_->tree();
        list->expandAll();
        if (review) {
            showReviewList();
            list = view_->reviewPage()->list();
        }
        // The font is set on the list before the options are built, because each option copies
        // list->font() and its rectangle uses the delegate's row height.
        QFont font = list->font();
        font.setPointSize(pointSize);
        font.setBold(bold);
        list->setFont(font);
        auto* delegate = qobject_cast<TaskRowDelegate*>(list->itemDelegate());
        QVERIFY(delegate);
        QAbstractItemModel* model = list->model();

        // Collects column 0 of the rows down to three levels by walking the model, so the result
        // does not depend on scrolling. The other columns are reached from these as siblings.
        QList<QModelIndex> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex top = model->index(r, 0);
            rows << top;
            for (int c = 0; c < model->rowCount(top); ++c) {
                const QModelIndex mid = model->index(c, 0, top);
                rows << mid;
                for (int k = 0; k < model->rowCount(mid); ++k) rows << model->index(k, 0, mid);
            }
        }
        QVERIFY(rows.size() >= 10);

        OptionReader reader;
        int keptLinePath = 0, compared = 0;
        for (const QModelIndex& row : std::as_const(rows)) {
            for (int column = 0; column < model->columnCount(row.parent()); ++column) {
                const QModelIndex index = row.siblingAtColumn(column);
                // Icon columns show their image centred, not where the style
                // places it; their empty cells look as the style draws them.
                const bool iconColumn = review ? ReviewListModel::isIconColumn(column) : TaskRowRules::isIconColumn(column);
                if (iconColumn && index.data(Qt::DecorationRole).isValid()) continue;
                // From widths with hardly room for a letter to ones where short texts fit whole,
                // so texts are drawn both cut and uncut.
                for (const int width : {4, 9, 17, 26, 38, 52, 71, 95, 130, 180, 260}) {
                    QStyleOptionViewItem option;
                    option.initFrom(list->viewport());
                    option.widget = list;
                    option.font = list->font();
                    option.fontMetrics = QFontMetrics(option.font);
                    option.state = QStyle::State(state);
                    option.textElideMode = Qt::TextElideMode(elide);
                    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
                    option.decorationSize = QSize(16, 16);
                    option.showDecorationSelected = wholeCell;
                    // The height varies by up to two pixels with the width (4 gives one extra, 9
                    // none, 17 two), so the vertical centring is compared for odd and even
                    // remainders.
                    option.rect = QRect(3, 2, width, delegate->rowHeight() + (width % 3));
                    // Only a copy is filled. The paint calls get the plain option, as a view
                    // passes it, and fill it themselves.
                    QStyleOptionViewItem filled = option;
                    reader.fill(&filled, index);
                    if (CellTextPainter::canDraw(filled, list->style())) ++keptLinePath;
                    // The first paint lays the line out, the second draws the
                    // kept line, elsewhere on the page.
                    for (int pass = 0; pass < 2; ++pass) {
                        // The size stays the same while the place changes, so a kept line that
                        // remembered its first position would be drawn in the wrong spot. The
                        // expected picture is painted anew at the new place.
                        if (pass == 1) option.rect.moveTo(7, 5);
                        const QImage expected = paintCell(delegate, option, index, true);
                        const QImage drawn = paintCell(delegate, option, index, false);
                        if (drawn != expected) {
                            const QString where = QStringLiteral("%1/%2").arg(QDir::tempPath(), QTest::currentDataTag());
                            expected.save(where + "-style.png");
                            drawn.save(where + "-drawn.png");
                            QFAIL(qPrintable(QStringLiteral("cell \"%1\" (column %2, width %3, pass %4) differs; see %5-*.png")
                                                 .arg(index.data().toString()).arg(column).arg(width).arg(pass).arg(where)));
                        }
                        // Goes up twice per cell and width, once for each pass, while keptLinePath
                        // goes up once. With 400 cases compared ends at 800, and the limit of
                        // compared / 8 below is 100, a quarter of the cases.
                        ++compared;
                    }
                }
            }
        }
        // Most plain cells took the kept-line path (check boxes, icons and
        // the tab are the style's).
        if (wholeCell)
            QVERIFY2(keptLinePath > compared / 8, qPrintable(QStringLiteral("%1 of %2").arg(keptLinePath).arg(compared / 2)));
    }

    // The kept lines are bounded: past the bound they are dropped, and cells
    // drawn afterwards still look as the style draws them.
    void keptLinesStayBounded()
    {
        addTasks();
        view_ = ListWidgets::openTaskView(1000, 600);
        QVERIFY(view_);
        QTreeView* list = view_->tree();
        auto* delegate = qobject_cast<TaskRowDelegate*>(list->itemDelegate());
        QVERIFY(delegate);
        const QModelIndex due = list->model()->index(0, 1);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.widget = list;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.showDecorationSelected = true;
        // Each step of the loop uses a width not drawn before, starting at 21, and there are 300
        // more of them than lines may be kept. That forces the bound to be passed.
        const int widths = int(CellTextPainter::kMaxLines) + 300;
        for (int w = 1; w <= widths; w += 1) {
            option.rect = QRect(0, 0, 20 + w, 20);
            // A tiny image is enough: the pixels are not looked at here, only the number of lines
            // kept afterwards.
            QImage scratch(4, 4, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&scratch);
            delegate->paint(&p, option, due);
        }
        QVERIFY(delegate->keptTextLines() <= CellTextPainter::kMaxLines);
        // Without this check the bound would also hold for a delegate that keeps no lines at all.
        QVERIFY(delegate->keptTextLines() > 0);
        // Width 40 was already drawn early in the loop, at w = 20. Whether its line is still kept
        // or has to be laid out again, the picture must match the style's.
        option.rect = QRect(2, 1, 40, 20);
        QCOMPARE(paintCell(delegate, option, due, false), paintCell(delegate, option, due, true));
    }
};

QM_TEST_MAIN(TestTaskListPaint)
#include "tst_tasklistpaint.moc"
