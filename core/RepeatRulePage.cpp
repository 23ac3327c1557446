/*
 * Shows a repeat rule in widgets and reads it back from them; the widgets themselves hold the
 * current values. A change by the user gathers them into a rule, lets the rule settle its
 * dependent values, writes the result back and then reports the page as modified. While values are
 * being written, updating_ silences the handlers, which would otherwise start the same round
 * again. Until the owner declares the page ready, values are shown and kept but not settled, so a
 * record and its task start can arrive in either order.
 */
#include "core/RepeatRulePage.h"

#include "core/TypedTimeEdit.h"

#include "platform/Clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The position in the list is the ordinal stored in the rule text, so the order must match
// RepeatRule::Ordinal, with the last one at 4. The monthly and yearly panels share the list.
const QStringList& ordinalNames()
{
    static const QStringList names{QStringLiteral("第一个"), QStringLiteral("第二个"), QStringLiteral("第三个"),
                                   QStringLiteral("第四个"), QStringLiteral("最后一个")};
    return names;
}

// Monday must stay first: the position is stored as the weekday, and the date calculation adds 1
// to get Qt's numbering.
const QStringList& weekdayNames()
{
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                   QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                                   QStringLiteral("星期天")};
    return names;
}

// Position 0 is January; the date calculation adds 1 to get the calendar month.
const QStringList& monthNames()
{
    static const QStringList names{
        QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),   QStringLiteral("四月"),
        QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"),   QStringLiteral("八月"),
        QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("十二月")};
    return names;
}

QComboBox* makeList(const QStringList& items, const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Adding items selects the first one and sends a change signal. It reaches no handler, because
    // the page connects its handlers after the panels are built.
    box->addItems(items);
    return box;
}

// A number box: digits with an optional minus, as the rules read them.
QLineEdit* makeNumberBox(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Four digits match RepeatRule::MaxInterval. Blank and a lone minus are accepted too, so
    // editingFinished is still sent for them and the day boxes can replace them.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*-?\\d{0,4}\\s*")), e));
    e->setMaximumWidth(48);
    return e;
}

