/*
 * Gives the record editors their common window: the rows of shared controls, the tracking of
 * unsaved changes, and the ways to save, switch and close. An editor builds its page with the add
 * and new methods, fills the controls, and calls showReady(); from then on changes reach modified_
 * through setModifiedByUser(). The saving itself is left to saveItem(), which the commands call
 * once the subject is not blank. Closing runs through closeEvent(), where the question about
 * unsaved changes is asked unless closeWithResult() was told to skip it, and where result_ is
 * handed to a waiting exec().
 */
#include "core/RecordEditorWindow.h"

#include "core/AttachmentList.h"
#include "core/EditorToolbar.h"
#include "core/SaveFailure.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/TypedTimeEdit.h"
#include "platform/AppDir.h"
#include "platform/MsgBox.h"
#include "platform/WindowPlacement.h"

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
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QLayout>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString& blankSubjectQuestion()
{
    static const QString text = QStringLiteral("主题不能为空，是否重新填写？");
    return text;
}

const QString& unsavedQuestion()
{
    static const QString text = QStringLiteral("信息已经修改是否保存？");
    return text;
}

// The contact images: 0 男, 1 女, 2 anything else.
QIcon editorContactIcon(int image)
{
    static const QColor colours[] = {QColor(0x2E, 0x6F, 0xD0), QColor(0xD0, 0x4E, 0x8A), QColor(0x80, 0x80, 0x80)};
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Clamped so that a number outside the table cannot read past its end; 5 gives the grey of 2.
    p.setBrush(colours[std::clamp(image, 0, 2)]);
    p.drawEllipse(QRectF(10, 3, 12, 12));
    p.drawRoundedRect(QRectF(5, 17, 22, 13), 6, 6);
    return QIcon(pm);
}

} // namespace

QString RecordEditorWindow::defaultSound() { return AppDir() + QStringLiteral("res/sound/DefaultAlarm.wav"); }

