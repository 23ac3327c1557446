/*
 * Runs the window in which one schedule item is typed, loaded, saved and deleted. Opening resets
 * the controls and then fills them from the series row or, without one, from a single occurrence
 * row. Saving gathers the controls into one record, hands it to ScheduleItemStore and stores the
 * attachments under the id that comes back. curid_, seriesId_, occurrenceId_ and singleOccurrence_
 * hold which rows the window stands for, and they steer saving, deleting and reloading. Code that
 * fills the controls itself sets updating_, which keeps handlers such as startChanged from
 * treating those values as edits.
 */
#include "schedule/ScheduleItemEditor.h"

#include "core/ValueListRead.h"
#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/ChangeNotices.h"
#include "core/SaveFailure.h"
#include "core/EditorToolbar.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "schedule/CalendarTypeBox.h"
#include "schedule/CalendarTypeModel.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleRecurrence.h"
#include "core/RepeatRulePage.h"
#include "tasks/Tasks.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The marks of the four importance levels.
QIcon scheduleImportanceIcon(int level)
{
    static const QColor colours[] = {QColor(0xD9, 0x30, 0x25), QColor(0xE8, 0x8A, 0x10), QColor(0x2E, 0x6F, 0xD0),
                                     QColor(0x80, 0x80, 0x80)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A level outside 0 to 3 takes the nearest end colour instead of reading past the table.
    p.setBrush(colours[std::clamp(level, 0, 3)]);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    // The digit is one above the level, so level 0 shows 1 on red and level 3 shows 4 on grey.
    p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, QString::number(level + 1));
    return QIcon(pm);
}

// Cuts seconds off, so 09:30:45 becomes 09:30. The time boxes show only hours and minutes, and
// comparing start with end must not turn on seconds the user cannot see.
QTime scheduleMinuteOf(const QTime& t) { return QTime(t.hour(), t.minute()); }

// An id argument: a whole number, -1 when it is none.
qint64 scheduleIdArg(const QString& text)
{
    // Surrounding blanks are accepted, so " 12 " gives 12, while an empty text or "12a" gives -1.
    // A plain "0" stays 0 and is not the same as no number.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

ScheduleItemEditor* ScheduleItemEditor::sharedEditor(bool create) { return sharedInstance<ScheduleItemEditor>(create); }

ScheduleItemEditor::ScheduleItemEditor(QWidget* parent) : RecordEditorWindow(QStringLiteral("TrcForm8"), QStringLiteral("日程"), parent)
{
    returnsToSubject_ = true;
    buildUi();
    placeWindow(760, 600);

    reminderAction_ = defaultSound();
    {
        // The first fill runs before connectChanges, so the starting values reach none of the
        // handlers connected there.
        QScopedValueRollback guard(updating_, true);
        fillTypes();
        fillChoices();
        resetControls();
    }
    connectChanges();
    repeatPage->setReady(true);
    updateHookedCommands();
    actComplete->setEnabled(false);
    actDelete->setEnabled(false);
    EditorRegistry::add(this);

    ChangeNotices* hub = ChangeNotices::instance();
    connect(hub, &ChangeNotices::recordChanged, this, [this](RecordKind kind, qint64 id, ChangeKind change) {
        // The type list is refreshed even while the item has unsaved edits, because fillTypes
        // keeps the chosen type and touches no other control.
        if (kind == RecordKind::CalendarType) {
            fillTypes();
            return;
        }
        // The item shown changed elsewhere: shown anew while nothing here
        // is unsaved (what the user typed is never replaced).
        if (saving_ || modified_ || change != ChangeKind::Updated || !isVisible()) return;
        // A window showing a whole item follows changes of its series, and one showing a single
        // occurrence follows that occurrence; other notices are ignored.
        const bool series = kind == RecordKind::ScheduleItem && !curid_.isEmpty() && id == curid_.toLongLong();
        const bool alone = kind == RecordKind::ScheduleOccurrence && singleOccurrence_ && id == occurrenceId_;
        if (!series && !alone) return;
        // Loading makes the recurrence tab visible again, so whether it was hidden is noted first
        // and applied again afterwards. Hiding it also unticks the repeat box, which is why
        // modified_ is cleared last.
        const bool hidden = !pageTabs->isTabVisible(1);
        openScheduleItem(series ? curid_ : QStringLiteral("-1"), QString::number(occurrenceId_));
        if (hidden) hideRecurrencePage();
        modified_ = false;
    });
    ready_ = true;
}

// ---------------------------------------------------------------- building

void ScheduleItemEditor::buildUi()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);

    addToolbar(top);
    connect(actDelete, &QAction::triggered, this, &ScheduleItemEditor::deleteItem);

    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("PageControl3"));
    pageTabs_ = pageTabs;
    itemTab = buildItemPage();
    pageTabs->addTab(itemTab, QStringLiteral("日程"));
    repeatPage = new RepeatRulePage(pageTabs);
    repeatPage->setObjectName(QStringLiteral("TabSheet2"));
    repeatPage->useScheduleLook();
    // The page passes its rule by reference, so the schedule's own range handling changes it in
    // place.
    repeatPage->rangeKeeper = [](RepeatRule& rule, const QDate& itemStart) {
        ScheduleRecurrence::syncRecurrenceRange(rule, itemStart);
    };
    // This is the page's own repeat box under a second name, not another control;
    // hideRecurrencePage unticks it through this pointer.
    isxhalarm = repeatPage->isrepeat;
    isxhalarm->setObjectName(QStringLiteral("isxhalarm"));
    // The recurrence page must stay the second tab, since it is shown, hidden and tested by index
    // 1 elsewhere in this class.
    pageTabs->addTab(repeatPage, QStringLiteral("重复周期"));
    top->addWidget(scrollingPages(pageTabs), 1);
}

