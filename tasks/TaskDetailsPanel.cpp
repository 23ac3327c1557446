/*
 * Shows one task in five collapsible sections and stores what the user changes in it. Edits of the
 * text, date, status and progress fields set bits in dirty_, and saveDetails() writes just those
 * fields; attachments and delegates are stored as they change. Change notices lead to
 * reloadUntouched(), which refreshes the fields without a dirty bit. loading_ marks the panel's
 * own filling of its controls, so that their signals do not count as edits, and storing_ marks its
 * own direct writes, so that a notice does not rebuild the delegate list meanwhile.
 */
#include "tasks/TaskDetailsPanel.h"

#include "core/AttachmentList.h"
#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "core/ProgramSettings.h"
#include "core/SaveFailureCause.h"
#include "tasks/ProgressArrows.h"
#include "tasks/TaskDetailsStore.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderHeight = 24;
// Item role of a delegate's contact id; the role after it holds the image index.
constexpr int kKeyRole = Qt::UserRole + 1;

const QString kWaiting = QStringLiteral("正等待");
const QString kPostponed = QStringLiteral("已推迟");
const QString kDone = QStringLiteral("已完成");

QStringList statuses()
{
    return {QStringLiteral("未开始"), QStringLiteral("进行中"), kWaiting, kPostponed, kDone};
}

// The two statuses that a progress click below 100% leaves in place, see progressClicked().
bool isHeld(const QString& status) { return status == kWaiting || status == kPostponed; }

// The delegates' images: 0 male, 1 female, 2 not given.
QIcon delegateIcon(int index)
{
    static const QColor colours[] = {QColor(0x3A, 0x6E, 0xC8), QColor(0xD8, 0x5A, 0x8C), QColor(0x90, 0x90, 0x90)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // An image index outside 0 to 2 is drawn with the nearest colour instead of reading past the
    // array.
    p.setBrush(colours[std::clamp(index, 0, 2)]);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    return QIcon(pm);
}

// Captions for the delegate export. When the shared settings hold none, they are read into a local
// object, so the shared settings stay as they are.
QVector<QPair<QString, QString>> contactCaptions()
{
    if (!Settings().userFieldCaptions.isEmpty()) return Settings().userFieldCaptions;
    ProgramSettings fresh;
    fresh.load();
    return fresh.userFieldCaptions;
}

} // namespace

TaskDetailsPanel::Dialogs& TaskDetailsPanel::dialogs()
{
    static Dialogs d;
    static bool ready = false;
    if (!ready) {
        // Set before the call because resetDialogs() itself goes through dialogs(); the other
        // order would recurse without end.
        ready = true;
        resetDialogs();
    }
    return d;
}

// Puts the standard file dialog back into the replaceable hook that exportDelegatesOf() calls.
void TaskDetailsPanel::resetDialogs()
{
    dialogs().saveCsvFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("导出..."), QString(), QStringLiteral("文件(*.csv)"));
    };
}

int TaskDetailsPanel::openHeight(int section)
{
    // By the sections' tags: 摘要 0, 行动备注 1, 附件 2, 委派人 3; 总结 shares
    // the tag of the action notes.
    static const int heights[] = {165, 220, 104, 84};
    // Maps a section index to its height entry: index 4 has tag 1 and so opens at 220, like index
    // 1.
    static const int tags[] = {0, 1, 2, 3, 1};
    if (section < 0 || section >= SectionCount) return kHeaderHeight;
    return heights[tags[section]];
}

// Undoes the registration made in the constructor, so the registry keeps no pointer to a destroyed
// panel.
TaskDetailsPanel::~TaskDetailsPanel() { EditorRegistry::remove(this); }

