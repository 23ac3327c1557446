/*
 * Edits one memo, either in a window of its own or embedded in another widget. loadNote() fills
 * the fields from MemoStore, edits set modified, and saveNote() gathers the widgets and reminder
 * fields into one MemoSave, then informs the memos page, a one-time handler and the saved signal.
 * keyId is text and stays "-1" until a new memo is first stored. While loading_ is set, filling
 * the widgets does not count as an edit. Paths that delete or convert the memo clear modified
 * before close(), so that closing does not offer to save it again.
 */
#include "records/MemoEditor.h"

#include "core/SaveFailureCause.h"

#include "core/AttachmentList.h"
#include "core/AttachmentModel.h"
#include "core/EditorToolbar.h"
#include "core/LabelStore.h"
#include "core/ProgramSettings.h"
#include "core/SysSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/Gtd.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "records/MemoStore.h"
#include "records/Records.h"
#include "records/RecordsHooks.h"
#include "records/MemosPage.h"
#include "records/MemoLabelDialog.h"
#include "records/MemoReminderDialog.h"
#include "schedule/Schedule.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString defaultMemoSound() { return AppDir() + QStringLiteral("res/sound/DefaultAlarm.wav"); }
} // namespace

// The name under which a window is registered and looked up; memo 12 gives "frmnote12".
// registerName() and openEditorOf() must both use it to find each other.
QString MemoEditor::windowNameOf(qint64 key) { return QStringLiteral("frmnote") + QString::number(key); }

MemoEditor* MemoEditor::openEditorOf(qint64 key)
{
    SharedServices* f = SharedServices::instance();
    if (!f || key <= 0) return nullptr;
    // The cast also gives null when nothing, or an editor of another class, is registered under
    // the name.
    return qobject_cast<MemoEditor*>(f->editorNamed(windowNameOf(key)));
}

MemoEditor::MemoEditor(QWidget* parent, bool embedded)
    : QWidget(parent, embedded ? Qt::Widget : Qt::Window), embedded_(embedded)
{
    setObjectName(embedded ? QStringLiteral("frmviewinfo") : QStringLiteral("frmnote"));
    soundPath = defaultMemoSound();
    intervalText = embedded ? QString() : QStringLiteral("0");
    buildUi();
    if (!embedded) {
        // A standalone window destroys itself once a close is accepted, so code that outlives a
        // close() must hold it through a guarded pointer, as handOver() does. An embedded editor
        // is left to its parent.
        setAttribute(Qt::WA_DeleteOnClose, true);
        setWindowTitle(QStringLiteral("新备忘录"));
        const QString icon = AppDir() + QStringLiteral("res/image/备忘.ico");
        if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));
        resize(640, 520);
        EditorRegistry::add(this);
    }
}

MemoEditor::~MemoEditor()
{
    // The children are destroyed after this body, by the base class, and may still emit signals
    // then. Cutting their connections first keeps those signals from reaching slots of an editor
    // that is already half gone.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    // closeEvent() normally releases the name and empties it; this covers a window destroyed
    // without an accepted close.
    if (!registeredName_.isEmpty())
        if (SharedServices* f = SharedServices::instance()) f->unregisterEditor(registeredName_);
    if (!embedded_) EditorRegistry::remove(this);
}

