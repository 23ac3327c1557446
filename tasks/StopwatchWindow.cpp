/*
 * Times an activity from the system clock and turns the result into a schedule item. The state is
 * the caption of the start button, the start moment and the paused sums; the buttons change it,
 * and a timer calls updateDisplay to work the lengths out afresh from the clock. A timing leaves
 * the window in two ways: saveAsSchedule presets a schedule editor with the shown times, while
 * saveRecord writes the item directly. The remaining methods let the window act as a record
 * editor, with unsaved work judged against the last settled subject and start, and a draft that
 * can be kept and taken back.
 */
#include "tasks/StopwatchWindow.h"
#include "core/Help.h"
#include "tasks/Tasks.h"

#include "core/AccountState.h"
#include "core/DataModule.h"
#include "core/EditorKinds.h"
#include "core/SaveFailure.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "platform/MsgBox.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "schedule/Schedule.h"
#include "core/WebAddresses.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the window is destroyed, so showShared can tell that it has to build
// a new one.
QPointer<StopwatchWindow> g_stopwatch;

// The length is never negative, whichever of the two moments is the earlier.
qint64 stopwatchMs(const QDateTime& from, const QDateTime& to) { return qAbs(from.msecsTo(to)); }

QString twoDigitTimePart(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// A kept timing's start, end and state, under keys no field has.
const QString& stopwatchDraftStartKey()
{
    static const QString k = QStringLiteral("startMoment");
    return k;
}
const QString& stopwatchDraftEndKey()
{
    static const QString k = QStringLiteral("endMoment");
    return k;
}
const QString& stopwatchDraftRunningKey()
{
    static const QString k = QStringLiteral("running");
    return k;
}
} // namespace

StopwatchWindow* StopwatchWindow::shared() { return g_stopwatch; }

StopwatchWindow* StopwatchWindow::showShared()
{
    if (!g_stopwatch) g_stopwatch = new StopwatchWindow;
    g_stopwatch->show();
    g_stopwatch->raise();
    g_stopwatch->activateWindow();
    return g_stopwatch;
}

// Whole seconds only, the rest is cut off: 3661900 ms gives 3661 s and so 01:01:01.
QString StopwatchWindow::hms(qint64 ms)
{
    const qint64 s = ms / 1000;
    return twoDigitTimePart((s / 3600) % 60) + QLatin1Char(':') + twoDigitTimePart((s / 60) % 60) + QLatin1Char(':') + twoDigitTimePart(s % 60);
}

// Adds hundredths, cut and not rounded: 61239 ms gives 00:01:01.23.
QString StopwatchWindow::hmsh(qint64 ms) { return hms(ms) + QLatin1Char('.') + twoDigitTimePart((ms % 1000) / 10); }

