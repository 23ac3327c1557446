#include "tasks/TaskEditor.h"

#include "gtd/Gtd.h"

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

const QStringList& statusItems()
{
    static const QStringList items{kNotStarted, kInProgress, kStatusWaiting, kStatusPostponed, TaskEditorStore::doneStatus()};
    return items;
}

bool statusIsHeld(const QString& status) { return status == kStatusWaiting || status == kStatusPostponed; }

QString minuteText(const QDateTime& m) { return m.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

} // namespace

TaskEditor* TaskEditor::sharedEditor(bool create) { return sharedInstance<TaskEditor>(create); }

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
                if (kind != RecordKind::Task || change != ChangeKind::Updated || goalId_ != 0 || id <= 0 ||
                    curid_.toLongLong() != id || !Db().isOpen())
                    return;
                const std::optional<TaskEditorRecord> r = TaskEditorStore(Db()).load(id);
                if (!r || r->goalId == 0) return;
                goalId_ = r->goalId;
                const QSignalBlocker quiet(Edit3);
                Edit3->setText(r->goalPath);
            });
    ready_ = true;
}

// ---------------------------------------------------------------- building

void TaskEditor::buildUi()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);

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
    top->addWidget(pages, 1);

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

    Edit3 = new QLineEdit(page);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    Edit3->setToolTip(QStringLiteral("单击选择归属目标"));
    // A click on the goal box picks the goal.
    class GoalBoxClickFilter : public QObject {
    public:
        GoalBoxClickFilter(TaskEditor* editor) : QObject(editor), editor_(editor) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonRelease) editor_->pickGoal();
            return false;
        }
        TaskEditor* editor_;
    };
    Edit3->installEventFilter(new GoalBoxClickFilter(this));
    g->addWidget(caption(QStringLiteral("归属目标")), row, 0);
    g->addWidget(Edit3, row, 1, 1, 5);
    ++row;

    CheckBox3 = new QCheckBox(QStringLiteral("开始日期:"), page);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    startdate = new QDateEdit(page);
    startdate->setObjectName(QStringLiteral("startdate"));
    startdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
    startdate->setCalendarPopup(true);
    CheckBox2 = new QCheckBox(QStringLiteral("截止日期:"), page);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    enddate = new QDateEdit(page);
    enddate->setObjectName(QStringLiteral("enddate"));
    enddate->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
    enddate->setCalendarPopup(true);
    g->addWidget(CheckBox3, row, 0);
    g->addWidget(startdate, row, 1, 1, 2);
    g->addWidget(CheckBox2, row, 3);
    g->addWidget(enddate, row, 4, 1, 2);
    ++row;

    ComboBox1 = newCombo(QStringLiteral("ComboBox1"), false, page);
    ComboBox1->addItems(statusItems());
    Edit5 = new QLineEdit(page);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setMaximumWidth(60);
    ProgressBar2 = new ProgressArrows(page);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setRange(0, 4);
    ProgressBar2->setToolTip(QStringLiteral("0%, 25%, 50%, 75%, 100%"));
    auto* progress = new QHBoxLayout;
    progress->setSpacing(0);
    progress->addWidget(Edit5);
    progress->addWidget(ProgressBar2);
    progress->addStretch(1);
    g->addWidget(caption(QStringLiteral("状  态")), row, 0);
    g->addWidget(ComboBox1, row, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("完成率:")), row, 3);
    g->addLayout(progress, row, 4, 1, 2);
    ++row;

    addNotesRow(g, row);
    addAttachmentRow(g, row);
    delegateModel = addContactRow(g, row, QStringLiteral("委 派 人"), QStringLiteral("Delegate"), addDelegateButton,
                                  deleteDelegateButton);
    addDelegateButton->setVisible(Tasks::HasContactPicker());
    addLabelsRow(g, row);

    ComboBox4 = newCombo(QStringLiteral("ComboBox4"), true, page);
    ComboBox6 = newCombo(QStringLiteral("ComboBox6"), true, page);
    ComboBox5 = newCombo(QStringLiteral("ComboBox5"), true, page);
    g->addWidget(caption(QStringLiteral("环    境")), row, 0);
    g->addWidget(ComboBox4, row, 1);
    g->addWidget(caption(QStringLiteral("精力需要")), row, 2);
    g->addWidget(ComboBox6, row, 3);
    g->addWidget(caption(QStringLiteral("预计耗时")), row, 4);
    g->addWidget(ComboBox5, row, 5);
    ++row;

    newImportanceBox(page, &TaskIcons::icon);
    styletype = newCombo(QStringLiteral("styletype"), false, page);
    g->addWidget(caption(QStringLiteral("重 要 性")), row, 0);
    g->addWidget(ComboBox2, row, 1, 1, 2);
    typesCaption = caption(QStringLiteral("类    型"));
    newTypesLink(page);
    auto* typeCaptions = new QHBoxLayout;
    typeCaptions->setContentsMargins(0, 0, 0, 0);
    typeCaptions->addWidget(typesCaption);
    typeCaptions->addWidget(typesLink);
    g->addLayout(typeCaptions, row, 3);
    g->addWidget(styletype, row, 4, 1, 2);
    ++row;

    newAlarmBox(page);
    newAlarmMoment(page, true);
    connect(reminderLink, &QLabel::linkActivated, this, [this] { pickReminderAction(false); });
    addAlarmRow(g, row, new QHBoxLayout, 0);

    addSummaryRow(g, row, QStringLiteral("总    结:"));
    finishPage(g);
    return page;
}

