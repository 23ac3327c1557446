/*
 * Edits one task in a window: openTask blanks the controls and fills them from the stored record,
 * and saveTask gathers them into a record for TaskEditorStore. Status, typed percentage and arrow
 * position are kept in step by statusChanged, progressStepped and progressTyped. Two flags keep
 * changes made by code apart from the user's: updating_ is held while controls are being set, and
 * ready_ is off while a task loads. setParentTask, setGoal and addAttachments preset a new task
 * and have to follow openTask, which clears what they set.
 */
#include "tasks/TaskEditor.h"

#include "gtd/Gtd.h"

#include "core/ValueListRead.h"
#include "core/EditorToolbar.h"
#include "tasks/ProgressArrows.h"

#include "core/AccountState.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "core/MainWindowCommands.h"
#include "core/RepeatRulePage.h"
#include "tasks/TaskIcons.h"
#include "tasks/TaskStore.h"
#include "tasks/Tasks.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kStatusWaiting = QStringLiteral("正等待");
const QString kStatusPostponed = QStringLiteral("已推迟");
const QString kNotStarted = QStringLiteral("未开始");
const QString kInProgress = QStringLiteral("进行中");

// The order is the order in the status box: resetControls picks index 0 for a new task. A text
// outside the list gives indexOf -1, which leaves the box without a choice.
const QStringList& statusItems()
{
    static const QStringList items{kNotStarted, kInProgress, kStatusWaiting, kStatusPostponed, TaskEditorStore::doneStatus()};
    return items;
}

// Held statuses survive progress changes below 100%; applyProgressRule remembers them and puts
// them back.
bool statusIsHeld(const QString& status) { return status == kStatusWaiting || status == kStatusPostponed; }

QString minuteText(const QDateTime& m) { return m.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

} // namespace

TaskEditor* TaskEditor::sharedEditor(bool create) { return sharedInstance<TaskEditor>(create); }

// The order matters: controls are built and given their first values before connectChanges, so
// these values reach none of the handlers connected there. ready_ goes true last, and until then
// the status and progress handlers return at once.
TaskEditor::TaskEditor(QWidget* parent) : RecordEditorWindow(QStringLiteral("TForm8"), QStringLiteral("任务"), parent)
{
    buildUi();
    placeWindow(784, 578);

    achieveTime_ = Clock::now();
    reminderAction_ = repeatAction_ = defaultSound();
    fillStyleTypes();
    resetControls();
    connectChanges();
    pages->setCurrentIndex(0);
    EditorRegistry::add(this);
    // A task made from a goal not yet saved gets its goal by the goal's
    // first save: the window shows it, so its own next save keeps it.
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) {
                // Acts just for an update of the very task shown, and while the window has no
                // goal. A goal the user has already chosen here is therefore not replaced by the
                // stored one.
                if (kind != RecordKind::Task || change != ChangeKind::Updated || goalId_ != 0 || id <= 0 ||
                    curid_.toLongLong() != id || !Db().isOpen())
                    return;
                const std::optional<TaskEditorRecord> r = TaskEditorStore(Db()).load(id);
                if (!r || r->goalId == 0) return;
                goalId_ = r->goalId;
                // Without the blocker textChanged would run the mark handler, and taking over a
                // stored goal would count as an edit by the user.
                const QSignalBlocker quiet(goalPathEdit);
                goalPathEdit->setText(r->goalPath);
            });
    ready_ = true;
}

// ---------------------------------------------------------------- building

void TaskEditor::buildUi()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);

    // The callback creates actFindInTree while the toolbar is being built, so the connects below
    // have to come after this call.
    addToolbar(top, [this] {
        actFindInTree = AddEditorCommand(toolbar, QStringLiteral("查找任务树"), QStringLiteral("actFindInTree"));
    });
    connect(actFindInTree, &QAction::triggered, this, &TaskEditor::findInTree);
    connect(actDelete, &QAction::triggered, this, &TaskEditor::deleteTask);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pageTabs_ = pages;
    pages->addTab(buildTaskPage(), QStringLiteral("任务"));
    pages->addTab(buildAnalysisPage(), QStringLiteral("任务分析"));
    repeatPage = new RepeatRulePage(pages);
    repeatPage->setObjectName(QStringLiteral("repeatPage"));
    pages->addTab(repeatPage, QStringLiteral("重复提醒"));
    // The analysis page is carried, not offered.
    pages->setTabVisible(1, false);
    top->addWidget(scrollingPages(pages), 1);

    auto* bottom = new QHBoxLayout;
    createdLabel = new QLabel(QStringLiteral("创建时间："), this);
    updatedLabel = new QLabel(QStringLiteral("更新时间："), this);
    completedLabel = new QLabel(QStringLiteral("完成时间："), this);
    completedLabel->setObjectName(QStringLiteral("completedLabel"));
    modifyButton = new QPushButton(QStringLiteral("修改"), this);
    modifyButton->setObjectName(QStringLiteral("modifyButton"));
    modifyButton->setFlat(true);
    connect(modifyButton, &QPushButton::clicked, this, &TaskEditor::changeCompletionTime);
    bottom->addWidget(createdLabel);
    bottom->addSpacing(16);
    bottom->addWidget(updatedLabel);
    bottom->addSpacing(16);
    bottom->addWidget(completedLabel);
    bottom->addWidget(modifyButton);
    bottom->addStretch(1);
    top->addLayout(bottom);
}