QRadioButton* makeRadio(const QString& text, const QString& name, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

QDateEdit* makeDateEdit(const QString& name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// An index outside the list shows an empty box, and rule() reads it back as -1, so a missing
// selection survives a round trip through the page.
void setIndex(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

} // namespace

RepeatRulePage::RepeatRulePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RepeatRulePage"));
    isrepeat = new QCheckBox(QStringLiteral("提醒"), this);
    isrepeat->setObjectName(QStringLiteral("isrepeat"));
    // The body holds everything except the check box, so hiding it hides the whole rule. It must
    // exist before the build methods run, as they use it as parent.
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("repeatBody"));

    buildReminderRow();
    QGroupBox* kindBox = buildKindBox();
    QGroupBox* rangeBox = buildRangeBox();

    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(reminderRow);
    bl->addWidget(kindBox, 1);
    bl->addWidget(rangeBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(isrepeat);
    layout->addWidget(body, 1);

    // Connecting needs the widgets and button groups made above. The defaults are set afterwards
    // under the updating_ guard, so filling them in does not report a modification.
    connectHandlers();

    setRule(RepeatRule::defaults(Clock::today(), Clock::today()));
}

// Time of the reminder: 提醒时间点 and 提醒设置.
void RepeatRulePage::buildReminderRow()
{
    remindTimeEdit = new TypedTimeEdit(body);
    remindTimeEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    remindTimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    remindSetButton = new QPushButton(QStringLiteral("提醒设置"), body);
    remindSetButton->setObjectName(QStringLiteral("remindSetButton"));
    // A widget of its own lets useScheduleLook hide the label, time box and button in one step.
    reminderRow = new QWidget(body);
    reminderRow->setObjectName(QStringLiteral("reminderRow"));
    auto* timeRow = new QHBoxLayout(reminderRow);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(new QLabel(QStringLiteral("提醒时间点"), body));
    timeRow->addWidget(remindTimeEdit);
    timeRow->addWidget(remindSetButton);
    timeRow->addStretch();
}

// 重复方式: the kinds and one panel per kind.
QGroupBox* RepeatRulePage::buildKindBox()
{
    auto* kindBox = new QGroupBox(QStringLiteral("重复方式"), body);
    dailyRadio = makeRadio(QStringLiteral("每天"), QStringLiteral("dailyRadio"), kindBox);
    weeklyRadio = makeRadio(QStringLiteral("每周"), QStringLiteral("weeklyRadio"), kindBox);
    monthlyRadio = makeRadio(QStringLiteral("每月"), QStringLiteral("monthlyRadio"), kindBox);
    yearlyRadio = makeRadio(QStringLiteral("每年"), QStringLiteral("yearlyRadio"), kindBox);
    kindGroup_ = new QButtonGroup(this);
    // The button ids are the kind values, so checkedId() can be used directly as the rule's kind.
    kindGroup_->addButton(dailyRadio, RepeatRule::Daily);
    kindGroup_->addButton(weeklyRadio, RepeatRule::Weekly);
    kindGroup_->addButton(monthlyRadio, RepeatRule::Monthly);
    kindGroup_->addButton(yearlyRadio, RepeatRule::Yearly);
    panels = new QStackedWidget(kindBox);

    // The order of these four calls fixes the panel indexes: the panel for a kind is found at kind
    // - 1, so daily must be 0 and yearly 3.
    addDailyPanel();
    addWeeklyPanel();
    addMonthlyPanel();
    addYearlyPanel();

    auto* kinds = new QVBoxLayout;
    kinds->addWidget(dailyRadio);
    kinds->addWidget(weeklyRadio);
    kinds->addWidget(monthlyRadio);
    kinds->addWidget(yearlyRadio);
    kinds->addStretch();
    auto* kl = new QHBoxLayout(kindBox);
    kl->addLayout(kinds);
    kl->addWidget(panels, 1);
    return kindBox;
}

// 每 n 天.
void RepeatRulePage::addDailyPanel()
{
    auto* daily = new QWidget(panels);
    dayEdit = makeNumberBox(QStringLiteral("dayEdit"), daily);
    auto* dl = new QHBoxLayout(daily);
    dl->addWidget(new QLabel(QStringLiteral("每"), daily));
    dl->addWidget(dayEdit);
    dl->addWidget(new QLabel(QStringLiteral("天"), daily));
    dl->addStretch();
    panels->addWidget(daily);
}

// 每 n 周 on the weekdays ticked.
void RepeatRulePage::addWeeklyPanel()
{
    auto* weekly = new QWidget(panels);
    weekEdit = makeNumberBox(QStringLiteral("weekEdit"), weekly);
    auto* wl = new QGridLayout(weekly);
    auto* wrow = new QHBoxLayout;
    wrow->addWidget(new QLabel(QStringLiteral("每"), weekly));
    wrow->addWidget(weekEdit);
    wrow->addWidget(new QLabel(QStringLiteral("周"), weekly));
    wrow->addStretch();
    wl->addLayout(wrow, 0, 0, 1, 4);
    // These labels differ from weekdayNames() in the word for Sunday. The order is again Monday
    // first, since box i stands for weekdays[i].
    const QStringList boxNames{QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                               QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                               QStringLiteral("星期日")};
    for (int i = 0; i < 7; ++i) {
        weekBoxes[i] = new QCheckBox(boxNames[i], weekly);
        // Object names count from 1, so Monday is weekBox1 although its array index is 0.
        weekBoxes[i]->setObjectName(QStringLiteral("weekBox%1").arg(i + 1));
        // Four boxes fit in a row below the interval: Saturday, i = 5, goes to row 2, column 1.
        wl->addWidget(weekBoxes[i], 1 + i / 4, i % 4);
    }
    // Row 3 is empty and takes the spare height, which keeps the boxes together at the top.
    wl->setRowStretch(3, 1);
    panels->addWidget(weekly);
}

// A day of every n months: a date, a weekday of a week, or the last day.
void RepeatRulePage::addMonthlyPanel()
{
    auto* monthly = new QWidget(panels);
    monthDayRadio = makeRadio(QStringLiteral("天"), QStringLiteral("monthDayRadio"), monthly);
    monthDayEdit = makeNumberBox(QStringLiteral("monthEdit1"), monthly);
    // Although it sits in the day row, this box also sets the interval for the last-day row, and
    // the yearly last-day text carries its value along.
    monthDayIntervalEdit = makeNumberBox(QStringLiteral("monthEdit2"), monthly);
    monthWeekdayRadio = makeRadio(QStringLiteral("在"), QStringLiteral("monthWeekdayRadio"), monthly);
    monthOrdinal = makeList(ordinalNames(), QStringLiteral("monthOrdinal"), monthly);
    monthWeekday = makeList(weekdayNames(), QStringLiteral("monthWeekday"), monthly);
    monthWeekIntervalEdit = makeNumberBox(QStringLiteral("monthEdit3"), monthly);
    monthLastRadio = makeRadio(QStringLiteral("月最后一天"), QStringLiteral("monthLastRadio"), monthly);
    monthGroup_ = new QButtonGroup(this);
    // The ids are the Row values that form the first field of the rule text. The last-day row has
    // id 0, so "nothing checked" has to be tested as below 0.
    monthGroup_->addButton(monthDayRadio, RepeatRule::DayRow);
    monthGroup_->addButton(monthWeekdayRadio, RepeatRule::WeekdayRow);
    monthGroup_->addButton(monthLastRadio, RepeatRule::LastDayRow);
    auto* ml = new QGridLayout(monthly);
    auto* m1 = new QHBoxLayout;
    m1->addWidget(monthDayEdit);
    m1->addWidget(new QLabel(QStringLiteral("号 每"), monthly));
    m1->addWidget(monthDayIntervalEdit);
    m1->addWidget(new QLabel(QStringLiteral("个月"), monthly));
    m1->addStretch();
    auto* m2 = new QHBoxLayout;
    m2->addWidget(monthOrdinal);
    m2->addWidget(monthWeekday);
    m2->addWidget(new QLabel(QStringLiteral("每"), monthly));
    m2->addWidget(monthWeekIntervalEdit);
    m2->addWidget(new QLabel(QStringLiteral("个月"), monthly));
    m2->addStretch();
    ml->addWidget(monthDayRadio, 0, 0);
    ml->addLayout(m1, 0, 1);
    ml->addWidget(monthWeekdayRadio, 1, 0);
    ml->addLayout(m2, 1, 1);
    // This row has no boxes of its own and spans both columns.
    ml->addWidget(monthLastRadio, 2, 0, 1, 2);
    ml->setRowStretch(3, 1);
    panels->addWidget(monthly);
}

// A day of the year: a date, a weekday of a week of a month, or a month's last day.
void RepeatRulePage::addYearlyPanel()
{
    auto* yearly = new QWidget(panels);
    yearDayRadio = makeRadio(QStringLiteral("天"), QStringLiteral("yearDayRadio"), yearly);
    yearMonth = makeList(monthNames(), QStringLiteral("yearMonth"), yearly);
    yearEdit = makeNumberBox(QStringLiteral("yearEdit"), yearly);
    yearWeekdayRadio = makeRadio(QStringLiteral("在"), QStringLiteral("yearWeekdayRadio"), yearly);
    yearOrdinal = makeList(ordinalNames(), QStringLiteral("yearOrdinal"), yearly);
    yearWeekday = makeList(weekdayNames(), QStringLiteral("yearWeekday"), yearly);
    // The weekday row has its own month list, independent of the one in the day row.
    yearMonth2 = makeList(monthNames(), QStringLiteral("yearMonth2"), yearly);
    yearLastRadio = makeRadio(QStringLiteral("月最后一天"), QStringLiteral("yearLastRadio"), yearly);
    yearGroup_ = new QButtonGroup(this);
    yearGroup_->addButton(yearDayRadio, RepeatRule::DayRow);
    yearGroup_->addButton(yearWeekdayRadio, RepeatRule::WeekdayRow);
    yearGroup_->addButton(yearLastRadio, RepeatRule::LastDayRow);
    auto* yl = new QGridLayout(yearly);
    auto* y1 = new QHBoxLayout;
    y1->addWidget(yearMonth);
    y1->addWidget(yearEdit);
    y1->addStretch();
    auto* y2 = new QHBoxLayout;
    y2->addWidget(yearOrdinal);
    y2->addWidget(yearWeekday);
    y2->addWidget(new QLabel(QStringLiteral("每"), yearly));
    y2->addWidget(yearMonth2);
    y2->addWidget(new QLabel(QStringLiteral("月"), yearly));
    y2->addStretch();
    yl->addWidget(yearDayRadio, 0, 0);
    yl->addLayout(y1, 0, 1);
    yl->addWidget(yearWeekdayRadio, 1, 0);
    yl->addLayout(y2, 1, 1);
    // The last-day choice takes its month from the list in the day row, so that list matters for
    // two of the three rows.
    yl->addWidget(yearLastRadio, 2, 0, 1, 2);
    yl->setRowStretch(3, 1);
    panels->addWidget(yearly);
}

// 重复范围: the start date, and a count or an end date.
QGroupBox* RepeatRulePage::buildRangeBox()
{
    auto* rangeBox = new QGroupBox(QStringLiteral("重复范围"), body);
    activestdate = makeDateEdit(QStringLiteral("activestdate"), rangeBox);
    countRadio = makeRadio(QStringLiteral("重复"), QStringLiteral("countRadio"), rangeBox);
    countEdit = new QSpinBox(rangeBox);
    countEdit->setObjectName(QStringLiteral("Edit2"));
    // The minimum is 0, not 1, because a range by end date may contain no due date and the count
    // then shows 0. The date calculation treats a 0 as 1 when the range goes by count.
    countEdit->setRange(0, RepeatRule::MaxOccurrences);
    endDateRadio = makeRadio(QStringLiteral("重复截止日期"), QStringLiteral("endDateRadio"), rangeBox);
    activedate = makeDateEdit(QStringLiteral("activedate"), rangeBox);
    rangeGroup_ = new QButtonGroup(this);
    // These ids just tell the two buttons apart; the rule reads its mode from endDateRadio itself.
    rangeGroup_->addButton(countRadio, 0);
    rangeGroup_->addButton(endDateRadio, 1);
    auto* rl = new QGridLayout(rangeBox);
    rl->addWidget(new QLabel(QStringLiteral("重复开始日期"), rangeBox), 0, 0);
    rl->addWidget(activestdate, 0, 1);
    rl->addWidget(countRadio, 1, 0);
    auto* cnt = new QHBoxLayout;
    cnt->addWidget(countEdit);
    cnt->addWidget(new QLabel(QStringLiteral("次"), rangeBox));
    countRange_ = new QLabel(QStringLiteral("(范围：1至100)"), rangeBox);
    countRange_->setObjectName(QStringLiteral("countRange"));
    // Hidden until useScheduleLook shows it.
    countRange_->hide();
    cnt->addWidget(countRange_);
    cnt->addStretch();
    rl->addLayout(cnt, 1, 1);
    rl->addWidget(endDateRadio, 2, 0);
    rl->addWidget(activedate, 2, 1);
    rl->setColumnStretch(2, 1);
    return rangeBox;
}

// 提醒 shows or hides the rule; the user's changes to the rule bring the
// page in step and mark it modified.
void RepeatRulePage::connectHandlers()
{
    connect(isrepeat, &QCheckBox::toggled, this, [this](bool on) {
        // Visibility follows the box even while values are being loaded; the guard applies just to
        // the signal. Nothing is settled here, since the dates do not depend on whether the rule
        // is on.
        body->setVisible(on);
        if (!updating_) Q_EMIT modified();
    });
    connect(remindSetButton, &QPushButton::clicked, this, &RepeatRulePage::reminderSettingsRequested);
    // The time of day has no influence on the dates or the range, so reporting the change is
    // enough.
    connect(remindTimeEdit, &QTimeEdit::timeChanged, this, [this] {
        if (!updating_) Q_EMIT modified();
    });
    for (QButtonGroup* g : {kindGroup_, monthGroup_, yearGroup_, rangeGroup_})
        connect(g, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            // Moving the choice within a group toggles two buttons, the old one off and the new
            // one on. Reacting to the checked one handles the change once.
            if (checked) userChanged();
        });
    // textEdited is sent for typing but not for setText, so writing the rule back does not trigger
    // it.
    for (QLineEdit* e : {dayEdit, weekEdit, monthDayIntervalEdit, monthWeekIntervalEdit})
        connect(e, &QLineEdit::textEdited, this, &RepeatRulePage::userChanged);
    // The day boxes report typing without settling. Settling at once would turn a yearly day
    // cleared for retyping into "1" under the user's hands; both boxes therefore wait for
    // editingFinished.
    connect(monthDayEdit, &QLineEdit::textEdited, this, [this] {
        if (!updating_) Q_EMIT modified();
    });
    connect(yearEdit, &QLineEdit::textEdited, this, [this] {
        if (!updating_) Q_EMIT modified();
    });
    connect(monthDayEdit, &QLineEdit::editingFinished, this, &RepeatRulePage::monthlyDayFinished);
    connect(yearEdit, &QLineEdit::editingFinished, this, &RepeatRulePage::yearlyDayFinished);
    // Unlike textEdited, the signals of check boxes, lists, dates and the count are also sent for
    // changes made by code, so userChanged depends on updating_ to ignore those. Unticking the
    // last weekday lets the rule's own settling tick the start's weekday again.
    for (QCheckBox* b : weekBoxes) connect(b, &QCheckBox::toggled, this, &RepeatRulePage::userChanged);
    for (QComboBox* c : {monthOrdinal, monthWeekday, yearMonth, yearOrdinal, yearWeekday, yearMonth2})
        connect(c, &QComboBox::currentIndexChanged, this, &RepeatRulePage::userChanged);
    connect(activestdate, &QDateEdit::dateChanged, this, &RepeatRulePage::userChanged);
    connect(activedate, &QDateEdit::dateChanged, this, &RepeatRulePage::userChanged);
    connect(countEdit, &QSpinBox::valueChanged, this, &RepeatRulePage::userChanged);
}