QWidget* ScheduleItemEditor::buildItemPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* g = new QGridLayout(page);
    // One running row number is shared with the row helpers of the base class, while the rows
    // built here advance it themselves. The order of these blocks is therefore the order on the
    // page.
    int row = 0;
    auto caption = [page](const QString& text) { return new QLabel(text, page); };
    addSubjectRow(g, row);

    goalLink = newLink(QStringLiteral("归属目标"), QStringLiteral("goalLink"), page);
    connect(goalLink, &QLabel::linkActivated, this, &ScheduleItemEditor::pickGoal);
    goalPathEdit = new QLineEdit(page);
    goalPathEdit->setObjectName(QStringLiteral("Edit4"));
    goalPathEdit->setReadOnly(true);
    g->addWidget(goalLink, row, 0);
    g->addWidget(goalPathEdit, row, 1, 1, 5);
    ++row;

    auto dateEdit = [page](const QString& name) {
        auto* d = new QDateEdit(page);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd dddd"));
        d->setCalendarPopup(true);
        d->setMinimumWidth(190);
        return d;
    };
    auto timeEdit = [page](const QString& name) {
        auto* t = new QTimeEdit(page);
        t->setObjectName(name);
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        return t;
    };
    startdate = dateEdit(QStringLiteral("startdate"));
    starttime = timeEdit(QStringLiteral("starttime"));
    startNowButton = new QPushButton(QStringLiteral("当前时间"), page);
    startNowButton->setObjectName(QStringLiteral("startNowButton"));
    allDayCheck = new QCheckBox(QStringLiteral("全天事件"), page);
    allDayCheck->setObjectName(QStringLiteral("CheckBox1"));
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(startdate);
    startRow->addWidget(starttime);
    startRow->addWidget(startNowButton);
    startRow->addSpacing(12);
    startRow->addWidget(allDayCheck);
    startRow->addStretch(1);
    g->addWidget(caption(QStringLiteral("开始时间")), row, 0);
    g->addLayout(startRow, row, 1, 1, 5);
    ++row;

    enddate = dateEdit(QStringLiteral("enddate"));
    endtime = timeEdit(QStringLiteral("endtime"));
    endNowButton = new QPushButton(QStringLiteral("当前时间"), page);
    endNowButton->setObjectName(QStringLiteral("endNowButton"));
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(enddate);
    endRow->addWidget(endtime);
    endRow->addWidget(endNowButton);
    endRow->addStretch(1);
    g->addWidget(caption(QStringLiteral("结束时间")), row, 0);
    g->addLayout(endRow, row, 1, 1, 5);
    ++row;

    addLabelsRow(g, row);

    environmentBox = newCombo(QStringLiteral("ComboBox1"), true, page);
    newImportanceBox(page, &scheduleImportanceIcon);
    newTypesLink(page);
    typeModel = new CalendarTypeModel(this);
    styletype = new CalendarTypeBox(page);
    styletype->setObjectName(QStringLiteral("styletype"));
    styletype->setModel(typeModel);
    g->addWidget(caption(QStringLiteral("环    境")), row, 0);
    g->addWidget(environmentBox, row, 1);
    g->addWidget(caption(QStringLiteral("重 要 性")), row, 2);
    g->addWidget(importanceBox, row, 3);
    g->addWidget(typesLink, row, 4);
    g->addWidget(styletype, row, 5);
    ++row;

    newReminderBox(page);
    remindBeforeRadio = new QRadioButton(QStringLiteral("开始前"), page);
    remindBeforeRadio->setObjectName(QStringLiteral("RadioButton1"));
    leadAmountEdit = new QSpinBox(page);
    leadAmountEdit->setObjectName(QStringLiteral("Edit3"));
    leadAmountEdit->setRange(0, 32767);
    leadUnitBox = newCombo(QStringLiteral("ComboBox4"), false, page);
    // The order matters, because ScheduleItemStore::unitSeconds and unitIndex translate between
    // these positions and the stored unit. Index 0, minutes, is also what resetControls selects.
    leadUnitBox->addItems({QStringLiteral("分钟"), QStringLiteral("小时"), QStringLiteral("天")});
    remindAtRadio = new QRadioButton(QStringLiteral("时间点"), page);
    remindAtRadio->setObjectName(QStringLiteral("RadioButton2"));
    // The group ties exactly these two radio buttons together, whatever other radio buttons the
    // page may hold.
    auto* whenGroup = new QButtonGroup(this);
    whenGroup->addButton(remindBeforeRadio);
    whenGroup->addButton(remindAtRadio);
    newReminderMoment(page, false);
    connect(reminderLink, &QLabel::linkActivated, this, &ScheduleItemEditor::pickReminderAction);
    auto* alarm = new QHBoxLayout;
    alarm->addWidget(remindBeforeRadio);
    alarm->addWidget(leadAmountEdit);
    alarm->addWidget(leadUnitBox);
    alarm->addSpacing(12);
    alarm->addWidget(remindAtRadio);
    addReminderRow(g, row, alarm, 12);

    addNotesRow(g, row);
    addAttachmentRow(g, row);
    fileListView->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resizes of the list reach eventFilter, which divides the width among the columns.
    fileListView->view()->installEventFilter(this);
    contactModel = addContactRow(g, row, QStringLiteral("关 联 人"), QStringLiteral("Contact"), addContactButton,
                                 deleteContactButton, &openContactButton);
    // Several contacts can be selected at once, and removeContacts takes them all out in one step.
    contactView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addSummaryRow(g, row, QStringLiteral("总    结"));

    // The box is never shown and only carries the progress: loadRecord fills it, markComplete sets
    // it to 100 and collectRecord reads it back.
    progressEdit = new QSpinBox(page);
    progressEdit->setObjectName(QStringLiteral("SpinEdit1"));
    progressEdit->setRange(0, 100);
    progressEdit->hide();

    finishPage(g);
    return page;
}