StopwatchWindow::StopwatchWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmtime"));
    // Closing destroys the window and its timing with it; g_stopwatch relies on this to become
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("墨舟--计时器"));
    const QString icon = AppDir() + QStringLiteral("res/image/计时器.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* layout = new QVBoxLayout(this);
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(new QLabel(QStringLiteral("主    题："), this));
    subjectEdit = new QLineEdit(this);
    subjectEdit->setObjectName(QStringLiteral("Edit4"));
    subjectRow->addWidget(subjectEdit, 1);
    layout->addLayout(subjectRow);

    display = new QLineEdit(this);
    display->setObjectName(QStringLiteral("Edit1"));
    display->setReadOnly(true);
    display->setAlignment(Qt::AlignCenter);
    QFont big = display->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 8);
    display->setFont(big);
    display->setAutoFillBackground(true);
    layout->addWidget(display);
    setDisplayColours(QColor(), Qt::red);

    auto* buttons = new QHBoxLayout;
    startPauseButton = new QPushButton(QStringLiteral("开始"), this);
    startPauseButton->setObjectName(QStringLiteral("Button1"));
    stopButton = new QPushButton(QStringLiteral("结束"), this);
    stopButton->setObjectName(QStringLiteral("Button2"));
    resetButton = new QPushButton(QStringLiteral("重置"), this);
    resetButton->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* b : {startPauseButton, stopButton, resetButton}) buttons->addWidget(b);
    layout->addLayout(buttons);

    auto* times = new QFormLayout;
    auto field = [this, times](const char* name, const char* label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        times->addRow(QString::fromUtf8(label), e);
        return e;
    };
    startTimeEdit = field("Edit2", "开始时间：");
    // This text reads as a valid time, so saveAsSchedule before the first start presets midnight;
    // after a reset the field is empty and nothing is preset.
    startTimeEdit->setText(QStringLiteral("00:00:00"));
    endTimeEdit = field("Edit3", "结束时间：");
    pausedTimeEdit = field("Edit5", "暂停时间：");
    layout->addLayout(times);

    auto* small = new QHBoxLayout;
    auto tool = [this, small](const char* name, const char* text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setAutoRaise(true);
        small->addWidget(b);
        return b;
    };
    saveAsScheduleButton = tool("SpeedButton1", "存为日程");
    deleteButton = tool("SpeedButton2", "删除");
    helpButton = tool("btn1", "帮助");
    small->addStretch(1);
    layout->addLayout(small);

    displayTimer = new QTimer(this);
    // The interval only sets how often the display is renewed. Lengths come from clock
    // differences, so late or lost ticks add no error.
    displayTimer->setInterval(100);
    connect(displayTimer, &QTimer::timeout, this, &StopwatchWindow::updateDisplay);
    connect(startPauseButton, &QPushButton::clicked, this, &StopwatchWindow::startPauseButtonClicked);
    connect(stopButton, &QPushButton::clicked, this, &StopwatchWindow::stopButtonClicked);
    connect(resetButton, &QPushButton::clicked, this, &StopwatchWindow::resetButtonClicked);
    connect(saveAsScheduleButton, &QToolButton::clicked, this, &StopwatchWindow::saveAsSchedule);
    connect(deleteButton, &QToolButton::clicked, this, &StopwatchWindow::deleteButtonClicked);
    // Its web page when one is set, else our own.
    connect(helpButton, &QToolButton::clicked, this,
            [this] { Help::ShowAddressOrTopic(WebAddresses::stopwatchHelp(), QStringLiteral("计时器使用帮助"), this); });
    resize(320, 240);
}

// An invalid background stands for the window's own base colour, which is how the idle look is
// restored.
void StopwatchWindow::setDisplayColours(const QColor& background, const QColor& text)
{
    QPalette pal = display->palette();
    pal.setColor(QPalette::Base, background.isValid() ? background : palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, text);
    display->setPalette(pal);
}

void StopwatchWindow::startPauseButtonClicked()
{
    const QDateTime now = Clock::now();
    // The caption names what the next click does, so 暂停 means the time is being counted.
    // updateDisplay and running() compare the same text; a changed caption must be changed in all
    // of them.
    if (startPauseButton->text() == QStringLiteral("暂停")) {
        pauseStart = now;
        // The timer is left on during a pause, because its ticks are what measure the pause.
        startPauseButton->setText(QStringLiteral("开始"));
        setDisplayColours(Qt::blue, Qt::white);
        return;
    }
    setDisplayColours(Qt::green, Qt::yellow);
    // A paused sum other than zero makes this click a resume: the start moment stays, and the sum
    // so far moves to pausedBefore for the next pause to build on.
    if (pausedTotal != 0) {
        pausedBefore = pausedTotal; // a resume
    } else {
        startMoment = now;
        pausedBefore = 0;
        displayTimer->start();
        startTimeEdit->setText(startMoment.toString(QStringLiteral("HH:mm:ss")));
        endTimeEdit->clear();
        pausedTimeEdit->clear();
    }
    startPauseButton->setText(QStringLiteral("暂停"));
    pauseStart = QDateTime();
}

// Each tick renews either the running time or the paused time. Example: started at 10:00:00,
// paused at 10:00:30 and resumed at 10:00:50, pausedTotal is about 20 s, so at 10:01:00 the
// display shows about 60 - 20 = 40 s.
void StopwatchWindow::updateDisplay()
{
    const QDateTime now = Clock::now();
    if (startPauseButton->text() != QStringLiteral("开始")) {
        display->setText(hmsh(stopwatchMs(startMoment, now) - pausedTotal));
    } else if (pauseStart.isValid()) {
        // Set anew from the start of this pause rather than added to, or every tick would count
        // the pause again. With 20 s from earlier pauses and 5 s of this one it is 25 s.
        pausedTotal = stopwatchMs(pauseStart, now) + pausedBefore;
        pausedTimeEdit->setText(hms(pausedTotal));
    }
}