QWidget* TaskEditor::buildTaskPage()
{
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    int row = 0;
    auto caption = [page](const QString& text) { return new QLabel(text, page); };
    addSubjectRow(g, row);

    goalPathEdit = new QLineEdit(page);
    goalPathEdit->setObjectName(QStringLiteral("Edit3"));
    goalPathEdit->setReadOnly(true);
    goalPathEdit->setToolTip(QStringLiteral("单击选择归属目标"));
    // A click on the goal box picks the goal.
    class GoalBoxClickFilter : public QObject {
    public:
        // The editor is the filter's parent and so owns it; the filter cannot outlive the pointer
        // it keeps.
        GoalBoxClickFilter(TaskEditor* editor) : QObject(editor), editor_(editor) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonRelease) editor_->pickGoal();
            // False lets the line edit handle the click as well, so its text can still be selected
            // and copied.
            return false;
        }
        TaskEditor* editor_;
    };
    goalPathEdit->installEventFilter(new GoalBoxClickFilter(this));
    g->addWidget(caption(QStringLiteral("归属目标")), row, 0);
    g->addWidget(goalPathEdit, row, 1, 1, 5);
    ++row;

    startCheck = new QCheckBox(QStringLiteral("开始日期:"), page);
    startCheck->setObjectName(QStringLiteral("CheckBox3"));
    startdate = new QDateEdit(page);
    startdate->setObjectName(QStringLiteral("startdate"));
    startdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
    startdate->setCalendarPopup(true);
    dueCheck = new QCheckBox(QStringLiteral("截止日期:"), page);
    dueCheck->setObjectName(QStringLiteral("CheckBox2"));
    enddate = new QDateEdit(page);
    enddate->setObjectName(QStringLiteral("enddate"));
    enddate->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
    enddate->setCalendarPopup(true);
    g->addWidget(startCheck, row, 0);
    g->addWidget(startdate, row, 1, 1, 2);
    g->addWidget(dueCheck, row, 3);
    g->addWidget(enddate, row, 4, 1, 2);
    ++row;

    statusBox = newCombo(QStringLiteral("ComboBox1"), false, page);
    statusBox->addItems(statusItems());
    progressEdit = new QLineEdit(page);
    progressEdit->setObjectName(QStringLiteral("Edit5"));
    progressEdit->setMaximumWidth(60);
    progressArrows = new ProgressArrows(page);
    progressArrows->setObjectName(QStringLiteral("ProgressBar2"));
    // Five positions of 25% each: 0 is 0%, 3 is 75%, 4 is 100%.
    progressArrows->setRange(0, 4);
    progressArrows->setToolTip(QStringLiteral("0%, 25%, 50%, 75%, 100%"));
    auto* progress = new QHBoxLayout;
    progress->setSpacing(0);
    progress->addWidget(progressEdit);
    progress->addWidget(progressArrows);
    progress->addStretch(1);
    g->addWidget(caption(QStringLiteral("状  态")), row, 0);
    g->addWidget(statusBox, row, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("完成率:")), row, 3);
    g->addLayout(progress, row, 4, 1, 2);
    ++row;

    addNotesRow(g, row);
    addAttachmentRow(g, row);
    delegateModel = addContactRow(g, row, QStringLiteral("委 派 人"), QStringLiteral("Delegate"), addDelegateButton,
                                  deleteDelegateButton);
    // Set again by openTask, since a contact picker may be registered after this window was built.
    addDelegateButton->setVisible(Tasks::HasContactPicker());
    addLabelsRow(g, row);

    environmentBox = newCombo(QStringLiteral("ComboBox4"), true, page);
    energyBox = newCombo(QStringLiteral("ComboBox6"), true, page);
    timeNeededBox = newCombo(QStringLiteral("ComboBox5"), true, page);
    g->addWidget(caption(QStringLiteral("环    境")), row, 0);
    g->addWidget(environmentBox, row, 1);
    g->addWidget(caption(QStringLiteral("精力需要")), row, 2);
    g->addWidget(energyBox, row, 3);
    g->addWidget(caption(QStringLiteral("预计耗时")), row, 4);
    g->addWidget(timeNeededBox, row, 5);
    ++row;

    newImportanceBox(page, &TaskIcons::icon);
    styletype = newCombo(QStringLiteral("styletype"), false, page);
    g->addWidget(caption(QStringLiteral("重 要 性")), row, 0);
    g->addWidget(importanceBox, row, 1, 1, 2);
    typesCaption = caption(QStringLiteral("类    型"));
    newTypesLink(page);
    // Caption and link share one grid cell; openTask shows exactly one of them, depending on
    // whether there is a calendar types editor.
    auto* typeCaptions = new QHBoxLayout;
    typeCaptions->setContentsMargins(0, 0, 0, 0);
    typeCaptions->addWidget(typesCaption);
    typeCaptions->addWidget(typesLink);
    g->addLayout(typeCaptions, row, 3);
    g->addWidget(styletype, row, 4, 1, 2);
    ++row;

    newReminderBox(page);
    newReminderMoment(page, true);
    connect(reminderLink, &QLabel::linkActivated, this, [this] { pickReminderAction(false); });
    addReminderRow(g, row, new QHBoxLayout, 0);

    addSummaryRow(g, row, QStringLiteral("总    结:"));
    finishPage(g);
    return page;
}

