/*
 * Shows the entries of the password safe by label, keyword or all together, and lets the user
 * edit, delete, copy and open them. The safe is entered through the question dialog, whose key
 * goes to the window before it is shown; the store seals and opens with that key. Choosing a
 * label, searching or showing everything reads rows from the store and ends in one fill of the
 * entry model, while long labels are read in turns. Hiding the window empties both lists and wipes
 * the key, so the next opening has to supply a key again.
 */
#include "records/SafeWindow.h"
#include "core/TypedFields.h"

#include "core/ChangeNotices.h"
#include "core/LongWork.h"
#include "core/ReadInTurns.h"
#include "core/SealKey.h"
#include "core/DataModule.h"
#include "core/WebAddresses.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "records/SafeEntryModel.h"
#include "records/SafeStore.h"
#include "records/SafeEntryEditor.h"
#include "core/UnsavedDrafts.h"
#include "platform/StatementWatch.h"
#include "records/SafeLabelDialog.h"
#include "records/SafeQuestionDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the window is destroyed, so a later call makes a new window and
// never meets a dangling pointer.
QPointer<SafeWindow> g_safeWindow;
// The last secret put on the clipboard: the clear that belongs to an
// earlier one does nothing.
quint64 g_secretCopies = 0;

// Lets the delayed clear recognise the secret on the clipboard by comparing digests, so the
// password itself is not held in memory until the timer fires.
QByteArray secretFingerprint(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

// Null until the window was first made; unlike shared(), it never creates one.
SafeWindow* SafeWindow::instance() { return g_safeWindow.data(); }

// The constructor already calls Db(), so both openers check that the data module is connected
// before they come here.
SafeWindow* SafeWindow::shared()
{
    if (!g_safeWindow) g_safeWindow = new SafeWindow();
    return g_safeWindow.data();
}

// The question comes first: a refusal returns before the window is made or shown. The key is
// handed over before showNormal(), because showing a hidden window fills the lists at once and
// their rows need the key to open sealed texts.
void SafeWindow::openSafe(QWidget* parent)
{
    if (!DataModule::instance() || !DataModule::instance()->isConnected()) return;
    SafeStore store(Db());
    std::shared_ptr<SealKey> key;
    if (!SafeQuestionDialog::askQuestion(parent, store, &key)) return;
    SafeWindow* w = shared();
    w->useKey(std::move(key), parent);
    w->showNormal();
    w->raise();
    w->activateWindow();
}

// Opens the safe as openSafe() does and puts a kept draft into the editor as a new entry. The
// draft is opened with the key just obtained, before the window is touched, so a draft that does
// not open leaves the window as it was. On the paths that return false, taken is not called. True
// comes back only after the editor was closed, as openEditor() runs it modally.
bool SafeWindow::openDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken)
{
    if (!DataModule::instance() || !DataModule::instance()->isConnected()) return false;
    SafeStore store(Db());
    std::shared_ptr<SealKey> key;
    if (!SafeQuestionDialog::askQuestion(parent, store, &key)) return false;
    QVariantMap fields;
    if (!UnsavedDrafts::fieldsOf(draft, key.get(), fields)) {
        MsgBox::warn(parent, QStringLiteral("保留的密码信息无法用保险箱现在的答案打开，仍为您保留。"));
        // No one has taken over this key yet, so it is wiped here; the window keeps whatever key
        // it had.
        if (key) key->wipe();
        return false;
    }
    SafeWindow* w = shared();
    w->useKey(std::move(key), parent);
    w->showNormal();
    w->raise();
    w->activateWindow();
    // The draft must be in the editor before openEditor(), which does not return until the dialog
    // ends.
    w->entryEditor()->restoreDraft(fields, taken);
    w->openEditor(-1);
    return true;
}