void RepeatRulePage::setRule(const RepeatRule& r)
{
    // The guard puts the earlier value back when the method ends, on any path, so the handlers
    // work again afterwards.
    QScopedValueRollback<bool> guard(updating_, true);
    isrepeat->setChecked(r.on);
    // Set explicitly as well, because the check box sends no signal when its state does not
    // change.
    body->setVisible(r.on);
    remindTimeEdit->setTime(r.remindTime);
    // A kind without a button leaves the present choice; the panel index below is clamped for the
    // same case.
    if (QAbstractButton* b = kindGroup_->button(r.kind)) b->setChecked(true);
    panels->setCurrentIndex(std::clamp(r.kind, 1, 4) - 1);
    dayEdit->setText(r.dailyInterval);
    weekEdit->setText(r.weeklyInterval);
    for (int i = 0; i < 7; ++i) weekBoxes[i]->setChecked(r.weekdays[i]);
    if (QAbstractButton* b = monthGroup_->button(r.monthlyRow)) b->setChecked(true);
    monthDayEdit->setText(r.monthlyDay);
    monthDayIntervalEdit->setText(r.monthlyInterval);
    setIndex(monthOrdinal, r.monthlyOrdinal);
    setIndex(monthWeekday, r.monthlyWeekday);
    monthWeekIntervalEdit->setText(r.monthlyInterval2);
    if (QAbstractButton* b = yearGroup_->button(r.yearlyRow)) b->setChecked(true);
    setIndex(yearMonth, r.yearlyMonth);
    yearEdit->setText(r.yearlyDay);
    setIndex(yearOrdinal, r.yearlyOrdinal);
    setIndex(yearWeekday, r.yearlyWeekday);
    setIndex(yearMonth2, r.yearlyMonth2);
    // A date box cannot be empty, so an invalid date keeps the one shown, and rule() will read
    // that one back.
    if (r.rangeStart.isValid()) activestdate->setDate(r.rangeStart);
    if (r.rangeEnd.isValid()) activedate->setDate(r.rangeEnd);
    countEdit->setValue(std::clamp(r.count, 0, RepeatRule::MaxOccurrences));
    (r.byEndDate ? endDateRadio : countRadio)->setChecked(true);
    // The handlers were silenced during the writing, so the enabled boxes and the panel have to be
    // brought up to date here.
    refreshEnabling();
}