// The toolbar, its actions and the goal fields are built only for a standalone window. Code shared
// by both forms must therefore test actDelete and goalEdit before using them.
void MemoEditor::buildUi()
{
    auto* top = new QVBoxLayout(this);
    if (embedded_) top->setContentsMargins(2, 2, 2, 2);
    if (!embedded_) {
        toolbar = NewEditorToolbar(this);
        AddEditorSaveCommands(toolbar, actSave, actSaveClose, actSaveNew);
        auto* convert = new QMenu(QStringLiteral("转换"), this);
        convert->setObjectName(QStringLiteral("convertMenu"));
        actDone = convert->addAction(QStringLiteral("搞定！记录到日程"), this, &MemoEditor::recordAsDone);
        actTask = convert->addAction(QStringLiteral("待办事项"), this, &MemoEditor::convertToTask);
        actSchedule = convert->addAction(QStringLiteral("日程安排"), this, &MemoEditor::convertToSchedule);
        actReference = convert->addAction(QStringLiteral("参考资料"), this, &MemoEditor::convertToReference);
        // These three depend on a conversion being available elsewhere, so each is shown only when
        // CanConvert() agrees. Recording as done goes straight to MemoStore and is offered
        // regardless.
        actTask->setVisible(Records::CanConvert(Records::MemoOutcome::Task));
        actSchedule->setVisible(Records::CanConvert(Records::MemoOutcome::Schedule));
        actReference->setVisible(Records::CanConvert(Records::MemoOutcome::Reference));
        QAction* convertAction = toolbar->addAction(QStringLiteral("转换"));
        convertAction->setObjectName(QStringLiteral("convertAction"));
        convertAction->setMenu(convert);
        // The toolbar action has no handler of its own; a click has to open the menu at once.
        if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(convertAction)))
            b->setPopupMode(QToolButton::InstantPopup);
        actDelete = AddEditorCommand(toolbar, QStringLiteral("删除"), QStringLiteral("actDelete"));
        actDelete->setEnabled(false);
        actClose = AddEditorCommand(toolbar, QStringLiteral("关闭"), QStringLiteral("actClose"), QKeySequence(Qt::Key_Escape));
        connect(actSave, &QAction::triggered, this, &MemoEditor::saveCommand);
        connect(actSaveClose, &QAction::triggered, this, &MemoEditor::saveAndClose);
        connect(actSaveNew, &QAction::triggered, this, &MemoEditor::saveAndNew);
        connect(actDelete, &QAction::triggered, this, &MemoEditor::deleteCommand);
        connect(actClose, &QAction::triggered, this, &QWidget::close);
        top->addWidget(toolbar);
    }

    auto* g = new QGridLayout;
    int row = 0;
    subjectEdit = new QLineEdit(this);
    subjectEdit->setObjectName(QStringLiteral("Edit1"));
    subjectEdit->setPlaceholderText(Settings().subjectHint);
    g->addWidget(new QLabel(embedded_ ? QStringLiteral("主题：") : QStringLiteral("主题"), this), row, 0);
    g->addWidget(subjectEdit, row++, 1);

    labelsButton = new QPushButton(QStringLiteral("标签"), this);
    labelsButton->setObjectName(QStringLiteral("labelsButton"));
    labelsButton->setAutoDefault(false);
    placesnames = new QComboBox(this);
    placesnames->setObjectName(QStringLiteral("placesnames"));
    placesnames->setEditable(true);
    // Typed label text stays in the edit field; pressing Enter does not add it to the list as a
    // new entry.
    placesnames->setInsertPolicy(QComboBox::NoInsert);
    g->addWidget(labelsButton, row, 0);
    g->addWidget(placesnames, row++, 1);

    if (!embedded_) {
        goalLink = new QLabel(QStringLiteral("<a href=\"#\">归属目标</a>"), this);
        goalLink->setObjectName(QStringLiteral("goalLink"));
        goalEdit = new QLineEdit(this);
        goalEdit->setObjectName(QStringLiteral("goalEdit"));
        goalEdit->setReadOnly(true);
        connect(goalLink, &QLabel::linkActivated, this, &MemoEditor::pickGoal);
        goalLink->setVisible(RecordsHooks::hasGoalPicker());  // offered once a picker exists
        g->addWidget(goalLink, row, 0);
        g->addWidget(goalEdit, row++, 1);
    }

    notetext = new LinkTextEdit(this);
    notetext->setObjectName(QStringLiteral("notetext"));
    // Memos are stored as plain text, so formatting in pasted text is dropped on entry instead of
    // vanishing at the next load.
    notetext->setAcceptRichText(false);
    notetext->setURLDetect(true);
    notetext->onUrlClick = [](const QString& url) {
        if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
    };
    {
        const SysSettings s = SysSettings::read();
        notetext->setFont(QFont(s.memoFontName, s.memoFontSize));
    }
    notetext->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(notetext, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu* menu = notetext->createEditMenu();
        menu->exec(notetext->viewport()->mapToGlobal(p));
        menu->deleteLater();
    });
    g->addWidget(new QLabel(embedded_ ? QStringLiteral("内容：") : QStringLiteral("内容"), this), row, 0, Qt::AlignTop);
    g->addWidget(notetext, row++, 1);
    g->setRowStretch(row - 1, 3);

    reminderButton = new QPushButton(QStringLiteral("提醒"), this);
    reminderButton->setObjectName(QStringLiteral("reminderButton"));
    reminderButton->setAutoDefault(false);
    auto* reminderRow = new QHBoxLayout;
    reminderRow->addWidget(reminderButton);
    reminderRow->addStretch(1);
    g->addLayout(reminderRow, row++, 1);

    addFileButton = new QPushButton(QStringLiteral("添加"), this);
    addFileButton->setObjectName(QStringLiteral("addFileButton"));
    deleteFileButton = new QPushButton(QStringLiteral("删除"), this);
    deleteFileButton->setObjectName(QStringLiteral("deleteFileButton"));
    fileListView = new AttachmentList(this);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    auto* files = new QVBoxLayout;
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(new QLabel(QStringLiteral("附件："), this));
    fileButtons->addWidget(addFileButton);
    fileButtons->addWidget(deleteFileButton);
    fileButtons->addStretch(1);
    files->addLayout(fileButtons);
    files->addWidget(fileListView, 1);
    g->addLayout(files, row++, 0, 1, 2);
    g->setRowStretch(row - 1, 1);
    g->setColumnStretch(1, 1);
    top->addLayout(g, 1);

    connect(labelsButton, &QPushButton::clicked, this, &MemoEditor::pickLabels);
    connect(reminderButton, &QPushButton::clicked, this, &MemoEditor::editReminder);
    connect(addFileButton, &QPushButton::clicked, fileListView, &AttachmentList::addAttachments);
    connect(deleteFileButton, &QPushButton::clicked, fileListView, &AttachmentList::deleteSelectedAttachment);
    // textEdited fires only for the user's typing. The text and label signals connected below also
    // fire when code fills the fields, which is why markModified() has to look at loading_.
    connect(subjectEdit, &QLineEdit::textEdited, this, &MemoEditor::markModified);
    connect(notetext, &QTextEdit::textChanged, this, &MemoEditor::markModified);
    connect(placesnames, &QComboBox::editTextChanged, this, &MemoEditor::markModified);
    connect(fileListView, &AttachmentList::modified, this, &MemoEditor::markModified);

    // The labels box lists every memo label.
    QStringList names;
    for (const LabelStore::Label& l : LabelStore(Db(), LabelStore::Family::Memos).labels()) names << l.name;
    placesnames->addItems(names);
    // Adding items to an empty combo box selects the first one; without this a new memo would
    // start with a label nobody chose.
    placesnames->setCurrentIndex(-1);
}

