// The review and search page driven through its widgets: preset periods on
// a fixed day, the search by time column, dates and keyword, the groupings,
// the completed filter, the changes the module pushes into the list, and
// the pickers unchecked by a change of page.
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "tasks/ListWidgets.h"
#include "TaskRows.h"

#include "core/AccountState.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/CheckedDateEdit.h"
#include "core/ReviewPeriod.h"
#include "tasks/ReviewPage.h"
#include "tasks/ReviewSearch.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

using namespace TaskRows;

namespace {

// The clock of every test starts here, so relative texts are predictable: a task due on 2024-05-20
// shows 今天 in foundRowsAndKeptRecords. Only presetPeriods moves the clock to other days.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15)); // a Monday

// Stores the name exactly as given, so the caller decides whether it is encrypted or plain.
// Returns the new contact's id for delegateTo, or -1 when the insert fails. The id is the
// connection's last insert, so it has to be read before another insert runs.
int addContact(const QString& storedName, const QString& kzfield2)
{
    SqlQuery q(&Db());
    if (!RunSql(q, "insert into userinfo (uname, kzfield2) values (?, ?)", {storedName, kzfield2})) return -1;
    return int(Db().lastInsertId());
}

// The arguments are task then contact, while the row holds the contact in useruid and the task in
// linkid. The flag and typestr are fixed, so every link made here has the same kind.
void delegateTo(int taskId, int contactId)
{
    exec("insert into useraction (useruid, linkid, flag, typestr) values (?, ?, 1, ?)", {contactId, taskId, QStringLiteral("任务")});
}

// Each call adds one row, so a task gets two labels through two calls. The name keeps its blanks,
// which foundRowsAndKeptRecords uses to check trimming. These rows are separate from the
// placenames column that keywordMatches fills.
void label(int taskId, const QString& name)
{
    exec("insert into tasklinkplace (taskid, placename) values (?, ?)", {taskId, name});
}

} // namespace

class TestReview : public QObject {
    Q_OBJECT

    TasksPage* view_ = nullptr;
    // Held by pointer so that init builds them afresh for each test, cleanup destroys them in a
    // fixed order, and aClosedAccountFindsNothing can drop the account while the page is still
    // open.
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;

    // Goes through view_, so this and list() may be called only after openView has succeeded.
    ReviewPage* page() const { return view_->reviewPage(); }
    QTreeView* list() const { return page()->list(); }

    // Tests add their tasks before or after this as they like, because the rows are read by the
    // click on the search button. The final check makes sure the review page is the current one,
    // without which its widgets would not be visible to mouse and keys.
    void openView()
    {
        view_ = ListWidgets::openTaskView(1000, 600);
        QVERIFY(view_);
        Tasks::ShowTaskSearch();
        QCOMPARE(view_->pages()->currentWidget(), page());
    }