QWidget* TaskEditor::buildAnalysisPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    aimEdit = new QLineEdit(page);
    aimEdit->setObjectName(QStringLiteral("Edit4"));
    aimEdit->setMaxLength(100);
    v->addWidget(new QLabel(QStringLiteral("明确目标"), page));
    v->addWidget(aimEdit);
    benefitEdit = newMemo(QStringLiteral("Memo1"), page);
    measureEdit = newMemo(QStringLiteral("Memo2"), page);
    resourcesEdit = newMemo(QStringLiteral("Memo3"), page);
    actionsEdit = newMemo(QStringLiteral("Memo4"), page);
    willingnessSlider = new QSlider(Qt::Horizontal, page);
    willingnessSlider->setObjectName(QStringLiteral("ProgressBar1"));
    willingnessSlider->setRange(0, 100);
    v->addWidget(new QLabel(QStringLiteral("实现该目标可以得到什么快乐，或者减少什么痛苦"), page));
    v->addWidget(benefitEdit);
    v->addWidget(new QLabel(QStringLiteral("该任务目标的量化标准是那些"), page));
    v->addWidget(measureEdit);
    v->addWidget(new QLabel(QStringLiteral("实现该目标的意愿强度"), page));
    v->addWidget(willingnessSlider);
    v->addWidget(new QLabel(QStringLiteral("如何有效的利用各种资源尽快实现该目标？"), page));
    v->addWidget(resourcesEdit);
    v->addWidget(new QLabel(QStringLiteral("实现该目标，我需要积极采取那些行动？"), page));
    v->addWidget(actionsEdit);
    return page;
}

// Connects the controls to the change handlers. Plain fields go to mark; start date, status and
// progress have handlers of their own because they also adjust other controls.
void TaskEditor::connectChanges()
{
    auto mark = [this] { setModifiedByUser(); };
    connect(goalPathEdit, &QLineEdit::textChanged, this, mark);
    connect(aimEdit, &QLineEdit::textChanged, this, mark);
    for (QComboBox* c : {environmentBox, timeNeededBox, energyBox}) connect(c, &QComboBox::currentTextChanged, this, mark);
    for (LinkTextEdit* m : {benefitEdit, measureEdit, resourcesEdit, actionsEdit}) connect(m, &QTextEdit::textChanged, this, mark);
    for (QCheckBox* b : {startCheck, dueCheck, isalarm})
        connect(b, &QCheckBox::toggled, this, [this] {
            enablePickers();
            setModifiedByUser();
        });
    connect(startdate, &QDateEdit::dateChanged, this, &TaskEditor::startDateChanged);
    connect(enddate, &QDateEdit::dateChanged, this, mark);
    connect(willingnessSlider, &QSlider::valueChanged, this, mark);
    connect(repeatPage, &RepeatRulePage::modified, this, mark);
    connect(repeatPage, &RepeatRulePage::reminderSettingsRequested, this, [this] { pickReminderAction(true); });

    connect(statusBox, &QComboBox::currentIndexChanged, this, &TaskEditor::statusChanged);
    connect(progressArrows, &QSpinBox::valueChanged, this, &TaskEditor::progressStepped);
    connect(progressEdit, &QLineEdit::editingFinished, this, &TaskEditor::progressTyped);
    // Typing a progress is a change even before the box is left.
    connect(progressEdit, &QLineEdit::textEdited, this, mark);
    connectSharedChanges();
}

// Rebuilds the type box and keeps the choice by id rather than by position. A type that has gone
// is not found, findData gives -1 and the box is left without a choice, as it is when nothing was
// chosen before.
void TaskEditor::fillStyleTypes()
{
    QScopedValueRollback guard(updating_, true);
    const QVariant held = styletype->currentData();
    styletype->clear();
    // The types in the order the calendar types dialog shows them.
    QVector<CalendarType> styles = Account().calendarStyles;
    // Sorts a copy, so the account's own list keeps its order. Being stable, the sort leaves types
    // with the same indexnum in the account's order.
    std::stable_sort(styles.begin(), styles.end(),
                     [](const CalendarType& a, const CalendarType& b) { return a.indexnum < b.indexnum; });
    for (const CalendarType& s : styles) {
        QIcon icon = s.icon;
        // A type without an icon gets a 12 by 12 square in its colour, or white when it has no
        // valid colour.
        if (icon.isNull()) {
            QPixmap pm(12, 12);
            pm.fill(s.color.isValid() ? s.color : QColor(Qt::white));
            icon = QIcon(pm);
        }
        // The id travels as item data; loadRecord finds a type by it and collectRecord reads it
        // back.
        styletype->addItem(icon, s.name, s.id);
    }
    styletype->setCurrentIndex(held.isValid() ? styletype->findData(held) : -1);
}