// The slot for all edit signals. Code that fills widgets sets loading_ around the work, and code
// that wants its own change saved sets modified directly.
void MemoEditor::markModified()
{
    if (!loading_) modified = true;
}

namespace {
// A small bell: the memo's reminder is set.
QIcon memoReminderBell()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x8A, 0x10));
    // The outline runs from the top centre down the right side, along the rim at y 12 and back up
    // the left. It mirrors about x 8, so 12.5 on the right pairs with 3.5 on the left; a change to
    // one side needs its counterpart.
    QPainterPath bell;
    bell.moveTo(8, 2);
    bell.cubicTo(12, 2, 12.5, 6, 12.5, 9);
    bell.lineTo(14, 12);
    bell.lineTo(2, 12);
    bell.lineTo(3.5, 9);
    bell.cubicTo(3.5, 6, 4, 2, 8, 2);
    p.drawPath(bell);
    p.drawEllipse(QPointF(8, 13.5), 1.8, 1.8);
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}
} // namespace

void MemoEditor::showReminderLook()
{
    // The button keeps its text; while a reminder is on a bell stands beside it.
    const bool on = reminderOnce || reminderInterval;
    reminderButton->setIcon(on ? memoReminderBell() : QIcon());
    reminderButton->setText(QStringLiteral("提醒"));
    reminderButton->setToolTip(on ? QStringLiteral("提醒（已设置）") : QStringLiteral("提醒"));
}

// Makes the window findable by its memo key. Embedded editors and unsaved memos are left out, so
// such a window first gets its name when saveNote() receives a key.
void MemoEditor::registerName(qint64 key)
{
    if (embedded_ || key <= 0) return;
    const QString name = windowNameOf(key);
    setObjectName(name);
    SharedServices* f = SharedServices::instance();
    if (!f) return;
    // A window that has moved on to another memo gives up the old name first; otherwise a lookup
    // of the earlier memo would still find this window.
    if (!registeredName_.isEmpty() && registeredName_ != name) f->unregisterEditor(registeredName_);
    f->registerEditor(name, this);
    registeredName_ = name;
}

