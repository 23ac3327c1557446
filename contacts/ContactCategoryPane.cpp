/*
 * Lets the user choose which contacts to list, by category or by search, and hands the choice on
 * as SQL text with bound values; it runs no list query itself. showView gets the entries from a
 * ContactCategoryStore and puts each one's condition and parameters on its tree item, while a
 * label item keeps just the name. The handlers for a chosen item read this back, pass it through
 * listSql and emit listRequested. runSearch ends in the same signal, except that a search of all
 * fields leaves through its own. Page and button order must follow the enums in the header.
 */
#include "contacts/ContactCategoryPane.h"

#include "contacts/ContactCategoryStore.h"
#include "contacts/ContactIcons.h"
#include "contacts/ContactListRow.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "core/ProgramSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data kept on column 0 of the items. The where text and its params belong together: the params
// must stay in the order of the question marks.
constexpr int kCategoryWhereRole = Qt::UserRole + 1;
constexpr int kCategoryParamsRole = Qt::UserRole + 2;
constexpr int kCategoryValueRole = Qt::UserRole + 3;
constexpr int kCategoryStarsRole = Qt::UserRole + 4;
constexpr int kCategoryListsRole = Qt::UserRole + 5;

// The five level entries drawn by the program: from 20 pixels left of the
// text to the right edge less 2 the background is cleared, one to five
// stars sit at its left, centred, and the caption follows them.
class ContactStarEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An item without this role reads as 0 and is drawn the normal way, as the root and the
        // 应多联系 entry are.
        const int stars = index.data(kCategoryStarsRole).toInt();
        if (stars <= 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        p->save();
        const QRect area(option.rect.left(), option.rect.top(), option.rect.width() - 2, option.rect.height());
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(area, selected ? option.palette.color(QPalette::Highlight) : option.palette.color(QPalette::Base));
        // The star fits the row with 2 pixels to spare above and below, but is never under 8: a
        // row 20 high gives 16.
        const int size = std::max(8, area.height() - 4);
        QPolygonF star;
        // Ten corners, 36 degrees apart and starting at the top, alternate between the outer and
        // the inner radius. For size 16 these are 8 and about 3.5.
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0) ? size / 2.0 : size / 4.6;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(r * std::cos(a), r * std::sin(a));
        }
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QColor(0xC8, 0x96, 0x00));
        p->setBrush(QColor(0xF7, 0xBE, 0x13));
        int x = area.left() + 2;
        // Each star takes size + 1 pixels: with size 16, three stars move x from 2 to 53 past the
        // left edge, and the caption starts at 56.
        for (int i = 0; i < stars; ++i) {
            p->drawPolygon(star.translated(x + size / 2.0, area.center().y() + 0.5));
            x += size + 1;
        }
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(x + 3, area.top(), area.right() - x - 3, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
        p->restore();
    }
};

QTreeWidget* makePaneCategoryTree(QWidget* parent, const QString& name)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(false);
    // The user can't open or close branches, so the code that fills a tree must expand it.
    t->setItemsExpandable(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

QTreeWidgetItem* addCategoryItem(QTreeWidgetItem* parent, const ContactCategoryEntry& e)
{
    auto* item = new QTreeWidgetItem(parent, {e.caption});
    item->setIcon(0, ContactIcons::icon(ContactIconGroup));
    item->setData(0, kCategoryWhereRole, e.where);
    item->setData(0, kCategoryParamsRole, e.params);
    item->setData(0, kCategoryValueRole, e.value);
    return item;
}

} // namespace

ContactCategoryPane::ContactCategoryPane(QWidget* groupTree, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel3"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    modeTabs_ = new QTabWidget(this);
    modeTabs_->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(modeTabs_);
    buildViewPage(groupTree);
    buildSearchPage();
}

// The widgets join the stack in the order of enum Page (group, category, star, label), since
// showView selects them by that number. addWidget makes the stack the parent of groupTree.
void ContactCategoryPane::buildViewPage(QWidget* groupTree)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    categoryStack_ = new QStackedWidget(page);
    categoryStack_->setObjectName(QStringLiteral("PageControl3"));
    categoryStack_->addWidget(groupTree);

    categoryTree_ = makePaneCategoryTree(categoryStack_, QStringLiteral("TreeView2"));
    // A mouse click on a new item fires both signals: first the current item changes, giving a
    // list by name, then the click asks again with the kzfield1 order. Moving by keyboard fires
    // only the first, so it keeps the name order.
    connect(categoryTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { categoryChosen(item, false); });
    connect(categoryTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { categoryChosen(item, true); });
    categoryStack_->addWidget(categoryTree_);

    starTree_ = makePaneCategoryTree(categoryStack_, QStringLiteral("TreeView3"));
    starTree_->setItemDelegate(new ContactStarEntryDelegate(starTree_));
    connect(starTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { starChosen(item); });
    connect(starTree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { starChosen(item); });
    categoryStack_->addWidget(starTree_);

    labelList_ = new QTreeWidget(categoryStack_);
    labelList_->setObjectName(QStringLiteral("ListView6"));
    labelList_->setRootIsDecorated(false);
    labelList_->setColumnCount(2);
    labelList_->setHeaderLabels({QStringLiteral("标签"), QString()});
    labelList_->header()->setStretchLastSection(false);
    labelList_->header()->resizeSection(0, 120);
    labelList_->header()->resizeSection(1, 30);
    labelList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(labelList_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { labelChosen(item); });
    connect(labelList_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { labelChosen(item); });
    categoryStack_->addWidget(labelList_);
    v->addWidget(categoryStack_, 1);

    const char* captions[] = {"分组", "标签", "单位", "职务", "星级", "位置", "联系记录"};
    // i is both the button's place and its View value, so the captions must keep the order of enum
    // View.
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), page);
        b->setObjectName(QStringLiteral("categoryButton%1").arg(i));
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [this, i] { showView(View(i)); });
        v->addWidget(b);
        buttons_[i] = b;
    }
    modeTabs_->addTab(page, QStringLiteral("查看"));
}