TaskDetailsPanel::TaskDetailsPanel(QWidget* parent) : QWidget(parent)
{
    EditorRegistry::add(this);
    setObjectName(QStringLiteral("detailsPanel"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("detailsBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 2, 2, 2);
    auto makeButton = [bar, h](const QString& name, const QString& text) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setAutoRaise(true);
        h->addWidget(b);
        return b;
    };
    expandAllButton_ = makeButton(QStringLiteral("SpeedButton1"), QStringLiteral("全部展开"));
    collapseAllButton_ = makeButton(QStringLiteral("SpeedButton2"), QStringLiteral("全部合并"));
    h->addStretch(1);
    detailsButton_ = makeButton(QStringLiteral("SpeedButton3"), QStringLiteral("详细信息>>"));
    v->addWidget(bar);
    connect(expandAllButton_, &QToolButton::clicked, this, &TaskDetailsPanel::expandAll);
    connect(collapseAllButton_, &QToolButton::clicked, this, &TaskDetailsPanel::collapseAll);
    connect(detailsButton_, &QToolButton::clicked, this, [this] { Tasks::OpenTaskEditor(shownId_, 0); });

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    v->addWidget(scrollArea_, 1);
    // The holder fills the scroll area while column_ keeps the summed height of the sections; the
    // stretch below it takes the rest, so collapsed sections stay packed at the top.
    auto* holder = new QWidget;
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(0);
    column_ = new QWidget(holder);
    column_->setObjectName(QStringLiteral("sectionsPanel"));
    auto* cv = new QVBoxLayout(column_);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    hv->addWidget(column_);
    hv->addStretch(1);
    scrollArea_->setWidget(holder);

    // 行动备注 and 总结: link-aware memos.
    auto makeMemo = [this](const QString& name) {
        auto* m = new LinkTextEdit;
        m->setObjectName(name);
        m->setAcceptRichText(false);
        m->onUrlClick = [](const QString& link) {
            if (SharedServices* f = SharedServices::instance()) f->openInternalLink(link);
        };
        return m;
    };
    notesEdit_ = makeMemo(QStringLiteral("Memo1"));
    summaryEdit_ = makeMemo(QStringLiteral("RichEditUrl1"));
    // textChanged also fires when the panel sets the text itself; markModified() ignores those
    // calls while loading_ is set.
    connect(notesEdit_, &QTextEdit::textChanged, this, [this] { markModified(NotesField); });
    connect(summaryEdit_, &QTextEdit::textChanged, this, [this] { markModified(SummaryField); });

    fileListView_ = new AttachmentList;
    fileListView_->setObjectName(QStringLiteral("fileListView"));
    fileListView_->setEnabled(false);
    // Only the task's own attachment flag is written here. storing_ is set during the write, so a
    // notice arriving meanwhile refreshes the fields but leaves the delegate list alone.
    connect(fileListView_, &AttachmentList::modified, this, [this] {
        if (loading_ || !shownId_) return;
        const QScopedValueRollback storing(storing_, true);
        TaskDetailsStore(Db()).setHasAttachments(shownId_, fileListView_->count() > 0);
    });

    delegates_ = new QStandardItemModel(this);
    delegateList_ = new QListView;
    delegateList_->setObjectName(QStringLiteral("ListView1"));
    delegateList_->setModel(delegates_);
    delegateList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    delegateList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    delegateList_->setViewMode(QListView::ListMode);
    delegateList_->setFlow(QListView::LeftToRight);
    delegateList_->setWrapping(true);
    delegateList_->setResizeMode(QListView::Adjust);
    delegateList_->setMovement(QListView::Static);
    delegateList_->setContextMenuPolicy(Qt::CustomContextMenu);
    delegateMenu_ = new QMenu(this);
    delegateMenu_->setObjectName(QStringLiteral("PopupMenu2"));
    actAddDelegate_ = delegateMenu_->addAction(QStringLiteral("添加"), this, &TaskDetailsPanel::addDelegates);
    actRemoveDelegate_ = delegateMenu_->addAction(QStringLiteral("删除"), this, &TaskDetailsPanel::removeSelectedDelegate);
    actOpenDelegate_ = delegateMenu_->addAction(QStringLiteral("打开"), this, &TaskDetailsPanel::openSelectedDelegate);
    delegateMenu_->addSeparator();
    actExportDelegates_ = delegateMenu_->addAction(QStringLiteral("导出委派人"), this, &TaskDetailsPanel::exportDelegates);
    connect(delegateList_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Which commands are enabled depends on the selection, so they are worked out just before
        // the menu opens.
        updateCommands();
        delegateMenu_->popup(delegateList_->viewport()->mapToGlobal(pos));
    });
    connect(delegateList_, &QListView::doubleClicked, this, [this] { openSelectedDelegate(); });

    // The sections need their content widgets built first, and the calls to setSectionOpen() and
    // clearDetails() further down rely on the sections, the controls and the menu actions being
    // there.
    addSection(Summary, QStringLiteral("Paneltab1"), QStringLiteral("    摘要"), buildSummary());
    addSection(Notes, QStringLiteral("Paneltab2"), QStringLiteral("    行动备注"), notesEdit_);
    addSection(Attachments, QStringLiteral("Paneltab3"), QStringLiteral("    附件"), fileListView_);
    addSection(Delegates, QStringLiteral("Paneltab4"), QStringLiteral("    委派人"), delegateList_);
    addSection(Conclusion, QStringLiteral("Paneltab5"), QStringLiteral("    总结"), summaryEdit_);

    // [TASK] opentab1..4 open or collapse the first four sections; 总结
    // always starts open.
    IniFile ini(ConfigIniPath());
    // Section 0 reads opentab1, section 3 reads opentab4; a missing key leaves the section open.
    for (int s = Summary; s <= Delegates; ++s)
        setSectionOpen(s, ini.readBool(QStringLiteral("TASK"), QStringLiteral("opentab%1").arg(s + 1), true));
    setSectionOpen(Conclusion, true);
    // Starts the panel in its empty state, with no task and the commands that need one disabled.
    clearDetails();

    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this,
            [this](RecordKind kind, qint64 id, ChangeKind change) {
                if (kind == RecordKind::Task) onTaskChanged(int(id), change == ChangeKind::Deleted);
            });
    // Nothing of one account stays shown over another.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] {
        // The save has to come first: clearDetails() resets shownId_ and dirty_, after which
        // saveDetails() would find nothing to store.
        saveDetails();
        clearDetails();
    });
}