RepeatRule RepeatRulePage::rule() const
{
    // The rule is built anew from the widgets on each call, so changes made to the result have no
    // effect until it is passed to setRule.
    RepeatRule r;
    r.on = isrepeat->isChecked();
    // checkedId() is -1 with nothing checked, and 0 is no kind a panel exists for, so both give
    // daily.
    r.kind = kindGroup_->checkedId() > 0 ? kindGroup_->checkedId() : int(RepeatRule::Daily);
    r.remindTime = remindTimeEdit->time();
    r.dailyInterval = dayEdit->text();
    r.weeklyInterval = weekEdit->text();
    for (int i = 0; i < 7; ++i) r.weekdays[i] = weekBoxes[i]->isChecked();
    // Here 0 is a real choice, the last-day row, so just a negative id falls back to the day row.
    r.monthlyRow = monthGroup_->checkedId() >= 0 ? monthGroup_->checkedId() : int(RepeatRule::DayRow);
    r.monthlyDay = monthDayEdit->text();
    r.monthlyInterval = monthDayIntervalEdit->text();
    // An empty list gives -1, which the rule text stores as it is and the date calculation reads
    // as the first item.
    r.monthlyOrdinal = monthOrdinal->currentIndex();
    r.monthlyWeekday = monthWeekday->currentIndex();
    r.monthlyInterval2 = monthWeekIntervalEdit->text();
    r.yearlyRow = yearGroup_->checkedId() >= 0 ? yearGroup_->checkedId() : int(RepeatRule::DayRow);
    r.yearlyMonth = yearMonth->currentIndex();
    r.yearlyDay = yearEdit->text();
    r.yearlyOrdinal = yearOrdinal->currentIndex();
    r.yearlyWeekday = yearWeekday->currentIndex();
    r.yearlyMonth2 = yearMonth2->currentIndex();
    r.rangeStart = activestdate->date();
    r.rangeEnd = activedate->date();
    r.count = countEdit->value();
    r.byEndDate = endDateRadio->isChecked();
    return r;
}