// Refills the choices offered by the label, environment, time and energy boxes. Labels are read at
// once, while the other three arrive later through the callback.
void TaskEditor::fillLists()
{
    QScopedValueRollback guard(updating_, true);
    TaskEditorStore store(Db());
    refillChoices(placesnames, store.labelNames());
    // The environments, times and energies other tasks hold, read beside
    // the window on a large account; what the boxes show by then stays.
    delete valueListRead_;
    if (!Db().isOpen()) return;
    ValueListRead::Wanted wanted;
    wanted.table = QStringLiteral("mytask");
    wanted.columns = QStringList{QStringLiteral("gzhj"), QStringLiteral("sytime"), QStringLiteral("xqjl")};
    valueListRead_ = ValueListRead::start(this, Db(), wanted, [this](const QVector<QStringList>& values) {
        // The callback runs after fillLists has returned and its guard is gone, so it needs one of
        // its own. The positions 0, 1 and 2 follow wanted.columns; value() gives an empty list for
        // a column that is not there.
        QScopedValueRollback guard(updating_, true);
        refillChoices(environmentBox, values.value(0));
        refillChoices(timeNeededBox, values.value(1));
        refillChoices(energyBox, values.value(2));
    });
}

// ---------------------------------------------------------------- loading

void TaskEditor::resetControls()
{
    // Brings the controls to the state of a new, empty task. The guard keeps these settings from
    // running the status, progress and start date rules.
    QScopedValueRollback guard(updating_, true);
    const QDateTime now = Clock::now();
    resetSharedControls(now);
    goalPathEdit->clear();
    aimEdit->clear();
    // The goal preset is dropped here, fixed or not, so setGoal called before openTask would be
    // lost.
    goalId_ = 0;
    goalFixed_ = false;
    startCheck->setChecked(false);
    dueCheck->setChecked(false);
    startdate->setDate(now.date());
    enddate->setDate(now.date());
    statusBox->setCurrentIndex(0);
    setProgressControls(0, 0);
    for (LinkTextEdit* m : {benefitEdit, measureEdit, resourcesEdit, actionsEdit}) m->clear();
    for (QComboBox* c : {environmentBox, timeNeededBox, energyBox}) setChoiceText(c, QString());
    willingnessSlider->setValue(0);
    // The repeat page stays not ready until openTask has finished loading and switches it on
    // again.
    repeatPage->setReady(false);
    repeatPage->setTaskStartDate(now.date());
    repeatPage->resetDefaults();
    createdLabel->setText(QStringLiteral("创建时间："));
    updatedLabel->setText(QStringLiteral("更新时间："));
    completedLabel->setText(QStringLiteral("完成时间："));
    enablePickers();
}

// Shows the task with this id. An id that is zero, empty, not a number or not found leaves a blank
// new task, because loadRecord is then not called and the reset values stay.
void TaskEditor::openTask(const QString& id)
{
    ready_ = false;
    addDelegateButton->setVisible(Tasks::HasContactPicker());
    {
        QScopedValueRollback guard(updating_, true);
        parentTask_ = 0;
        completionTimeSet_ = false;
        achieveTime_ = Clock::now();
        fileListView->clear();
        delegateModel->clear();
        forgetRecord();
        reminderAction_ = repeatAction_ = defaultSound();
        heldStatus_.clear();
        // The lists and the reset come before loadRecord: a stored type can be selected only once
        // its item exists, and a reset afterwards would wipe the loaded values.
        fillStyleTypes();
        fillLists();
        resetControls();
        // The base status for a task without a record; loadRecord replaces it. saveTask compares
        // with it to tell whether the task becomes done now.
        loadedStatus_ = statusBox->currentText();

        bool ok = false;
        const qint64 key = id.trimmed().toLongLong(&ok);
        TaskEditorStore store(Db());
        if (ok && key > 0) {
            if (std::optional<TaskEditorRecord> r = store.load(key)) loadRecord(*r);
        }
        if (!curid_.isEmpty()) loadAttachments(curid_.toLongLong(), OwnerTask);
        // A task with one of its two dates gets the other picker on that date.
        if (!startCheck->isChecked() && dueCheck->isChecked()) startdate->setDate(enddate->date());
        else if (startCheck->isChecked() && !dueCheck->isChecked()) enddate->setDate(startdate->date());
        enablePickers();
        // Repeated after the dates were aligned, because the start picker may have moved since
        // loadRecord passed its date on.
        repeatPage->setTaskStartDate(startdate->date());
    }
    // The optional helpers are asked for at each opening, so one installed or removed since the
    // last task is taken into account.
    const bool typesEditor = bool(Tasks::GetCalendarTypesEditor());
    typesLink->setVisible(typesEditor);
    typesCaption->setVisible(!typesEditor);
    const bool picker = bool(Tasks::GetReminderActionPicker());
    reminderLink->setVisible(picker);
    repeatPage->remindSetButton->setEnabled(picker);
    repeatPage->setReady(true);
    showReady();
}