void ScheduleItemEditor::connectChanges()
{
    connectSharedChanges();
    auto mark = [this] { setModifiedByUser(); };
    connect(goalPathEdit, &QLineEdit::textChanged, this, mark);
    connect(environmentBox, &QComboBox::currentTextChanged, this, mark);
    connect(leadUnitBox, &QComboBox::currentIndexChanged, this, mark);
    connect(allDayCheck, &QCheckBox::toggled, this, mark);
    // Ticking the reminder must also enable or grey its controls, so it needs more than the plain
    // mark.
    connect(isalarm, &QCheckBox::toggled, this, [this] {
        enableReminder();
        setModifiedByUser();
    });
    for (QRadioButton* b : {remindBeforeRadio, remindAtRadio}) connect(b, &QRadioButton::toggled, this, mark);
    connect(leadAmountEdit, &QSpinBox::valueChanged, this, mark);
    // Changes of the start go through startChanged, because the end and the recurrence page have
    // to follow; changes of the end only mark the item as edited.
    connect(startdate, &QDateEdit::dateChanged, this, &ScheduleItemEditor::startChanged);
    connect(starttime, &QTimeEdit::timeChanged, this, &ScheduleItemEditor::startChanged);
    connect(enddate, &QDateEdit::dateChanged, this, mark);
    connect(endtime, &QTimeEdit::timeChanged, this, mark);
    connect(progressEdit, &QSpinBox::valueChanged, this, mark);
    connect(startNowButton, &QPushButton::clicked, this, [this] { setStart(Clock::now()); });
    connect(endNowButton, &QPushButton::clicked, this, [this] { setEnd(Clock::now()); });

    // The recurrence page.
    connect(repeatPage, &RepeatRulePage::modified, this, mark);
    // A changed range start moves the yearly 在 month with it.
    connect(repeatPage->activestdate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // The month box counts from 0, so a range starting in March selects index 2. While the
        // window fills itself the month is left alone, or it would overwrite a month just loaded
        // from a stored rule.
        if (updating_ || !d.isValid()) return;
        repeatPage->yearMonth2->setCurrentIndex(d.month() - 1);
    });
    // The step boxes are written back within their ranges once edited.
    connect(repeatPage->dayEdit, &QLineEdit::editingFinished, this, [this] {
        // The box is rewritten only when clamping changed its text. Setting the text from code
        // does not raise editingFinished, so this handler does not call itself.
        const QString t = ScheduleRecurrence::clampedDailyStep(repeatPage->dayEdit->text());
        if (t == repeatPage->dayEdit->text()) return;
        repeatPage->dayEdit->setText(t);
        repeatPage->bringInStep();
    });
    connect(repeatPage->weekEdit, &QLineEdit::editingFinished, this, [this] {
        const QString t = ScheduleRecurrence::clampedWeeklyStep(repeatPage->weekEdit->text());
        if (t == repeatPage->weekEdit->text()) return;
        repeatPage->weekEdit->setText(t);
        repeatPage->bringInStep();
    });
}

// Shows only those commands that something can serve at the moment. It runs again on opening, on
// showing and when the goal changes, so a picker or service registered after the window was built
// is still picked up.
void ScheduleItemEditor::updateHookedCommands()
{
    addContactButton->setVisible(Tasks::HasContactPicker());
    const bool contacts = SharedServices::instance() && SharedServices::instance()->hasLinkOpener(QStringLiteral("contact"));
    openContactButton->setVisible(contacts);
    // The goal caption works as a link only when a goal picker exists and the goal was not fixed
    // by setGoal.
    const bool goals = bool(GetScheduleGoalPicker()) && !goalFixed_;
    setLinkText(goalLink, QStringLiteral("归属目标"), goals);
}