void ContactCategoryPane::buildSearchPage()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("输入搜索内容："), page), 0, 0, 1, 2);
    searchEdit_ = new QLineEdit(page);
    searchEdit_->setObjectName(QStringLiteral("Edit1"));
    connect(searchEdit_, &QLineEdit::returnPressed, this, &ContactCategoryPane::runSearch);
    g->addWidget(searchEdit_, 1, 0, 1, 2);
    choices_ = new QButtonGroup(page);
    const QStringList names = ContactCategoryStore::searchChoices();
    int row = 2;
    // The index becomes the button id, which runSearch and searchColumns take as the choice, so
    // the order of searchChoices() carries meaning.
    for (int i = 0; i < names.size(); ++i) {
        auto* r = new QRadioButton(names[i], page);
        r->setObjectName(QStringLiteral("searchChoice%1").arg(i));
        choices_->addButton(r, i);
        if (i + 1 < names.size()) {
            g->addWidget(r, row++, 0, 1, 2);
        } else {
            // The unlabelled last choice with its field list.
            fieldBox_ = new QComboBox(page);
            fieldBox_->setObjectName(QStringLiteral("ComboBox1"));
            // The pane keeps its narrow width whatever the captions.
            fieldBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            fieldBox_->setMinimumContentsLength(4);
            fieldBox_->addItem(QStringLiteral("指定字段"));
            // The caption is shown and the column name travels as item data. The heading entry at
            // index 0 has no data.
            for (const auto& f : Settings().userFieldCaptions) fieldBox_->addItem(f.second, f.first);
            fieldBox_->setCurrentIndex(0);
            g->addWidget(r, row, 0);
            g->addWidget(fieldBox_, row++, 1);
        }
    }
    // One choice is checked from the start and the group is exclusive, so checkedId() in runSearch
    // finds a button.
    choices_->button(0)->setChecked(true);
    searchButton_ = new QPushButton(QStringLiteral("搜索"), page);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    connect(searchButton_, &QPushButton::clicked, this, &ContactCategoryPane::runSearch);
    g->addWidget(searchButton_, row++, 0, 1, 2);
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    modeTabs_->addTab(page, QStringLiteral("搜索"));
}

QAbstractButton* ContactCategoryPane::viewButton(View view) const { return buttons_[view]; }

void ContactCategoryPane::fillCategoryTree(const QString& root, const QVector<ContactCategoryEntry>& entries)
{
    // clear() would otherwise report a change of the current item and reach categoryChosen while
    // the tree is being rebuilt.
    QSignalBlocker block(categoryTree_);
    categoryTree_->clear();
    auto* top = new QTreeWidgetItem(categoryTree_, {root});
    top->setIcon(0, ContactIcons::icon(ContactIconRoot));
    for (const ContactCategoryEntry& e : entries) {
        QTreeWidgetItem* item = addCategoryItem(top, e);
        for (const ContactCategoryEntry& c : e.children) addCategoryItem(item, c);
    }
    categoryTree_->expandAll();
}