RecordEditorWindow::RecordEditorWindow(const QString& name, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(name);
    setWindowTitle(title);
    // The title doubles as the name of the icon file, so a changed title also looks for another
    // icon; without such a file the window keeps the icon it would have anyway.
    const QString icon = AppDir() + QStringLiteral("res/image/") + title + QStringLiteral(".ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));
}

RecordEditorWindow::~RecordEditorWindow()
{
    // The children outlive this part of the window: a box losing its focus
    // while they are destroyed must not reach the editor's slots any more.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    // From here setModifiedByUser() does nothing.
    ready_ = false;
    EditorRegistry::remove(this);
    // closeEvent() does this too, but a window that is deleted without being closed does not pass
    // through it, and an exec() could still be waiting.
    modalLoop_.finish(result_);
}

// ---------------------------------------------------------------- building

void RecordEditorWindow::placeWindow(int width, int height)
{
    QSize wanted(width, height);
    // Large enough for the pages without scrolling, where the screen has room.
    if (auto* frame = findChild<QScrollArea*>(QStringLiteral("pagesFrame"), Qt::FindDirectChildrenOnly)) {
        // A scroll area does not ask for the full size of what it holds. For the measuring it is
        // therefore given the minimum of its pages, and the layout is activated so that
        // minimumSizeHint() takes that in. The minimum goes back to 0 afterwards; if it stayed,
        // the window could not be made smaller than its pages and would not scroll on a small
        // screen.
        frame->setMinimumSize(frame->widget()->minimumSizeHint());
        if (QLayout* l = layout()) l->activate();
        wanted = wanted.expandedTo(minimumSizeHint());
        frame->setMinimumSize(0, 0);
    }
    PlaceOnScreen(this, wanted);
}

QWidget* RecordEditorWindow::scrollingPages(QTabWidget* pages)
{
    auto* frame = new QScrollArea(this);
    // placeWindow() finds the frame by this name, and among the direct children of the window
    // alone; under another name or inside another widget the pages would not be measured.
    frame->setObjectName(QStringLiteral("pagesFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setWidgetResizable(true);
    frame->setWidget(pages);
    return frame;
}

// ownCommands runs between 标记完成 and 删除, so what it adds to the toolbar stands there. toolbar and
// the save actions exist by then, actDelete and actClose do not yet. actDelete is made here
// without being connected, unlike the other commands.
void RecordEditorWindow::addToolbar(QVBoxLayout* top, const std::function<void()>& ownCommands)
{
    toolbar = NewEditorToolbar(this);
    AddEditorSaveCommands(toolbar, actSave, actSaveClose, actSaveNew);
    toolbar->addSeparator();
    actComplete = AddEditorCommand(toolbar, QStringLiteral("标记完成"), QStringLiteral("actComplete"));
    if (ownCommands) ownCommands();
    actDelete = AddEditorCommand(toolbar, QStringLiteral("删除"), QStringLiteral("actDelete"));
    toolbar->addSeparator();
    actClose = AddEditorCommand(toolbar, QStringLiteral("关闭"), QStringLiteral("actClose"), QKeySequence(Qt::Key_Escape));
    connect(actSave, &QAction::triggered, this, &RecordEditorWindow::saveCommand);
    connect(actSaveClose, &QAction::triggered, this, &RecordEditorWindow::saveAndClose);
    connect(actSaveNew, &QAction::triggered, this, &RecordEditorWindow::saveAndNew);
    connect(actComplete, &QAction::triggered, this, &RecordEditorWindow::markComplete);
    connect(actClose, &QAction::triggered, this, &RecordEditorWindow::closeCommand);
    top->addWidget(toolbar);
}

// The rows share a grid of six columns: the caption in column 0, the content over columns 1 to 5.
// row is moved on by one, so rows stack in the order of the calls. The grid has to be set on its
// page before, because the controls take g->parentWidget() as their parent.
void RecordEditorWindow::addSubjectRow(QGridLayout* g, int& row)
{
    QWidget* page = g->parentWidget();
    subjectEdit = new QLineEdit(page);
    subjectEdit->setObjectName(QStringLiteral("Edit1"));
    g->addWidget(new QLabel(QStringLiteral("主    题"), page), row, 0);
    g->addWidget(subjectEdit, row, 1, 1, 5);
    ++row;
}

void RecordEditorWindow::addLabelsRow(QGridLayout* g, int& row)
{
    QWidget* page = g->parentWidget();
    labelsLink = newLink(QStringLiteral("标    签"), QStringLiteral("labelsLink"), page);
    connect(labelsLink, &QLabel::linkActivated, this, &RecordEditorWindow::pickLabels);
    placesnames = newCombo(QStringLiteral("placesnames"), true, page);
    g->addWidget(labelsLink, row, 0);
    g->addWidget(placesnames, row, 1, 1, 5);
    ++row;
}

void RecordEditorWindow::addNotesRow(QGridLayout* g, int& row)
{
    QWidget* page = g->parentWidget();
    taskremark = newMemo(QStringLiteral("taskremark"), page);
    taskremark->setMinimumHeight(70);
    g->addWidget(new QLabel(QStringLiteral("行动备注"), page), row, 0, Qt::AlignTop);
    g->addWidget(taskremark, row, 1, 1, 5);
    g->setRowStretch(row, 2);
    ++row;
}

void RecordEditorWindow::addAttachmentRow(QGridLayout* g, int& row)
{
    QWidget* page = g->parentWidget();
    fileListView = new AttachmentList(page);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    fileListView->setMinimumHeight(60);
    addFileButton = new QPushButton(QStringLiteral("添加"), page);
    addFileButton->setObjectName(QStringLiteral("addFileButton"));
    deleteFileButton = new QPushButton(QStringLiteral("删除"), page);
    deleteFileButton->setObjectName(QStringLiteral("deleteFileButton"));
    // The buttons work on the list directly; the window hears of a change through the list's
    // modified signal, connected in connectSharedChanges().
    connect(addFileButton, &QPushButton::clicked, fileListView, &AttachmentList::addAttachments);
    connect(deleteFileButton, &QPushButton::clicked, fileListView, &AttachmentList::deleteSelectedAttachment);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(new QLabel(QStringLiteral("附    件"), page));
    fileButtons->addWidget(addFileButton);
    fileButtons->addWidget(deleteFileButton);
    fileButtons->addStretch(1);
    g->addLayout(fileButtons, row, 0);
    g->addWidget(fileListView, row, 1, 1, 5);
    g->setRowStretch(row, 1);
    ++row;
}

// Gives the new buttons back through add, remove and, when the caller passes a place for it, open;
// without one the row has no 打开 button. kind goes into the object names: "Person" makes
// addPersonButton and deletePersonButton. The returned model belongs to the window and is the one
// addContactItem() and contactItems() work on.
QStandardItemModel* RecordEditorWindow::addContactRow(QGridLayout* g, int& row, const QString& caption,
                                                      const QString& kind, QPushButton*& add, QPushButton*& remove,
                                                      QPushButton** open)
{
    QWidget* page = g->parentWidget();
    contactModel_ = new QStandardItemModel(this);
    contactView = new QListView(page);
    contactView->setObjectName(QStringLiteral("ListView1"));
    contactView->setModel(contactModel_);
    contactView->setViewMode(QListView::IconMode);
    contactView->setIconSize(QSize(32, 32));
    contactView->setMovement(QListView::Static);
    contactView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contactView->setMaximumHeight(70);
    contactView->setContextMenuPolicy(Qt::CustomContextMenu);
    add = new QPushButton(QStringLiteral("添加"), page);
    add->setObjectName(QStringLiteral("add") + kind + QStringLiteral("Button"));
    remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("delete") + kind + QStringLiteral("Button"));
    if (open) {
        contactOpenButton_ = *open = new QPushButton(QStringLiteral("打开"), page);
        contactOpenButton_->setObjectName(QStringLiteral("open") + kind + QStringLiteral("Button"));
        connect(contactOpenButton_, &QPushButton::clicked, this, &RecordEditorWindow::openContact);
    }
    connect(add, &QPushButton::clicked, this, &RecordEditorWindow::addContacts);
    connect(remove, &QPushButton::clicked, this, &RecordEditorWindow::removeContacts);
    // Without an 打开 button a double click always opens; with one, while it is offered.
    connect(contactView, &QListView::doubleClicked, this, [this] {
        // isVisibleTo() asks whether the button itself has been hidden, whether or not the window
        // is on the screen at the moment.
        if (!contactOpenButton_ || contactOpenButton_->isVisibleTo(this)) openContact();
    });
    connect(contactView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu is built anew for each request, so what it offers and enables follows the state
        // of that moment.
        QMenu menu(this);
        if (contactAddOffered()) menu.addAction(QStringLiteral("添加"), this, &RecordEditorWindow::addContacts);
        QAction* removeAction = menu.addAction(QStringLiteral("删除"), this, &RecordEditorWindow::removeContacts);
        removeAction->setEnabled(contactChosen());
        if (contactOpenOffered()) {
            QAction* openAction = menu.addAction(QStringLiteral("打开"), this, &RecordEditorWindow::openContact);
            openAction->setEnabled(contactChosen());
        }
        menu.exec(contactView->viewport()->mapToGlobal(pos));
    });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(new QLabel(caption, page));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    if (open) buttons->addWidget(*open);
    buttons->addStretch(1);
    g->addLayout(buttons, row, 0);
    g->addWidget(contactView, row, 1, 1, 5);
    ++row;
    return contactModel_;
}

// row comes by value and is not moved on, unlike in the other rows: a caller that adds a row below
// this one has to count on itself.
void RecordEditorWindow::addSummaryRow(QGridLayout* g, int row, const QString& caption)
{
    QWidget* page = g->parentWidget();
    summaryEdit = newMemo(QStringLiteral("Memo5"), page);
    summaryEdit->setMinimumHeight(50);
    g->addWidget(new QLabel(caption, page), row, 0, Qt::AlignTop);
    g->addWidget(summaryEdit, row, 1, 1, 5);
    g->setRowStretch(row, 1);
}

// Run after addNotesRow() and addSummaryRow(), since it uses both of their memos. Columns 1, 3 and
// 5 share the spare width; 0, 2 and 4 keep the width of what stands in them.
void RecordEditorWindow::finishPage(QGridLayout* g)
{
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    for (LinkTextEdit* m : {taskremark, summaryEdit}) m->onUrlClick = &RecordEditorWindow::openInternalLink;
}

void RecordEditorWindow::newImportanceBox(QWidget* page, const std::function<QIcon(int)>& mark)
{
    static const QStringList levels{QStringLiteral("重要且紧急"), QStringLiteral("重要不紧急"),
                                    QStringLiteral("紧急不重要"), QStringLiteral("不紧急不重要")};
    importanceBox = newCombo(QStringLiteral("ComboBox2"), false, page);
    // The empty first entry stands for no importance, which moves the levels by one: level 0
    // (重要且紧急) is entry 1. showImportance() counts on this.
    importanceBox->addItem(QString());
    for (int i = 0; i < levels.size(); ++i) importanceBox->addItem(mark(i), levels[i]);
}

void RecordEditorWindow::newTypesLink(QWidget* page)
{
    typesLink = newLink(QStringLiteral("类    型"), QStringLiteral("typesLink"), page);
    connect(typesLink, &QLabel::linkActivated, this, &RecordEditorWindow::editCalendarTypes);
}

void RecordEditorWindow::newReminderBox(QWidget* page)
{
    isalarm = new QCheckBox(QStringLiteral("提 醒"), page);
    isalarm->setObjectName(QStringLiteral("isalarm"));
}

void RecordEditorWindow::newReminderMoment(QWidget* page, bool typedTime)
{
    remindDateEdit = new QDateEdit(page);
    remindDateEdit->setObjectName(QStringLiteral("DateTimePicker3"));
    remindDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    remindDateEdit->setCalendarPopup(true);
    remindTimeEdit = typedTime ? new TypedTimeEdit(page) : new QTimeEdit(page);
    remindTimeEdit->setObjectName(QStringLiteral("DateTimePicker4"));
    remindTimeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    reminderLink = newLink(QStringLiteral("设置"), QStringLiteral("reminderLink"), page);
}

// Needs newReminderBox() and newReminderMoment() to have run. The date, time and link are appended
// to alarm, so widgets the caller put into it before stand to their left.
void RecordEditorWindow::addReminderRow(QGridLayout* g, int& row, QHBoxLayout* alarm, int spacing)
{
    alarm->addWidget(remindDateEdit);
    alarm->addWidget(remindTimeEdit);
    if (spacing > 0) alarm->addSpacing(spacing);
    alarm->addWidget(reminderLink);
    alarm->addStretch(1);
    g->addWidget(isalarm, row, 0);
    g->addLayout(alarm, row, 1, 1, 5);
    ++row;
}

QLabel* RecordEditorWindow::newLink(const QString& text, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setLinkText(l, text, true);
    return l;
}

void RecordEditorWindow::setLinkText(QLabel* label, const QString& text, bool linked)
{
    // The "#" leads nowhere; it makes the label send linkActivated, to which the window's slots
    // are connected. The text is escaped because it stands inside HTML.
    label->setText(linked ? QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()) : text);
}