    // Replaces the keyword and picks the searched column by its exact visible text. A text the box
    // does not hold gives index -1, which means no column is chosen.
    void setKeyword(const QString& keyword, const QString& field)
    {
        page()->keywordEdit()->clear();
        // Typed where the keys exist; Chinese text arrives as input.
        bool ascii = true;
        // One character from 0x80 up sends the whole keyword through insert: A10 is typed key by
        // key, 目标词 is inserted. An empty keyword stays ascii and types nothing.
        for (QChar c : keyword) ascii = ascii && c.unicode() < 0x80;
        if (ascii) QTest::keyClicks(page()->keywordEdit(), keyword);
        else page()->keywordEdit()->insert(keyword);
        page()->fieldBox()->setCurrentIndex(page()->fieldBox()->findText(field));
    }
    // An empty name looks up the blank entry, with which the search ignores the date pickers.
    void setTimeField(const QString& name)
    {
        page()->timeFieldBox()->setCurrentIndex(page()->timeFieldBox()->findText(name));
    }
    void clickSearch() { QTest::mouseClick(page()->searchButton(), Qt::LeftButton); }
    // Triggers the action directly, without opening the menu. The return after the trigger is what
    // keeps a successful choice from running on into QFAIL, and only the first action with the
    // text is used.
    void chooseMenuItem(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                a->trigger();
                return;
            }
        QFAIL(qPrintable("no menu item " + text));
    }

    // The subjects of the shown rows: "subject" for top-level rows,
    // "caption[a,b]" for groups with their shown children.
    QString shownRows() const
    {
        // Rows are read in model order, but the hidden state is asked of the view, because the
        // completed filter shows only there. No shown rows gives an empty string, which the "case
        // counts" row of keywordMatches expects.
        QStringList out;
        QAbstractItemModel* m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (list()->isRowHidden(r, QModelIndex())) continue;
            const QModelIndex root = m->index(r, 0);
            QString text = root.data().toString();
            // A row counts as a group when it has children, has the caption 未设置 or is drawn bold.
            // The bold test catches groups without any children, so that 重要且紧急 still prints as
            // 重要且紧急[].
            if (m->rowCount(root) > 0 || text == QStringLiteral("未设置") || root.data(Qt::FontRole).value<QFont>().bold()) {
                QStringList kids;
                // Hidden children are left out while their group stays, so a group with every
                // child filtered away prints as 办公室[].
                for (int c = 0; c < m->rowCount(root); ++c)
                    if (!list()->isRowHidden(c, root)) kids << m->index(c, 0, root).data().toString();
                text += "[" + kids.join(',') + "]";
            }
            out << text;
        }
        return out.join(' ');
    }