void RepeatRulePage::resetDefaults()
{
    const QDate today = Clock::today();
    // Nothing is settled or reported as modified here. Without a known task start, today serves as
    // the base for the day boxes and the end date.
    setRule(RepeatRule::defaults(today, taskStart_.isValid() ? taskStart_ : today));
}

void RepeatRulePage::loadStored(int activelevel, const QString& daystr, const QDateTime& activestdate,
                                const QDateTime& activedate, int cfnum, bool cffs)
{
    // Starts from the values on the page because reading leaves missing fields alone. Loading a
    // weekly rule thus keeps the monthly and yearly boxes as they were, unless resetDefaults ran
    // first.
    RepeatRule r = rule();
    r.readStored(activelevel, daystr, activestdate, activedate, cfnum, cffs);
    setRule(r);
    // The loaded values must be in the widgets by now, since settling reads them from there.
    if (ready_) bringInStep();
}

void RepeatRulePage::setTaskStartDate(const QDate& date)
{
    if (date == taskStart_) return;
    // Stored even while the page is not ready; setReady(true) then settles with this date.
    taskStart_ = date;
    if (ready_) bringInStep();
}

void RepeatRulePage::setReady(bool ready)
{
    // Set to false, this holds back settling while several values are loaded; set to true, it
    // settles once with what has arrived.
    ready_ = ready;
    if (ready_) bringInStep();
}