// Builds the fields of the first section and connects them to their dirty bits. The signals may
// fire during setup, but markModified() drops them while no task is shown.
QWidget* TaskDetailsPanel::buildSummary()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("summaryFields"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(4, 2, 4, 2);
    g->setVerticalSpacing(3);
    subjectEdit_ = new QLineEdit(w);
    subjectEdit_->setObjectName(QStringLiteral("Edit1"));
    goalEdit_ = new QLineEdit(w);
    goalEdit_->setObjectName(QStringLiteral("Edit2"));
    // The goal is set through the task editor's goal picker; its path is
    // shown here, never edited as text.
    goalEdit_->setReadOnly(true);
    // A QDateEdit always holds some date, so a check box beside it says whether the task has one.
    // Both pointers are handed back through the reference parameters into the panel's members.
    auto makeDate = [w](const QString& name, QCheckBox*& check, QDateEdit*& edit) {
        auto* box = new QWidget(w);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        check = new QCheckBox(box);
        check->setObjectName(name + QStringLiteral("Check"));
        edit = new QDateEdit(box);
        edit->setObjectName(name);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumWidth(60);
        h->addWidget(check);
        h->addWidget(edit, 1);
        return box;
    };
    QWidget* start = makeDate(QStringLiteral("DateTimePicker3"), startCheck_, startEdit_);
    QWidget* due = makeDate(QStringLiteral("DateTimePicker4"), dueCheck_, dueEdit_);
    statusBox_ = new QComboBox(w);
    statusBox_->setObjectName(QStringLiteral("ComboBox1"));
    statusBox_->addItems(statuses());
    statusBox_->setMinimumWidth(60);
    statusBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    progressEdit_ = new QLineEdit(w);
    progressEdit_->setObjectName(QStringLiteral("Edit6"));
    progressEdit_->setReadOnly(true);
    progressEdit_->setMaximumWidth(50);
    progressArrows_ = new ProgressArrows(w);
    progressArrows_->setObjectName(QStringLiteral("ProgressBar2"));
    // Five positions stand for 0, 25, 50, 75 and 100 percent.
    progressArrows_->setRange(0, 4);
    progressArrows_->setToolTip(QStringLiteral("完成率"));
    auto* progress = new QWidget(w);
    auto* ph = new QHBoxLayout(progress);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(2);
    ph->addWidget(progressEdit_);
    ph->addWidget(progressArrows_);
    ph->addStretch(1);

    g->addWidget(new QLabel(QStringLiteral("主    题"), w), 0, 0);
    g->addWidget(subjectEdit_, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("归属目标"), w), 1, 0);
    g->addWidget(goalEdit_, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("开始时间"), w), 2, 0);
    g->addWidget(start, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("截止时间"), w), 2, 2);
    g->addWidget(due, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("状    态"), w), 3, 0);
    g->addWidget(statusBox_, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("完 成 率"), w), 3, 2);
    g->addWidget(progress, 3, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    connect(subjectEdit_, &QLineEdit::textChanged, this, [this] { markModified(SubjectField); });
    connect(statusBox_, &QComboBox::currentIndexChanged, this, [this] { markModified(StatusField); });
    connect(startCheck_, &QCheckBox::toggled, this, [this] { markModified(StartField); });
    connect(dueCheck_, &QCheckBox::toggled, this, [this] { markModified(DueField); });
    // Separate from the dirty marking, so the date field follows its check box during loading too.
    connect(startCheck_, &QCheckBox::toggled, startEdit_, &QWidget::setEnabled);
    connect(dueCheck_, &QCheckBox::toggled, dueEdit_, &QWidget::setEnabled);
    connect(startEdit_, &QDateEdit::dateChanged, this, [this] { markModified(StartField); });
    connect(dueEdit_, &QDateEdit::dateChanged, this, [this] { markModified(DueField); });
    // setValue() emits this signal as well. Without the loading_ test, showing a task would run
    // the status rule of progressClicked() and alter what was just loaded.
    connect(progressArrows_, &QSpinBox::valueChanged, this, [this](int p) {
        if (!loading_) progressClicked(p);
    });
    return w;
}