QWidget* TaskEditor::buildAnalysisPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    Edit4 = new QLineEdit(page);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setMaxLength(100);
    v->addWidget(new QLabel(QStringLiteral("明确目标"), page));
    v->addWidget(Edit4);
    Memo1 = newMemo(QStringLiteral("Memo1"), page);
    Memo2 = newMemo(QStringLiteral("Memo2"), page);
    Memo3 = newMemo(QStringLiteral("Memo3"), page);
    Memo4 = newMemo(QStringLiteral("Memo4"), page);
    ProgressBar1 = new QSlider(Qt::Horizontal, page);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    v->addWidget(new QLabel(QStringLiteral("实现该目标可以得到什么快乐，或者减少什么痛苦"), page));
    v->addWidget(Memo1);
    v->addWidget(new QLabel(QStringLiteral("该任务目标的量化标准是那些"), page));
    v->addWidget(Memo2);
    v->addWidget(new QLabel(QStringLiteral("实现该目标的意愿强度"), page));
    v->addWidget(ProgressBar1);
    v->addWidget(new QLabel(QStringLiteral("如何有效的利用各种资源尽快实现该目标？"), page));
    v->addWidget(Memo3);
    v->addWidget(new QLabel(QStringLiteral("实现该目标，我需要积极采取那些行动？"), page));
    v->addWidget(Memo4);
    return page;
}

void TaskEditor::connectChanges()
{
    auto mark = [this] { setModifiedByUser(); };
    connect(Edit3, &QLineEdit::textChanged, this, mark);
    connect(Edit4, &QLineEdit::textChanged, this, mark);
    for (QComboBox* c : {ComboBox4, ComboBox5, ComboBox6}) connect(c, &QComboBox::currentTextChanged, this, mark);
    for (LinkTextEdit* m : {Memo1, Memo2, Memo3, Memo4}) connect(m, &QTextEdit::textChanged, this, mark);
    for (QCheckBox* b : {CheckBox3, CheckBox2, isalarm})
        connect(b, &QCheckBox::toggled, this, [this] {
            enablePickers();
            setModifiedByUser();
        });
    connect(startdate, &QDateEdit::dateChanged, this, &TaskEditor::startDateChanged);
    connect(enddate, &QDateEdit::dateChanged, this, mark);
    connect(ProgressBar1, &QSlider::valueChanged, this, mark);
    connect(repeatPage, &RepeatRulePage::modified, this, mark);
    connect(repeatPage, &RepeatRulePage::reminderSettingsRequested, this, [this] { pickReminderAction(true); });

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TaskEditor::statusChanged);
    connect(ProgressBar2, &QSpinBox::valueChanged, this, &TaskEditor::progressStepped);
    connect(Edit5, &QLineEdit::editingFinished, this, &TaskEditor::progressTyped);
    // Typing a progress is a change even before the box is left.
    connect(Edit5, &QLineEdit::textEdited, this, mark);
    connectSharedChanges();
}