void ScheduleItemEditor::fillTypes()
{
    QScopedValueRollback guard(updating_, true);
    // The choice is remembered by type id and not by row, since a reload can move rows: a type
    // going from row 2 to row 3 stays chosen. If nothing was chosen, nothing is chosen afterwards.
    const QVariant held = styletype->currentData(CalendarTypeModel::IdRole);
    typeModel->setTypes(Db().isOpen() ? CalendarTypeStore(Db()).load(false) : QList<CalendarTypeRow>());
    styletype->setCurrentIndex(held.isValid() ? typeModel->rowOf(held.toInt()) : -1);
}

// Refills the lists of the label and environment boxes. Labels are read at once; the environment
// values arrive through a callback, and any earlier read is dropped before a new one starts so
// that its answer cannot come in late.
void ScheduleItemEditor::fillChoices()
{
    QScopedValueRollback guard(updating_, true);
    // With no database open both boxes keep the lists they have.
    if (!Db().isOpen()) return;
    ScheduleItemStore store(Db());
    refillChoices(placesnames, store.labelChoices());
    // The contexts other items hold, read beside the window on a large
    // account; what the box shows by then stays.
    delete valueListRead_;
    ValueListRead::Wanted wanted;
    wanted.table = QStringLiteral("rctable");
    wanted.columns = QStringList{QStringLiteral("myfield4")};
    wanted.order = ValueListRead::Order::Gbk;
    valueListRead_ = ValueListRead::start(this, Db(), wanted, [this](const QVector<QStringList>& values) {
        // The callback may run long after fillChoices has returned and released its own guard, so
        // it needs one of its own.
        QScopedValueRollback guard(updating_, true);
        // An answer without columns gives an empty list here rather than an access out of range.
        refillChoices(environmentBox, values.value(0));
    });
}

// ---------------------------------------------------------------- loading

void ScheduleItemEditor::resetControls()
{
    QScopedValueRollback guard(updating_, true);
    const QDateTime now = Clock::now();
    // A blank item starts and ends at 00:00 today, so its length is zero until times are set.
    const QDateTime midnight(now.date(), QTime(0, 0));
    resetSharedControls(now);
    startdate->setDate(midnight.date());
    starttime->setTime(midnight.time());
    enddate->setDate(midnight.date());
    endtime->setTime(midnight.time());
    allDayCheck->setChecked(false);
    setChoiceText(environmentBox, QString());
    remindBeforeRadio->setChecked(true);
    // loadRecord may have lowered the minimum below 0 for the previous item, so the range is
    // restored before the default of 10 is set.
    leadAmountEdit->setRange(0, 32767);
    leadAmountEdit->setValue(10);
    leadUnitBox->setCurrentIndex(0);
    progressEdit->setValue(0);
    fileListView->clear();
    contactModel->clear();
    reminderAction_ = defaultSound();
    // The page stays not ready while its rule is replaced. Both callers, the constructor and
    // openScheduleItem, call setReady(true) once they have finished filling it.
    repeatPage->setReady(false);
    repeatPage->setTaskStartDate(midnight.date());
    RepeatRule rule = ScheduleRecurrence::newItemRule(now);
    ScheduleRecurrence::resetRecurrenceDefaults(rule, midnight.date());
    repeatPage->setRule(rule);
    // An earlier hideRecurrencePage does not carry over to the next item.
    pageTabs->setTabVisible(1, true);
    pageTabs->setCurrentIndex(0);
    // Called directly because a reminder box that already had this state sends no toggled signal.
    enableReminder();
}

void ScheduleItemEditor::openScheduleItem(const QString& series, const QString& occurrence)
{
    ready_ = false;
    {
        QScopedValueRollback guard(updating_, true);
        // Both ids are kept even when no row is found for them, since a later save passes them to
        // the store.
        occurrenceId_ = scheduleIdArg(occurrence);
        seriesId_ = scheduleIdArg(series);
        // Set again below only if an occurrence was really loaded without its series.
        singleOccurrence_ = false;
        actDelete->setEnabled(true);
        actComplete->setEnabled(true);
        forgetRecord();
        // A goal the goal editor fixed stays; any other goes with the item.
        if (!goalFixed_) {
            goalId_ = 0;
            goalPathEdit->clear();
        }
        fillTypes();
        fillChoices();
        // Everything goes back to its defaults before loading, because loadRecord leaves controls
        // alone where the record holds no valid value and would otherwise show those of the
        // previous item.
        resetControls();

        // An empty occurrence text means a blank item, even if a series was named.
        if (!occurrence.isEmpty() && Db().isOpen()) {
            ScheduleItemStore store(Db());
            // The series row comes first, and only it makes the window edit the whole item under
            // curid_. The occurrence row is read only when no series row was found.
            if (std::optional<ScheduleItemRecord> r = store.loadSeries(seriesId_)) {
                loadRecord(*r, true);
                curid_ = QString::number(r->id);
                loadAttachments(r->id, OwnerSchedule);
            } else {
                qint64 group = 0;
                if (std::optional<ScheduleItemRecord> o = store.loadOccurrence(occurrenceId_, &group)) {
                    loadRecord(*o, false);
                    singleOccurrence_ = true;
                    // A lone occurrence shows the files of the series it names. A group of 0 or
                    // below names no series, so the list stays empty.
                    if (group > 0) loadAttachments(group, OwnerSchedule);
                }
            }
        }
        // The start date may have come from the record just loaded, so the recurrence page is told
        // about it now.
        repeatPage->setTaskStartDate(startdate->date());
        enableReminder();
    }
    repeatPage->setReady(true);
    updateHookedCommands();
    showReady();
}