void RepeatRulePage::bringInStep()
{
    if (!ready_) return;
    RepeatRule r = rule();
    // A rangeKeeper, when set, replaces the rule's own settling entirely; whatever it leaves in r
    // goes to the widgets.
    if (rangeKeeper) rangeKeeper(r, taskStart_);
    else r.bringInStep(taskStart_);
    setRule(r);
}

void RepeatRulePage::useScheduleLook()
{
    // This changes the appearance alone: the hidden time box keeps its value, and rule() still
    // reads it.
    isrepeat->setText(QStringLiteral("重复"));
    reminderRow->hide();
    countRange_->show();
}

void RepeatRulePage::refreshEnabling()
{
    const bool byEnd = endDateRadio->isChecked();
    // The disabled one of the two boxes holds a derived value: by count the end date is computed,
    // by end date the count.
    countEdit->setEnabled(!byEnd);
    activedate->setEnabled(byEnd);
    const int kind = kindGroup_->checkedId();
    // With no kind checked the id is -1, and the present panel stays.
    if (kind >= RepeatRule::Daily) panels->setCurrentIndex(kind - 1);
}

void RepeatRulePage::userChanged()
{
    if (updating_) return;
    // Done first and separately, because bringInStep returns at once while the page is not ready
    // and the panel must still follow the chosen kind.
    refreshEnabling();
    bringInStep();
    // Sent last, so a listener that calls rule() gets the settled values.
    Q_EMIT modified();
}

void RepeatRulePage::monthlyDayFinished()
{
    if (updating_) return;
    RepeatRule r = rule();
    r.monthlyDayEdited(taskStart_);
    // Written back before settling, because bringInStep gathers the rule from the widgets again
    // and would otherwise lose the correction. No modified signal is needed, as typing has already
    // sent it. For a task starting on 15 April, a typed 30 selects the last-day row here.
    setRule(r);
    bringInStep();
}

void RepeatRulePage::yearlyDayFinished()
{
    if (updating_) return;
    RepeatRule r = rule();
    // A blank or unreadable day passes through this step unchanged. It is the rule's settling in
    // bringInStep that turns it into "1", so on a page not yet ready the box stays as typed.
    r.yearlyDayEdited(taskStart_);
    setRule(r);
    bringInStep();
}