// Puts text on the clipboard; a secret is also marked for clipboard managers and cleared after
// kSecretClipboardSeconds. A text that is not secret starts no timer and leaves an earlier one
// running, which then finds a different text and lets it stay.
void SafeCopySecret(const QString& text, bool secret)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    // Clipboard managers keep no history of a password.
    if (secret) mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard takes ownership of mime, so it is not deleted here.
    clipboard->setMimeData(mime);
    if (!secret) return;
    // Numbers this copy. Copy a password as number 1 and the same one again as number 2: the first
    // timer sees 1 against 2 and does nothing, so the second copy keeps its full time. The
    // fingerprint alone could not tell the two apart.
    const quint64 copy = ++g_secretCopies;
    Clock::after(qint64(kSecretClipboardSeconds) * 1000, clipboard,
                 [copy, fingerprint = secretFingerprint(text)] {
                     if (copy != g_secretCopies) return;
                     QClipboard* c = QApplication::clipboard();
                     const QMimeData* now = c->mimeData();
                     // Only the secret itself goes; whatever was copied since stays.
                     if (now && now->hasText() && secretFingerprint(now->text()) == fingerprint) c->clear();
                 });
}

// Makes key the one the window works with, null meaning that no answer seals the entries. The
// store gets it before anything is read, and then any entry still in the text cipher is sealed. A
// failure there is only reported: the safe stays usable, since such values can be read either way.
void SafeWindow::useKey(std::shared_ptr<SealKey> key, QWidget* parent)
{
    // Wiping acts on the shared key object, so it must not happen when the same key is handed in
    // again.
    if (key_ && key_ != key) key_->wipe();
    key_ = std::move(key);
    // The store is taken afresh from the data module each time the safe
    // opens, never kept from an earlier one.
    store_ = std::make_unique<SafeStore>(Db());
    store_->setKey(key_);
    updateQuestionNote();
    // A hidden window is filled by showEvent() instead; one that is already open would otherwise
    // go on showing rows read under the earlier key.
    if (isVisible()) refreshLabels(true);
    if (!key_ || !store_->hasUnsealed()) return;
    // Entries written before the answer sealed them (an older account, or
    // a question set before): sealed now, all or none.
    const int total = store_->totalCount();
    LongWork work(parent, QStringLiteral("正在用答案加密保险箱记录..."), total, false);
    work.showNowIfLong(total);
    // The same key serves as from and to: entries already sealed open with it, the others from the
    // text cipher, and all are written sealed. A step that returns false stops the work and
    // nothing is changed.
    const bool ok = store_->reseal(key_.get(), key_.get(), [&work](int done, int) { return work.step(done); });
    work.finish();
    if (!ok) MsgBox::warn(parent, QStringLiteral("保险箱中的旧记录未能用答案加密保存，下次打开保险箱时会再试。"));
}

// Wipes before letting go: the list's rows, the store and the editor may share the key object, and
// a mere reset would leave it intact for them. Harmless to call twice, as key_ is null the second
// time.
void SafeWindow::dropKey()
{
    if (key_) key_->wipe();
    key_.reset();
    store_->setKey(nullptr);
    if (editor_) editor_->key.reset();
}