// Copies a record into the controls. wholeItem is true for a series row, which also brings its
// flags and repeat rule; for a lone occurrence these are skipped and the recurrence page keeps the
// defaults from resetControls.
void ScheduleItemEditor::loadRecord(const ScheduleItemRecord& r, bool wholeItem)
{
    subjectEdit->setText(r.subject);
    styletype->setCurrentIndex(r.styleType ? typeModel->rowOf(*r.styleType) : -1);
    // An invalid start or end leaves today at 00:00 in the boxes.
    if (r.start.isValid()) {
        startdate->setDate(r.start.date());
        starttime->setTime(scheduleMinuteOf(r.start.time()));
    }
    if (r.end.isValid()) {
        enddate->setDate(r.end.date());
        endtime->setTime(scheduleMinuteOf(r.end.time()));
    }
    allDayCheck->setChecked(r.allDay);
    // A stored progress outside 0 to 100 shows as the nearest end, so 150 becomes 100.
    progressEdit->setValue(std::clamp(r.progress, 0, 100));
    showImportance(r.importance, 0);
    // For an occurrence the stored importance text wins over the level if the box has that entry;
    // an unknown text leaves the choice made from the level.
    if (!wholeItem && !r.importanceText.isEmpty()) {
        const int i = importanceBox->findText(r.importanceText);
        if (i >= 0) importanceBox->setCurrentIndex(i);
    }
    taskremark->setPlainText(r.notes);
    isalarm->setChecked(r.alarmOn);
    setChoiceText(environmentBox, r.context);
    // A goal fixed by setGoal is not replaced by the one in the record.
    if (!goalFixed_) {
        goalId_ = r.goalId;
        goalPathEdit->setText(r.goalPath);
    }
    // With the reminder off, its controls keep their defaults of 10 minutes before the start.
    if (r.alarmOn) {
        (r.remindBefore ? remindBeforeRadio : remindAtRadio)->setChecked(true);
        if (r.remindBefore) {
            // A reminder after the start (another program's) keeps its
            // amount below 0.
            leadAmountEdit->setRange(std::clamp(r.leadAmount, -32767, 0), 32767);
            leadAmountEdit->setValue(std::clamp(r.leadAmount, -32767, 32767));
            leadUnitBox->setCurrentIndex(ScheduleItemStore::unitIndex(r.leadUnit));
        } else if (r.alarmAt.isValid()) {
            showReminderMoment(r.alarmAt);
        }
    }
    if (!r.reminderAction.trimmed().isEmpty()) reminderAction_ = r.reminderAction.trimmed();
    setChoiceText(placesnames, r.labels);
    if (wholeItem) {
        flagA_ = r.flagA;
        flagB_ = r.flagB;
        // The page gets the start date before the stored rule is loaded into it.
        repeatPage->setTaskStartDate(startdate->date());
        repeatPage->loadStored(r.stored.activelevel, r.stored.daystr, r.stored.activestdate, r.stored.activedate,
                              r.stored.cfnum, r.stored.cffs);
    }
    summaryEdit->setPlainText(r.summary);
    // Contacts are only appended here; resetControls emptied the list before.
    for (const ScheduleContact& c : r.contacts) addContactItem(c.key, c.name, c.image);
}

// ---------------------------------------------------------------- presets and results

void ScheduleItemEditor::setTimes(const QDateTime& start, const QDateTime& end)
{
    // The length of the opened slot is kept for startNewItem: 09:00 to 09:30 gives 1800. A missing
    // time or an end before the start gives 0.
    openedSlotSecs_ = start.isValid() && end.isValid() ? std::max<qint64>(start.secsTo(end), 0) : 0;
    if (start.isValid()) setStart(start);
    // The end is set after the start, because setting the start can push the end forward. An end
    // before the start is replaced by the start.
    if (end.isValid()) setEnd(end.isValid() && start.isValid() && end < start ? start : end);
    if (start.isValid()) {
        repeatPage->activestdate->setDate(start.date());
        remindDateEdit->setDate(start.date());
    }
}