// Puts a stored record into the controls. openTask calls it under its updating_ guard and after
// the reset, so a field skipped here, such as an invalid date, keeps its default.
void TaskEditor::loadRecord(const TaskEditorRecord& r)
{
    setChoiceText(environmentBox, r.environment);
    setChoiceText(timeNeededBox, r.timeNeeded);
    setChoiceText(energyBox, r.energy);
    for (const TaskDelegate& d : r.delegates) addContactItem(d.contactId, d.name, d.image);
    curid_ = QString::number(r.id);
    setChoiceText(placesnames, r.labels);

    subjectEdit->setText(r.subject);
    aimEdit->setText(r.aim);
    goalId_ = r.goalId;
    goalPathEdit->setText(r.goalPath);
    styletype->setCurrentIndex(r.styleType ? styletype->findData(*r.styleType) : -1);
    startCheck->setChecked(r.start.isValid());
    if (r.start.isValid()) startdate->setDate(r.start);
    dueCheck->setChecked(r.due.isValid());
    if (r.due.isValid()) enddate->setDate(r.due);
    showImportance(r.importance, -1);
    // The arrows show whole quarters while the box shows the exact number: 60 gives position 2, 99
    // gives 3, 100 gives 4. The clamp keeps a stored value outside 0 to 100 within the arrows'
    // range.
    setProgressControls(r.progress, std::clamp(r.progress / 25, 0, 4));
    taskremark->setPlainText(r.notes);
    isalarm->setChecked(r.alarmOn);
    if (r.alarmOn && r.alarmAt.isValid()) showReminderMoment(r.alarmAt);

    repeatPage->setTaskStartDate(r.start.isValid() ? r.start : startdate->date());
    repeatPage->loadStored(r.activelevel, r.daystr, r.activestdate, r.activedate, r.cfnum, r.cffs);
    flagA_ = r.flagA;
    flagB_ = r.flagB;
    statusBox->setCurrentIndex(statusItems().indexOf(r.status));
    // Taken from the box rather than from the record, so that saveTask compares like with like. A
    // stored status not in the list gives an empty text here.
    loadedStatus_ = statusBox->currentText();
    // An empty stored action leaves the default sound that openTask has set.
    if (!r.repeatAction.isEmpty()) repeatAction_ = r.repeatAction;
    if (!r.reminderAction.isEmpty()) reminderAction_ = r.reminderAction;

    refreshTimeLabels(r.inserted, r.updated);
    // Has to precede refreshCompletedLabel, which reads achieveTime_ together with the
    // loadedStatus_ set above.
    if (r.achieved.isValid()) achieveTime_ = r.achieved;
    refreshCompletedLabel();

    willingnessSlider->setValue(std::clamp(r.willingness, 0, 100));
    benefitEdit->setPlainText(r.analysis[0]);
    measureEdit->setPlainText(r.analysis[1]);
    resourcesEdit->setPlainText(r.analysis[2]);
    actionsEdit->setPlainText(r.analysis[3]);
    summaryEdit->setPlainText(r.summary);
}

void TaskEditor::refreshTimeLabels(const QDateTime& inserted, const QDateTime& updated)
{
    createdLabel->setText(QStringLiteral("创建时间：") + (inserted.isValid() ? minuteText(inserted) : QString()));
    updatedLabel->setText(QStringLiteral("更新时间：") + (updated.isValid() ? minuteText(updated) : QString()));
}

void TaskEditor::refreshCompletedLabel()
{
    // Goes by the status last loaded or saved, not by the one in the box, so choosing 已完成 shows no
    // completion time until the task is saved.
    const bool done = loadedStatus_ == TaskEditorStore::doneStatus() && achieveTime_.isValid();
    completedLabel->setText(QStringLiteral("完成时间：") + (done ? minuteText(achieveTime_) : QString()));
}

void TaskEditor::enablePickers()
{
    startdate->setEnabled(startCheck->isChecked());
    enddate->setEnabled(dueCheck->isChecked());
    remindDateEdit->setEnabled(isalarm->isChecked());
    remindTimeEdit->setEnabled(isalarm->isChecked());
}

// Turns the rows of the contact list back into delegates, in the order contactItems gives them;
// collectRecord stores the result.
QList<TaskDelegate> TaskEditor::delegateList() const
{
    QList<TaskDelegate> out;
    for (const ContactItem& c : contactItems()) out << TaskDelegate{c.key, c.name, c.image};
    return out;
}

// ---------------------------------------------------------------- presets and results

void TaskEditor::setParentTask(int parentTaskId) { parentTask_ = std::max(parentTaskId, 0); }

// Presets the goal of the task. With fixed set, a click on the goal box does nothing, since
// pickGoal returns early, until openTask resets the flag.
void TaskEditor::setGoal(qint64 goalId, const QString& path, bool fixed)
{
    goalId_ = goalId;
    goalFixed_ = fixed;
    goalPathEdit->setText(path);
}