void TaskEditor::fillStyleTypes()
{
    QScopedValueRollback guard(updating_, true);
    const QVariant held = styletype->currentData();
    styletype->clear();
    // The types in the order the calendar types dialog shows them.
    QVector<TStyle> styles = Account().CalendarStyles;
    std::stable_sort(styles.begin(), styles.end(),
                     [](const TStyle& a, const TStyle& b) { return a.indexnum < b.indexnum; });
    for (const TStyle& s : styles) {
        QIcon icon = s.icon;
        if (icon.isNull()) {
            QPixmap pm(12, 12);
            pm.fill(s.color.isValid() ? s.color : QColor(Qt::white));
            icon = QIcon(pm);
        }
        styletype->addItem(icon, s.name, s.id);
    }
    styletype->setCurrentIndex(held.isValid() ? styletype->findData(held) : -1);
}

void TaskEditor::fillLists()
{
    QScopedValueRollback guard(updating_, true);
    TaskEditorStore store(Db());
    refillChoices(ComboBox4, store.distinctValues(QStringLiteral("gzhj")));
    refillChoices(ComboBox5, store.distinctValues(QStringLiteral("sytime")));
    refillChoices(ComboBox6, store.distinctValues(QStringLiteral("xqjl")));
    refillChoices(placesnames, store.labelNames());
}

// ---------------------------------------------------------------- loading

void TaskEditor::resetControls()
{
    QScopedValueRollback guard(updating_, true);
    const QDateTime now = Clock::now();
    resetSharedControls(now);
    Edit3->clear();
    Edit4->clear();
    goalId_ = 0;
    goalFixed_ = false;
    CheckBox3->setChecked(false);
    CheckBox2->setChecked(false);
    startdate->setDate(now.date());
    enddate->setDate(now.date());
    ComboBox1->setCurrentIndex(0);
    setProgressControls(0, 0);
    for (LinkTextEdit* m : {Memo1, Memo2, Memo3, Memo4}) m->clear();
    for (QComboBox* c : {ComboBox4, ComboBox5, ComboBox6}) setChoiceText(c, QString());
    ProgressBar1->setValue(0);
    repeatPage->setReady(false);
    repeatPage->setTaskStartDate(now.date());
    repeatPage->resetDefaults();
    createdLabel->setText(QStringLiteral("创建时间："));
    updatedLabel->setText(QStringLiteral("更新时间："));
    completedLabel->setText(QStringLiteral("完成时间："));
    enablePickers();
}

void TaskEditor::OpenTask(const QString& id)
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
        fillStyleTypes();
        fillLists();
        resetControls();
        loadedStatus_ = ComboBox1->currentText();

        bool ok = false;
        const qint64 key = id.trimmed().toLongLong(&ok);
        TaskEditorStore store(Db());
        if (ok && key > 0) {
            if (std::optional<TaskEditorRecord> r = store.load(key)) loadRecord(*r);
        }
        if (!curid_.isEmpty()) loadAttachments(curid_.toLongLong(), OwnerTask);
        // A task with one of its two dates gets the other picker on that date.
        if (!CheckBox3->isChecked() && CheckBox2->isChecked()) startdate->setDate(enddate->date());
        else if (CheckBox3->isChecked() && !CheckBox2->isChecked()) enddate->setDate(startdate->date());
        enablePickers();
        repeatPage->setTaskStartDate(startdate->date());
    }
    const bool typesEditor = bool(Tasks::GetCalendarTypesEditor());
    typesLink->setVisible(typesEditor);
    typesCaption->setVisible(!typesEditor);
    const bool picker = bool(Tasks::GetReminderActionPicker());
    reminderLink->setVisible(picker);
    repeatPage->remindSetButton->setEnabled(picker);
    repeatPage->setReady(true);
    showReady();
}