// Wraps a content widget in a frame with a clickable header and appends it to column_. The frame
// becomes the parent of the content and so owns it. setSectionOpen() at the end needs frame,
// toggle and content to be set already.
void TaskDetailsPanel::addSection(int index, const QString& name, const QString& caption, QWidget* content)
{
    Section& s = sections_[index];
    s.openHeight = openHeight(index);
    s.frame = new QFrame(column_);
    s.frame->setObjectName(name);
    auto* v = new QVBoxLayout(s.frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    s.header = new QWidget(s.frame);
    s.header->setObjectName(name + QStringLiteral("Header"));
    s.header->setFixedHeight(kHeaderHeight);
    s.header->setCursor(Qt::PointingHandCursor);
    s.header->setAutoFillBackground(true);
    QPalette pal = s.header->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Mid));
    s.header->setPalette(pal);
    auto* h = new QHBoxLayout(s.header);
    h->setContentsMargins(0, 0, 2, 0);
    auto* label = new QLabel(caption, s.header);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    h->addWidget(label, 1);
    s.toggle = new QToolButton(s.header);
    s.toggle->setObjectName(name + QStringLiteral("Toggle"));
    s.toggle->setAutoRaise(true);
    h->addWidget(s.toggle);
    // The caption label passes mouse events it does not use on to its parent, so a click on the
    // text reaches this filter too; the toggle button handles its own clicks.
    s.header->installEventFilter(this);
    connect(s.toggle, &QToolButton::clicked, this, [this, index] { toggleSection(index); });
    s.content = content;
    content->setParent(s.frame);
    v->addWidget(s.header);
    v->addWidget(content, 1);
    column_->layout()->addWidget(s.frame);
    setSectionOpen(index, true);
}