void TaskEditor::pickGoal()
{
    if (goalFixed_ || !Tasks::HasGoalPicker()) return;
    pickGoalWith(goalPathEdit, &Tasks::PickGoal);
}

void TaskEditor::addAttachments(const QList<Attachment>& docs)
{
    // The documents just join the list here; saveTask writes them with applyChanges once the task
    // has an id.
    for (const Attachment& d : docs) fileListView->model()->append(d);
    if (!docs.isEmpty()) setModifiedByUser();
}

int TaskEditor::progressPosition() const { return progressArrows->value(); }
bool TaskEditor::hasDueDate() const { return dueCheck->isChecked(); }
// Gives the picker's date even when the due box is unticked, so hasDueDate has to be asked first.
QDate TaskEditor::dueDate() const { return enddate->date(); }

// ---------------------------------------------------------------- changes

void TaskEditor::setStatusText(const QString& status)
{
    // The guard stops statusChanged, which would otherwise overwrite the progress: setting 进行中 for
    // a typed 60 would throw it back to 0%.
    QScopedValueRollback guard(updating_, true);
    statusBox->setCurrentIndex(statusItems().indexOf(status));
}

void TaskEditor::setProgressControls(int percent, int position)
{
    // The guard stops progressStepped, which would round the percentage to the position: with 60
    // and position 2 the box would end at 50%. Hence the two values are passed separately.
    QScopedValueRollback guard(updating_, true);
    progressEdit->setText(QString::number(percent) + QLatin1Char('%'));
    progressArrows->setValue(position);
}

// A status picked by the user sets the progress: 已完成 gives 100%, any other gives 0%. A task at 60%
// moved to 正等待 therefore drops to 0%.
void TaskEditor::statusChanged()
{
    if (updating_ || !ready_) return;
    modified_ = true;
    if (statusBox->currentText() == TaskEditorStore::doneStatus()) setProgressControls(100, 4);
    else setProgressControls(0, 0);
}

// Turns an arrow position into a percentage, 3 into 75%, and then lets applyProgressRule choose
// the status. Both go through guarded setters, so neither calls back into these handlers.
void TaskEditor::progressStepped()
{
    if (updating_ || !ready_) return;
    const int position = progressArrows->value();
    if (position < 0 || position > 4) return;
    setProgressControls(position * 25, position);
    applyProgressRule(position, -1);
    modified_ = true;
}

void TaskEditor::progressTyped()
{
    if (updating_ || !ready_) return;
    // An emptied box is left alone, and status and arrows keep their values.
    if (progressEdit->text().trimmed().isEmpty()) return;
    const int n = TaskEditorStore::readProgress(progressEdit->text());
    if (n < 0 || n > 100) {
        MsgBox::show(this, QStringLiteral("完成百分比必须介于0和100直接。"), QMessageBox::Question, QMessageBox::Ok);
        // Posted to the event loop, because editingFinished can come while the focus is moving to
        // another control, and that move would override a focus set now. The QPointer covers a box
        // destroyed before the timer fires.
        QTimer::singleShot(0, progressEdit, [e = QPointer<QLineEdit>(progressEdit)] {
            if (e) e->setFocus();
        });
        return;
    }
    // Rewrites the text in the form "60%" and moves the arrows to the quarter below: 60 / 25 is 2.
    setProgressControls(n, n / 25);
    applyProgressRule(n / 25, n);
    modified_ = true;
}

// The status that a progress position gives; typed is the typed number
// (-1 for a click on the up-down).
void TaskEditor::applyProgressRule(int position, int typed)
{
    // Example: a task in 正等待 is stepped to 100% and becomes 已完成, while heldStatus_ keeps 正等待.
    // Stepped back to 75%, it returns to 正等待 rather than 进行中. Once noted, the held status applies
    // until openTask clears it.
    const QString status = statusBox->currentText();
    const QString& done = TaskEditorStore::doneStatus();
    if (!statusIsHeld(heldStatus_)) {
        if (!statusIsHeld(status)) {
            // Position 0 covers 0 to 24%. A typed 10 means work has begun and gives 进行中; a typed
            // 0, or an arrow click with its -1, gives 未开始.
            if (position == 0) setStatusText(typed > 0 ? kInProgress : kNotStarted);
            else if (position < 4) setStatusText(kInProgress);
            else setStatusText(done);
        } else {
            // Noted before the box may change to 已完成, as the box is the one place that still shows
            // it.
            heldStatus_ = status;
            if (position == 4) setStatusText(done);
        }
    } else {
        setStatusText(position == 4 ? done : heldStatus_);
    }
}

void TaskEditor::startDateChanged()
{
    if (updating_) return;
    // Moving the start to the 12th with an end on the 10th pulls the end to the 12th, even when
    // the due box is unticked. The rule works in this direction alone: a change of the end date
    // leaves the start as it is.
    if (enddate->date() < startdate->date()) enddate->setDate(startdate->date());
    repeatPage->setTaskStartDate(startdate->date());
    setModifiedByUser();
}

