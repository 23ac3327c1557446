/*
 * Shows the fired reminders in one window and carries out what the user does with them. Entries
 * come in through the ReminderSink methods and live in a ReminderListModel; the selected row
 * decides which buttons are enabled and what they act on. Marking done writes through
 * ReminderPopupStore and then calls the hooks of schedule/Schedule, which also supplies the opener
 * for each kind of record. A snooze hides the window and counts one-second ticks until sound and
 * window return. Hiding keeps the entries; the clear buttons and the closing of the account remove
 * them.
 */
#include "schedule/ReminderPopup.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/ChosenRow.h"
#include "platform/IniFile.h"
#include "platform/VclColor.h"
#include "platform/WindowPlacement.h"
#include "schedule/ReminderListModel.h"
#include "schedule/ReminderPopupStore.h"
#include "schedule/ReminderAction.h"
#include "schedule/Schedule.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The snooze choices and their minutes.
struct SnoozeChoice {
    const char* text;
    int minutes;
};
// The combo box is filled in this order and snoozeMinutes() uses its index to look up the minutes
// here, so text and minutes of a choice must stay in one row.
constexpr SnoozeChoice SnoozeChoices[] = {{"5分钟", 5},  {"10分钟", 10}, {"15分钟", 15},
                                          {"30分钟", 30}, {"45分钟", 45}, {"1小时", 60},
                                          {"2小时", 120}, {"3小时", 180}, {"4小时", 240}};
constexpr int DefaultSnoozeMinutes = 5;

// Reads the setting afresh at each call. The second decode is the fallback colour: in VCL's
// $00BBGGRR order $00EDEDDC is red DC, green ED, blue ED, the colour the model also starts with.
QColor listBackground()
{
    IniFile ini(ConfigIniPath());
    return VclColor::decode(ini.readString(QStringLiteral("SYS"), QStringLiteral("ListbgColor")),
                            VclColor::decode(QStringLiteral("$00EDEDDC")));
}
} // namespace

