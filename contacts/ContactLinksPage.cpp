/*
 * Shows the tasks and schedule items linked to a contact and lets the user create, open and delete
 * them. Each row keeps its whole record in the first cell, and every action works on that record.
 * The page has two modes. With atOnce_ set, a new link is written as soon as its editor is saved.
 * Otherwise it stays in the list unstored until the owner collects it with newLinks and hands the
 * new ids back through applyIds. Changes in the number of rows made by the user are reported
 * through countChanged.
 */
#include "contacts/ContactLinksPage.h"

#include "contacts/ContactActionList.h"
#include "contacts/ContactActionStore.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "tasks/Tasks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// LinkRole holds the record and is set in column 0 only; LinkSortRole holds a sort key in each of
// the three cells.
constexpr int LinkRole = Qt::UserRole + 1;
constexpr int LinkSortRole = Qt::UserRole + 2;

// The task and schedule pictures of the list.
QIcon linkIcon(int flag)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Any flag other than a task gets the calendar sheet.
    if (flag == UserActionTask) {
        p.setPen(QPen(QColor(0x2E, 0x7D, 0x32), 1.6));
        p.setBrush(QColor(0xE8, 0xF5, 0xE9));
        p.drawRoundedRect(QRectF(2, 2, 12, 12), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
    } else {
        p.setPen(QPen(QColor(0x1E, 0x4E, 0xA8), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 3, 12, 11));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(0x1E, 0x4E, 0xA8));
        p.drawLine(QPointF(5, 9), QPointF(11, 9));
    }
    return QIcon(pm);
}

// Every second row on the list colour, completed items struck out.
class LinkRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so the changes below must follow it.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() % 2 == 1) option->backgroundBrush = Settings().listBgColor;
        // The record is read from column 0 whichever cell is painted, so the strike-out covers the
        // whole row. Stripes go by the current row number and therefore stay regular after
        // sorting.
        const ContactRecordRow r = index.sibling(index.row(), 0).data(LinkRole).value<ContactRecordRow>();
        if (r.progress >= 100) {
            option->font.setStrikeOut(true);
            option->palette.setColor(QPalette::Text, Settings().doneFontColor);
        }
    }
};

QString endText(const QDateTime& end) { return ContactActionStore::timeText(end); }

} // namespace

ContactLinksPage::ContactLinksPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("linksPage"));
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("主题"), QStringLiteral("标签"), QStringLiteral("结束日期")});
    // Sorting compares the prepared keys and not the visible texts.
    model_->setSortRole(LinkSortRole);
    menu_ = new QMenu(this);
    list_ = NewContactActionList(this, model_, QStringLiteral("ListView2"), QAbstractItemView::SingleSelection, menu_);
    list_->setItemDelegate(new LinkRowDelegate(list_));
    list_->header()->resizeSection(0, 280);
    list_->header()->resizeSection(1, 70);
    list_->header()->resizeSection(2, 120);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &ContactLinksPage::sortByColumn);
    connect(list_, &QTreeView::doubleClicked, this, [this] { openLink(); });

    menu_->addAction(QStringLiteral("新任务"), this, &ContactLinksPage::newTask);
    menu_->addAction(QStringLiteral("新日程"), this, &ContactLinksPage::newScheduleItem);
    menu_->addAction(QStringLiteral("打开"), this, &ContactLinksPage::openLink);
    menu_->addAction(QStringLiteral("删除"), this, &ContactLinksPage::deleteLink);

    newTaskButton_ = new QPushButton(QStringLiteral("新任务"), this);
    newTaskButton_->setObjectName(QStringLiteral("newTaskButton"));
    newScheduleButton_ = new QPushButton(QStringLiteral("新日程"), this);
    newScheduleButton_->setObjectName(QStringLiteral("newScheduleButton"));
    deleteButton_ = new QPushButton(QStringLiteral("删除"), this);
    deleteButton_->setObjectName(QStringLiteral("deleteLinkButton"));
    connect(newTaskButton_, &QPushButton::clicked, this, &ContactLinksPage::newTask);
    connect(newScheduleButton_, &QPushButton::clicked, this, &ContactLinksPage::newScheduleItem);
    connect(deleteButton_, &QPushButton::clicked, this, &ContactLinksPage::deleteLink);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newTaskButton_);
    buttons->addWidget(newScheduleButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);
}