// Builds the window once; later openings reuse it. The lists stay empty here and are filled by
// showEvent().
SafeWindow::SafeWindow() : QMainWindow(nullptr), store_(std::make_unique<SafeStore>(Db()))
{
    setObjectName(QStringLiteral("Tfrmpassbox"));
    setWindowTitle(QStringLiteral("密码保险箱"));
    // Closing the safe as the last visible window must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    const QString icon = AppDir() + QStringLiteral("res/image/密码箱.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(QStringLiteral("新建"), this, &SafeWindow::newEntry);
    bar->addAction(QStringLiteral("修改"), this, &SafeWindow::editEntry);
    bar->addAction(QStringLiteral("删除"), this, &SafeWindow::deleteEntry);
    bar->addAction(QStringLiteral("复制用户名"), this, &SafeWindow::copyUserName);
    bar->addAction(QStringLiteral("复制密码"), this, &SafeWindow::copyPassword);
    bar->addAction(QStringLiteral("打开网址"), this, &SafeWindow::openAddress);
    bar->addAction(QStringLiteral("设置"), this, &SafeWindow::setQuestion);
    if (!WebAddresses::safeHelp().isEmpty())
        bar->addAction(QStringLiteral("帮助"), this, [] { OpenUrl(WebAddresses::safeHelp()); });
    bar->addSeparator();
    keywordEdit_ = new QLineEdit(bar);
    keywordEdit_->setObjectName(QStringLiteral("keywordEdit"));
    TypedFields::markUsedAtOnce(keywordEdit_);
    keywordEdit_->setPlaceholderText(QStringLiteral("关键字"));
    keywordEdit_->setMaximumWidth(160);
    bar->addWidget(keywordEdit_);
    bar->addSeparator();
    bar->addAction(QStringLiteral("搜索"), this, &SafeWindow::searchEntries);
    connect(keywordEdit_, &QLineEdit::returnPressed, this, &SafeWindow::searchEntries);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    labels_ = new QStandardItemModel(this);
    labelList = new QTreeView(split);
    labelList->setObjectName(QStringLiteral("ListView1"));
    labelList->setRootIsDecorated(false);
    labelList->setModel(labels_);
    labelList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    labelList->setSelectionBehavior(QAbstractItemView::SelectRows);
    labelList->header()->setStretchLastSection(false);
    labelList->header()->setSectionResizeMode(QHeaderView::Fixed);
    // Must follow setModel(), which gives the view its selection model; a connection made earlier
    // would belong to a replaced one.
    connect(labelList->selectionModel(), &QItemSelectionModel::currentChanged, this, &SafeWindow::labelChanged);
    entries_ = new SafeEntryModel(this);
    entryList = new QTreeView(split);
    entryList->setObjectName(QStringLiteral("ListView2"));
    entryList->setRootIsDecorated(false);
    entryList->setModel(entries_);
    entryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view measure one row instead of all of them, which matters for long lists.
    entryList->setUniformRowHeights(true);
    // The header emits sectionClicked for clickable sections only, and sorting hangs on that
    // signal.
    entryList->header()->setSectionsClickable(true);
    entryList->header()->setSortIndicatorShown(false);
    // One width for each of the seven columns, 690 pixels together, which about fills the 700
    // given to this side of the splitter.
    const int widths[] = {100, 80, 80, 80, 100, 120, 130};
    for (int c = 0; c < 7; ++c) entryList->setColumnWidth(c, widths[c]);
    connect(entryList->header(), &QHeaderView::sectionClicked, this, &SafeWindow::sortEntries);
    entriesRead_ = new ReadInTurns(this);
    entriesRead_->signOver(entryList, QStringLiteral("正在读取记录..."));
    connect(entryList, &QAbstractItemView::doubleClicked, this, &SafeWindow::editEntry);
    // Needed for customContextMenuRequested to be emitted at all.
    entryList->setContextMenuPolicy(Qt::CustomContextMenu);
    split->addWidget(labelList);
    split->addWidget(entryList);
    split->setSizes({149, 700});
    split->setStretchFactor(1, 1);
    // What protects the entries, while only the built-in key does.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    questionNote_ = new QWidget(central);
    questionNote_->setObjectName(QStringLiteral("questionNote"));
    auto* noteRow = new QHBoxLayout(questionNote_);
    noteRow->setContentsMargins(6, 4, 6, 4);
    auto* noteText = new QLabel(QStringLiteral("密码箱未设置问答：记录只用程序自带的密钥加密，拿到账户文件的人可以读出。"
                                               "设置问答后，记录用答案加密。"),
                                questionNote_);
    noteText->setObjectName(QStringLiteral("questionNoteText"));
    noteText->setWordWrap(true);
    auto* noteButton = new QPushButton(QStringLiteral("设置问答"), questionNote_);
    noteButton->setObjectName(QStringLiteral("questionNoteButton"));
    noteButton->setAutoDefault(false);
    connect(noteButton, &QPushButton::clicked, this, &SafeWindow::setQuestion);
    noteRow->addWidget(noteText, 1);
    noteRow->addWidget(noteButton);
    column->addWidget(questionNote_);
    column->addWidget(split, 1);
    setCentralWidget(central);

    entryMenu_ = new QMenu(this);
    entryMenu_->setObjectName(QStringLiteral("entryMenu"));
    entryMenu_->addAction(QStringLiteral("打开网址"), this, &SafeWindow::openAddress);
    entryMenu_->addAction(QStringLiteral("复制用户名"), this, &SafeWindow::copyUserName);
    entryMenu_->addAction(QStringLiteral("复制密码"), this, &SafeWindow::copyPassword);
    entryMenu_->addSeparator();
    entryMenu_->addAction(QStringLiteral("新建"), this, &SafeWindow::newEntry);
    entryMenu_->addAction(QStringLiteral("修改"), this, &SafeWindow::editEntry);
    entryMenu_->addAction(QStringLiteral("删除"), this, &SafeWindow::deleteEntry);
    entryMenu_->addSeparator();
    entryMenu_->addAction(QStringLiteral("标签管理..."), this, &SafeWindow::manageLabels);
    // The position arrives in the viewport's coordinates, below the header, so it is mapped from
    // the viewport and not from the view.
    connect(entryList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { entryMenu_->popup(entryList->viewport()->mapToGlobal(pos)); });

    totalButton_ = new QToolButton(this);
    totalButton_->setObjectName(QStringLiteral("totalButton"));
    totalButton_->setAutoRaise(true);
    currentLabel_ = new QLabel(this);
    currentLabel_->setObjectName(QStringLiteral("currentLabel"));
    passwordsButton_ = new QToolButton(this);
    passwordsButton_->setObjectName(QStringLiteral("passwordsButton"));
    passwordsButton_->setText(QStringLiteral("显示所有密码"));
    passwordsButton_->setAutoRaise(true);
    showAllButton_ = new QToolButton(this);
    showAllButton_->setObjectName(QStringLiteral("showAllButton"));
    showAllButton_->setText(QStringLiteral("显示所有记录"));
    showAllButton_->setAutoRaise(true);
    statusBar()->addWidget(totalButton_);
    statusBar()->addWidget(currentLabel_);
    statusBar()->addWidget(passwordsButton_);
    statusBar()->addWidget(showAllButton_);
    connect(passwordsButton_, &QToolButton::clicked, this, &SafeWindow::togglePasswords);
    connect(showAllButton_, &QToolButton::clicked, this, &SafeWindow::showAllEntries);
    connect(totalButton_, &QToolButton::clicked, this, &SafeWindow::showAllEntries);

    // Nothing of one account stays in the window when another opens.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] {
        // Hiding a visible window already empties it through hideEvent(). A window that was hidden
        // gets no such event, so the steps below are done explicitly as well.
        hide();
        clearEntryList();
        labels_->clear();
        dropKey();
    });

    resize(850, 517);
    // Centres the window on the free area of the screen. With 1920 x 1040 free from the origin the
    // centre is (959, 519); less the window's own centre (424, 258) that puts the corner at (535,
    // 261).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