// A fixed goal survives openScheduleItem and cannot be picked anew in this window, while one that
// is not fixed is dropped when another item is opened.
void ScheduleItemEditor::setGoal(qint64 goalId, const QString& path, bool fixed)
{
    goalId_ = goalId;
    goalFixed_ = fixed;
    goalPathEdit->setText(path);
    updateHookedCommands();
}

void ScheduleItemEditor::addAttachments(const QList<Attachment>& docs)
{
    // Each entry is a copy, so the caller's list keeps its ids; the copy gets -1 because it does
    // not stand for a stored document of this item.
    for (Attachment d : docs) {
        d.docId = -1;
        fileListView->model()->append(d);
    }
    if (!docs.isEmpty()) setModifiedByUser();
}

void ScheduleItemEditor::hideRecurrencePage()
{
    // Hiding the tab alone would not be enough, since collectRecord reads the page's rule whether
    // the tab is visible or not.
    isxhalarm->setChecked(false);
    pageTabs->setTabVisible(1, false);
}

void ScheduleItemEditor::resetRecurrenceDefaults()
{
    // The rule is taken out of the page, changed and put back, because the page keeps its own
    // state in its controls.
    RepeatRule rule = repeatPage->rule();
    ScheduleRecurrence::resetRecurrenceDefaults(rule, startdate->date());
    repeatPage->setRule(rule);
    repeatPage->setTaskStartDate(startdate->date());
    repeatPage->bringInStep();
}

// The end is cut to whole minutes just as the start is where the two are compared, so equal times
// on screen count as equal.
QDateTime ScheduleItemEditor::endMoment() const { return QDateTime(enddate->date(), scheduleMinuteOf(endtime->time())); }
int ScheduleItemEditor::progress() const { return progressEdit->value(); }

// ---------------------------------------------------------------- changes

void ScheduleItemEditor::enableReminder()
{
    // The reminder controls follow the tick box but keep their values while greyed, so ticking it
    // again brings back what was there.
    const bool on = isalarm->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{remindBeforeRadio, remindAtRadio, leadAmountEdit, leadUnitBox, remindDateEdit,
                                                      remindTimeEdit, reminderLink})
        w->setEnabled(on);
}

void ScheduleItemEditor::setStart(const QDateTime& t)
{
    startdate->setDate(t.date());
    starttime->setTime(scheduleMinuteOf(t.time()));
}

void ScheduleItemEditor::setEnd(const QDateTime& t)
{
    enddate->setDate(t.date());
    endtime->setTime(scheduleMinuteOf(t.time()));
}

void ScheduleItemEditor::startChanged()
{
    if (updating_) return;
    const QDateTime start(startdate->date(), scheduleMinuteOf(starttime->time()));
    // The end moves only when the start has passed it: with an end of 10:00, a start moved to
    // 11:00 gives an end of 11:00, whereas an end of 12:00 would stay.
    if (endMoment() < start) {
        // The guard covers only the adjustment of the end; the user's own change is marked once,
        // below.
        QScopedValueRollback guard(updating_, true);
        setEnd(start);
    }
    repeatPage->setTaskStartDate(startdate->date());
    setModifiedByUser();
}

// ---------------------------------------------------------------- contacts

QList<ScheduleContact> ScheduleItemEditor::contactList() const
{
    QList<ScheduleContact> out;
    for (const ContactItem& c : contactItems()) out << ScheduleContact{c.key, c.name, c.image};
    return out;
}

void ScheduleItemEditor::addContacts() { pickContactItems<Tasks::PickedContact>(&Tasks::PickContacts); }

void ScheduleItemEditor::removeContacts()
{
    // Row numbers are collected before anything is removed, as the selection changes with each
    // removal.
    QList<int> rows;
    for (const QModelIndex& i : contactView->selectionModel()->selectedIndexes()) rows << i.row();
    if (rows.isEmpty()) return;
    // Removing from the bottom up keeps the remaining numbers right: with rows 2 and 5 selected,
    // removing 2 first would turn 5 into 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) contactModel->removeRow(row);
    setModifiedByUser();
}

void ScheduleItemEditor::openContact()
{
    QModelIndexList selected = contactView->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    // The selection comes in no promised order, so it is sorted and the topmost selected contact
    // is the one opened.
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const qint64 key = contactModel->item(selected.first().row())->data(Qt::UserRole).toLongLong();
    if (SharedServices* f = SharedServices::instance()) f->openInternalLink(InternalLink::token(QStringLiteral("Contact"), key));
}

// isVisibleTo asks whether the button would show along with the window, so the answer does not
// depend on the window being open already.
bool ScheduleItemEditor::contactAddOffered() const { return addContactButton->isVisibleTo(this); }
bool ScheduleItemEditor::contactOpenOffered() const { return openContactButton->isVisibleTo(this); }
bool ScheduleItemEditor::contactChosen() const { return contactView->selectionModel()->hasSelection(); }

// ---------------------------------------------------------------- links of the page

void ScheduleItemEditor::pickLabels()
{
    QString text = placesnames->currentText();
    // The box changes only when the dialog reports a choice, but the label list is read again
    // either way.
    if (PickLabels(this, true, text)) placesnames->setEditText(text);
    fillChoices();
}