// The start moment is kept, since saveRecord and endMoment still need it. The zeroed paused sum
// makes the next start a new timing instead of a resume.
void StopwatchWindow::stopButtonClicked()
{
    setDisplayColours(QColor(), Qt::red);
    endTimeEdit->setText(Clock::now().toString(QStringLiteral("HH:mm:ss")));
    pausedTotal = 0;
    pauseStart = QDateTime();
    displayTimer->stop();
}

// Leaves the subject alone; takeDraft depends on that when it clears the times after the fields
// have been filled.
void StopwatchWindow::resetButtonClicked()
{
    for (QLineEdit* e : {display, startTimeEdit, endTimeEdit, pausedTimeEdit}) e->clear();
    pausedTotal = 0;
    pauseStart = QDateTime();
    startMoment = QDateTime();
    displayTimer->stop();
    startPauseButton->setText(QStringLiteral("开始"));
}

void StopwatchWindow::deleteButtonClicked()
{
    resetButtonClicked();
    subjectEdit->clear();
}

// Works from the texts of the time fields, not from startMoment, and leaves the saving to the
// editor. Does nothing without an open account.
void StopwatchWindow::saveAsSchedule()
{
    if (!Account().accountOpen) return;
    ScheduleEditorPresets presets;
    presets.subject = subjectEdit->text();
    const QDate today = Clock::today();
    // Each time as the time format reads it; the first unreadable one stops
    // the presetting (the editor keeps its own value for the rest).
    const QTime start = QTime::fromString(startTimeEdit->text().trimmed(), QStringLiteral("HH:mm:ss"));
    if (start.isValid()) {
        presets.start = QDateTime(today, start);
        const QTime end = QTime::fromString(endTimeEdit->text().trimmed(), QStringLiteral("HH:mm:ss"));
        if (end.isValid()) presets.end = QDateTime(today, end);
    }
    NewScheduleItemWith(presets);
}

// Registers at every show rather than in the constructor, so reusing the shared window passes here
// again after it was hidden.
void StopwatchWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    EditorRegistry::add(this);
}

// A paused timing does not count as running, as its caption is 开始.
bool StopwatchWindow::running() const
{
    return startMoment.isValid() && startPauseButton->text() == QStringLiteral("暂停");
}

// The end field holds a time without a date, so the date is taken from the start. Start 23:50 on
// the 1st with end 00:10:00 first gives 00:10 on the 1st, which lies before the start and so moves
// to the 2nd. While running, or with no readable end, the present moment serves as the end.
QDateTime StopwatchWindow::endMoment() const
{
    const QTime end = QTime::fromString(endTimeEdit->text().trimmed(), QStringLiteral("HH:mm:ss"));
    if (running() || !end.isValid() || !startMoment.isValid()) return Clock::now();
    QDateTime moment(startMoment.date(), end);
    // 结束 after midnight.
    if (moment < startMoment) moment = moment.addDays(1);
    return moment;
}

// Only the subject and the start are compared, so pausing or ending alone makes nothing modified.
// An empty window with no timing is unmodified whatever was settled before.
bool StopwatchWindow::isModified() const
{
    const QString subject = subjectEdit->text().trimmed();
    if (subject.isEmpty() && !startMoment.isValid()) return false;
    return subject != settledSubject_ || startMoment != settledStart_;
}

// The same two conditions that saveRecord checks before writing; keep them in step.
bool StopwatchWindow::savableAsItStands() const
{
    return startMoment.isValid() && !subjectEdit->text().trimmed().isEmpty();
}