ReminderPopup::ReminderPopup(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmalarmwin"));
    setWindowTitle(QStringLiteral("提醒"));
    // Closing this window must not count as closing the last window of the program, which would
    // end it.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(440, 280);

    model_ = new ReminderListModel(this);
    model_->setDoneBackground(listBackground());

    entryList = new QTreeView(this);
    entryList->setObjectName(QStringLiteral("ListView1"));
    entryList->setModel(model_);
    entryList->setRootIsDecorated(false);
    entryList->setUniformRowHeights(true);
    entryList->setItemsExpandable(false);
    entryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    entryList->setSelectionMode(QAbstractItemView::SingleSelection);
    ChooseCurrentRow(entryList);
    entryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entryList->setIconSize(QSize(16, 16));
    // The widths are managed in eventFilter(), so the header must not stretch the time column
    // itself.
    entryList->header()->setStretchLastSection(false);
    entryList->setColumnWidth(0, 200);
    entryList->setColumnWidth(1, 172);
    entryList->installEventFilter(this);

    openButton_ = new QPushButton(QStringLiteral("打开项目"), this);
    doneButton_ = new QPushButton(QStringLiteral("标记完成"), this);
    doneButton_->setToolTip(QStringLiteral("仅支持日程,任务"));
    clearButton_ = new QPushButton(QStringLiteral("清除"), this);
    clearAllButton_ = new QPushButton(QStringLiteral("全部清除"), this);
    snoozeButton_ = new QPushButton(QStringLiteral("再次提醒"), this);

    auto* label = new QLabel(QStringLiteral("单击“再次提醒”按钮在此时间后再次提醒："), this);
    snoozeBox = new QComboBox(this);
    snoozeBox->setObjectName(QStringLiteral("ComboBox1"));
    snoozeBox->setEditable(true);
    // Typed text never becomes an item, which keeps the item indexes in line with SnoozeChoices.
    snoozeBox->setInsertPolicy(QComboBox::NoInsert);
    for (const SnoozeChoice& c : SnoozeChoices) snoozeBox->addItem(QString::fromUtf8(c.text));
    // The box shows 5分钟 without having an item chosen; snoozeMinutes() reads index -1 as the
    // default, which is also 5.
    snoozeBox->setCurrentIndex(-1);
    snoozeBox->setEditText(QStringLiteral("5分钟"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openButton_);
    buttons->addWidget(doneButton_);
    buttons->addWidget(clearButton_);
    buttons->addWidget(clearAllButton_);
    buttons->addStretch();
    auto* snooze = new QHBoxLayout;
    snooze->addWidget(snoozeBox, 1);
    snooze->addWidget(snoozeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(entryList, 1);
    layout->addLayout(buttons);
    layout->addWidget(label);
    layout->addLayout(snooze);

    // Esc closes (hides) the window.
    auto* esc = new QAction(this);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    esc->setShortcutContext(Qt::WindowShortcut);
    addAction(esc);
    connect(esc, &QAction::triggered, this, &QWidget::close);

    connect(openButton_, &QPushButton::clicked, this, &ReminderPopup::openSelectedEntry);
    connect(doneButton_, &QPushButton::clicked, this, &ReminderPopup::doneButtonClicked);
    connect(clearButton_, &QPushButton::clicked, this, &ReminderPopup::clearButtonClicked);
    connect(clearAllButton_, &QPushButton::clicked, this, &ReminderPopup::clearAllButtonClicked);
    connect(snoozeButton_, &QPushButton::clicked, this, &ReminderPopup::snoozeButtonClicked);
    connect(entryList, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { openSelectedEntry(); });
    // Must come after setModel(), because that call gives the view a new selection model.
    connect(entryList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateButtons(); });
    // Row changes are watched besides the selection, since 全部清除 depends on the row count alone. A
    // model reset clears the selection without a selectionChanged signal, so it needs its own
    // connection too.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { updateButtons(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { updateButtons(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });

    // One tick a second, so snoozeTicks can be compared directly with a length in seconds.
    snoozeTimer.setInterval(1000);
    connect(&snoozeTimer, &QTimer::timeout, this, &ReminderPopup::snoozeTick);
    // Entries belong to the account that fired them: they go with it, so none
    // ever opens or completes a record of the next account.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &ReminderPopup::dropAccountEntries);
    // Sets the starting state: with no entries the four entry buttons are disabled. 再次提醒 is not
    // managed there and stays enabled.
    updateButtons();
}

void ReminderPopup::dropAccountEntries()
{
    snoozeTimer.stop();
    // Stopped here because hide() sends no close event, so closeEvent() would not do it.
    player_.stop();
    model_->clear();
    // Otherwise a later reminder without a sound of its own would play the one of the closed
    // account.
    soundPath.clear();
    setReminderCaption(QStringLiteral("0 个提醒"));
    hide();
}

ReminderPopup::~ReminderPopup() { snoozeTimer.stop(); }

// Just stores the entry; sound and showing are separate calls. An entry without a sound leaves
// soundPath alone, so the last one that brought a sound wins.
void ReminderPopup::addReminder(const ReminderEntry& entry, bool atTop)
{
    model_->add(entry, atTop);
    if (!entry.sound.isEmpty()) soundPath = entry.sound;
}

int ReminderPopup::reminderCount() const { return model_->rowCount(); }

void ReminderPopup::setReminderCaption(const QString& caption) { setWindowTitle(caption); }

void ReminderPopup::showReminders()
{
    // Read again at each showing, so a colour changed in the settings appears without a restart.
    model_->setDoneBackground(listBackground());
    // Centred at the first showing only; after that the window stays where the user moved it.
    if (!placed_) {
        placed_ = true;
        CentreOnMainWindow(this);
    }
    show();
    raise();
}

void ReminderPopup::playReminderSound()
{
    // A path that no longer names a file is looked up by its name in the
    // program's sound folder (a sound chosen by name, or moved with the
    // program).
    const QString file = ReminderAction::resolvePath(soundPath);
    if (file.isEmpty()) return;
    // The resolved path is kept, so the next playing starts from the file that was found.
    soundPath = file;
    if (ReminderAction::isSoundFile(file)) {
        player_.play(file);
        return;
    }
    // Not a sound: only a program the user chose on this machine, and only
    // after asking. The question comes after the poll that called us is done.
    if (!ReminderAction::isAllowedProgram(file) || programQuestionPending_) return;
    // Lets one question wait at a time: further calls return above until askToRunProgram() has
    // finished.
    programQuestionPending_ = true;
    // Passing this as context drops the call if the window is destroyed first. The path is
    // captured by value, so a new soundPath does not change which program is asked about.
    QTimer::singleShot(0, this, [this, file] { askToRunProgram(file); });
}

void ReminderPopup::askToRunProgram(const QString& program)
{
    // A hidden window is not used as the parent of the question.
    ReminderAction::runProgram(isVisible() ? this : nullptr, program);
    // Cleared after the call returns, so polls that fire while the question is open do not queue
    // another.
    programQuestionPending_ = false;
}

// Single selection means there is at most one row to return.
int ReminderPopup::selectedRow() const
{
    const QModelIndexList rows = entryList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row outside the list clears the selection. Otherwise the row becomes both selected and
// current, so that keyboard movement continues from it.
void ReminderPopup::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount()) {
        entryList->clearSelection();
        return;
    }
    entryList->selectionModel()->select(model_->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    entryList->setCurrentIndex(model_->index(row, 0));
}

int ReminderPopup::snoozeMinutes() const
{
    // Only a chosen entry counts; nothing chosen or a typed text is 5 minutes.
    const int i = snoozeBox->currentIndex();
    if (i < 0 || i >= int(std::size(SnoozeChoices))) return DefaultSnoozeMinutes;
    // Typing in an editable combo box can leave the old index in place, so the text is compared as
    // well. Choosing 30分钟 is index 3 and gives 30; changing that text to 7分钟 no longer matches
    // item 3 and gives 5.
    if (snoozeBox->currentText() != snoozeBox->itemText(i)) return DefaultSnoozeMinutes;
    return SnoozeChoices[i].minutes;
}

// Openers are looked up at this moment, so one registered later shows at the next selection or
// list change. The row test keeps 打开项目 off without a selection, when kind is merely 0.
void ReminderPopup::updateButtons()
{
    const int row = selectedRow();
    const int kind = row >= 0 ? model_->entry(row).record.kind : 0;
    openButton_->setEnabled(row >= 0 && bool(ReminderOpenerFor(kind)));
    doneButton_->setEnabled(kind == ItemRecordTask || kind == ItemRecordSchedule);
    clearButton_->setEnabled(row >= 0);
    clearAllButton_->setEnabled(model_->rowCount() > 0);
}

void ReminderPopup::openSelectedEntry()
{
    const int row = selectedRow();
    if (row < 0) return;
    const ItemRecord& r = model_->entry(row).record;
    // Tested again because a double click comes here without passing the button's enabled state.
    if (ReminderOpener open = ReminderOpenerFor(r.kind)) open(r.id);
}

void ReminderPopup::doneButtonClicked()
{
    const int row = selectedRow();
    if (row < 0) return;
    ItemRecord& r = model_->record(row);
    bool numeric = false;
    // An id that is not a number has no row to update: the entry is then marked in the list alone,
    // with no database write and no hook call.
    const qint64 id = r.id.trimmed().toLongLong(&numeric);
    if (r.kind == ItemRecordTask) {
        r.progress = 100;
        if (numeric) {
            ReminderPopupStore::markTaskDone(Db(), id);
            // The hook may be unset, and calling an empty std::function throws.
            if (OnReminderTaskDone()) OnReminderTaskDone()(id);
        }
    } else if (r.kind == ItemRecordSchedule) {
        r.progress = 100;
        if (numeric) {
            ReminderPopupStore::markOccurrenceDone(Db(), id);
            if (OnReminderOccurrenceDone()) OnReminderOccurrenceDone()(id);
        }
    }
    // record() was edited behind the model's back, so the view has to be told to draw the
    // strike-out.
    model_->rowChanged(row);
}

void ReminderPopup::clearButtonClicked()
{
    const int row = selectedRow();
    if (row < 0) return;
    model_->removeAt(row);
    // With the last entry gone, a running snooze would bring back an empty window.
    if (model_->rowCount() == 0) snoozeTimer.stop();
}

void ReminderPopup::clearAllButtonClicked()
{
    // Cleared explicitly, since closing by itself keeps the list. The close() below also ends the
    // sound through closeEvent().
    model_->clear();
    snoozeTimer.stop();
    close();
}

void ReminderPopup::snoozeButtonClicked()
{
    hide();
    // hide() sends no close event, so the sound is stopped by hand.
    player_.stop();
    // A choice of 30 minutes gives 1800 ticks. Pressing the button again during a snooze starts
    // the count from zero.
    snoozeSeconds = snoozeMinutes() * 60;
    snoozeTicks = 0;
    snoozeTimer.start();
}

void ReminderPopup::snoozeTick()
{
    ++snoozeTicks;
    if (snoozeTicks < snoozeSeconds) return;
    snoozeTicks = 0;
    // The timer repeats, so it is stopped here to make a snooze fire once. For 5 minutes this is
    // reached on tick 300.
    snoozeTimer.stop();
    playReminderSound();
    showReminders();
}

// Leaves the snooze timer alone, so a snooze already running still brings the window back.
void ReminderPopup::closeEvent(QCloseEvent* event)
{
    player_.stop();
    event->accept(); // hidden, not freed: the list stays
}

bool ReminderPopup::eventFilter(QObject* watched, QEvent* event)
{
    // Reserves 180 pixels for the time column, which is 172 wide, and gives the rest to the
    // caption: a list 420 wide gets a caption of 240. From 240 down the caption stays at 60.
    if (watched == entryList && event->type() == QEvent::Resize)
        entryList->setColumnWidth(0, std::max(60, entryList->width() - 180));
    return QWidget::eventFilter(watched, event);
}