void ScheduleItemEditor::editCalendarTypes()
{
    EditCalendarTypes(this);
    // The same type stays chosen while it exists.
    fillTypes();
}

void ScheduleItemEditor::pickGoal()
{
    // The link is already inactive for a fixed goal; this check also covers calls that do not come
    // from the link.
    if (goalFixed_) return;
    const ScheduleGoalPicker picker = GetScheduleGoalPicker();
    if (picker) pickGoalWith(goalPathEdit, picker);
}

void ScheduleItemEditor::pickReminderAction()
{
    // A path to no file keeps the one there is.
    pickActionFile(reminderAction_, &ChooseReminderAction, true);
}

// ---------------------------------------------------------------- saving

ScheduleItemRecord ScheduleItemEditor::collectRecord() const
{
    ScheduleItemRecord r;
    // An item that was never saved has an empty curid_, which converts to 0.
    r.id = curid_.toLongLong();
    r.subject = subjectEdit->text();
    r.goalId = goalId_;
    r.goalPath = goalPathEdit->text();
    r.start = QDateTime(startdate->date(), scheduleMinuteOf(starttime->time()));
    r.end = endMoment();
    r.allDay = allDayCheck->isChecked();
    r.labels = placesnames->currentText();
    r.context = environmentBox->currentText();
    // The first entry of the box stands for no importance and is stored as -1, the second as 0.
    // With nothing selected the index is -1, which would give -2 and is raised to -1.
    r.importance = importanceBox->currentIndex() - 1;
    if (r.importance < -1) r.importance = -1;
    r.importanceText = importanceBox->currentText();
    // Without a chosen type, styleType stays empty, and loadRecord shows that as no selection.
    if (styletype->currentIndex() >= 0) {
        const CalendarTypeRow& t = typeModel->type(styletype->currentIndex());
        r.styleType = t.id;
        r.styleName = t.name;
    }
    r.alarmOn = isalarm->isChecked();
    r.remindBefore = remindBeforeRadio->isChecked();
    r.leadAmount = leadAmountEdit->value();
    // The unit is recorded as its length in seconds, not as the position in the box.
    r.leadUnit = ScheduleItemStore::unitSeconds(leadUnitBox->currentIndex());
    r.alarmAt = alarmMoment();
    r.notes = taskremark->toPlainText();
    r.summary = summaryEdit->toPlainText();
    r.progress = progressEdit->value();
    r.reminderAction = reminderAction_;
    // These two flags have no control; they are carried from the loaded record back into the saved
    // one so that a save keeps them.
    r.flagA = flagA_;
    r.flagB = flagB_;
    r.repeat = repeatPage->rule();
    r.contacts = contactList();
    return r;
}

// Brings the files of the list into the store once the item has its id. A whole item has its list
// changes applied as they are, while a lone occurrence that has just become an item needs only its
// new files added.
void ScheduleItemEditor::storeAttachments(qint64 id)
{
    if (singleOccurrence_) {
        // The shown files of the old series were copied with the save; the
        // files added here are stored, and the list then shows the item's own.
        QList<Attachment> added;
        for (const Attachment& d : fileListView->docs())
            if (!d.isStored()) added << d;
        const QStringList failed = AttachmentStore::storeAll(added, int(id), OwnerSchedule);
        // The list is reloaded before the warning is given, so it already shows what was stored
        // when the user reads which files failed.
        fileListView->load(int(id), OwnerSchedule);
        fileListView->warnNotStored(failed);
        return;
    }
    fileListView->applyChanges(int(id), OwnerSchedule);
}

bool ScheduleItemEditor::saveScheduleItem()
{
    // The record carries what the controls show, while seriesId_ and occurrenceId_ tell the store
    // which rows the window was opened on.
    ScheduleSaveInput in;
    in.record = collectRecord();
    in.seriesId = seriesId_;
    in.occurrenceId = occurrenceId_;
    in.hasAttachments = fileListView->count() > 0;
    // A lone occurrence shows files that belong to its old series, so their ids are passed along
    // for copying. Files added in this window have no stored document yet and are left to
    // storeAttachments.
    if (singleOccurrence_)
        for (const Attachment& d : fileListView->docs())
            if (d.isStored()) in.copiedAttachments << d.docId;

    ScheduleSaveResult res;
    {
        // While the store writes, saving_ makes the recordChanged handler ignore notices, so the
        // window does not reload itself in the middle of its own save.
        QScopedValueRollback guard(saving_, true);
        res = ScheduleItemStore(Db()).save(in);
    }
    // On failure the method returns before any id changes, so another try works on the same rows.
    if (!res.ok) return saveFailed(res.error);
    // From here on the window stands for the saved item, and the next save carries its id in the
    // record.
    curid_ = QString::number(res.id);
    // Later saves in this window reuse this item's occurrence rows.
    seriesId_ = res.id;
    // The occurrence the window was opened on stays its occurrence while
    // the save kept its row; else the start-date row takes its place.
    if (occurrenceId_ > 0 && !res.rowIds.contains(occurrenceId_)) occurrenceId_ = res.startRowId;
    actDelete->setEnabled(true);
    actComplete->setEnabled(true);
    // The item itself has been saved by now, so an exception from the attachments does not turn
    // the result into a failure.
    try {
        storeAttachments(res.id);
    } catch (...) {
    }
    // Cleared only after storeAttachments, which still has to know that a lone occurrence was
    // saved.
    singleOccurrence_ = false;
    handOverSaved(res.id);
    RefreshScheduleViews();
    fillChoices();
    modified_ = false;
    return true;
}