void TaskEditor::loadRecord(const TaskEditorRecord& r)
{
    setChoiceText(ComboBox4, r.environment);
    setChoiceText(ComboBox5, r.timeNeeded);
    setChoiceText(ComboBox6, r.energy);
    for (const TaskDelegate& d : r.delegates) addContactItem(d.contactId, d.name, d.image);
    curid_ = QString::number(r.id);
    setChoiceText(placesnames, r.labels);

    Edit1->setText(r.subject);
    Edit4->setText(r.aim);
    goalId_ = r.goalId;
    Edit3->setText(r.goalPath);
    styletype->setCurrentIndex(r.styleType ? styletype->findData(*r.styleType) : -1);
    CheckBox3->setChecked(r.start.isValid());
    if (r.start.isValid()) startdate->setDate(r.start);
    CheckBox2->setChecked(r.due.isValid());
    if (r.due.isValid()) enddate->setDate(r.due);
    showImportance(r.importance, -1);
    setProgressControls(r.progress, std::clamp(r.progress / 25, 0, 4));
    taskremark->setPlainText(r.notes);
    isalarm->setChecked(r.alarmOn);
    if (r.alarmOn && r.alarmAt.isValid()) showAlarmMoment(r.alarmAt);

    repeatPage->setTaskStartDate(r.start.isValid() ? r.start : startdate->date());
    repeatPage->loadStored(r.activelevel, r.daystr, r.activestdate, r.activedate, r.cfnum, r.cffs);
    flagA_ = r.flagA;
    flagB_ = r.flagB;
    ComboBox1->setCurrentIndex(statusItems().indexOf(r.status));
    loadedStatus_ = ComboBox1->currentText();
    if (!r.repeatAction.isEmpty()) repeatAction_ = r.repeatAction;
    if (!r.reminderAction.isEmpty()) reminderAction_ = r.reminderAction;

    refreshTimeLabels(r.inserted, r.updated);
    if (r.achieved.isValid()) achieveTime_ = r.achieved;
    refreshCompletedLabel();

    ProgressBar1->setValue(std::clamp(r.willingness, 0, 100));
    Memo1->setPlainText(r.analysis[0]);
    Memo2->setPlainText(r.analysis[1]);
    Memo3->setPlainText(r.analysis[2]);
    Memo4->setPlainText(r.analysis[3]);
    Memo5->setPlainText(r.summary);
}

void TaskEditor::refreshTimeLabels(const QDateTime& inserted, const QDateTime& updated)
{
    createdLabel->setText(QStringLiteral("创建时间：") + (inserted.isValid() ? minuteText(inserted) : QString()));
    updatedLabel->setText(QStringLiteral("更新时间：") + (updated.isValid() ? minuteText(updated) : QString()));
}

void TaskEditor::refreshCompletedLabel()
{
    const bool done = loadedStatus_ == TaskEditorStore::doneStatus() && achieveTime_.isValid();
    completedLabel->setText(QStringLiteral("完成时间：") + (done ? minuteText(achieveTime_) : QString()));
}

void TaskEditor::enablePickers()
{
    startdate->setEnabled(CheckBox3->isChecked());
    enddate->setEnabled(CheckBox2->isChecked());
    DateTimePicker3->setEnabled(isalarm->isChecked());
    DateTimePicker4->setEnabled(isalarm->isChecked());
}

QList<TaskDelegate> TaskEditor::delegateList() const
{
    QList<TaskDelegate> out;
    for (const ContactItem& c : contactItems()) out << TaskDelegate{c.key, c.name, c.image};
    return out;
}

// ---------------------------------------------------------------- presets and results

void TaskEditor::setParentTask(int parentTaskId) { parentTask_ = std::max(parentTaskId, 0); }

void TaskEditor::setGoal(qint64 goalId, const QString& path, bool fixed)
{
    goalId_ = goalId;
    goalFixed_ = fixed;
    Edit3->setText(path);
}

void TaskEditor::pickGoal()
{
    if (goalFixed_ || !Tasks::HasGoalPicker()) return;
    pickGoalWith(Edit3, &Tasks::PickGoal);
}

void TaskEditor::addAttachments(const QList<TDoc>& docs)
{
    for (const TDoc& d : docs) fileListView->model()->append(d);
    if (!docs.isEmpty()) setModifiedByUser();
}

int TaskEditor::progressPosition() const { return ProgressBar2->value(); }
bool TaskEditor::hasDueDate() const { return CheckBox2->isChecked(); }
QDate TaskEditor::dueDate() const { return enddate->date(); }

// ---------------------------------------------------------------- changes

