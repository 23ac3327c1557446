// The contacts page's data: the group tree and the list, selection,
// letters and searches, the column chooser, mail and links, the menus'
// popping up, and the changes made elsewhere.
#include "contacts/ContactsPage.h"
#include "core/LongWork.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactDetailPane.h"
#include "contacts/ContactExport.h"
#include "contacts/ContactPrint.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactListRead.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactSearch.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/ContactTreeReader.h"
#include "contacts/ContactTreeStore.h"
#include "contacts/Contacts.h"
#include "core/CsvWriter.h"
#include "core/FileRoutines.h"
#include "core/Help.h"
#include "core/ReadInTurns.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "platform/TitledQuestion.h"
#include "platform/Shell.h"
#include "core/ProgramSettings.h"
#include "core/MainWindowCommands.h"
#include "platform/StatementWatch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <climits>
#include <functional>

namespace {

// Above this many changes at once the tree and the list are read again
// as a whole rather than row by row.
constexpr int kPendingChangesForReload = 200;

} // namespace

// ---------------------------------------------------------------- tree

void ContactsPage::loadGroupTree()
{
    // A reload still under way is stopped before the tree is replaced, so that its rows cannot
    // arrive in the new one.
    cancelReload();
    endTreeBusySign();
    sortColumn_ = 0;
    sortDescending_ = false;
    contactList_->header()->setSortIndicator(sortColumn_, Qt::AscendingOrder);
    // The blocker lasts to the end of the function: neither the new tree nor the cleared current
    // index may count as a choice, which would start reading a list.
    QSignalBlocker block(groupTree_->selectionModel());
    // A large tree: the root stands while the rows are read in slices.
    const bool sliced = treeReadTakesLong();
    if (sliced) {
        treeModel_->resetTree(ContactTreeReader::makeRoot());
    } else {
        const ReadBound bound("read at once: counted first, fewer than ContactsPage::treeRowsReadInSlices rows");
        treeModel_->resetTree(ContactTreeReader(Db()).load());
    }
    // Nothing is selected after a load, also when the tree takes the focus.
    groupTree_->setCurrentIndex(QModelIndex());
    groupTree_->expand(treeModel_->indexOf(treeModel_->root()));
    // The list follows the tree: with nothing selected it lists nothing and
    // no contact stays in focus (a load that arrives while rows are shown,
    // as when the account is opened again, leaves no rows of before).
    if (listModel_->rowCount() > 0 || listedGroup_ >= 0) {
        // The list is emptied by hand here because the blocked selection model tells nobody that
        // the selection has gone.
        listedGroup_ = -1;
        listModel_->clear();
        writeCount(0);
        Q_EMIT contactDetailRequested(QString());
    }
    // Started last, when the root is in place and expanded and the old rows are gone, so the
    // slices fill a tree that is otherwise ready.
    if (sliced) readTreeInSlices();
}

ContactTreeNode* ContactsPage::findNode(qint64 keyid) const
{
    // The selected node is the one most often asked for, so it is tried before the tree is
    // searched. The result may be null, and callers have to check it.
    ContactTreeNode* selected = selectedNode();
    if (selected && selected->keyid == keyid) return selected;
    return treeModel_->findNode(keyid);
}

ContactTreeNode* ContactsPage::selectedNode() const { return treeModel_->nodeOf(groupTree_->currentIndex()); }

void ContactsPage::treeNodeChosen(const QModelIndex& index, bool byClick)
{
    const ContactTreeNode* n = treeModel_->nodeOf(index);
    if (!n) return;
    if (!n->isGroup) {
        // A contact leaves the list as it is and only asks for its details.
        Q_EMIT contactDetailRequested(n->record.id);
        return;
    }
    // A click right after the selection moved there lists the same rows.
    if (byClick && listedGroup_ == n->keyid) {
        // A click on a group sends "-1" where a contact sends its id; the same value goes out
        // below after the list has been read. A group reached without a click sends nothing.
        Q_EMIT contactDetailRequested(QStringLiteral("-1"));
        return;
    }
    const qint64 group = n->keyid;
    // listedGroup_ is set only after success, because fillContactList clears it on the way. The
    // click also selects the form of the query.
    if (fillContactList(ContactListReader::groupMembersSql(byClick), {group})) listedGroup_ = group;
    if (byClick) Q_EMIT contactDetailRequested(QStringLiteral("-1"));
}