void ContactLinksPage::clear() { model_->removeRows(0, model_->rowCount()); }

// Lower-casing first makes Latin letters sort without regard to case.
QString ContactLinksPage::sortKey(const QString& text)
{
    // The code page 936 bytes as Latin-1 characters keep their byte order,
    // which puts Chinese in pinyin order.
    return QString::fromLatin1(Gbk::encode(text.toLower()));
}

int ContactLinksPage::count() const { return model_->rowCount(); }

// Hides the buttons in the at-once mode; the context menu still offers the same actions. Set the
// mode before load, which depends on it.
void ContactLinksPage::setStoresAtOnce(bool on)
{
    atOnce_ = on;
    newTaskButton_->setVisible(!on);
    newScheduleButton_->setVisible(!on);
    deleteButton_->setVisible(!on);
}

// In the deferred mode this answers true without writing anything, and the link remains unstored.
// In the at-once mode it needs a contact key above 0, and false means that the caller must not
// list the link.
bool ContactLinksPage::storeNewLink(ContactRecordRow& r)
{
    if (!atOnce_) return true;
    const qint64 key = contactKey ? contactKey() : -1;
    if (key <= 0) return false;
    if (!ContactActionStore(Db()).insert(key, r)) {
        // The task or schedule item is saved; the link to it is not.
        MsgBox::warn(window(), QStringLiteral("保存失败！"));
        return false;
    }
    if (r.flag == UserActionTask) {
        // A new link changes the task as well, so its other views are told; schedule items get no
        // such notice.
        ChangeNotices::announce(RecordKind::Task, r.linkid, ChangeKind::Updated);
        Tasks::RefreshTask(int(r.linkid));
    }
    return true;
}

void ContactLinksPage::load(qint64 key)
{
    clear();
    if (atOnce_) {
        // Rows come in the order the store returns them and no column shows a sort arrow. Because
        // descending_ starts as true and a header click flips it, the first click sorts ascending.
        sortColumn_ = 2;
        descending_ = true;
        list_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // A contact without a key yet leaves the list empty.
    if (key <= 0) return;
    for (const ContactRecordRow& r : ContactActionStore(Db()).links(key)) appendLink(r);
}

// The row must already have its three items, which is why appendLink adds the blank row first.
// Text, sort key and record are renewed together, so a later sort sees the edited values.
void ContactLinksPage::showLink(int row, const ContactRecordRow& r)
{
    const QStringList texts = {r.title, r.label, endText(r.endDate)};
    for (int c = 0; c < 3; ++c) {
        QStandardItem* item = model_->item(row, c);
        item->setText(texts[c]);
        item->setData(ContactLinksPage::sortKey(texts[c]), LinkSortRole);
    }
    QStandardItem* first = model_->item(row, 0);
    first->setIcon(linkIcon(r.flag));
    first->setData(QVariant::fromValue(r), LinkRole);
}

void ContactLinksPage::appendLink(const ContactRecordRow& r)
{
    AppendContactActionRow(model_);
    showLink(model_->rowCount() - 1, r);
}

ContactRecordRow ContactLinksPage::linkAt(int row) const
{
    const QStandardItem* item = model_->item(row, 0);
    return item ? item->data(LinkRole).value<ContactRecordRow>() : ContactRecordRow();
}

// Returns the unstored links from top to bottom; applyIds relies on this same order.
QVector<ContactRecordRow> ContactLinksPage::newLinks() const
{
    QVector<ContactRecordRow> out;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const ContactRecordRow l = linkAt(r);
        if (!l.isStored()) out << l;
    }
    return out;
}

// Gives the ids to the unstored rows from top to bottom, so no row may be sorted, added or removed
// since newLinks. With a stored row followed by two new ones, ids 41 and 42 go to the second and
// third row.
void ContactLinksPage::applyIds(const QVector<qint64>& ids)
{
    int next = 0;
    for (int r = 0; r < model_->rowCount() && next < ids.size(); ++r) {
        ContactRecordRow l = linkAt(r);
        if (l.isStored()) continue;
        l.id = ids[next++];
        model_->item(r, 0)->setData(QVariant::fromValue(l), LinkRole);
    }
}

int ContactLinksPage::selectedRow() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows(0);
    if (!rows.isEmpty()) return rows.first().row();
    return -1;
}