// ---------------------------------------------------------------- commands

void ScheduleItemEditor::startNewItem()
{
    // A new item follows; the goal stays (the goal editor adds the next one).
    const qint64 goal = goalId_;
    // Path, fixed state and handler are read before openScheduleItem, which resets the window and
    // drops a goal that is not fixed.
    const QString goalPath = goalPathEdit->text();
    const bool fixed = goalFixed_;
    const auto handler = afterSave_;
    // It keeps the day and starts where the saved one ends, as long as that
    // one was (or as the slot the editor was opened with, when it had no
    // length); an all-day item is followed by one on the same day.
    const QDateTime savedStart(startdate->date(), scheduleMinuteOf(starttime->time()));
    const QDateTime savedEnd = endMoment();
    const bool allDay = allDayCheck->isChecked();
    // An item from 09:00 to 10:00 is followed by one from 10:00 to 11:00. If the saved one starts
    // and ends at 09:00 and the opened slot was 1800 seconds, the next runs from 09:00 to 09:30.
    qint64 length = savedStart.secsTo(savedEnd);
    if (length <= 0) length = openedSlotSecs_;
    const qint64 slot = openedSlotSecs_;
    // The resets have to come first, since they would wipe the goal and times filled in below.
    openScheduleItem(QStringLiteral("0"), QStringLiteral("0"));
    {
        QScopedValueRollback guard(updating_, true);
        goalId_ = goal;
        goalFixed_ = fixed;
        goalPathEdit->setText(goalPath);
        if (allDay) setTimes(savedStart, savedEnd);
        else setTimes(savedEnd, savedEnd.addSecs(std::max<qint64>(length, 0)));
        allDayCheck->setChecked(allDay);
        // setTimes has just replaced the slot with the length of the new item, so the original
        // slot is put back for the items that follow.
        openedSlotSecs_ = slot;
        repeatPage->setTaskStartDate(startdate->date());
    }
    // The after-save handler is handed on only along with a fixed goal.
    if (fixed) afterSave_ = handler;
    updateHookedCommands();
    focusSubject();
}

void ScheduleItemEditor::markComplete()
{
    progressEdit->setValue(100);
    // If the save fails, the window stays open and no result is reported.
    if (!saveScheduleItem()) return;
    closeWithResult(OK, true);
}

void ScheduleItemEditor::deleteItem()
{
    if (!MsgBox::ask(this, QStringLiteral("确定删除该日程以及与之有关的所有数据吗？"))) return;
    // The occurrence the window was opened on; without one, the series it holds.
    const qint64 series = curid_.isEmpty() ? seriesId_ : curid_.toLongLong();
    // An item that was never saved has neither id, so nothing is deleted in the database and the
    // window simply closes.
    if (occurrenceId_ > 0 || series > 0) {
        qint64 gone = 0;
        QString error;
        if (!ScheduleItemStore(Db()).deleteItem(occurrenceId_, series, &gone, &error)) {
            MsgBox::error(this, SaveFailureMessage(error, QStringLiteral("删除失败")));
            return;
        }
        // gone is above 0 only when the store reports a series as removed. If just one occurrence
        // was deleted, the attachments stay, because the series still uses them.
        if (gone > 0) {
            // The rows are already deleted at this point, so trouble with the attachments does not
            // keep the window from closing.
            try {
                DeleteRecordAttachments(int(gone), OwnerSchedule);
            } catch (...) {
            }
        }
    }
    RefreshScheduleViews();
    // The edits went with the item: closing asks nothing.
    closeWithResult(OK, true);
}

// ---------------------------------------------------------------- window events

bool ScheduleItemEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The attachment columns: 文件 takes what 类型 (100) and 添加时间 (130) leave.
    if (watched == fileListView->view() && event->type() == QEvent::Resize) {
        QTreeView* v = fileListView->view();
        // The 240 covers the two fixed columns, 230 together, and 10 to spare. A list 600 wide
        // gives the first column 360, and one 300 wide gives it the minimum of 100 instead of 60.
        v->setColumnWidth(0, std::max(100, v->width() - 240));
        v->setColumnWidth(1, 100);
        v->setColumnWidth(2, 130);
    }
    // The resize is only observed and passed on, so the list still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void ScheduleItemEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (LinkTextEdit* m : {taskremark, summaryEdit}) m->setURLDetect(true);
    updateHookedCommands();
    focusSubject();
    // Values filled in before the window appears, for example by setTimes or addAttachments, count
    // as its starting state and not as edits by the user.
    modified_ = false;
}