void MemoEditor::loadNote(const QString& key, bool keepDeleted)
{
    noRecreate = keepDeleted;
    // Must come before the key and the fields change: saveNote() writes whatever the widgets hold
    // to the memo named by keyId.
    if (modified) saveNote();
    loading_ = true;
    subjectEdit->clear();
    placesnames->setEditText(QString());
    notetext->clear();
    fileListView->clear();
    if (!embedded_) setWindowTitle(QStringLiteral("新备忘录"));
    // The starting time the reminder dialog shows when the memo has no valid one-time reminder; a
    // stored moment replaces it below.
    reminderAt = Clock::now();
    // A blank key becomes "-1", the mark of a memo not yet stored. Only a positive number is
    // looked up: "12" loads memo 12, while "-1" or text that is no number leaves the form empty.
    keyId = key.trimmed().isEmpty() ? QStringLiteral("-1") : key.trimmed();
    bool ok = false;
    const qint64 k = keyId.toLongLong(&ok);
    std::optional<MemoRecord> m;
    if (ok && k > 0) m = MemoStore(Db()).load(k);
    if (m) {
        registerName(m->key);
        if (actDelete) actDelete->setEnabled(true);
        subjectEdit->setText(m->subject);
        if (goalEdit) goalEdit->setText(m->goalPath);
        if (!embedded_) {
            goalId = m->goalId;
            setWindowTitle(QStringLiteral("备忘录 (") + m->subject.trimmed() + QLatin1Char(')'));
        }
        // A missing start or end keeps the time already in the field, so the reminder dialog is
        // not handed an invalid time.
        if (m->windowStart.isValid()) windowStart = m->windowStart;
        if (m->windowEnd.isValid()) windowEnd = m->windowEnd;
        notetext->setPlainText(m->text);
        reminderInterval = m->interval;
        placesnames->setEditText(m->labels);
        soundPath = m->soundFile;
        reminderOnce = m->once;
        intervalText = QString::number(m->minutes);
        if (m->once && m->onceAt.isValid()) reminderAt = m->onceAt;
        fileListView->load(int(m->key), OwnerMemo);
    } else if (actDelete) {
        actDelete->setEnabled(false);
    }
    if (soundPath.trimmed().isEmpty()) soundPath = defaultMemoSound();
    showReminderLook();
    // Both flags are reset after all filling is done, so that a freshly loaded memo counts as
    // unchanged.
    reminderChanged_ = false;
    modified = false;
    loading_ = false;
}

// Empty arguments leave their fields alone. The result is marked modified although nobody typed,
// since saveNote() would otherwise skip it and closing would drop the presets without asking.
void MemoEditor::setPresets(const QString& subject, const QString& text, const QString& labels)
{
    loading_ = true;
    if (!subject.isEmpty()) subjectEdit->setText(subject);
    if (!text.isEmpty()) notetext->setPlainText(text);
    if (!labels.isEmpty()) placesnames->setEditText(labels);
    loading_ = false;
    modified = true;
}

// Passing a goal editor does two things: pickGoal() then refuses to change the goal, and each
// successful save reports the memo through onSaved_. The goal alone does not mark the memo
// modified.
void MemoEditor::setGoal(qint64 goal, const QString& goalText, QWidget* goalEditor)
{
    goalId = goal;
    if (goalEdit) goalEdit->setText(goalText);
    goalEditor_ = goalEditor;
}

void MemoEditor::addAttachmentItems(const QList<Attachment>& docs)
{
    for (const Attachment& d : docs) fileListView->model()->append(d);
    if (!docs.isEmpty()) modified = true;
}