void ContactLinksPage::newTask()
{
    // Checked before the editor opens, or the user could save a task that has no contact to be
    // linked to.
    if (atOnce_ && (!contactKey || contactKey() <= 0)) return;
    Tasks::TaskEditorResult result;
    if (!Tasks::RunTaskEditor(window(), 0, {}, &result) || result.id <= 0) return;
    ContactRecordRow r;
    r.flag = UserActionTask;
    r.linkid = result.id;
    r.progress = result.progress;
    r.title = result.subject;
    r.label = result.labels;
    // A finished task shows its completion time, an open one its due day at midnight, and one
    // without a due day no date. Progress 60 and a due day of 5 March give 5 March 00:00.
    if (result.progress >= 100) r.endDate = result.completionTime;
    else if (result.hasDue) r.endDate = QDateTime(result.due, QTime(0, 0));
    // Stored before it is listed, so a failed write leaves no row behind.
    if (atOnce_ && !storeNewLink(r)) return;
    appendLink(r);
    list_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    Q_EMIT countChanged();
}

void ContactLinksPage::newScheduleItem()
{
    if (atOnce_ && (!contactKey || contactKey() <= 0)) return;
    ScheduleEditorResult result;
    // A cancelled editor, or one that returns no id, adds nothing.
    if (!RunScheduleEditor(window(), 0, {}, &result) || result.id <= 0) return;
    ContactRecordRow r;
    r.flag = UserActionSchedule;
    r.linkid = result.id;
    r.progress = result.progress;
    r.title = result.subject;
    r.label = result.labels;
    r.endDate = result.end;
    if (atOnce_ && !storeNewLink(r)) return;
    appendLink(r);
    list_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    Q_EMIT countChanged();
}

void ContactLinksPage::openLink()
{
    const int row = selectedRow();
    if (row < 0) return;
    ContactRecordRow r = linkAt(row);
    if (r.flag == UserActionTask) {
        Tasks::TaskEditorResult result;
        // Cancelling leaves the row as it was.
        if (!Tasks::RunTaskEditor(window(), r.linkid, {}, &result)) return;
        r.progress = result.progress;
        r.title = result.subject;
        r.label = result.labels;
        r.endDate = result.hasDue ? QDateTime(result.due, QTime(0, 0)) : QDateTime();
        if (atOnce_ && contactKey) {
            // The task editor's save writes the task's delegate rows anew: the
            // link is found again, and leaves the list when the contact is no
            // longer a delegate of the task.
            const QVariant id = Db().scalar(QStringLiteral("select max(id) from useraction where flag=1 and useruid=? and linkid=?"),
                                            {contactKey(), r.linkid});
            if (!id.isValid()) {
                model_->removeRow(row);
                Q_EMIT countChanged();
                return;
            }
            // The row must carry the id of the link just found, since later actions on it use this
            // record.
            r.id = id.toLongLong();
        }
        showLink(row, r);
    } else if (r.flag == UserActionSchedule) {
        ScheduleEditorResult result;
        if (!RunScheduleEditor(window(), r.linkid, {}, &result)) return;
        r.progress = result.progress;
        r.title = result.subject;
        r.label = result.labels;
        r.endDate = result.end;
        showLink(row, r);
    }
}

void ContactLinksPage::deleteLink()
{
    const int row = selectedRow();
    if (row < 0) return;
    const ContactRecordRow r = linkAt(row);
    // An unstored link simply leaves the list. A stored one is removed from the database
    // immediately in both modes, and its row goes only after that succeeded; the failure message
    // appears in the at-once mode alone.
    if (r.isStored()) {
        if (!ContactActionStore(Db()).remove(r)) {
            if (atOnce_) MsgBox::warn(window(), QStringLiteral("删除失败！"));
            return;
        }
        if (r.flag == UserActionTask) {
            ChangeNotices::announce(RecordKind::Task, r.linkid, ChangeKind::Updated);
            Tasks::RefreshTask(int(r.linkid));
        }
    }
    model_->removeRow(row);
    Q_EMIT countChanged();
}

void ContactLinksPage::sortByColumn(int column)
{
    sortColumn_ = column;
    // One direction is shared by all columns and flips on every click, even on another column.
    // After an ascending sort by 主题, a click on 标签 sorts descending.
    descending_ = !descending_;
    list_->header()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    model_->sort(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}