void TaskEditor::setStatusText(const QString& status)
{
    QScopedValueRollback guard(updating_, true);
    ComboBox1->setCurrentIndex(statusItems().indexOf(status));
}

void TaskEditor::setProgressControls(int percent, int position)
{
    QScopedValueRollback guard(updating_, true);
    Edit5->setText(QString::number(percent) + QLatin1Char('%'));
    ProgressBar2->setValue(position);
}

void TaskEditor::statusChanged()
{
    if (updating_ || !ready_) return;
    modified_ = true;
    if (ComboBox1->currentText() == TaskEditorStore::doneStatus()) setProgressControls(100, 4);
    else setProgressControls(0, 0);
}

void TaskEditor::progressStepped()
{
    if (updating_ || !ready_) return;
    const int position = ProgressBar2->value();
    if (position < 0 || position > 4) return;
    setProgressControls(position * 25, position);
    applyProgressRule(position, -1);
    modified_ = true;
}

void TaskEditor::progressTyped()
{
    if (updating_ || !ready_) return;
    if (Edit5->text().trimmed().isEmpty()) return;
    const int n = TaskEditorStore::readProgress(Edit5->text());
    if (n < 0 || n > 100) {
        MsgBox::show(this, QStringLiteral("完成百分比必须介于0和100直接。"), QMessageBox::Question, QMessageBox::Ok);
        QTimer::singleShot(0, Edit5, [e = QPointer<QLineEdit>(Edit5)] {
            if (e) e->setFocus();
        });
        return;
    }
    setProgressControls(n, n / 25);
    applyProgressRule(n / 25, n);
    modified_ = true;
}