void ContactsPage::openTreeNode(const QModelIndex& index)
{
    const ContactTreeNode* n = treeModel_->nodeOf(index);
    if (!n || n->isGroup) return;
    Contacts::OpenContactEditor(n->keyid);
}

void ContactsPage::refreshLabelTree()
{
    // Acts only while the label category is on display.
    categoryPane_->refreshLabels();
}

// ---------------------------------------------------------------- list

void ContactsPage::writeCount(int count)
{
    countLabel_->setText(QStringLiteral("当前窗口共") + QString::number(count) + QStringLiteral("人"));
}

void ContactsPage::setRows(QVector<ContactListRow> rows)
{
    // Rows put in place end a list read still under way.
    cancelListRead();
    listModel_->setRows(std::move(rows));
}

bool ContactsPage::readingList() const { return listRead_->running(); }

void ContactsPage::cancelListRead()
{
    // The turns are stopped before the read object is freed, since the step function started in
    // showListRead uses listReading_ without a check.
    listRead_->cancel();
    listReading_.reset();
}

bool ContactsPage::fillContactList(const QString& sql, const QVariantList& params)
{
    // The rows are gathered apart from the model, so a failed query returns with the old list, its
    // sort order and listedGroup_ untouched.
    QVector<ContactListRow> rows;
    if (!ContactListReader(Db()).fill(sql, params, listColumns_, rows)) return false;
    // The rows may come from any query, so no group counts as listed. A caller that has read a
    // group sets listedGroup_ again when this returns true.
    listedGroup_ = -1;
    setRows(std::move(rows));
    listModel_->sortRows(sortColumn_, sortDescending_);
    // Counts the contacts only, without the group rows. A search that wants all rows counted
    // writes the number again afterwards.
    writeCount(listModel_->contactCount());
    return true;
}

void ContactsPage::refreshContactRow(qint64 keyid)
{
    std::optional<ContactListRow> row = ContactListReader(Db()).readRow(keyid, listColumns_);
    // A key that cannot be read changes nothing: a row already in the list is kept and not removed
    // here.
    if (!row) return;
    const int at = listModel_->rowOf(keyid);
    // A row already listed is replaced in its place. A new one is added at the end and is not
    // sorted in.
    if (at >= 0) listModel_->replaceRow(at, std::move(*row));
    else listModel_->appendRow(std::move(*row));
}

QModelIndex ContactsPage::listIndexAt(int row) const
{
    return row < 0 ? QModelIndex() : listModel_->index(row, 0);
}

QAbstractItemView* ContactsPage::activeListView() const
{
    return viewStyle_ == ContactViewLayout::Report ? static_cast<QAbstractItemView*>(contactList_)
                                                   : static_cast<QAbstractItemView*>(iconList_);
}