QComboBox* RecordEditorWindow::newCombo(const QString& name, bool editable, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    // Text typed into the box stays in its edit line; Enter does not add it to the list.
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

LinkTextEdit* RecordEditorWindow::newMemo(const QString& name, QWidget* parent)
{
    auto* m = new LinkTextEdit(parent);
    m->setObjectName(name);
    m->setAcceptRichText(false);
    return m;
}

// Clearing the box also empties its text, and filling an empty box selects its first entry, so the
// text is taken before and put back after. A text that is not among the new values is kept too.
void RecordEditorWindow::refillChoices(QComboBox* box, const QStringList& values)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(values);
    setChoiceText(box, text);
}

void RecordEditorWindow::setChoiceText(QComboBox* box, const QString& text)
{
    // The order matters: setting the index to -1 empties the edit line, so the text has to come
    // second. Without this step an entry picked earlier would stay the current one under a
    // different text.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// ---------------------------------------------------------------- the shared controls' values

void RecordEditorWindow::connectSharedChanges()
{
    // Each change goes through setModifiedByUser(), which decides whether it counts. The controls
    // named below, styletype included, have to exist before this runs.
    auto mark = [this] { setModifiedByUser(); };
    connect(subjectEdit, &QLineEdit::textChanged, this, mark);
    connect(importanceBox, &QComboBox::currentIndexChanged, this, mark);
    connect(styletype, &QComboBox::currentIndexChanged, this, mark);
    connect(placesnames, &QComboBox::currentTextChanged, this, mark);
    for (LinkTextEdit* m : {taskremark, summaryEdit}) connect(m, &QTextEdit::textChanged, this, mark);
    connect(remindDateEdit, &QDateEdit::dateChanged, this, mark);
    connect(remindTimeEdit, &QTimeEdit::timeChanged, this, mark);
    connect(fileListView, &AttachmentList::modified, this, mark);
}

void RecordEditorWindow::resetSharedControls(const QDateTime& now)
{
    subjectEdit->clear();
    setChoiceText(placesnames, QString());
    importanceBox->setCurrentIndex(0);
    styletype->setCurrentIndex(-1);
    isalarm->setChecked(false);
    remindDateEdit->setDate(now.date());
    // Seconds are dropped because the box shows hours and minutes; otherwise it would hold a time
    // that differs from the one the user sees.
    remindTimeEdit->setTime(QTime(now.time().hour(), now.time().minute()));
    taskremark->clear();
    summaryEdit->clear();
    flagA_ = flagB_ = true;
}

void RecordEditorWindow::showImportance(int importance, int none)
{
    // Levels -1 to 3 become entries 0 to 4, so -1 shows the empty entry. none is an entry too, not
    // a level: it is selected as given for a value outside the range, such as 7.
    importanceBox->setCurrentIndex(importance >= -1 && importance <= 3 ? importance + 1 : none);
}

void RecordEditorWindow::showReminderMoment(const QDateTime& at)
{
    remindDateEdit->setDate(at.date());
    remindTimeEdit->setTime(QTime(at.time().hour(), at.time().minute()));
}

QDateTime RecordEditorWindow::alarmMoment() const
{
    // Built from hour and minute, so the moment falls on a whole minute: 08:30:45 gives 08:30:00.
    const QTime t = remindTimeEdit->time();
    return QDateTime(remindDateEdit->date(), QTime(t.hour(), t.minute()));
}

// Cuts the window's ties to the last record. An inbox key or a handler left over would otherwise
// be applied by handOverSaved() to the next record saved here.
void RecordEditorWindow::forgetRecord()
{
    curid_.clear();
    inBasketItemKey_ = 0;
    afterSave_ = nullptr;
    skipCloseQuestion_ = false;
}

void RecordEditorWindow::loadAttachments(qint64 id, int kind)
{
    // An exception from the list ends here, so the rest of the record can still be shown.
    try {
        fileListView->load(int(id), kind);
    } catch (...) {
    }
}

void RecordEditorWindow::showReady()
{
    // The last step of showing a record: what the filling set off is wiped from modified_, and
    // from here changes by the user count. Controls filled after this call would mark the record
    // as changed.
    pageTabs_->setCurrentIndex(0);
    ready_ = true;
    modified_ = false;
}

// ---------------------------------------------------------------- contacts

void RecordEditorWindow::addContactItem(qint64 key, const QString& name, int image)
{
    auto* item = new QStandardItem(editorContactIcon(image), name);
    // contactItems() reads the key and the image back from these same two roles, so a change of
    // either has to be made in both places.
    item->setData(key, Qt::UserRole);
    item->setData(image, Qt::UserRole + 1);
    item->setEditable(false);
    contactModel_->appendRow(item);
}

QList<RecordEditorWindow::ContactItem> RecordEditorWindow::contactItems() const
{
    QList<ContactItem> out;
    for (int row = 0; row < contactModel_->rowCount(); ++row) {
        const QStandardItem* item = contactModel_->item(row);
        out << ContactItem{item->data(Qt::UserRole).toLongLong(), item->text(), item->data(Qt::UserRole + 1).toInt()};
    }
    return out;
}

void RecordEditorWindow::clearContactItems() { contactModel_->clear(); }

// ---------------------------------------------------------------- presets and results

void RecordEditorWindow::setSubject(const QString& subject) { subjectEdit->setText(subject); }
void RecordEditorWindow::setNotes(const QString& notes) { taskremark->setPlainText(notes); }
void RecordEditorWindow::setLabels(const QString& labels) { placesnames->setEditText(labels); }
void RecordEditorWindow::setInBasketItem(qint64 key) { inBasketItemKey_ = key; }
void RecordEditorWindow::setAfterSave(std::function<void(qint64)> handler) { afterSave_ = std::move(handler); }

QString RecordEditorWindow::subject() const { return subjectEdit->text().trimmed(); }
QString RecordEditorWindow::labels() const { return placesnames->currentText(); }

// The two actions that would keep the window open after a save are switched off. The window must
// outlive its closing, since the caller of exec() may still read from it; hence the attribute
// goes. Passing false enables the actions again but does not bring the attribute back.
void RecordEditorWindow::setModalMode(bool modal)
{
    modalMode_ = modal;
    actSave->setEnabled(!modal);
    actSaveNew->setEnabled(!modal);
    if (modal) setAttribute(Qt::WA_DeleteOnClose, false);
}

int RecordEditorWindow::exec(QWidget* caller)
{
    setModalMode(true);
    // The answer of a window that is closed without saving; a save on the way out turns it into
    // OK.
    result_ = Cancel;
    return modalLoop_.run(this, caller);
}

// ---------------------------------------------------------------- behaviour

void RecordEditorWindow::setModifiedByUser()
{
    // Changes made while a record is being filled in must not count as the user's: they are held
    // off by ready_ until showReady(), and later by updating_.
    if (ready_ && !updating_) modified_ = true;
}

void RecordEditorWindow::focusSubject()
{
    pageTabs_->setCurrentIndex(0);
    subjectEdit->setFocus();
}

void RecordEditorWindow::closeWithResult(int result, bool skipQuestion)
{
    // result_ and the flag are set before close(), because closeEvent() runs inside that call and
    // uses both. If the close is refused, the flag is taken back, so that the next attempt asks
    // about unsaved changes again.
    result_ = result;
    skipCloseQuestion_ = skipQuestion;
    if (!close()) skipCloseQuestion_ = false;
}

// True lets the caller go on to save. With a blank subject it is false whatever the answer: 是
// returns to the subject, 否 has already closed the window without saving, 取消 leaves everything as
// it was. The caller must stop in all three cases.
bool RecordEditorWindow::closingSubjectCheck()
{
    if (!subjectEdit->text().trimmed().isEmpty()) return true;
    const auto answer = MsgBox::show(this, blankSubjectQuestion(), QMessageBox::Question,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) focusSubject();
    else if (answer == QMessageBox::No) closeWithResult(Cancel, true);
    return false;
}

bool RecordEditorWindow::blankSubjectKept()
{
    // True means the window has to stay open with the cursor in the subject. An editor without
    // returnsToSubject_ gets no question here, and its caller goes on without saving.
    if (!returnsToSubject_ || !MsgBox::ask(this, blankSubjectQuestion())) return false;
    focusSubject();
    return true;
}

void RecordEditorWindow::pickGoalWith(QLineEdit* box, const std::function<bool(QWidget*, qint64&, QString&)>& picker)
{
    // The picker works on copies, so a declined choice changes nothing; an accepted one replaces
    // the id and the shown path together.
    qint64 id = goalId_;
    QString path = box->text();
    if (!picker(this, id, path)) return;
    goalId_ = id;
    box->setText(path);
    setModifiedByUser();
}

void RecordEditorWindow::pickActionFile(QString& target, const std::function<bool(QWidget*, QString&)>& picker,
                                        bool filesOnly)
{
    QString path = target;
    if (!picker(this, path)) return;
    path = path.trimmed();
    // Another path is taken over if it exists on the disk, and with filesOnly if it is a file
    // rather than a folder; an empty or missing one leaves target as it was.
    if (!path.isEmpty() && (filesOnly ? QFileInfo(path).isFile() : QFileInfo::exists(path))) target = path;
    setModifiedByUser();
}

bool RecordEditorWindow::saveFailed(const QString& error)
{
    MsgBox::error(this, SaveFailureMessage(error));
    // The fixed false lets a save report its error and fail in one statement.
    return false;
}

// Runs when the record is already stored, which is why exceptions stop here: a failure in these
// steps must not look like a failed save. The inbox key is set to 0 even when the deletion threw,
// so a second save does not try it again.
void RecordEditorWindow::handOverSaved(qint64 id)
{
    if (inBasketItemKey_ != 0) {
        try {
            if (SharedServices* f = SharedServices::instance()) f->deleteInBasketItem(inBasketItemKey_);
        } catch (...) {
        }
        inBasketItemKey_ = 0;
    }
    // The handler stays set and runs again at the next save of this window, until forgetRecord()
    // or another setAfterSave() replaces it.
    if (afterSave_) {
        try {
            afterSave_(id);
        } catch (...) {
        }
    }
}

void RecordEditorWindow::openInternalLink(const QString& url)
{
    if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
}

// ---------------------------------------------------------------- commands

void RecordEditorWindow::saveCommand()
{
    // The action is disabled in a modal window, but the slot can also be called directly.
    if (modalMode_) return;
    if (subjectEdit->text().trimmed().isEmpty()) {
        if (MsgBox::ask(this, blankSubjectQuestion())) focusSubject();
        return;
    }
    saveItem();
}

void RecordEditorWindow::saveAndClose()
{
    // The record has just been saved when the window closes, so the close skips its question; if
    // the save fails, the window stays open with what was typed.
    if (!closingSubjectCheck()) return;
    if (!saveItem()) return;
    closeWithResult(OK, true);
}

void RecordEditorWindow::saveAndNew()
{
    if (modalMode_) return;
    if (subjectEdit->text().trimmed().isEmpty()) {
        const auto answer = MsgBox::show(this, blankSubjectQuestion(), QMessageBox::Question,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // focusSubject() also turns to the first page; the other branch sets the focus without
            // changing the page.
            if (returnsToSubject_) focusSubject();
            else subjectEdit->setFocus();
        } else if (answer == QMessageBox::No) {
            curid_.clear();
        }
        return;
    }
    // A new item replaces what the controls hold, so it must not start after a failed save.
    if (!saveItem()) return;
    startNewItem();
}

// The question is not skipped: closeEvent() still asks when there are unsaved changes, and may
// turn the result into OK.
void RecordEditorWindow::closeCommand() { closeWithResult(Cancel, false); }

// True means the caller may put another record into this window. That is so without a question
// when the window is hidden or unchanged, after 否 (the changes are given up), and after 是 once the
// save worked. After 是 with a blank subject nothing is saved, and the switch is held back if
// blankSubjectKept() returns to it.
bool RecordEditorWindow::confirmSwitch()
{
    if (!isVisible() || !modified_) return true;
    raise();
    activateWindow();
    const auto answer = MsgBox::show(this, unsavedQuestion(), QMessageBox::Information,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    if (answer != QMessageBox::Yes) return true;
    if (subjectEdit->text().trimmed().isEmpty()) return !blankSubjectKept();
    return saveItem();
}

// ---------------------------------------------------------------- RecordEditor

bool RecordEditorWindow::saveRecord()
{
    // Unlike blankSubjectKept(), this asks whatever returnsToSubject_ says. The window may be
    // hidden at this point, so it is shown before the subject gets the focus.
    if (subjectEdit->text().trimmed().isEmpty()) {
        if (MsgBox::ask(this, blankSubjectQuestion())) {
            show();
            raise();
            focusSubject();
            return false;
        }
        // The user gave the record up: with the flag cleared it is not asked about again, and true
        // lets the caller go on although nothing was saved.
        modified_ = false;
        return true;
    }
    return saveItem();
}

bool RecordEditorWindow::savableAsItStands() const { return !subjectEdit->text().trimmed().isEmpty(); }

void RecordEditorWindow::takeDraft(const QVariantMap& fields)
{
    RecordEditor::takeDraft(fields);
    // Set after the base class has handed the fields over, so a draft counts as unsaved even if
    // the filling cleared the flag.
    modified_ = true;
}

void RecordEditorWindow::leaveAccount()
{
    // Comes first, while the controls still hold the record; the close below empties the contacts
    // and attachments. It skips the question, so no answer can hold up the leaving of the account.
    saveOrKeep();
    modified_ = false;
    if (isVisible()) closeWithResult(Cancel, true);
}

QString RecordEditorWindow::editorCaption() const
{
    const QString s = subjectEdit->text().trimmed();
    // With the window title 任务 and the subject 开会 this gives 任务：开会.
    return s.isEmpty() ? windowTitle() : windowTitle() + QStringLiteral("：") + s;
}

// ---------------------------------------------------------------- window events

void RecordEditorWindow::closeEvent(QCloseEvent* event)
{
    // Asked for a close with unsaved changes, whether it came from closeCommand() or from the
    // window frame. 取消, a failed save and a return to the blank subject ignore the event, and the
    // window stays with its contents; the other answers go on to the clearing below.
    if (!skipCloseQuestion_ && modified_) {
        const auto answer = MsgBox::show(this, unsavedQuestion(), QMessageBox::Information,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            // A blank subject closes without saving, unless the editor
            // returns to it.
            if (subjectEdit->text().trimmed().isEmpty()) {
                if (blankSubjectKept()) {
                    event->ignore();
                    return;
                }
            } else if (!saveItem()) {
                event->ignore();
                return;
            } else {
                // closeCommand() has set Cancel before, but the record was saved on the way out,
                // and exec() has to say so.
                result_ = OK;
            }
        }
    }
    // Reached by an accepted close alone. The window object can be used again afterwards, so
    // neither the flags nor the contacts and attachments may carry over to its next record.
    skipCloseQuestion_ = false;
    modified_ = false;
    contactModel_->clear();
    fileListView->clear();
    event->accept();
    // Comes last, so that the caller of exec() goes on with a window whose closing is settled.
    modalLoop_.finish(result_);
}