bool TaskDetailsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < SectionCount; ++i) {
            if (sections_[i].header == watched) {
                // The release is consumed here once the section is toggled; other events go on to
                // the base class.
                toggleSection(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* TaskDetailsPanel::section(int index) const
{
    return index >= 0 && index < SectionCount ? sections_[index].frame : nullptr;
}

QWidget* TaskDetailsPanel::sectionHeader(int index) const
{
    return index >= 0 && index < SectionCount ? sections_[index].header : nullptr;
}

// There is no separate open flag: a section counts as collapsed when its fixed height equals the
// header height. This works because the open heights, 84 and more, differ from kHeaderHeight; a
// new section height must keep that difference.
bool TaskDetailsPanel::isSectionOpen(int index) const
{
    return index >= 0 && index < SectionCount && sections_[index].frame &&
           sections_[index].frame->minimumHeight() != kHeaderHeight;
}

void TaskDetailsPanel::setSectionOpen(int index, bool open)
{
    if (index < 0 || index >= SectionCount || !sections_[index].frame) return;
    Section& s = sections_[index];
    s.frame->setFixedHeight(open ? s.openHeight : kHeaderHeight);
    s.content->setVisible(open);
    // The button offers what a click does.
    s.toggle->setText(open ? QStringLiteral("▲") : QStringLiteral("▼"));
    s.toggle->setToolTip(open ? QStringLiteral("收起") : QStringLiteral("展开"));
    // The column has a fixed height of its own, so it must be summed again after a section
    // changes, or the sections would be squeezed or leave a gap.
    updateSectionsHeight();
}

void TaskDetailsPanel::toggleSection(int index) { setSectionOpen(index, !isSectionOpen(index)); }

void TaskDetailsPanel::expandAll()
{
    for (int i = 0; i < SectionCount; ++i) setSectionOpen(i, true);
}

void TaskDetailsPanel::collapseAll()
{
    for (int i = 0; i < SectionCount; ++i) setSectionOpen(i, false);
}

int TaskDetailsPanel::sectionsHeight() const { return column_->minimumHeight(); }

void TaskDetailsPanel::updateSectionsHeight()
{
    int sum = 0;
    // Adds the minimum heights, which setFixedHeight() sets at once, whereas height() may lag
    // until the layout runs. With all five sections open the sum is 165 + 220 + 104 + 84 + 220 =
    // 793, with all collapsed 5 * 24 = 120.
    for (const Section& s : sections_)
        if (s.frame) sum += s.frame->minimumHeight();
    column_->setFixedHeight(sum);
}

// ---------------------------------------------------------------- load and save

void TaskDetailsPanel::markModified(int fields)
{
    // Typing into the panel while it shows no task changes nothing.
    if (!loading_ && shownId_) dirty_ |= fields;
}

// Shows a stored moment in a check box and date pair; an invalid one shows today, unchecked and
// disabled. Callers set loading_ around it, otherwise the signals would mark the date as edited.
void TaskDetailsPanel::showMoment(QCheckBox* check, QDateEdit* edit, const QDateTime& moment)
{
    edit->setDate(moment.isValid() ? moment.date() : Clock::today());
    check->setChecked(moment.isValid());
    // Set explicitly because toggled is not emitted when the check state stays the same, as on the
    // first clearing, where the box is already unchecked.
    edit->setEnabled(moment.isValid());
}

// The reverse of showMoment(). An unchecked box gives an invalid moment. With 2024-05-03 09:30:00
// loaded and the 7th picked, the result is 2024-05-07 09:30:00.
QDateTime TaskDetailsPanel::pickedMoment(QCheckBox* check, QDateEdit* edit, const QDateTime& loaded) const
{
    if (!check->isChecked()) return {};
    // The picker shows the day; the time of day stays as it was stored
    // (a date given here anew takes the time of now).
    const QTime time = loaded.isValid() ? loaded.time() : Clock::now().time();
    // The time is rebuilt from hour, minute and second, which drops the milliseconds that
    // Clock::now() may carry.
    return QDateTime(edit->date(), QTime(time.hour(), time.minute(), time.second()));
}

void TaskDetailsPanel::setStatusText(const QString& status)
{
    // findText() gives -1 for a status that is not in the list, which leaves the box without a
    // selection; saveDetails() relies on that to leave such a status out.
    statusBox_->setCurrentIndex(statusBox_->findText(status));
}

// Returns the panel to showing no task. It stores nothing, so callers that want pending edits kept
// must call saveDetails() before it.
void TaskDetailsPanel::clearDetails()
{
    // Set before the controls are emptied, because their change signals would otherwise be taken
    // for edits or run the progress rule.
    loading_ = true;
    shownId_ = 0;
    dirty_ = 0;
    loadedStatus_.clear();
    loadedStart_ = QDateTime();
    loadedDue_ = QDateTime();
    subjectEdit_->clear();
    goalEdit_->clear();
    notesEdit_->clear();
    summaryEdit_->clear();
    showMoment(startCheck_, startEdit_, {});
    showMoment(dueCheck_, dueEdit_, {});
    progressArrows_->setValue(0);
    progressEdit_->clear();
    statusBox_->setCurrentIndex(-1);
    // Nothing is stored for a task no longer shown (it may be gone).
    fileListView_->clearAutoApply();
    fileListView_->clear();
    fileListView_->setEnabled(false);
    delegates_->clear();
    loading_ = false;
    updateCommands();
}

// Switches the panel to another task: pending edits are stored first, then the record is read and
// the controls are filled with loading_ set. A negative id is ignored; an id that cannot be
// loaded, or a closed database, empties the panel.
void TaskDetailsPanel::showTaskDetails(int id)
{
    if (id < 0) return;
    // An edit that cannot be stored keeps its task on show.
    if (dirty_ && !saveDetails() && shownId_ != id) return;

    const std::optional<TaskDetails> d = Db().isOpen() ? TaskDetailsStore(Db()).load(id) : std::nullopt;
    if (!d) {
        clearDetails();
        return;
    }
    loading_ = true;
    // The remembered waiting or postponed status belongs to one task. Showing the same task again
    // keeps it, so lowering the progress from 100% can still bring it back.
    if (shownId_ != d->id) heldStatus_.clear();
    shownId_ = d->id;
    dirty_ = 0;
    subjectEdit_->setText(d->subject);
    goalEdit_->setText(d->goalPath);
    notesEdit_->setPlainText(d->notes);
    summaryEdit_->setPlainText(d->summary);
    loadedStart_ = d->start;
    loadedDue_ = d->due;
    showMoment(startCheck_, startEdit_, d->start);
    showMoment(dueCheck_, dueEdit_, d->due);
    // The arrows round down to a quarter while the text keeps the exact figure: a stored 30 puts
    // them at 30 / 25 = 1 and shows 30%. The clamp keeps values outside 0 to 100 within the five
    // positions.
    progressArrows_->setValue(std::clamp(d->progress / 25, 0, 4));
    progressEdit_->setText(QString::number(d->progress) + QLatin1Char('%'));
    loadedStatus_ = d->status;
    setStatusText(d->status);

    // The attachments are stored as they change, for this task.
    fileListView_->load(id, OwnerTask);
    fileListView_->setAutoApply(id, OwnerTask);
    fileListView_->setEnabled(true);
    loadDelegates(id);

    scrollArea_->verticalScrollBar()->setValue(0);
    loading_ = false;
    updateCommands();
}

// Receives the change notices for tasks. Notices for another task, or arriving while the controls
// are being filled, are ignored.
void TaskDetailsPanel::onTaskChanged(int id, bool deleted)
{
    if (id != shownId_ || loading_) return;
    if (deleted) {
        // A deletion notice empties the panel only if the task can really no longer be read; a
        // task that still loads stays on show with its edits.
        if (!Db().isOpen() || !TaskDetailsStore(Db()).load(id)) clearDetails();
        return;
    }
    reloadUntouched();
}

// Merges a newly stored state into the panel. Fields with a dirty bit keep what the user entered,
// the others take the stored value; a task that is gone empties the panel.
void TaskDetailsPanel::reloadUntouched()
{
    const std::optional<TaskDetails> d = Db().isOpen() ? TaskDetailsStore(Db()).load(shownId_) : std::nullopt;
    if (!d) {
        clearDetails();
        return;
    }
    // From here on the setters below emit change signals that must not set dirty bits. The guard
    // restores the flag on return.
    const QScopedValueRollback guard(loading_, true);
    // A text is set only when it differs, so the caret of an edit the user
    // has not changed stays where it is.
    auto setLine = [](QLineEdit* e, const QString& v) {
        if (e->text() != v) e->setText(v);
    };
    auto setMemo = [](LinkTextEdit* m, const QString& v) {
        if (m->toPlainText() != v) m->setPlainText(v);
    };
    if (!(dirty_ & SubjectField)) setLine(subjectEdit_, d->subject);
    // The goal has no dirty bit, as its field is read-only, so it is refreshed without a test.
    setLine(goalEdit_, d->goalPath);
    if (!(dirty_ & NotesField)) setMemo(notesEdit_, d->notes);
    if (!(dirty_ & SummaryField)) setMemo(summaryEdit_, d->summary);
    if (!(dirty_ & StartField)) {
        // loadedStart_ moves together with the picker. While the user is editing the date it keeps
        // the earlier value, from which pickedMoment() takes the time of day.
        loadedStart_ = d->start;
        showMoment(startCheck_, startEdit_, d->start);
    }
    if (!(dirty_ & DueField)) {
        loadedDue_ = d->due;
        showMoment(dueCheck_, dueEdit_, d->due);
    }
    if (!(dirty_ & ProgressField)) {
        progressArrows_->setValue(std::clamp(d->progress / 25, 0, 4));
        progressEdit_->setText(QString::number(d->progress) + QLatin1Char('%'));
    }
    if (!(dirty_ & StatusField)) {
        loadedStatus_ = d->status;
        setStatusText(d->status);
    }
    // Delegates stored here are listed already; those changed elsewhere
    // (the task editor) are read again.
    if (!storing_) loadDelegates(shownId_);
    updateCommands();
}

// Writes the edited fields of the shown task in one save. True means nothing is left to store,
// which includes no task or no edits; false means the save failed and the user has been told.
// Fields without a dirty bit are not set in the edit, so the store gets no value for them.
bool TaskDetailsPanel::saveDetails()
{
    if (!shownId_ || !dirty_) return true;
    const int id = shownId_;
    TaskDetailsEdit edit;
    if (dirty_ & SubjectField) edit.subject = subjectEdit_->text().trimmed();
    if (dirty_ & NotesField) edit.notes = notesEdit_->toPlainText().trimmed();
    if (dirty_ & SummaryField) edit.summary = summaryEdit_->toPlainText().trimmed();
    // A status the list does not offer stays as stored.
    if ((dirty_ & StatusField) && statusBox_->currentIndex() >= 0) edit.status = statusBox_->currentText();
    if (dirty_ & StartField) edit.start = pickedMoment(startCheck_, startEdit_, loadedStart_);
    if (dirty_ & DueField) edit.due = pickedMoment(dueCheck_, dueEdit_, loadedDue_);
    // The arrows move in steps of 25: the progress is written only when
    // they were moved, so an unrelated edit keeps a stored 30.
    if (dirty_ & ProgressField) edit.progress = progressArrows_->value() * 25;
    // Cleared first: the notice of this save shows the stored task again.
    const int changed = dirty_;
    dirty_ = 0;
    // Reached with an empty edit when the status was the one field marked and the box has no
    // selection; there is nothing to write then.
    if (edit.isEmpty()) return true;
    // A notice raised during the save can empty the panel or change its task. The bits are
    // therefore put back just when the same task is still shown, and added with |= so that bits
    // set meanwhile are kept.
    if (!Db().isOpen() || !TaskDetailsStore(Db()).save(id, edit)) {
        // The edit stays in the panel until a save succeeds.
        if (shownId_ == id) dirty_ |= changed;
        MsgBox::warn(this, SaveFailedText(SaveSite::TaskDetails));
        return false;
    }
    return true;
}

// Applies a step of the progress arrows to the percent text and the status. Without a held status,
// position 0 gives 未开始, 1 to 3 give 进行中 and 4 gives 已完成.
void TaskDetailsPanel::progressClicked(int p)
{
    if (p < 0 || p > 4) return;
    // Setting the arrows and the status box below emits their signals; loading_ keeps them from
    // calling this method again or marking fields early.
    loading_ = true;
    if (progressArrows_->value() != p) progressArrows_->setValue(p);
    progressEdit_->setText(QString::number(p * 25) + QLatin1Char('%'));
    const QString shown = statusBox_->currentText();
    const int statusBefore = statusBox_->currentIndex();
    // A held status survives the arrows except at 100%. From 正等待 a click to position 2 remembers
    // it and leaves it shown, a click to 4 shows 已完成, and a click back to 3 brings 正等待 back. Once
    // remembered, it decides until another task is shown.
    if (!isHeld(heldStatus_)) {
        if (!isHeld(shown)) {
            setStatusText(p == 0 ? QStringLiteral("未开始") : p == 4 ? kDone : QStringLiteral("进行中"));
        } else {
            heldStatus_ = shown;
            setStatusText(p == 4 ? kDone : heldStatus_);
        }
    } else {
        setStatusText(p == 4 ? kDone : heldStatus_);
    }
    loading_ = false;
    // Must follow the reset of loading_, or markModified() would ignore it. The status bit is
    // added only when the selection really moved, so a step from 25% to 50% does not write an
    // unchanged 进行中.
    markModified(ProgressField | (statusBox_->currentIndex() != statusBefore ? StatusField : 0));
}

// ---------------------------------------------------------------- delegates

void TaskDetailsPanel::loadDelegates(int taskId)
{
    delegates_->clear();
    for (const TaskDelegate& d : TaskDetailsStore(Db()).delegates(taskId)) {
        auto* item = new QStandardItem(delegateIcon(d.image), d.name);
        // The contact id is the key that the remove, open and picker commands read back; the image
        // index is kept too because addDelegates() hands it to the picker.
        item->setData(d.contactId, kKeyRole);
        item->setData(d.image, kKeyRole + 1);
        delegates_->appendRow(item);
    }
}

// The contact ids in the order of the list rows.
QVector<qint64> TaskDetailsPanel::listedDelegateKeys() const
{
    QVector<qint64> keys;
    for (int r = 0; r < delegates_->rowCount(); ++r) keys.append(delegates_->item(r)->data(kKeyRole).toLongLong());
    return keys;
}

void TaskDetailsPanel::updateCommands()
{
    // Visibility says whether the program offers the function at all; the enabled state further
    // down says whether it applies to the shown task and the present selection.
    actAddDelegate_->setVisible(Tasks::HasContactPicker());
    SharedServices* services = SharedServices::instance();
    actOpenDelegate_->setVisible(services && services->hasLinkOpener(QStringLiteral("contact")));
    const bool has = shownId_ != 0;
    actAddDelegate_->setEnabled(has);
    actRemoveDelegate_->setEnabled(has && delegateList_->selectionModel()->hasSelection());
    actOpenDelegate_->setEnabled(has && delegateList_->selectionModel()->hasSelection());
    actExportDelegates_->setEnabled(has);
    detailsButton_->setVisible(Tasks::HasTaskEditor());
}

// Hands the listed delegates to the contact picker, stores the list it leaves in chosen, and reads
// the rows again. A picker that returns false changes nothing.
void TaskDetailsPanel::addDelegates()
{
    if (!shownId_) return;
    QVector<Tasks::PickedContact> chosen;
    for (int r = 0; r < delegates_->rowCount(); ++r) {
        const QStandardItem* item = delegates_->item(r);
        chosen.append({item->data(kKeyRole).toLongLong(), item->text(), item->data(kKeyRole + 1).toInt()});
    }
    if (!Tasks::PickContacts(this, chosen)) return;
    QVector<qint64> keys;
    // Drops ids of 0 or below and repeated ones while keeping the order: 5, 0, 5, 8 becomes 5, 8.
    for (const Tasks::PickedContact& c : std::as_const(chosen))
        if (c.key > 0 && !keys.contains(c.key)) keys.append(c.key);
    const int id = shownId_;
    // Contacts removed in the picker stop being delegates of the task.
    {
        const QScopedValueRollback storing(storing_, true);
        if (!TaskDetailsStore(Db()).setDelegates(id, subjectEdit_->text().trimmed(), keys)) return;
    }
    // Needed because a notice arriving while storing_ was set left the list as it was.
    loadDelegates(id);
}

// Removes one delegate per call, the topmost of the selected rows, first from the store and then
// from the list.
void TaskDetailsPanel::removeSelectedDelegate()
{
    if (!shownId_) return;
    const QModelIndexList rows = delegateList_->selectionModel()->selectedIndexes();
    if (rows.isEmpty()) return;
    // The order of selectedIndexes() is not tied to the rows, so the lowest row is searched for:
    // with rows 4, 2 and 3 selected, row 2 is taken.
    QModelIndex first = rows.first();
    for (const QModelIndex& i : rows)
        if (i.row() < first.row()) first = i;
    const qint64 key = first.data(kKeyRole).toLongLong();
    const int id = shownId_;
    // Held until the row is removed below. A notice during the store call would otherwise rebuild
    // the model, and first would no longer point at a valid row.
    const QScopedValueRollback storing(storing_, true);
    if (!TaskDetailsStore(Db()).removeDelegate(id, key)) return;
    delegates_->removeRow(first.row());
}

void TaskDetailsPanel::openSelectedDelegate()
{
    const QModelIndexList rows = delegateList_->selectionModel()->selectedIndexes();
    SharedServices* services = SharedServices::instance();
    // A double click comes here without passing through the menu, so the service and the selection
    // are checked again.
    if (rows.isEmpty() || !services) return;
    services->openInternalLink(InternalLink::token(QStringLiteral("Contact"), rows.first().data(kKeyRole).toLongLong()));
}

void TaskDetailsPanel::exportDelegates()
{
    if (shownId_) exportDelegatesOf(this, shownId_);
}

// Exports the delegates of any given task, using the parent and id passed in rather than the
// panel's state. It returns false without a message when no file is chosen, when overwriting is
// declined or when the database is closed; a failed write is reported.
bool TaskDetailsPanel::exportDelegatesOf(QWidget* parent, int taskId)
{
    if (!dialogs().saveCsvFile || !Db().isOpen()) return false;
    QString path = dialogs().saveCsvFile(parent);
    if (path.isEmpty()) return false;
    // The suffix test ignores case: list.CSV stays as it is, list.txt becomes list.txt.csv. It
    // comes before the existence check so that the question concerns the name really written.
    if (QFileInfo(path).suffix().toLower() != QLatin1String("csv")) path += QStringLiteral(".csv");
    if (QFileInfo::exists(path) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (!TaskDetailsStore::exportDelegates(Db(), taskId, path, contactCaptions())) {
        MsgBox::warn(parent, QStringLiteral("导出失败!"));
        return false;
    }
    MsgBox::info(parent, QStringLiteral("导出完成！"));
    return true;
}