private Q_SLOTS:
    // Runs before each test and also before each data row, so no row sees tasks added by another.
    // groupingAnEmptyResult relies on starting without any tasks.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("review");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // The view goes first, while the account, the clock and the message box answerer it may use
    // still exist. The rest is released in the reverse order of init.
    void cleanup()
    {
        delete view_;
        // A later test that stops before opening a view would otherwise delete the same pointer
        // again; deleting null does nothing.
        view_ = nullptr;
        // groupings installs an opener that refers to one of its local variables, so it must not
        // outlive that test.
        Tasks::SetTaskEditorOpener({});
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    // Weeks run from Sunday to Saturday here, and months and years cover their first to last day.
    // The rows sit on the edges where date arithmetic tends to slip: week ends, year changes and
    // months of different length.
    void presetPeriods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // All three days lie in the same week, 19 to 25 May 2024, so 本周 must give the same period
        // for each of them.
        const QDate monday(2024, 5, 20), sunday(2024, 5, 19), saturday(2024, 5, 25);
        QTest::newRow("今天") << monday << "今天" << monday << monday;
        QTest::newRow("明天") << monday << "明天" << QDate(2024, 5, 21) << QDate(2024, 5, 21);
        QTest::newRow("昨天") << monday << "昨天" << sunday << sunday;
        QTest::newRow("本周 on a Monday") << monday << "本周" << sunday << saturday;
        QTest::newRow("本周 on a Saturday") << saturday << "本周" << sunday << saturday;
        QTest::newRow("本周 on a Sunday") << sunday << "本周" << sunday << saturday;
        // Sunday already opens its week, so the next one starts seven days later, on 26 May, and
        // not on the following Monday.
        QTest::newRow("下周 on a Sunday") << sunday << "下周" << QDate(2024, 5, 26) << QDate(2024, 6, 1);
        QTest::newRow("上周") << monday << "上周" << QDate(2024, 5, 12) << QDate(2024, 5, 18);
        QTest::newRow("本月 leap February") << QDate(2024, 2, 10) << "本月" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("本月 February") << QDate(2023, 2, 10) << "本月" << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        // From 31 December the month after is January of the next year, so the year has to move
        // along with the month.
        QTest::newRow("下个月 in December") << QDate(2024, 12, 31) << "下个月" << QDate(2025, 1, 1) << QDate(2025, 1, 31);
        QTest::newRow("上个月 in January") << QDate(2024, 1, 15) << "上个月" << QDate(2023, 12, 1) << QDate(2023, 12, 31);
        // There is no 31 February, so the period must come from the month's own first and last
        // day: 1 to 29 February in 2024.
        QTest::newRow("上个月 in March") << QDate(2024, 3, 31) << "上个月" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("今年") << monday << "今年" << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        QTest::newRow("去年") << monday << "去年" << QDate(2023, 1, 1) << QDate(2023, 12, 31);
        QTest::newRow("明年") << monday << "明年" << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    }
    void presetPeriods()
    {
        QFETCH(QDate, today);
        QFETCH(QString, preset);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The day is set before the page is opened, so nothing in the page has seen kNow.
        clock_->set(QDateTime(today, QTime(9, 0)));
        openView();
        QComboBox* box = page()->presetBox();
        const int choice = box->findText(preset);
        // Index 0 is the blank choice and -1 means the text was not found; both must fail here.
        QVERIFY(choice > 0);
        box->setCurrentIndex(choice);
        // Changing the index in code does not emit activated, which Qt sends only for a choice by
        // the user, so the test emits it itself.
        Q_EMIT box->activated(choice);
        QVERIFY(page()->fromPicker()->isChecked());
        QVERIFY(page()->toPicker()->isChecked());
        QCOMPARE(page()->fromPicker()->date(), from);
        QCOMPARE(page()->toPicker()->date(), to);
        // Filling the pickers from a preset must not count as a change by the user, which would
        // clear the box as in the next test.
        QCOMPARE(box->currentText(), preset);
    }

    void changingAPickerClearsThePresetButKeepsTheDates()
    {
        openView();
        QComboBox* box = page()->presetBox();
        box->setCurrentIndex(box->findText("本月"));
        Q_EMIT box->activated(box->currentIndex());
        QCOMPARE(page()->toPicker()->date(), QDate(2024, 5, 31));
        // The user steps the day of 时间≤ down with the keyboard.
        QDateEdit* edit = page()->toPicker()->dateEdit();
        edit->setFocus();
        // The arrow key steps the section that is current. With the day chosen, 31 May becomes 30
        // May; on the month section the same key would change the month.
        edit->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(edit, Qt::Key_Down);
        // The preset is cleared to no choice at all, -1, and not to the blank entry at index 0.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(page()->toPicker()->date(), QDate(2024, 5, 30));
        QCOMPARE(page()->fromPicker()->date(), QDate(2024, 5, 1));
        QVERIFY(page()->fromPicker()->isChecked() && page()->toPicker()->isChecked());
        // The blank choice changes nothing.
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
        QCOMPARE(page()->toPicker()->date(), QDate(2024, 5, 30));
    }

    // The tasks are added in the order May, July, June, so the expected order can come only from
    // sorting by due date. The task without a due date comes last, and the finished one, with
    // progress 100, is found as well.
    void blankTimeFieldFindsEveryTaskNewestDueFirst()
    {
        add("无期", 0, 0);
        add("五月", 0, 1, 0, {{"enddtime", "2024-05-01 00:00:00"}});
        add("七月", 0, 2, 0, {{"enddtime", "2024-07-01 00:00:00"}});
        add("六月", 0, 3, 100, {{"enddtime", "2024-06-01 00:00:00"}});
        openView();
        setTimeField(QString());
        // Checked pickers that would exclude everything are ignored.
        page()->fromPicker()->setChecked(true);
        page()->fromPicker()->setDate(QDate(2030, 1, 1));
        clickSearch();
        QCOMPARE(shownRows(), QStringLiteral("七月 六月 五月 无期"));
    }

    // The end day counts as a whole: 五月底, due on 31 May at 18:00, is inside a period ending on 31
    // May, while 四月, due on 30 April at 23:59, is outside one starting on 1 May. Found rows are
    // ordered by due date, the latest first.
    void dateRangeOfATimeColumn_data()
    {
        QTest::addColumn<QString>("timeField");
        QTest::addColumn<bool>("useFrom");
        QTest::addColumn<bool>("useTo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("截止时间 both") << "截止时间" << true << true << "五月底 五月中";
        QTest::newRow("截止时间 from only") << "截止时间" << true << false << "七月 五月底 五月中";
        QTest::newRow("截止时间 to only") << "截止时间" << false << true << "五月底 五月中 四月";
        // Without any limit a chosen time column still demands a value in it, so 无期 is missing
        // from the result.
        QTest::newRow("截止时间 neither") << "截止时间" << false << false << "七月 五月底 五月中 四月";
        // 五月底 has an empty text as its Achievetime and is not found, so an empty time counts as
        // none.
        QTest::newRow("完成时间 neither") << "完成时间" << false << false << "五月中";
        // Only 四月 has a start in May. Its due date in April plays no part, as the limits apply to
        // the chosen column alone.
        QTest::newRow("开始时间 both") << "开始时间" << true << true << "四月";
    }
    void dateRangeOfATimeColumn()
    {
        QFETCH(QString, timeField);
        QFETCH(bool, useFrom);
        QFETCH(bool, useTo);
        QFETCH(QString, expected);
        add("无期", 0, 0);
        add("四月", 0, 1, 0, {{"enddtime", "2024-04-30 23:59:00"}, {"startdtime", "2024-05-10 08:00:00"}});
        add("五月中", 0, 2, 100, {{"enddtime", "2024-05-10 00:00:00"}, {"Achievetime", "2024-05-09 12:00:00"}});
        add("五月底", 0, 3, 0, {{"enddtime", "2024-05-31 18:00:00"}, {"Achievetime", ""}});
        add("七月", 0, 4, 0, {{"enddtime", "2024-07-01 00:00:00"}});
        openView();
        setTimeField(timeField);
        // The check state is set after the date, so the search sees the state the data row asks
        // for, whatever setting a date does to the box.
        page()->fromPicker()->setDate(QDate(2024, 5, 1));
        page()->fromPicker()->setChecked(useFrom);
        page()->toPicker()->setDate(QDate(2024, 5, 31));
        page()->toPicker()->setChecked(useTo);
        clickSearch();
        QCOMPARE(shownRows(), expected);
    }

    // The keyword is matched as literal, case-sensitive text anywhere in a value. Progress is
    // compared as text too, so 10 is found in both 10 and 100.
    void keywordMatches_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("完成率 10") << "10" << "完成率" << "十 一百";
        QTest::newRow("All 10") << "10" << "All" << "十 一百 编号A10";
        // With no column chosen the search covers the same ones as All.
        QTest::newRow("nothing chosen") << "10" << "" << "十 一百 编号A10";
        QTest::newRow("case counts") << "a10" << "主题" << "";
        QTest::newRow("case counts upper") << "A10" << "主题" << "编号A10";
        // Read as a wildcard, the percent sign would also let 五 through, whose progress is 5.
        QTest::newRow("percent is a letter") << "5%" << "All" << "百分之5%";
        // As a single-character wildcard the underscore would also match xzy, which is added for
        // that reason.
        QTest::newRow("underscore is a letter") << "x_y" << "主题" << "x_y";
        // The quote must not end a text in the query and the backslash must not act as an escape.
        QTest::newRow("quote and backslash") << "o'k\\" << "行动备注" << "五";
        QTest::newRow("目标") << "目标词" << "目标" << "五";
        QTest::newRow("标签 text") << "红" << "标签" << "十";
        // A keyword of blanks only does not restrict the search, so all seven tasks come back.
        QTest::newRow("blank keyword") << "   " << "主题" << "十 一百 编号A10 五 百分之5% x_y xzy";
    }
    void keywordMatches()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Due dates give the order; none contains 10.
        add("十", 0, 0, 10, {{"enddtime", "2024-05-09 00:00:00"}, {"placenames", "红 蓝"}});
        add("一百", 0, 1, 100, {{"enddtime", "2024-05-08 00:00:00"}});
        add("编号A10", 0, 2, 0, {{"enddtime", "2024-05-07 00:00:00"}});
        // This task serves several rows at once: its notes hold the quote and backslash, its title
        // the 目标 word, and its progress of 5 the counterexample for 5%.
        add("五", 0, 3, 5, {{"enddtime", "2024-05-06 00:00:00"}, {"remarck", "it is o'k\\ now"}, {"title", "目标词"}});
        add("百分之5%", 0, 4, 0, {{"enddtime", "2024-05-05 00:00:00"}});
        add("x_y", 0, 5, 0, {{"enddtime", "2024-05-04 00:00:00"}});
        add("xzy", 0, 6, 0, {{"enddtime", "2024-05-03 00:00:00"}});
        openView();
        setTimeField(QString());
        setKeyword(keyword, field);
        // Set after setKeyword, so that really nothing is chosen, even if the box has an entry
        // with an empty text.
        if (field.isEmpty()) page()->fieldBox()->setCurrentIndex(-1);
        clickSearch();
        QCOMPARE(shownRows(), expected);
    }

    void foundRowsAndKeptRecords()
    {
        // The values test how a record is converted: due and start times are cut to the day, the
        // change time to the minute, and notes made of blanks count as no notes.
        const int id = add("找到", 0, 0, 30, {{"enddtime", "2024-05-20 00:00:00"}, {"startdtime", "2024-05-01 09:00:00"},
                                          {"updatetime", "2024-05-19 08:07:06"}, {"tasklevel", 1}, {"gzyxj", 2},
                                          {"wprnum", 1}, {"txxxmsg", "进行中"}, {"existfile", 1}, {"isalarm", 1},
                                          {"remarck", "  "}, {"activelevel", "x"}, {"gzhj", "办公室"},
                                          {"sytime", "1小时"}, {"xqjl", "高"}});
        // The blanks around the name must be gone in the kept record, which reads 工作 followed by
        // the separator.
        label(id, " 工作 ");
        label(id, "家");
        // value() gives a default entry when there is none at 1, so the name is checked before the
        // style's id is written to the task.
        const CalendarType style = Account().calendarStyles.value(1);
        QVERIFY(!style.name.isEmpty());
        exec("update mytask set styletype=? where id=?", {style.id, id});
        // One name is stored encrypted with an empty kzfield2, the other plain with "2". Both have
        // to come out readable in delegateNames.
        delegateTo(id, addContact(EncryptHex("张三"), ""));
        delegateTo(id, addContact("李四", "2"));
        openView();
        clickSearch();
        QCOMPARE(page()->model()->rowCount(), 1);
        const TaskRow* row = page()->model()->record(page()->model()->index(0, 0));
        QCOMPARE(row->id, id);
        QCOMPARE(row->dueText, QStringLiteral("2024-05-20"));
        QCOMPARE(row->startText, QStringLiteral("2024-05-01"));
        QCOMPARE(row->modifiedText, QStringLiteral("2024-05-19 08:07"));
        QCOMPARE(row->importance, 1);
        QCOMPARE(row->sixPointRank, 2);
        QVERIFY(row->hasAttachment && row->hasReminder && !row->hasNotes && !row->repeats);
        // The list shows the delegated list's columns: 完成 and the six-point icon.
        QCOMPARE(page()->model()->headerData(ReviewListModel::Progress, Qt::Horizontal).toString(), QStringLiteral("完成"));
        QCOMPARE(page()->model()->index(0, ReviewListModel::SixPoint).data(TaskTreeModel::IconIndexRole).toInt(), 10);
        // The due date is the day of the fixed clock, so the cell shows 今天 although dueText in the
        // record holds the date itself.
        QCOMPARE(page()->model()->index(0, ReviewListModel::Due).data().toString(), QStringLiteral("今天"));
        const TaskRow& kept = page()->keptRecords().first();
        // The separator follows each entry, the last one included, so a joined list ends with it.
        const QChar sep(24);
        QCOMPARE(kept.labels, QStringLiteral("工作") + sep + "家" + sep);
        QCOMPARE(kept.delegateNames, QStringLiteral("张三") + sep + "李四" + sep);
        QCOMPARE(kept.typeName, style.name);
        QCOMPARE(kept.environment, QStringLiteral("办公室"));
    }

    void groupings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // A task with two labels appears under both. Apart from 未设置, groups follow the order in
        // which the found rows first name them.
        QTest::newRow("标签") << "标签" << "未设置[无标签] 工作[双标签,单标签] 家[双标签]";
        // The four importance groups are always there, even empty. A tasklevel of 0 is a real
        // value, 重要且紧急, and differs from a level that was never set.
        QTest::newRow("重要性") << "重要性" << "未设置[单标签,无标签] 重要且紧急[双标签] 重要不紧急[] 紧急不重要[] 不紧急不重要[]";
        QTest::newRow("状态") << "状态" << "未设置[单标签] 进行中[双标签,无标签]";
        // An environment made of blanks only is treated like a missing one.
        QTest::newRow("环境") << "环境" << "未设置[双标签,单标签,无标签]";
        QTest::newRow("委派人") << "委派人" << "未设置[单标签,无标签] 王五[双标签]";
        // " 1小时 " and "1小时" fall into one group, so values are trimmed before they are compared.
        QTest::newRow("耗时") << "耗时" << "未设置[双标签] 1小时[单标签,无标签]";
    }
    void groupings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Due dates of 3, 2 and 1 May fix the order of the found rows as 双标签, 单标签, 无标签, and the
        // rows inside each group keep it.
        const int two = add("双标签", 0, 0, 0, {{"enddtime", "2024-05-03 00:00:00"}, {"tasklevel", 0}, {"txxxmsg", "进行中"}});
        const int one = add("单标签", 0, 1, 0, {{"enddtime", "2024-05-02 00:00:00"}, {"sytime", " 1小时 "}, {"gzhj", "  "}});
        add("无标签", 0, 2, 0, {{"enddtime", "2024-05-01 00:00:00"}, {"txxxmsg", " 进行中 "}, {"sytime", "1小时"}});
        label(two, "工作");
        label(two, "家");
        label(one, "工作");
        delegateTo(two, addContact("王五", "2"));
        openView();
        clickSearch();
        chooseMenuItem(page()->groupMenu(), kind);
        QCOMPARE(page()->groupButton()->text(), kind);
        // "未设置" goes to the top even when its first record comes later.
        QCOMPARE(shownRows(), expected);
        // Groups are bold captions in dark blue, expanded.
        const QModelIndex first = page()->model()->index(0, 0);
        QVERIFY(first.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(first.data(Qt::ForegroundRole).value<QColor>(), QColor(31, 58, 135));
        QVERIFY(page()->model()->index(0, ReviewListModel::Due).data().toString().isEmpty());
        if (page()->model()->rowCount(first) > 0) QVERIFY(list()->isExpanded(first));
        // Double-clicking a group header opens nothing.
        int opened = 0;
        Tasks::SetTaskEditorOpener([&opened](int, int) { ++opened; });
        Q_EMIT list()->doubleClicked(first);
        QCOMPARE(opened, 0);
        // Takes the first child of the second group, which is a task row, so exactly one editor
        // opens.
        Q_EMIT list()->doubleClicked(page()->model()->index(0, 0, page()->model()->index(1, 0)));
        // 环境 yields a single group here, so there is no second group and no task row to open.
        QCOMPARE(opened, kind == "环境" ? 0 : 1);
    }

    void groupingAnEmptyResult()
    {
        openView();
        clickSearch();
        chooseMenuItem(page()->groupMenu(), "重要性");
        // The importance captions are fixed and appear without any record, but 未设置 needs a record
        // that lacks the value. The label groups come only from records, so there are none.
        QCOMPARE(shownRows(), QStringLiteral("重要且紧急[] 重要不紧急[] 紧急不重要[] 不紧急不重要[]"));
        chooseMenuItem(page()->groupMenu(), "标签");
        QCOMPARE(page()->model()->rowCount(), 0);
    }

    void completedFilterAndNewSearches()
    {
        add("未完", 0, 0, 40, {{"enddtime", "2024-05-03 00:00:00"}, {"gzhj", "家"}});
        add("已完", 0, 1, 100, {{"enddtime", "2024-05-02 00:00:00"}, {"gzhj", "办公室"}});
        openView();
        clickSearch();
        chooseMenuItem(page()->filterMenu(), "隐藏已完成的任务");
        QCOMPARE(page()->filterButton()->text(), QStringLiteral("隐藏已完成的任务"));
        QCOMPARE(shownRows(), QStringLiteral("未完"));
        // A new search shows every row until a grouping or a filter choice.
        clickSearch();
        QCOMPARE(shownRows(), QStringLiteral("未完 已完"));
        // The earlier choice to hide completed tasks, idle since the new search, applies again as
        // soon as a grouping is chosen. That is why 已完 is missing under 办公室.
        chooseMenuItem(page()->groupMenu(), "环境");
        // A group whose rows are all hidden stays, with nothing under it.
        QCOMPARE(shownRows(), QStringLiteral("家[未完] 办公室[]"));
        chooseMenuItem(page()->filterMenu(), "只显示已完成的任务");
        QCOMPARE(shownRows(), QStringLiteral("家[] 办公室[已完]"));
        chooseMenuItem(page()->filterMenu(), "显示已完成的任务");
        QCOMPARE(shownRows(), QStringLiteral("家[未完] 办公室[已完]"));
    }

    void headerClickSortsEveryLevel()
    {
        const int a = add("甲", 0, 0, 20, {{"enddtime", "2024-05-03 00:00:00"}, {"gzhj", "x"}});
        add("乙", 0, 1, 80, {{"enddtime", "2024-05-02 00:00:00"}, {"gzhj", "x"}});
        add("丙", 0, 2, 50, {{"enddtime", "2024-05-01 00:00:00"}});
        openView();
        clickSearch();
        QHeaderView* h = list()->header();
        // Clicks the middle of a section, away from the edges that resize columns. A section at
        // 200 that is 80 wide is hit at 240. The event goes to the viewport, which is where a
        // header receives its mouse input.
        auto clickHeader = [&](int column) {
            const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
        };
        list()->setCurrentIndex(page()->model()->index(0, 0));
        clickHeader(ReviewListModel::Progress);
        QCOMPARE(shownRows(), QStringLiteral("甲 丙 乙"));
        QCOMPARE(page()->focusedTaskId(), a);
        clickHeader(ReviewListModel::Progress);
        // The second click on the same column turns the order round: 80, 50, 20.
        QCOMPARE(shownRows(), QStringLiteral("乙 丙 甲"));
        chooseMenuItem(page()->groupMenu(), "环境");
        // Grouping keeps the sort by progress: 乙 with 80 stands before 甲 with 20, although by due
        // date 甲 would come first.
        QCOMPARE(shownRows(), QStringLiteral("未设置[丙] x[乙,甲]"));
    }

    void moduleChangesReachTheFoundRows()
    {
        const int a = add("原名", 0, 0, 10, {{"enddtime", "2024-05-03 00:00:00"}});
        const int b = add("将完成", 0, 1, 10, {{"enddtime", "2024-05-02 00:00:00"}});
        const int c = add("将删除", 0, 2, 10, {{"enddtime", "2024-05-01 00:00:00"}});
        openView();
        clickSearch();
        QCOMPARE(shownRows(), QStringLiteral("原名 将完成 将删除"));
        // A direct update does not go through the module, so the page learns of it only by the
        // RefreshTask call that follows.
        exec("update mytask set rctitle=? where id=?", {QStringLiteral("新名"), a});
        Tasks::RefreshTask(a);
        exec("update mytask set progress=100 where id=?", {b});
        // The task now has progress 100 and leaves the shown rows, although no filter was chosen.
        Tasks::RefreshTask(b);
        QVERIFY(Tasks::DeleteTask(c));
        QCOMPARE(shownRows(), QStringLiteral("新名"));
        // The kept records are the search's: a grouping shows them as found.
        QCOMPARE(page()->keptRecords().size(), 3);
    }

    void changingThePageUnchecksThePickers()
    {
        openView();
        page()->fromPicker()->setChecked(true);
        page()->toPicker()->setChecked(true);
        // Leaving the review page is what unchecks the pickers; coming back below must still let
        // the user tick them.
        view_->showPage(0);
        QVERIFY(!page()->fromPicker()->isChecked());
        QVERIFY(!page()->toPicker()->isChecked());
        Tasks::ShowTaskSearch();
        QCOMPARE(view_->pages()->currentWidget(), page());
        // The pickers carry a check box the user can tick.
        QTest::mouseClick(page()->fromPicker()->checkBox(), Qt::LeftButton);
        QVERIFY(page()->fromPicker()->isChecked());
    }

    // No grouping is chosen, so the buttons are shown to switch views without any chart data.
    // isVisible also depends on the parents, so the review page has to be the current one.
    void viewButtonsSwitchBetweenListAndCharts()
    {
        add("a", 0, 0, 0, {{"gzhj", "家"}});
        openView();
        clickSearch();
        QVERIFY(list()->isVisible());
        QTest::mouseClick(page()->viewButton(ReviewPage::PieView), Qt::LeftButton);
        QVERIFY(!list()->isVisible());
        QVERIFY(page()->charts()->pieView()->isVisible());
        QTest::mouseClick(page()->viewButton(ReviewPage::BarView), Qt::LeftButton);
        QVERIFY(page()->charts()->barView()->isVisible());
        QVERIFY(!page()->charts()->pieView()->isVisible());
        QTest::mouseClick(page()->viewButton(ReviewPage::ListView), Qt::LeftButton);
        QVERIFY(list()->isVisible());
    }

    void columnLayoutSurvivesARestart()
    {
        openView();
        list()->setColumnHidden(ReviewListModel::Start, true);
        list()->header()->resizeSection(ReviewListModel::Subject, 222);
        // moveSection expects visual positions, so the logical column Due is translated first.
        list()->header()->moveSection(list()->header()->visualIndex(ReviewListModel::Due), 0);
        view_->closeView();
        IniFile ini(ConfigIniPath());
        // One flag per column, 1 for shown and 0 for hidden. The only 0 in this stretch is the
        // eleventh, for the hidden Start column. closeView must have run before, since it writes
        // the layout.
        QVERIFY(ini.readString("TASK", "taskcolvisible3").startsWith("1,1,1,1,1,1,1,1,1,1,0,"));
        delete view_;
        openView();
        QVERIFY(list()->isColumnHidden(ReviewListModel::Start));
        QCOMPARE(list()->header()->sectionSize(ReviewListModel::Subject), 222);
        QCOMPARE(list()->header()->logicalIndex(0), int(ReviewListModel::Due));
    }

    // The account goes away while the page stays open, and a search must then give no rows instead
    // of failing. The second reset in cleanup finds an empty pointer and does nothing.
    void aClosedAccountFindsNothing()
    {
        add("a", 0, 0);
        openView();
        account_.reset();
        clickSearch();
        QCOMPARE(page()->model()->rowCount(), 0);
    }
};

// The moc file has to be included after the class, because a Q_OBJECT class defined in a source
// file has no header for moc to process.
QM_TEST_MAIN(TestReview)
#include "tst_review.moc"