// The status that a progress position gives; typed is the typed number
// (-1 for a click on the up-down).
void TaskEditor::applyProgressRule(int position, int typed)
{
    const QString status = ComboBox1->currentText();
    const QString& done = TaskEditorStore::doneStatus();
    if (!statusIsHeld(heldStatus_)) {
        if (!statusIsHeld(status)) {
            if (position == 0) setStatusText(typed > 0 ? kInProgress : kNotStarted);
            else if (position < 4) setStatusText(kInProgress);
            else setStatusText(done);
        } else {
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
    if (enddate->date() < startdate->date()) enddate->setDate(startdate->date());
    repeatPage->setTaskStartDate(startdate->date());
    setModifiedByUser();
}

// ---------------------------------------------------------------- saving

TaskEditorRecord TaskEditor::collectRecord() const
{
    TaskEditorRecord r;
    r.id = curid_.toLongLong();
    r.subject = Edit1->text();
    r.aim = Edit4->text();
    r.goalId = goalId_;
    r.goalPath = Edit3->text();
    if (styletype->currentIndex() >= 0) {
        bool ok = false;
        const int t = styletype->currentData().toInt(&ok);
        if (ok) r.styleType = t;
    }
    if (CheckBox3->isChecked()) r.start = startdate->date();
    if (CheckBox2->isChecked()) r.due = enddate->date();
    r.importance = ComboBox2->currentIndex() > 0 ? ComboBox2->currentIndex() - 1 : -1;
    r.progress = TaskEditorStore::readProgress(Edit5->text());
    r.status = ComboBox1->currentText();
    r.notes = taskremark->toPlainText();
    r.summary = Memo5->toPlainText();
    r.analysis = {Memo1->toPlainText(), Memo2->toPlainText(), Memo3->toPlainText(), Memo4->toPlainText()};
    r.willingness = ProgressBar1->value();
    r.alarmAt = alarmMoment();
    r.alarmOn = isalarm->isChecked();
    r.reminderAction = reminderAction_;
    r.repeatAction = repeatAction_;
    r.flagA = flagA_;
    r.flagB = flagB_;
    r.environment = ComboBox4->currentText();
    r.timeNeeded = ComboBox5->currentText();
    r.energy = ComboBox6->currentText();
    r.labels = placesnames->currentText();
    r.delegates = delegateList();
    return r;
}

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

bool TaskEditor::SaveTask()
{
    TaskSaveInput in;
    in.record = collectRecord();
    in.repeat = repeatPage->rule();
    in.repeatTaskStart = repeatPage->taskStartDate();
    const QString status = ComboBox1->currentText();
    const QString& done = TaskEditorStore::doneStatus();
    if (status != done) in.achieved = QDateTime();
    else if (loadedStatus_ != done || completionTimeSet_) in.achieved = achieveTime_;
    in.hasAttachments = fileListView->count() > 0;
    if (in.record.id <= 0 || !TaskStore(Db()).taskExists(int(in.record.id))) in.place = newTaskPlace();

    TaskEditorStore store(Db());
    const TaskSaveResult res = store.save(in);
    if (!res.ok) return saveFailed(res.error);
    for (const QString& name : res.refusedLabels)
        MsgBox::warn(this, QStringLiteral("不能添加标签 ") + name + QStringLiteral("！"));

    curid_ = QString::number(res.id);
    loadedStatus_ = status;
    if (res.achieved.isValid()) achieveTime_ = res.achieved;
    refreshTimeLabels(res.inserted, res.updated);
    refreshCompletedLabel();
    {
        // The label text as the links give it.
        QScopedValueRollback guard(updating_, true);
        if (std::optional<TaskEditorRecord> saved = store.load(res.id)) setChoiceText(placesnames, saved->labels);
    }

    try {
        fileListView->applyChanges(int(res.id), OwnerTask);
    } catch (...) {
    }
    // The store's notice has brought the task view up to date.
    handOverSaved(res.id);
    Gtd::RefreshCurrentTab();
    modified_ = false;
    return true;
}

// ---------------------------------------------------------------- commands

void TaskEditor::startNewItem()
{
    curid_.clear();
    OpenTask(QStringLiteral("0"));
    Edit1->setFocus();
}

void TaskEditor::markComplete()
{
    setStatusText(TaskEditorStore::doneStatus());
    setProgressControls(100, 4);
    achieveTime_ = Clock::now();
    completionTimeSet_ = true;
    modified_ = true;
    saveAndClose();
}

void TaskEditor::findInTree()
{
    if (!closingSubjectCheck()) return;
    if (!SaveTask()) return;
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
    const qint64 id = curid_.toLongLong(&ok);
    if (ok && id > 0) Tasks::DeleteTask(int(id));
    // The edits went with the task: closing asks nothing.
    closeWithResult(OK, true);
}

void TaskEditor::changeCompletionTime()
{
    QDateTime moment = achieveTime_;
    if (!PickCompletionTime(this, moment)) return;
    completionTimeSet_ = true;
    achieveTime_ = moment;
    completedLabel->setText(QStringLiteral("完成时间：") + minuteText(moment));
    setModifiedByUser();
}

void TaskEditor::pickLabels()
{
    QString text = placesnames->currentText();
    if (PickLabels(this, false, text)) placesnames->setEditText(text);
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

void TaskEditor::pickReminderAction(bool repeat)
{
    const Tasks::ReminderActionPicker picker = Tasks::GetReminderActionPicker();
    if (!picker) return;
    pickActionFile(repeat ? repeatAction_ : reminderAction_, picker, false);
}

void TaskEditor::addContacts() { pickContactItems<Tasks::PickedContact>(&Tasks::PickContacts); }

void TaskEditor::removeContacts()
{
    const QModelIndex i = ListView1->currentIndex();
    if (!i.isValid()) return;
    delegateModel->removeRow(i.row());
    setModifiedByUser();
}

void TaskEditor::openContact()
{
    const QModelIndex i = ListView1->currentIndex();
    SharedServices* f = SharedServices::instance();
    if (!i.isValid() || !f) return;
    const qint64 contact = delegateModel->item(i.row())->data(Qt::UserRole).toLongLong();
    f->OpenInternalLink(InternalLink::token(QStringLiteral("Contact"), contact));
}

bool TaskEditor::contactAddOffered() const { return Tasks::HasContactPicker(); }

bool TaskEditor::contactOpenOffered() const
{
    return SharedServices::instance() && SharedServices::instance()->hasLinkOpener(QStringLiteral("contact"));
}

bool TaskEditor::contactChosen() const { return ListView1->currentIndex().isValid(); }

// ---------------------------------------------------------------- window events

void TaskEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (LinkTextEdit* m : {taskremark, Memo5, Memo1, Memo2, Memo3, Memo4}) m->setURLDetect(true);
    enablePickers();
    focusSubject();
}