QVector<int> ContactsPage::selectedListRows() const
{
    QVector<int> rows;
    // The selection is read from the table's selection model whatever view is on display. Qt
    // promises no order for it, so the rows are sorted; callers rely on this for the first row and
    // for the order of copied links.
    for (const QModelIndex& i : contactList_->selectionModel()->selectedRows(0)) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ContactsPage::onListCurrentChanged(const QModelIndex& current)
{
    // With two or more rows selected there is no single contact to show, so the details stay as
    // they are.
    if (contactList_->selectionModel()->selectedRows(0).size() >= 2) return;
    if (!current.isValid()) {
        Q_EMIT contactDetailRequested(QString());
        return;
    }
    const ContactListRow& r = listModel_->rowAt(current.row());
    if (!r.isGroup) Q_EMIT contactDetailRequested(r.record.id);
}

void ContactsPage::openListItem(const QModelIndex& index)
{
    if (!index.isValid()) return;
    const ContactListRow& r = listModel_->rowAt(index.row());
    if (!r.isGroup) {
        Contacts::OpenContactEditor(r.keyid);
        return;
    }
    ContactTreeNode* node = findNode(r.keyid);
    if (!node) return;
    const QModelIndex ti = treeModel_->indexOf(node);
    // Setting an index that is already current raises no change signal, so the list would not be
    // read. In that case the node is chosen directly; otherwise moving the tree's selection is
    // enough.
    if (groupTree_->currentIndex() == ti) {
        listedGroup_ = -1;
        treeNodeChosen(ti, false);
    } else {
        groupTree_->setCurrentIndex(ti);
        groupTree_->scrollTo(ti);
    }
}

void ContactsPage::sortByColumn(int column)
{
    sortColumn_ = column;
    // The direction flips on every call, also when the column is another one. After a load, which
    // sets ascending, the first click on any heading sorts descending.
    sortDescending_ = !sortDescending_;
    contactList_->header()->setSortIndicator(column, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    listModel_->sortRows(sortColumn_, sortDescending_);
}

void ContactsPage::selectAll()
{
    QWidget* focus = QApplication::focusWidget();
    // Acts only with the focus in one of the list views, so that the command does not select rows
    // while the user is in the tree or a text box.
    if (focus != contactList_ && focus != iconList_) return;
    activeListView()->selectAll();
}

void ContactsPage::invertSelection()
{
    QItemSelectionModel* sel = contactList_->selectionModel();
    QItemSelection toggle;
    const int columns = listModel_->columnCount();
    // Whole rows are toggled, from the first column to the last. Toggling single cells would leave
    // rows partly selected, and selectedRows counts complete rows only.
    for (int r = 0; r < listModel_->rowCount(); ++r)
        toggle.select(listModel_->index(r, 0), listModel_->index(r, columns - 1));
    sel->select(toggle, QItemSelectionModel::Toggle);
}

void ContactsPage::setViewStyle(int style)
{
    // A style outside the known range, as a stored setting might hold, becomes large icons, so the
    // switch below always has a valid value.
    viewStyle_ = style >= ContactViewLayout::LargeIcons && style <= ContactViewLayout::Report ? style
                                                                                              : ContactViewLayout::LargeIcons;
    if (viewStyle_ == ContactViewLayout::Report) {
        listStack_->setCurrentWidget(contactList_);
        return;
    }
    switch (viewStyle_) {
    case ContactViewLayout::LargeIcons:
        iconList_->setViewMode(QListView::IconMode);
        iconList_->setIconSize(QSize(32, 32));
        iconList_->setFlow(QListView::LeftToRight);
        iconList_->setGridSize(QSize(88, 64));
        break;
    case ContactViewLayout::SmallIcons:
        iconList_->setViewMode(QListView::ListMode);
        iconList_->setIconSize(QSize(16, 16));
        iconList_->setFlow(QListView::LeftToRight);
        iconList_->setGridSize(QSize(120, 22));
        break;
    default:
        iconList_->setViewMode(QListView::ListMode);
        iconList_->setIconSize(QSize(16, 16));
        iconList_->setFlow(QListView::TopToBottom);
        iconList_->setGridSize(QSize(140, 20));
        break;
    }
    // These settings are the same for the three icon layouts: items wrap, cannot be moved about
    // freely, and are laid out again when the view is resized.
    iconList_->setWrapping(true);
    iconList_->setMovement(QListView::Static);
    iconList_->setResizeMode(QListView::Adjust);
    listStack_->setCurrentWidget(iconList_);
}

// ---------------------------------------------------------------- letter bar and searches

void ContactsPage::letterClicked(QToolButton* button)
{
    const QString caption = button->text().trimmed();
    // The caption is searched for the word and not compared with it, because the button later
    // carries the count: after 120 rows it reads 全部(120) and must still be recognised.
    if (caption.contains(QStringLiteral("全部"))) {
        // The count is written when the read ends, which can be some turns later. The guarded
        // pointer turns null if the button has been destroyed by then.
        const QPointer<QToolButton> all(button);
        showListRead(ContactListRead::all(Db(), listColumns_, sortColumn_, sortDescending_), [this, all] {
            if (all) all->setText(QStringLiteral("全部(") + QString::number(listModel_->rowCount()) + QLatin1Char(')'));
        });
    } else {
        filterByInitial(caption.toUpper());
    }
}

void ContactsPage::filterByInitial(const QString& letter)
{
    showListRead(ContactListRead::letter(Db(), letter, listColumns_), {});
}

void ContactsPage::showListRead(std::unique_ptr<ContactListRead> read, const std::function<void()>& then)
{
    if (!Db().isOpen()) return;
    // The order in force at the start is kept, so that place can tell whether the user has sorted
    // by another column in the meantime.
    const int sortColumn = sortColumn_;
    const bool descending = sortDescending_;
    // Both ways of reading end here. The order matters: the rows are in the model before then
    // runs, since the letter bar's function takes its number from rowCount.
    auto place = [this, then, sortColumn, descending](QVector<ContactListRow> rows) {
        listedGroup_ = -1;
        setRows(std::move(rows));
        // Another order chosen while the rows were read.
        if (sortColumn != sortColumn_ || descending != sortDescending_) listModel_->sortRows(sortColumn_, sortDescending_);
        if (then) then();
        writeCount(listModel_->rowCount());
    };
    // A list that may be long (counted by the contacts' span of keys) is
    // read over turns of the event loop: the list empties at once under
    // its sign, and its rows come in one piece once read.
    if (!ReadInTurns::takesTurns(Db().rowidSpan(QLatin1StringView("userinfo")))) {
        const ReadBound bound(ReadInTurns::kCountedFirst);
        // A failed read at once leaves the list as it was.
        if (read->readAll()) place(read->takeRows());
        return;
    }
    listedGroup_ = -1;
    // setRows also cancels a read under way and frees listReading_, so the new read may be stored
    // there only after this call.
    setRows({});
    writeCount(0);
    listReading_ = std::move(read);
    listRead_->start(
        [this](int rows) {
            const bool done = listReading_->step(rows);
            // When the rows are in and ordering comes next, the turn ends early, so that the
            // ordering gets a turn of its own and the window stays responsive between the two.
            if (!done && listReading_->ordersNext()) listRead_->endTurn();
            return done;
        },
        [this, place] {
            // The read is moved out of listReading_ first, because place calls setRows, which
            // resets listReading_ and would free the object while its rows are being taken. After
            // a failed read the list stays empty.
            const std::unique_ptr<ContactListRead> done = std::move(listReading_);
            if (!done->failed()) place(done->takeRows());
        });
}

void ContactsPage::searchAllFields(const QString& text)
{
    // Every contact is read: under progress with 取消, shown from the start
    // for a large account; 取消 leaves the list as it was.
    LongWork work(window(), QStringLiteral("正在搜索..."), 0, true);
    // The span of keys is a 64-bit number and the progress takes an int, so it is capped at
    // INT_MAX and cannot wrap to a negative one.
    work.showNowIfLong(int(qMin<qint64>(Db().rowidSpan(QLatin1StringView("userinfo")), INT_MAX)));
    QVector<ContactListRow> rows;
    bool stopped = false;
    ContactSearch(Db()).searchAllFields(
        text, listColumns_, rows,
        [&work](int done, int total) {
            // The total is not known when the progress is created with 0; the search passes it
            // with each report. A false result from step asks the search to stop.
            work.setTotal(total);
            return work.step(done);
        },
        &stopped);
    work.finish();
    if (stopped) return;
    listedGroup_ = -1;
    setRows(std::move(rows));
}

void ContactsPage::findButtonClicked() { runSearchScope(searchScope()); }

void ContactsPage::runSearchScope(ContactSearchScope scope)
{
    const QString boxText = findEdittext->text();
    // The hint is real text in the box, put there by eventFilter when the focus leaves it, so it
    // has to be told apart from something typed.
    if (boxText == placeholderText()) return;
    const QString t = boxText.trimmed();
    switch (scope) {
    case ContactSearchScope::Name: {
        QVariantList params;
        const QString sql = ContactSearch::nameSearchSql(t, params);
        // An empty statement means there is nothing to search for, and the list stays as it is.
        if (sql.isEmpty()) return;
        // fillContactList has written the number of contacts; a name search shows the number of
        // rows, groups included, in its place.
        if (fillContactList(sql, params)) writeCount(listModel_->rowCount());
        return;
    }
    case ContactSearchScope::Basic:
    case ContactSearchScope::Personal:
    case ContactSearchScope::Family:
    case ContactSearchScope::Customer: {
        QVector<ContactListRow> rows;
        ContactSearch(Db()).searchFieldSet(scope, t, listColumns_, rows);
        listedGroup_ = -1;
        setRows(std::move(rows));
        return;
    }
    case ContactSearchScope::AllFields:
        // Blank text starts no search, but the count is written either way. searchAllFields leaves
        // the count to this caller.
        if (!t.isEmpty()) searchAllFields(t);
        writeCount(listModel_->rowCount());
        return;
    case ContactSearchScope::None: return;
    }
}

bool ContactsPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        // Qt delivers drag events to the viewport of a scrolling view and key presses to the view
        // itself, which is why the drags are compared with viewports and the Delete key below with
        // the views.
        if (watched == groupTree_->viewport()) return handleDragEvent(groupTree_, event);
        if (watched == contactList_->viewport()) return handleDragEvent(contactList_, event);
        if (watched == iconList_->viewport()) return handleDragEvent(iconList_, event);
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // An open in-place edit has the keys itself.
        // (Keys reach the view only while no in-place editor has the focus.)
        auto editorOpen = [](QAbstractItemView* v) {
            // Qt places an in-place editor as a child of the viewport, so a visible line edit
            // there means that a name is being edited.
            const QLineEdit* e = v->viewport()->findChild<QLineEdit*>();
            return e && e->isVisible();
        };
        if (watched == groupTree_ && !editorOpen(groupTree_)) {
            deleteInTree();
            return true;
        }
        if ((watched == contactList_ || watched == iconList_) &&
            !editorOpen(static_cast<QAbstractItemView*>(watched))) {
            deleteInList();
            return true;
        }
    }
    if (watched == findEdittext) {
        if (event->type() == QEvent::FocusIn) {
            // Entering the box clears it, the hint as well as an earlier search text. Leaving it
            // blank brings the hint back.
            findEdittext->setText(QString());
        } else if (event->type() == QEvent::FocusOut) {
            if (findEdittext->text().trimmed().isEmpty()) findEdittext->setText(placeholderText());
        }
    } else if (watched == groupTree_ && event->type() == QEvent::FocusIn) {
        // The user moving into the tree (not the page coming back into view,
        // which keeps what the list showed) lists the selected node's rows
        // again, unless the list shows them already.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                            reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        if (byUser && groupTree_->currentIndex().isValid())
            QTimer::singleShot(0, this, [this] {
                // Everything is checked again a turn later: by then a mouse click may have chosen
                // another node and listed it, or the focus may have moved on, and a second read
                // would be wasted.
                const ContactTreeNode* n = selectedNode();
                if (!n || !groupTree_->hasFocus()) return;
                if (n->isGroup && listedGroup_ == n->keyid) return;
                treeNodeChosen(groupTree_->currentIndex(), false);
            });
    }
    return ModuleView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- column chooser

void ContactsPage::chooseColumns()
{
    const auto& fields = Settings().userFieldCaptions;
    // These two columns are never offered. As the new choice is made up only of offered entries,
    // they also drop out of listColumns_ if they were in it.
    auto offered = [](const QString& column) {
        return column != QLatin1String("text30") && column != QLatin1String("text44");
    };
    QVector<Contacts::FieldChoice> entries;
    // The columns on display come first, ticked and in their present order, then the remaining
    // fields unticked. Accepting the dialog unchanged therefore keeps the order of the columns.
    for (const QString& c : std::as_const(listColumns_)) {
        if (!offered(c)) continue;
        for (const auto& f : fields)
            if (f.first.compare(c, Qt::CaseInsensitive) == 0) entries.append({f.second + QLatin1Char('=') + f.first, true});
    }
    for (const auto& f : fields) {
        if (!offered(f.first) || listColumns_.contains(f.first, Qt::CaseInsensitive)) continue;
        entries.append({f.second + QLatin1Char('=') + f.first, false});
    }
    if (!Contacts::ChooseFields(this, QStringLiteral("定制“详细信息”列表头"), entries)) return;
    QStringList chosen;
    for (const Contacts::FieldChoice& e : std::as_const(entries))
        if (e.checked) chosen << Contacts::FieldChoiceKey(e).toLower();
    // A list without columns could show nothing, so unticking everything brings back the default
    // ones.
    if (chosen.isEmpty()) chosen = ContactViewLayout::defaultColumns();
    ContactViewLayout::writeColumns(chosen);
    listColumns_ = chosen;
    // The headings are rebuilt before the rows are read, because each row is read for the columns
    // now in listColumns_.
    buildColumns();
    // The list is read again for the tree's selected node.
    if (groupTree_->currentIndex().isValid()) treeNodeChosen(groupTree_->currentIndex(), false);
}

// ---------------------------------------------------------------- mail, links

void ContactsPage::mailTo(const QString& address, const QString& name)
{
    // Address and greeting are encoded: characters of a name such as "?",
    // "&" or "#" stay in the greeting.
    const QString url = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@+")) +
                        QStringLiteral("?body=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(name + QStringLiteral(",你好！")));
    SendMailTo(this, url);
}

void ContactsPage::mailFromTree()
{
    const ContactTreeNode* n = selectedNode();
    if (!n) return;
    mailTo(n->record.email, n->text);
}

void ContactsPage::mailFromList()
{
    const QModelIndex current = contactList_->selectionModel()->currentIndex();
    const QVector<int> rows = selectedListRows();
    // The current row is used if it is selected, otherwise the topmost selected row. The current
    // row alone is not enough, as it can remain current after being deselected. With no selection
    // the result is -1 and nothing is sent.
    int row = current.isValid() && contactList_->selectionModel()->isRowSelected(current.row(), {}) ? current.row()
                                                                                                   : rows.value(0, -1);
    if (row < 0) return;
    const ContactListRow& r = listModel_->rowAt(row);
    mailTo(r.record.email, r.caption);
}

void ContactsPage::copyLinks(const QVector<QPair<QString, qint64>>& items, bool single)
{
    // With nothing to copy, as when only groups are selected, the clipboard keeps its content.
    if (items.isEmpty()) return;
    QString text;
    if (single) {
        text = QStringLiteral("\r\n{人脉}") + items.first().first + QLatin1Char(' ') +
               InternalLink::token(QStringLiteral("Contact"), items.first().second) + QStringLiteral(" \r\n ");
    } else {
        // Each link begins with its own line break, so several stand one below the other, and the
        // text closes with one more. The single form differs only in the blank before the closing
        // break.
        for (const auto& [caption, keyid] : items)
            text += QStringLiteral("\r\n{人脉}") + caption + QLatin1Char(' ') + InternalLink::token(QStringLiteral("Contact"), keyid);
        text += QStringLiteral("\r\n ");
    }
    QApplication::clipboard()->setText(text);
}

void ContactsPage::copyLinkFromTree()
{
    const ContactTreeNode* n = selectedNode();
    if (!n || n->isGroup) return;
    copyLinks({{n->text, n->keyid}}, true);
}

void ContactsPage::copyLinkFromList()
{
    const QVector<int> rows = selectedListRows();
    QVector<QPair<QString, qint64>> items;
    for (int row : rows) {
        const ContactListRow& r = listModel_->rowAt(row);
        if (!r.isGroup) items.append({r.caption, r.keyid});
    }
    // The form depends on the number of selected rows and not of links: one contact selected
    // together with a group is copied in the form for several.
    copyLinks(items, rows.size() == 1);
}

// ---------------------------------------------------------------- menus

void ContactsPage::popupTreeMenu(const QPoint& globalPos)
{
    // The general state is brought up to date first; the lines below then set the menu's own items
    // for the selected node.
    updateCommands();
    const ContactTreeNode* n = selectedNode();
    treeDelete_->setEnabled(n && !n->isRoot());
    // The move items belong to groups (and the root).
    for (QAction* a : std::as_const(treeMoves_)) a->setVisible(n && n->isGroup);
    treeExportVCard_->setEnabled(n && !n->isGroup);
    // The group export writes a group's own contacts (the root is no group).
    treeExportGroup_->setEnabled(n && n->isGroup && !n->isRoot() && !n->children.empty());
    // An import item appears only when an importer for it is registered, and the submenu
    // disappears when none of the three is there.
    importCsv_->setVisible(bool(Contacts::GetContactCsvImporter()));
    importVCard_->setVisible(bool(Contacts::GetContactVCardImporter()));
    importOutlook_->setVisible(bool(Contacts::GetOutlookContactImporter()));
    importMenu_->menuAction()->setVisible(importCsv_->isVisible() || importVCard_->isVisible() || importOutlook_->isVisible());
    autoExpandAction_->setChecked(autoExpand_);
    treeMenu_->popup(globalPos);
}

void ContactsPage::popupListMenu(const QPoint& globalPos)
{
    updateCommands();
    const QVector<int> rows = selectedListRows();
    bool openable = rows.size() == 1;
    // Exactly one row can be opened. A group needs only the tree, whereas a contact also needs a
    // registered editor.
    if (openable) openable = listModel_->rowAt(rows.first()).isGroup || Contacts::HasContactEditor();
    listOpen_->setEnabled(openable);
    listDelete_->setEnabled(!rows.isEmpty());
    rebuildMoveToGroupMenu();
    listviewPopMenu->popup(globalPos);
}

// ---------------------------------------------------------------- changes made elsewhere

void ContactsPage::onRecordChanged(RecordKind kind, qint64 id, ChangeKind change)
{
    if (kind == RecordKind::Label) {
        if (ChangeNotices::labelsOf(id) == RecordKind::Contact) refreshLabelTree();
        return;
    }
    if (kind != RecordKind::Contact) return;
    // A reload reading meanwhile may have missed it: it reads again after.
    if (reload_) reloadKeepingPlace();
    if (ownChange_) return;
    // Changes are collected by key and the last one for a key wins: a contact changed three times
    // in one turn is read once.
    pendingChanges_.insert(id, change);
    if (changesQueued_) return;
    changesQueued_ = true;
    QTimer::singleShot(0, this, &ContactsPage::applyPendingChanges);
}

void ContactsPage::applyPendingChanges()
{
    // Cleared before the work starts, so that a notice arriving from here on queues a new call.
    changesQueued_ = false;
    if (pendingChanges_.isEmpty() || !treeModel_->root()) {
        pendingChanges_.clear();
        return;
    }
    // The changes are taken out in one go, which leaves pendingChanges_ free to collect new ones
    // while these are applied. Up to 200 are handled row by row; from 201 on the whole page is
    // reloaded.
    const QHash<qint64, ChangeKind> changes = std::exchange(pendingChanges_, {});
    if (changes.size() > kPendingChangesForReload) {
        reloadKeepingPlace();
        return;
    }
    const ContactTreeReader reader(Db());
    int added = 0, removed = 0;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const qint64 keyid = it.key();
        // A deletion needs no read. A key reported as added or changed whose row can no longer be
        // read is treated as deleted too.
        std::optional<ContactTreeNode> fresh = it.value() == ChangeKind::Deleted ? std::nullopt : reader.readNode(keyid);
        if (!fresh) {
            const ContactTreeNode* gone = treeModel_->findNode(keyid);
            if (gone && !gone->children.empty()) {
                // Its members may stay: the tree is read again.
                reloadKeepingPlace();
                // The remaining changes may be dropped here because the reload reads them all from
                // the database.
                return;
            }
            treeModel_->removeNode(keyid);
            if (listModel_->rowOf(keyid) >= 0) {
                listModel_->removeKey(keyid);
                ++removed;
            }
            continue;
        }
        // Both values are read before the node is moved into the model, after which fresh must not
        // be used.
        const qint64 storedParent = fresh->storedParent;
        const bool isContact = !fresh->isGroup;
        treeModel_->applyNode(std::move(*fresh));
        const bool listed = listModel_->rowOf(keyid) >= 0;
        if (listedGroup_ >= 0) {
            // The list shows a group: its members come and go with it.
            const ContactTreeNode* node = treeModel_->findNode(keyid);
            // A member has to be under the listed group both in the tree and by its stored parent.
            // If a contact goes from group 5 to group 7 while 5 is listed, both now say 7, so its
            // row is removed and the count written again.
            const bool member = node && node->parent && node->parent->keyid == listedGroup_ && storedParent == listedGroup_;
            if (listed && !member) {
                listModel_->removeKey(keyid);
                if (isContact) ++removed;
                continue;
            }
            if (!listed && member) {
                refreshContactRow(keyid);
                if (isContact) ++added;
                continue;
            }
        }
        // What remains is a row that stays where it is, a member still in its group or a row found
        // by a search; only its content is read again.
        if (listed) refreshContactRow(keyid);
    }
    if (added || removed) writeCount(listModel_->contactCount());
}

void ContactsPage::dropRows()
{
    // The reads are stopped before the models are cleared, otherwise a turn still waiting could
    // put rows back into the empty page.
    cancelReload();
    cancelListRead();
    endTreeBusySign();
    // Waiting changes refer to rows that are being dropped. A call already queued then finds
    // nothing to do and only resets its flag.
    pendingChanges_.clear();
    listedGroup_ = -1;
    listModel_->clear();
    treeModel_->clear();
    writeCount(0);
    // Nothing listed, nothing in focus.
    Q_EMIT contactDetailRequested(QString());
}