// ---------------------------------------------------------------- saving

TaskEditorRecord TaskEditor::collectRecord() const
{
    TaskEditorRecord r;
    // An empty curid_ converts to 0, which saveTask takes as a task not yet stored.
    r.id = curid_.toLongLong();
    r.subject = subjectEdit->text();
    r.aim = aimEdit->text();
    r.goalId = goalId_;
    r.goalPath = goalPathEdit->text();
    // No choice in the box leaves styleType unset, the counterpart of the -1 index in loadRecord.
    if (styletype->currentIndex() >= 0) {
        bool ok = false;
        const int t = styletype->currentData().toInt(&ok);
        if (ok) r.styleType = t;
    }
    // An unticked date is left invalid, whatever its disabled picker shows; loadRecord reads an
    // invalid date as an unticked box.
    if (startCheck->isChecked()) r.start = startdate->date();
    if (dueCheck->isChecked()) r.due = enddate->date();
    // Entry 0 stands for no importance and is stored as -1; the others are stored one lower, so
    // entry 3 becomes 2.
    r.importance = importanceBox->currentIndex() > 0 ? importanceBox->currentIndex() - 1 : -1;
    r.progress = TaskEditorStore::readProgress(progressEdit->text());
    r.status = statusBox->currentText();
    r.notes = taskremark->toPlainText();
    r.summary = summaryEdit->toPlainText();
    r.analysis = {benefitEdit->toPlainText(), measureEdit->toPlainText(), resourcesEdit->toPlainText(), actionsEdit->toPlainText()};
    r.willingness = willingnessSlider->value();
    r.alarmAt = alarmMoment();
    r.alarmOn = isalarm->isChecked();
    r.reminderAction = reminderAction_;
    r.repeatAction = repeatAction_;
    r.flagA = flagA_;
    r.flagB = flagB_;
    r.environment = environmentBox->currentText();
    r.timeNeeded = timeNeededBox->currentText();
    r.energy = energyBox->currentText();
    r.labels = placesnames->currentText();
    r.delegates = delegateList();
    return r;
}

// Finds where a new task goes. The task tree is asked first, and a negative answer from it means
// falling back on the stored rows. With three children under a parent at level 1, the new task
// gets level 2 and index 4; beside three top tasks it gets index 3.
TaskPlace TaskEditor::newTaskPlace()
{
    TaskEditorStore store(Db());
    if (parentTask_ > 0) {
        const int level = Tasks::TaskTreeLevel(parentTask_);
        if (level >= 0) {
            TaskPlace p;
            p.parentId = parentTask_;
            p.nodeLevel = level + 1;
            p.nodeIndex = Tasks::TaskTreeChildCount(parentTask_) + 1;
            return p;
        }
        return store.placeFromRows(parentTask_);
    }
    const int top = Tasks::TaskTreeChildCount(0);
    if (top >= 0) {
        TaskPlace p;
        p.nodeIndex = top;
        return p;
    }
    return store.placeFromRows(0);
}

// Stores the window's task and brings the window in line with the result. Nothing here is changed
// before the store reports success, so after a failure the edits remain and can be saved again.
bool TaskEditor::saveTask()
{
    TaskSaveInput in;
    in.record = collectRecord();
    in.repeat = repeatPage->rule();
    in.repeatTaskStart = repeatPage->taskStartDate();
    const QString status = statusBox->currentText();
    const QString& done = TaskEditorStore::doneStatus();
    // Three cases: a task not done passes an invalid time; one that becomes done, or whose time
    // was picked, passes achieveTime_; one that was done already passes nothing, which keeps a
    // plain edit from moving its completion time.
    if (status != done) in.achieved = QDateTime();
    else if (loadedStatus_ != done || completionTimeSet_) in.achieved = achieveTime_;
    in.hasAttachments = fileListView->count() > 0;
    // A place is worked out only when there is no row for the task, so saving an existing task
    // does not move it in the tree.
    if (in.record.id <= 0 || !TaskStore(Db()).taskExists(int(in.record.id))) in.place = newTaskPlace();

    TaskEditorStore store(Db());
    const TaskSaveResult res = store.save(in);
    if (!res.ok) return saveFailed(res.error);
    for (const QString& name : res.refusedLabels)
        MsgBox::warn(this, QStringLiteral("不能添加标签 ") + name + QStringLiteral("！"));

    // From here on a further save updates this same task instead of adding another, and
    // loadedStatus_ lets it see that the task is done already.
    curid_ = QString::number(res.id);
    loadedStatus_ = status;
    if (res.achieved.isValid()) achieveTime_ = res.achieved;
    refreshTimeLabels(res.inserted, res.updated);
    refreshCompletedLabel();
    {
        // The label text as the links give it.
        QScopedValueRollback guard(updating_, true);
        // Read back because refused labels were not linked; the box then shows what is really
        // stored.
        if (std::optional<TaskEditorRecord> saved = store.load(res.id)) setChoiceText(placesnames, saved->labels);
    }

    try {
        // Attachments follow the record, since a new task has no id to attach them to before the
        // save.
        fileListView->applyChanges(int(res.id), OwnerTask);
    } catch (...) {
    }
    // The store's notice has brought the task view up to date.
    handOverSaved(res.id);
    Gtd::RefreshCurrentTab();
    // Cleared at the end, after the control updates above, so that none of them can leave the
    // window marked as changed.
    modified_ = false;
    return true;
}