// True also when there was nothing to save. On false modified stays set, and saveFailed_ tells a
// write that failed, already reported to the user, from a Blank or Missing result, which is
// silent.
bool MemoEditor::saveNote()
{
    saveFailed_ = false;
    if (!modified) return true;
    MemoSave m;
    bool ok = false;
    m.key = keyId.toLongLong(&ok);
    // A key that is no number is treated like that of a new memo.
    if (!ok) m.key = -1;
    m.noRecreate = noRecreate;
    m.subject = subjectEdit->text();
    m.text = notetext->toPlainText();
    m.labels = placesnames->currentText().trimmed();
    m.soundFile = soundPath;
    m.once = reminderOnce;
    m.onceAt = reminderAt;
    m.interval = reminderInterval;
    m.windowStart = windowStart;
    m.windowEnd = windowEnd;
    m.minutesText = intervalText;
    // The embedded form has no goal field and does not load the goal, so it must not write its own
    // empty value over the stored one.
    m.writeGoal = !embedded_;
    m.goalId = goalId;
    m.goalPath = goalEdit ? goalEdit->text() : QString();
    m.reminderChanged = reminderChanged_;
    if (const std::optional<MemoPlace> place = MemosPage::newMemoPlace()) {
        m.placed = true;
        m.parentKey = place->parentKey;
        m.parentLevel = place->parentLevel;
    }
    // Attachments are filed under the memo's key, which a new memo does not have yet. The store
    // therefore calls back with the key. The callback always returns true, so trouble with a file
    // is not reported as a failed memo.
    m.alongside = [this](qint64 key) {
        fileListView->applyChanges(int(key), OwnerMemo);  // a file that cannot be stored is said there
        return true;
    };
    const MemoSaveResult res = MemoStore(Db()).saveNote(m);
    if (res.outcome == MemoSaveResult::Blank || res.outcome == MemoSaveResult::Missing) return false;
    if (res.outcome != MemoSaveResult::Saved) {
        saveFailed_ = true;
        MsgBox::warn(this, SaveFailedText(SaveSite::Memo));
        return false;
    }
    loading_ = true;
    // The store may return a different subject from the one typed; the box has to show what was
    // stored.
    subjectEdit->setText(res.subject);
    loading_ = false;
    // From here on the editor is tied to this record, and the next save updates it instead of
    // adding a second one.
    keyId = QString::number(res.key);
    modified = false;
    reminderChanged_ = false;
    if (actDelete) actDelete->setEnabled(true);
    if (!embedded_) {
        // Registered at its first save too: a second opener finds this window.
        registerName(res.key);
        setWindowTitle(QStringLiteral("备忘录 (") + res.subject + QLatin1Char(')'));
        if (goalEditor_ && onSaved_) onSaved_(res.subject, res.key, res.created, res.updated);
        // The in-basket item this memo came from is removed only once the memo is stored, so a
        // failed save loses neither. Zeroing the key keeps later saves from repeating the
        // deletion.
        if (inBasketItemKey_ > 0) {
            SharedServices::deleteInBasketItem(inBasketItemKey_);
            Gtd::CloseProcessingWizard();
            inBasketItemKey_ = 0;
        }
    }
    MemosPage::memoSaved(res.key, res.inserted, res.subject, res.created, res.updated, !embedded_);
    if (afterSave_) {
        // Moved out and cleared before the call, so it runs for one save only, even if the handler
        // itself causes another save of this memo.
        const auto handler = std::move(afterSave_);
        afterSave_ = nullptr;
        handler(res.key);
    }
    Q_EMIT saved(res.key, res.inserted);
    return true;
}

bool MemoEditor::subjectReady()
{
    // A memo without a subject takes the first characters of its text, as
    // the subject box's hint says; one without either has nothing to save.
    if (subjectEdit->text().trimmed().isEmpty()) {
        const QString subject = MemoStore::subjectOfFirstLine(notetext->toPlainText());
        if (subject.isEmpty()) {
            MsgBox::warn(this, QStringLiteral("请输入主题！"));
            return false;
        }
        loading_ = true;
        subjectEdit->setText(subject);
        loading_ = false;
    }
    return true;
}

void MemoEditor::saveCommand()
{
    if (!subjectReady()) return;
    saveNote();
}

void MemoEditor::saveAndClose()
{
    if (!subjectReady()) return;
    // A save that returns false leaves modified set, and the window stays open with its text.
    if (!saveNote() && modified) return;
    close();
}

void MemoEditor::saveAndNew()
{
    if (!subjectReady()) return;
    if (!saveNote() && modified) return;
    // The save has cleared modified, so this does not store the memo a second time; the same
    // window goes on with an unsaved one.
    loadNote(QString());
    subjectEdit->setFocus();
}

void MemoEditor::deleteCommand()
{
    if (!MsgBox::ask(this, QStringLiteral("确定删除该备忘录以及与之有关的所有数据吗？"))) return;
    const qint64 key = keyId.toLongLong();
    // A memo that was never stored has no row to delete; its window just closes.
    if (key > 0) {
        if (!MemoStore(Db()).deleteNote(key)) {
            MsgBox::warn(this, QStringLiteral("删除备忘录失败。"));
            return;
        }
        MemosPage::memoDeleted(key);
    }
    // Otherwise closeEvent() would ask whether to save the memo just deleted.
    modified = false;
    close();
}