SafeWindow::~SafeWindow() = default;

// A spontaneous event comes from the window system, as when a minimised window is restored; its
// rows were kept, so they are not read again. A show asked for by the program follows a hide that
// emptied the lists, so they are filled anew.
void SafeWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) refreshLabels(true);
    updateQuestionNote();
}

// Has to be called wherever key_ gets a new value while the window may be seen, or the note would
// contradict the state.
void SafeWindow::updateQuestionNote() { questionNote_->setVisible(!key_); }

// The place where the safe locks: rows, labels, key and keyword all go, and the password display
// returns to masked. The entry list is cleared first, which also cancels a read still running,
// before the key is dropped.
void SafeWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous()) return; // minimised: the rows stay
    clearEntryList();
    labels_->clear();
    dropKey();
    passwordsShown = false;
    passwordsButton_->setText(QStringLiteral("显示所有密码"));
    keywordEdit_->clear();
}

void SafeWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The window is kept for the next opening, so the close is refused and turned into a hide;
// hideEvent() then does the locking. Escape takes the same path through close().
void SafeWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

// ---------------------------------------------------------------- lists

void SafeWindow::refreshLabels(bool selectFirst)
{
    // Clearing and refilling the model can move the current index; while this flag is set
    // labelChanged() ignores it and reads no entries. With selectFirst false the entry list is
    // left as it is.
    fillingLabels_ = true;
    labels_->clear();
    labels_->setHorizontalHeaderLabels({QStringLiteral("标签"), QString()});
    for (const SafeLabelCount& l : store_->labels()) {
        auto* name = new QStandardItem(l.name);
        auto* count = new QStandardItem(QString::number(l.count));
        labels_->appendRow({name, count});
    }
    labelList->setColumnWidth(1, 20);
    // Leaves the count column its room: a viewport of 145 gives the names 121 pixels, and one
    // narrower than 44 still gives them 20.
    labelList->setColumnWidth(0, qMax(20, labelList->viewport()->width() - 24));
    fillingLabels_ = false;
    if (selectFirst && labels_->rowCount() > 0) {
        // Setting no current index first makes the next line a real change, so labelChanged() runs
        // and reads the first label's entries even if that row was current before.
        labelList->setCurrentIndex(QModelIndex());
        labelList->setCurrentIndex(labels_->index(0, 0));
    }
    // Counting the entries reads every row of the table: while the chosen
    // label's entries are read over turns of the event loop, they are
    // counted once those are read (the rows are at hand then).
    if (!entriesRead_->running()) updateTotalCount();
    updateCurrentCount();
}