// ---------------------------------------------------------------- commands

void TaskEditor::startNewItem()
{
    curid_.clear();
    // The id "0" matches no task, so openTask stops at the blank state.
    openTask(QStringLiteral("0"));
    subjectEdit->setFocus();
}

void TaskEditor::markComplete()
{
    // setStatusText does not run statusChanged, so the progress has to be set separately.
    setStatusText(TaskEditorStore::doneStatus());
    setProgressControls(100, 4);
    achieveTime_ = Clock::now();
    // Makes saveTask pass the new time even when the task was done before; its earlier completion
    // time is then replaced by now.
    completionTimeSet_ = true;
    modified_ = true;
    saveAndClose();
}

void TaskEditor::findInTree()
{
    if (!closingSubjectCheck()) return;
    // The tree can show the task only once it is stored and has an id. If the save fails, the
    // window stays open with its edits.
    if (!saveTask()) return;
    const int id = int(curid_.toLongLong());
    MainWindowCommands::showView(ViewKind::Task);
    Tasks::ShowTaskInTree(id);
    closeWithResult(OK, true);
}

void TaskEditor::deleteTask()
{
    if (!MsgBox::ask(this, QStringLiteral("确定删除该任务、子任务以及与之有关的所有数据吗？"))) return;
    // A task never saved has nothing to delete.
    bool ok = false;
    // An empty curid_ gives ok false, so for an unsaved task the window just closes.
    const qint64 id = curid_.toLongLong(&ok);
    if (ok && id > 0) Tasks::DeleteTask(int(id));
    // The edits went with the task: closing asks nothing.
    closeWithResult(OK, true);
}

void TaskEditor::changeCompletionTime()
{
    QDateTime moment = achieveTime_;
    if (!PickCompletionTime(this, moment)) return;
    // The picked time is kept in memory until a save, and saveTask passes it on only if the status
    // is 已完成 by then.
    completionTimeSet_ = true;
    achieveTime_ = moment;
    // Written directly, because refreshCompletedLabel would leave the time blank while the last
    // saved status is not 已完成.
    completedLabel->setText(QStringLiteral("完成时间：") + minuteText(moment));
    setModifiedByUser();
}

void TaskEditor::pickLabels()
{
    QString text = placesnames->currentText();
    if (PickLabels(this, false, text)) placesnames->setEditText(text);
    // Runs after a cancel too, so that the box offers the labels as they are stored now.
    fillLists();
}

void TaskEditor::editCalendarTypes()
{
    const Tasks::CalendarTypesEditor editor = Tasks::GetCalendarTypesEditor();
    if (!editor) return;
    editor(this);
    // The same type stays chosen while it exists.
    fillStyleTypes();
}

// Chooses the file for one of two separate actions: the reminder link passes false for the task's
// own reminder, the repeat page passes true for the repeated one.
void TaskEditor::pickReminderAction(bool repeat)
{
    const Tasks::ReminderActionPicker picker = Tasks::GetReminderActionPicker();
    if (!picker) return;
    pickActionFile(repeat ? repeatAction_ : reminderAction_, picker, false);
}

void TaskEditor::addContacts() { pickContactItems<Tasks::PickedContact>(&Tasks::PickContacts); }

void TaskEditor::removeContacts()
{
    const QModelIndex i = contactView->currentIndex();
    if (!i.isValid()) return;
    // Takes the delegate out of the list alone; the stored task follows with the next save,
    // through delegateList.
    delegateModel->removeRow(i.row());
    setModifiedByUser();
}

void TaskEditor::openContact()
{
    const QModelIndex i = contactView->currentIndex();
    SharedServices* f = SharedServices::instance();
    if (!i.isValid() || !f) return;
    // The row carries the contact's id under Qt::UserRole, so the link does not depend on the name
    // shown.
    const qint64 contact = delegateModel->item(i.row())->data(Qt::UserRole).toLongLong();
    f->openInternalLink(InternalLink::token(QStringLiteral("Contact"), contact));
}

bool TaskEditor::contactAddOffered() const { return Tasks::HasContactPicker(); }

bool TaskEditor::contactOpenOffered() const
{
    return SharedServices::instance() && SharedServices::instance()->hasLinkOpener(QStringLiteral("contact"));
}

bool TaskEditor::contactChosen() const { return contactView->currentIndex().isValid(); }

// ---------------------------------------------------------------- window events

void TaskEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (LinkTextEdit* m : {taskremark, summaryEdit, benefitEdit, measureEdit, resourcesEdit, actionsEdit}) m->setURLDetect(true);
    // Derives the pickers' enabled state from the check boxes again, so it is right however the
    // window came to be shown.
    enablePickers();
    focusSubject();
}