// The variant without a question or message, for a memo whose content has already been taken over
// by another record. handOver() calls it after the new record is saved.
void MemoEditor::deleteAndClose()
{
    const qint64 key = keyId.toLongLong();
    if (key > 0 && MemoStore(Db()).deleteNote(key)) MemosPage::memoDeleted(key);
    modified = false;
    close();
}

void MemoEditor::pickLabels()
{
    QString labels = placesnames->currentText();
    if (!MemoLabelDialog::pickMemoLabels(window(), labels)) return;
    placesnames->setEditText(labels);
    modified = true;
}

void MemoEditor::pickGoal()
{
    // The local id and text below are copied back only when the picker reports a choice, so
    // cancelling changes nothing.
    if (goalEditor_) return;  // the goal editor decides the goal
    qint64 id = goalId;
    QString text;
    if (!RecordsHooks::pickGoal(this, id, text)) return;
    goalId = id;
    goalEdit->setText(text);
    modified = true;
}

// Works on copies in the dialog: all values go in first and come back only on acceptance, so
// cancelling leaves the memo's reminder untouched.
void MemoEditor::editReminder()
{
    MemoReminderDialog dlg(window());
    dlg.onceCheck->setChecked(reminderOnce);
    dlg.intervalCheck->setChecked(reminderInterval);
    dlg.onceDateEdit->setDate(reminderAt.date());
    dlg.onceTimeEdit->setTime(reminderAt.time());
    dlg.windowStartEdit->setTime(windowStart);
    dlg.windowEndEdit->setTime(windowEnd);
    dlg.setSound(soundPath.trimmed().isEmpty() ? defaultMemoSound() : soundPath);
    bool ok = false;
    // "15" sets 15 minutes. An empty text fails to convert and "0" is turned down below, so both
    // keep the dialog's own value.
    const int minutes = (embedded_ ? intervalText : intervalText.trimmed()).toInt(&ok);
    // A memo without an interval of its own shows the dialog's 60.
    if (ok && minutes > 0) dlg.intervalEdit->setValue(minutes);
    if (dlg.exec() != QDialog::Accepted) return;
    soundPath = dlg.soundPath;
    reminderOnce = dlg.onceCheck->isChecked();
    reminderInterval = dlg.intervalCheck->isChecked();
    reminderAt = QDateTime(dlg.onceDateEdit->date(), dlg.onceTimeEdit->time());
    windowStart = dlg.windowStartEdit->time();
    windowEnd = dlg.windowEndEdit->time();
    intervalText = QString::number(dlg.intervalEdit->value());
    // Kept apart from modified so that saveNote() can tell the store whether the reminder itself
    // was set anew or only the text was edited.
    reminderChanged_ = true;
    showReminderLook();
    modified = true;
}

// The typed subject wins; otherwise MemoStore makes a title from the text. trimFirst matters when
// the text begins with blank lines or spaces, which would otherwise be passed along.
QString MemoEditor::titleForConversion(bool trimFirst) const
{
    const QString subject = subjectEdit->text().trimmed();
    if (!subject.isEmpty()) return subject;
    const QString text = notetext->toPlainText();
    return MemoStore::subjectOf(QString(), trimFirst ? text.trimmed() : text);
}

// Takes the text, labels and reminder from the form, not from the stored row, so unsaved edits are
// included and a memo never saved can be recorded too, with key -1. A blank text does nothing.
void MemoEditor::recordAsDone()
{
    const QString text = notetext->toPlainText();
    if (text.trimmed().isEmpty()) return;
    MemoStore::DoneInput in;
    bool ok = false;
    in.key = keyId.toLongLong(&ok);
    if (!ok) in.key = -1;
    in.title = titleForConversion(true);
    in.text = text;
    in.labels = placesnames->currentText();
    in.soundFile = soundPath;
    in.reminderOn = reminderOnce;
    in.reminderAt = reminderAt;
    if (MemoStore(Db()).recordAsDone(in) <= 0) {
        MsgBox::warn(this, QStringLiteral("记录到日程失败，备忘录仍然保留。"));
        return;
    }
    RefreshScheduleViews();
    Gtd::RefreshCurrentTab();
    // Only a stored memo can be listed on the page and needs removing there.
    if (in.key > 0) MemosPage::memoDeleted(in.key);
    modified = false;
    close();
}