void SafeWindow::updateTotalCount()
{
    totalButton_->setText(QStringLiteral("记录总数 %1 条").arg(store_->totalCount()));
}

// Shows the entries of the label just saved to, without marking it in the label list. The fill
// comes last because clearing the selection may run labelChanged(), which empties the entry list.
void SafeWindow::showLabelEntries(const QString& labelName)
{
    refreshLabels(false);
    labelList->selectionModel()->clear();
    fillEntries(store_->entriesOf(labelName));
}

// The read is cancelled first; otherwise its end would put rows back into the emptied list.
void SafeWindow::clearEntryList()
{
    entriesRead_->cancel();
    entries_->clear();
}

bool SafeWindow::loading() const { return entriesRead_->running(); }

void SafeWindow::readEntriesInTurns(const QString& label)
{
    // Shared by both callbacks, so the read and the rows gathered so far live as long as either
    // callback is kept.
    auto read = std::make_shared<SafeStore::EntriesRead>(*store_, label);
    entriesRead_->start([read](int rows) { return read->step(rows); },
                        [this, read] {
                            fillEntries(read->take());
                            // Makes up for the total that refreshLabels() leaves out while a read
                            // is running.
                            updateTotalCount();
                        });
    // Until the read ends this shows the count of the list labelChanged() has just emptied.
    updateCurrentCount();
}

// The one way rows reach the list, whether they come from a label, a search, all entries or a read
// in turns.
void SafeWindow::fillEntries(const QList<SafeListRow>& rows)
{
    // What the list shows now is what was asked last.
    entriesRead_->cancel();
    // Every fill masks the passwords, whatever the status item says.
    entries_->setPasswordsShown(false);
    entries_->fill(rows);
    updateCurrentCount();
}

void SafeWindow::updateCurrentCount()
{
    currentLabel_->setText(QStringLiteral("当前窗口 %1 条").arg(entries_->rowCount()));
}

// Follows the current label. The old rows go at once, so they are never shown beside another
// label; without a current label the list stays empty.
void SafeWindow::labelChanged()
{
    if (fillingLabels_) return;
    clearEntryList();
    const QModelIndex i = labelList->currentIndex();
    if (!i.isValid()) {
        updateCurrentCount();
        return;
    }
    // The current index may be in either column, so name and count are fetched through their
    // columns.
    const QString label = i.siblingAtColumn(0).data().toString();
    // A label of many entries (its count beside it) is read over turns of
    // the event loop, the window shown meanwhile.
    if (ReadInTurns::takesTurns(i.siblingAtColumn(1).data().toString().toLongLong())) {
        readEntriesInTurns(label);
    } else {
        const ReadBound bound(ReadInTurns::kCountedFirst);
        fillEntries(store_->entriesOf(label));
    }
}

void SafeWindow::showAllEntries()
{
    clearEntryList();
    fillEntries(store_->allEntries());
}

// The store trims the keyword, and an empty one finds nothing, so searching with an empty field
// leaves an empty list.
void SafeWindow::searchEntries()
{
    clearEntryList();
    fillEntries(store_->search(keywordEdit_->text()));
}

// Changes the display alone; the rows are not read again.
void SafeWindow::togglePasswords()
{
    passwordsShown = !passwordsShown;
    passwordsButton_->setText(passwordsShown ? QStringLiteral("隐藏所有密码") : QStringLiteral("显示所有密码"));
    entries_->setPasswordsShown(passwordsShown);
}

// The direction turns over at every click, also when another column is clicked.
void SafeWindow::sortEntries(int column)
{
    sortColumn = column;
    sortDescending = !sortDescending;
    entries_->sortBy(column, sortDescending);
}