bool StopwatchWindow::saveRecord()
{
    if (!Account().accountOpen) return false;
    const QString subject = subjectEdit->text().trimmed();
    // With both missing, the message asks for the subject first.
    if (!startMoment.isValid() || subject.isEmpty()) {
        MsgBox::warn(this,
                     subject.isEmpty() ? QStringLiteral("请输入主题！")
                                       : QStringLiteral("计时还没有开始，不能存为日程。"));
        subjectEdit->setFocus();
        return false;
    }
    ScheduleSeriesValues values;
    values.subject = subject;
    values.start = startMoment;
    // endMoment may return the present clock time, which lies before the start if the clock was
    // set back; the item then gets zero length instead of a negative one.
    values.end = std::max(endMoment(), startMoment);
    values.changed = Clock::now();
    QString error;
    // A result of zero or less is a failure. The settled values are then left as they were, so the
    // timing still counts as unsaved.
    if (SaveScheduleSeries(Db(), 0, 0, values, nullptr, &error) <= 0) {
        MsgBox::warn(
            this, SaveFailureMessage(error.isEmpty() ? Db().lastError() : error, QStringLiteral("计时未能存为日程")));
        return false;
    }
    RefreshScheduleViews();
    settledSubject_ = subject;
    settledStart_ = startMoment;
    return true;
}

QString StopwatchWindow::editorCaption() const
{
    const QString subject = subjectEdit->text().trimmed();
    return subject.isEmpty() ? windowTitle() : subject;
}

QString StopwatchWindow::editorKind() const { return EditorKinds::stopwatch(); }

QString StopwatchWindow::saveQuestion() const
{
    return QStringLiteral("是否将计时存为日程：") + editorCaption() + QStringLiteral("?");
}

// The moments are stored as ISO text in whole seconds, so 10:00:00.750 comes back as 10:00:00. An
// end is stored only when not running; a paused timing without an end time gets the moment of
// keeping as its end.
bool StopwatchWindow::keepDraft()
{
    QVariantMap fields = TypedFields::collect(this);
    if (startMoment.isValid()) {
        fields.insert(stopwatchDraftStartKey(), startMoment.toString(Qt::ISODate));
        if (!running()) fields.insert(stopwatchDraftEndKey(), endMoment().toString(Qt::ISODate));
        fields.insert(stopwatchDraftRunningKey(), running());
    }
    return UnsavedDrafts::keep(editorKind(), editorCaption(), fields, TypedFields::secretKeys(this));
}

void StopwatchWindow::takeDraft(const QVariantMap& fields)
{
    RecordEditor::takeDraft(fields);
    const QDateTime start = QDateTime::fromString(fields.value(stopwatchDraftStartKey()).toString(), Qt::ISODate);
    // A draft of a subject alone has no start and is complete at this point.
    if (!start.isValid()) return;
    // The kept timing as it was: going on from its start, or ended.
    resetButtonClicked();
    startMoment = start;
    startTimeEdit->setText(startMoment.toString(QStringLiteral("HH:mm:ss")));
    if (fields.value(stopwatchDraftRunningKey()).toBool()) {
        setDisplayColours(Qt::green, Qt::yellow);
        // Must be set before updateDisplay, which reads the caption to choose what to show. Pauses
        // start again from zero, so a start kept as 10:00:00 and taken back at 10:05:00 shows five
        // minutes and counts on.
        startPauseButton->setText(QStringLiteral("暂停"));
        displayTimer->start();
        updateDisplay();
        return;
    }
    // An ended timing gets its length written once here, as the timer stays off and no tick would
    // fill the display.
    const QDateTime end = QDateTime::fromString(fields.value(stopwatchDraftEndKey()).toString(), Qt::ISODate);
    if (end.isValid()) {
        endTimeEdit->setText(end.toString(QStringLiteral("HH:mm:ss")));
        display->setText(hmsh(stopwatchMs(startMoment, end)));
    }
}

// Saves nothing and clears no field: the present subject and start become the settled ones, so
// isModified() is false until one of them changes.
void StopwatchWindow::discardWork()
{
    settledSubject_ = subjectEdit->text().trimmed();
    settledStart_ = startMoment;
}

void Tasks::ShowStopwatch() { StopwatchWindow::showShared(); }

// The draft is read first, so an unreadable one opens no window. A shared window with unsaved work
// is brought to the front but not overwritten. The taken callback must not be empty, and it runs
// only once the fields are in place; on false the caller still has the draft untaken.
bool Tasks::OpenStopwatchDraft(QWidget*, const UnsavedDraft& draft, const std::function<void()>& taken)
{
    QVariantMap fields;
    if (!UnsavedDrafts::fieldsOf(draft, nullptr, fields)) return false;
    StopwatchWindow* w = StopwatchWindow::showShared();
    if (w->isModified()) return false;
    w->takeDraft(fields);
    taken();
    return true;
}