// Guarantees for handOver() that there is text and that the stored memo matches the form. The
// final test makes sure a positive key exists, since attachments and the later deletion both go by
// it.
bool MemoEditor::saveBeforeConverting()
{
    if (notetext->toPlainText().trimmed().isEmpty()) return false;
    if (modified && !saveNote()) return false;
    return keyId.toLongLong() > 0;
}

// Passes the memo's content to another kind of record. The memo is not deleted here but in
// afterSave, once the new record has been stored; if the user abandons that record, the memo
// remains.
void MemoEditor::handOver(int outcome)
{
    if (!saveBeforeConverting()) return;
    const qint64 key = keyId.toLongLong();
    Records::MemoHandOff item;
    item.subject = titleForConversion(false);
    item.text = notetext->toPlainText();
    item.labels = placesnames->currentText();
    item.attachments = Gtd::HandOffAttachments(key, OwnerMemo);
    const auto kind = Records::MemoOutcome(outcome);
    if (kind == Records::MemoOutcome::Reference) {
        item.subject.clear();  // no subject is handed over
        item.page = Gtd::WriteReferencePage(item.text);
        // Without a page there is nothing to hand over; stopping here leaves the memo as it is.
        if (item.page.isEmpty()) return;
    }
    // The new record may be saved long after this window was closed and destroyed, so the handler
    // cannot rely on a plain this.
    QPointer<MemoEditor> self(this);
    item.afterSave = [self, key](qint64) {
        // The window may still be open but show another memo by then, for instance after saving
        // and starting a new one. Comparing keys keeps that other memo from being deleted.
        if (self && self->keyId.toLongLong() == key) {
            self->deleteAndClose();
            return;
        }
        if (MemoStore(Db()).deleteNote(key)) MemosPage::memoDeleted(key);
        // The memo may have been reopened in a different window meanwhile; left open, that window
        // would show a memo that no longer exists.
        if (MemoEditor* open = MemoEditor::openEditorOf(key)) open->deleteAndClose();
    };
    RecordsHooks::convert(kind, item);
}

void MemoEditor::convertToTask() { handOver(int(Records::MemoOutcome::Task)); }
void MemoEditor::convertToSchedule() { handOver(int(Records::MemoOutcome::Schedule)); }
void MemoEditor::convertToReference() { handOver(int(Records::MemoOutcome::Reference)); }

void MemoEditor::takeDraft(const QVariantMap& fields)
{
    RecordEditor::takeDraft(fields);
    // A restored draft is by nature unsaved, so it has to count as changed or it would be lost on
    // closing.
    modified = true;
}

QString MemoEditor::saveQuestion() const
{
    const QString subject = subjectEdit->text().trimmed();
    return QStringLiteral("是否保存备忘录：") + (subject.isEmpty() ? QStringLiteral("新备忘录") : subject) +
           QStringLiteral("?");
}

void MemoEditor::leaveAccount()
{
    // Saved into its own account (kept as a draft where it cannot be), then gone.
    saveOrKeep();
    // The content has been dealt with above; clearing the flag keeps close() from asking about it
    // during the account change.
    modified = false;
    close();
}

void MemoEditor::closeEvent(QCloseEvent* event)
{
    if (embedded_) {
        // An embedded editor saves without a question and always accepts the close.
        if (modified) saveNote();
        event->accept();
        return;
    }
    if (modified) {
        const auto answer = MsgBox::show(this, QStringLiteral("信息已经修改是否保存？"), QMessageBox::Warning,
                                         QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::No) {
            // The user asked to save: a memo without a subject is saved under
            // the first line of its text, as the subject box's hint promises.
            if (subjectEdit->text().trimmed().isEmpty()) {
                loading_ = true;
                subjectEdit->setText(MemoStore::subjectOfFirstLine(notetext->toPlainText()));
                loading_ = false;
            }
            // A save that could not write keeps the window open with the text.
            if (!saveNote() && saveFailed_) {
                // Reached only for a failed write. A Blank or Missing result leaves saveFailed_
                // false and the window closes.
                event->ignore();
                return;
            }
        }
    }
    modified = false;
    // Released here because destruction follows later, and an opener in between must not be given
    // a closing window. Emptying the name also stops the destructor from unregistering it again
    // after another window may have taken it.
    if (!registeredName_.isEmpty()) {
        if (SharedServices* f = SharedServices::instance()) f->unregisterEditor(registeredName_);
        registeredName_.clear();
    }
    event->accept();
}