void ContactCategoryPane::showView(View view)
{
    ContactCategoryStore store(Db());
    switch (view) {
    case Groups:
        categoryStack_->setCurrentIndex(GroupPage);
        return;
    case Labels:
        // The page must be switched first: refreshLabels returns at once while another page is on
        // display.
        categoryStack_->setCurrentIndex(LabelPage);
        refreshLabels();
        return;
    case Companies:
        fillCategoryTree(QStringLiteral("单位"), store.companies());
        break;
    case Positions:
        fillCategoryTree(QStringLiteral("职务"), store.positions());
        break;
    case Places:
        fillCategoryTree(QStringLiteral("位置"), store.places());
        break;
    case Records: {
        fillCategoryTree(QStringLiteral("联系记录"), store.recency(Clock::today()));
        QTreeWidgetItem* top = categoryTree_->topLevelItem(0);
        for (int i = 0; top && i < top->childCount(); ++i) {
            top->child(i)->setForeground(0, QColor(31, 58, 135));
            top->child(i)->setData(0, kCategoryListsRole, true);
        }
        categoryTree_->scrollToTop();
        break;
    }
    case Stars: {
        QSignalBlocker block(starTree_);
        starTree_->clear();
        auto* top = new QTreeWidgetItem(starTree_, {QStringLiteral("星级")});
        top->setIcon(0, ContactIcons::icon(ContactIconRoot));
        const QVector<ContactCategoryEntry> entries = store.stars();
        // The first five entries stand for levels 0 to 4 and get one to five stars: level 0 shows
        // one, level 4 five. The sixth, a sum over levels, gets no stars.
        for (int i = 0; i < entries.size(); ++i) {
            QTreeWidgetItem* item = addCategoryItem(top, entries[i]);
            if (i < 5) item->setData(0, kCategoryStarsRole, i + 1);
        }
        starTree_->expandAll();
        categoryStack_->setCurrentIndex(StarPage);
        // Returns here because the line after the switch would show the category page instead.
        return;
    }
    }
    categoryStack_->setCurrentIndex(CategoryPage);
}

void ContactCategoryPane::refreshLabels()
{
    if (categoryStack_->currentIndex() != LabelPage) return;
    // Read from the ini file at every refresh, so a changed sort order shows without a restart; by
    // count when the key is absent.
    const bool byCount =
        IniFile(ConfigIniPath()).readBool(QStringLiteral("UForm"), QStringLiteral("ISAllPX"), true);
    QSignalBlocker block(labelList_);
    labelList_->clear();
    for (const ContactLabelEntry& l : ContactCategoryStore(Db()).labels(byCount)) {
        auto* item = new QTreeWidgetItem(labelList_, {l.name, QString::number(l.count)});
        item->setIcon(0, ContactIcons::icon(ContactIconGroup));
        item->setData(0, kCategoryValueRole, l.name);
        item->setData(1, Qt::UserRole, l.indexnum);
    }
}

// Called for a change of the current item (byClick false) and for a click (true). The root's text
// tells which view filled the tree, so the caption given in showView and the one compared here
// must stay the same.
void ContactCategoryPane::categoryChosen(QTreeWidgetItem* item, bool byClick)
{
    if (!item || !item->parent()) return; // the root
    const QString root = categoryTree_->topLevelItem(0) ? categoryTree_->topLevelItem(0)->text(0) : QString();
    const QString where = item->data(0, kCategoryWhereRole).toString();
    const QVariantList params = item->data(0, kCategoryParamsRole).toList();
    // listSql adds no condition for an empty where and would list every contact; the text 0 is
    // false for each row instead. The params are dropped with it, as no question mark is left to
    // take them.
    if (root == QStringLiteral("联系记录")) {
        // An entry of the first level lists nobody.
        Q_EMIT listRequested(ContactCategoryStore::listSql(where.isEmpty() ? QStringLiteral("0") : where, QString()),
                             where.isEmpty() ? QVariantList() : params);
        return;
    }
    if (where.isEmpty()) return;
    Q_EMIT listRequested(ContactCategoryStore::listSql(where, byClick ? QStringLiteral("kzfield1")
                                                                     : QStringLiteral("uname collate GBK")),
                         params);
}

void ContactCategoryPane::starChosen(QTreeWidgetItem* item)
{
    if (!item || !item->parent()) return;
    Q_EMIT listRequested(ContactCategoryStore::listSql(item->data(0, kCategoryWhereRole).toString(), QStringLiteral("kzfield1")),
                         item->data(0, kCategoryParamsRole).toList());
}

// Only the label's name is stored on the item, so the condition and its parameter are made here.
void ContactCategoryPane::labelChosen(QTreeWidgetItem* item)
{
    if (!item) return;
    QVariantList params;
    const QString where = ContactCategoryStore::labelWhere(item->data(0, kCategoryValueRole).toString(), params);
    Q_EMIT listRequested(ContactCategoryStore::listSql(where, QStringLiteral("kzfield1")), params);
}

// Choice 7 (所有) only hands the text on. Choices 0 to 6 leave column empty, as searchColumns uses
// it for choice 8 alone.
void ContactCategoryPane::runSearch()
{
    const int choice = choices_->checkedId();
    const QString text = searchEdit_->text().trimmed();
    if (choice == 7) {
        Q_EMIT allFieldsSearchRequested(text);
        return;
    }
    QString column;
    if (choice == 8) {
        // 指定字段 itself searches nothing.
        if (fieldBox_->currentIndex() <= 0) return;
        column = fieldBox_->currentData().toString();
    }
    ContactCategoryStore store(Db());
    QVariantList params;
    const QString sql = store.searchSql(store.searchColumns(choice, column), text, params);
    // An empty statement means there is no column to search, so no request goes out.
    if (!sql.isEmpty()) Q_EMIT listRequested(sql, params);
}