// An index can stay current after its row was deselected, so the selection is checked too. With -1
// the commands get no entry from entryAt() and do nothing.
int SafeWindow::selectedRow() const
{
    const QModelIndex i = entryList->currentIndex();
    return i.isValid() && entryList->selectionModel()->isRowSelected(i.row(), {}) ? i.row() : -1;
}

// ---------------------------------------------------------------- commands

SafeEntryEditor* SafeWindow::entryEditor()
{
    // Made at first use and then kept, so its callbacks are set once; they reach the window that
    // owns it.
    if (!editor_) {
        editor_ = new SafeEntryEditor(this);
        editor_->onSaved = [this](const QString& firstLabel) { showLabelEntries(firstLabel); };
        // The entry being typed is sealed with the new answer.
        editor_->onSetQuestion = [this](QWidget* over) {
            // Whether the question was changed or the dialog cancelled, key_ is afterwards the key
            // in force, so the editor gets the right one either way.
            setQuestionOver(over);
            return std::shared_ptr<const SealKey>(key_);
        };
    }
    return editor_;
}

// Runs the editor for a stored entry, or for a new one with id -1. The editor outlives the
// dialog's run, so it is lent the key for that time and gives it up afterwards. If the safe was
// hidden meanwhile, regainFront() leaves it hidden.
void SafeWindow::openEditor(qint64 id)
{
    entryEditor();
    editor_->entryId = id;
    editor_->key = key_;
    editor_->exec();
    editor_->key.reset();
    regainFront();
}

void SafeWindow::regainFront()
{
    // A dialog of the safe that closes hands the focus back to the safe: the
    // window manager would otherwise give it to the main window, which then
    // comes up over the safe.
    if (!isVisible()) return;
    raise();
    activateWindow();
}

void SafeWindow::newEntry() { openEditor(-1); }

void SafeWindow::editEntry()
{
    // The id is passed by value: saving refills the list, after which e may point to a row that is
    // gone.
    if (const SafeListRow* e = entries_->entryAt(selectedRow())) openEditor(e->id);
}

void SafeWindow::deleteEntry()
{
    const SafeListRow* e = entries_->entryAt(selectedRow());
    if (!e) return;
    // Copied before the message box, whose event loop may let the list be refilled and leave e
    // dangling.
    const qint64 id = e->id;
    const bool yes = MsgBox::show(this, QStringLiteral("删除选择数据吗？"), QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    regainFront();
    if (!yes) return;
    // The row leaves the list only when the store has deleted the entry; after a failure it stays.
    // The refresh below then renews the counts and goes to the first label.
    if (store_->remove(id)) entries_->removeEntry(id);
    refreshLabels(true);
}

void SafeWindow::copyUserName()
{
    if (const SafeListRow* e = entries_->entryAt(selectedRow())) SafeCopySecret(e->text(SafeListRow::User), false);
}

void SafeWindow::copyPassword()
{
    // The password is deciphered for this copy and not kept in the row.
    if (const SafeListRow* e = entries_->entryAt(selectedRow())) SafeCopySecret(e->password(), true);
}

void SafeWindow::openAddress()
{
    const SafeListRow* e = entries_->entryAt(selectedRow());
    if (!e) return;
    // The address is read anew from the store by id, then filtered: a path or program gives an
    // invalid URL and nothing is opened.
    const QUrl url = SafeStore::webAddress(store_->addressOf(e->id));
    if (url.isValid()) Shell::open(url.toString());
}

void SafeWindow::setQuestion()
{
    setQuestionOver(this);
    regainFront();
}

// Returns false when the dialog made no change; the old key then still opens the entries and must
// stay untouched. The editor calls this with itself as parent, so the dialog comes up over it.
bool SafeWindow::setQuestionOver(QWidget* parent)
{
    std::shared_ptr<SealKey> made;
    if (!SafeQuestionDialog::setQuestion(parent, *store_, &made)) return false;
    // Every entry was written anew under the new answer (or none).
    if (key_) key_->wipe();
    key_ = std::move(made);
    store_->setKey(key_);
    updateQuestionNote();
    refreshLabels(true);
    return true;
}

void SafeWindow::manageLabels()
{
    // Receives the labels picked in the dialog, which are not used here: it is opened for managing
    // them. The refresh follows whatever the dialog's outcome.
    QString none;
    SafeLabelDialog::pickSafeLabels(this, none);
    regainFront();
    refreshLabels(true);
}
