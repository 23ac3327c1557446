/*
 * Lets the user pick a template by group and opens an editor from it. Showing the dialog fills the
 * tabs and then the list of the first tab; a click on a tab fills the list again. chooseItem()
 * turns the chosen caption into a file path in templateFile, and useTemplate() or noTemplate()
 * hands that path or an empty one to openEditor(). The editor is kept in opened, which run()
 * returns once the dialog has closed.
 */
#include "documents/TemplateWizard.h"

#include "documents/Documents.h"
#include "documents/TemplateThumbDelegate.h"
#include "platform/ChosenRow.h"
#include "platform/MsgBox.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QVBoxLayout>

TemplateWizard::TemplateWizard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmnewdoc"));
    setWindowTitle(QStringLiteral("选择模板"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(459, 384);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(0);
    items = new QStandardItemModel(this);
    templateList = new QListView(this);
    templateList->setObjectName(QStringLiteral("ListView1"));
    templateList->setViewMode(QListView::IconMode);
    templateList->setMovement(QListView::Static);
    templateList->setResizeMode(QListView::Adjust);
    templateList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    templateList->setSelectionMode(QAbstractItemView::SingleSelection);
    templateList->setSpacing(4);
    templateList->setUniformItemSizes(true);
    delegate_ = new TemplateThumbDelegate(templateList);
    templateList->setItemDelegate(delegate_);
    templateList->setModel(items);
    v->addWidget(templateList, 1);
    groupTabs = new QTabBar(this);
    groupTabs->setObjectName(QStringLiteral("SpTBXTabSet1"));
    groupTabs->setShape(QTabBar::RoundedSouth);
    groupTabs->setExpanding(false);
    groupTabs->setUsesScrollButtons(true);
    v->addWidget(groupTabs);
    v->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    useTemplateButton = new QPushButton(QStringLiteral("使用选中模板"), this);
    useTemplateButton->setObjectName(QStringLiteral("BitBtn3"));
    noTemplateButton = new QPushButton(QStringLiteral("不使用模板"), this);
    noTemplateButton->setObjectName(QStringLiteral("BitBtn1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    for (QPushButton* b : {useTemplateButton, noTemplateButton, cancelButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(useTemplateButton, &QPushButton::clicked, this, [this] { useTemplate(); });
    connect(noTemplateButton, &QPushButton::clicked, this, [this] { noTemplate(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(groupTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on the bar beside the tabs arrives as -1.
        if (index < 0) return;
        // The signal can come before the bar has switched, and loadTemplateList() reads its group
        // from the current tab.
        groupTabs->setCurrentIndex(index);
        templateList->setUpdatesEnabled(false);
        loadTemplateList();
        templateList->setUpdatesEnabled(true);
    });
    connect(templateList, &QListView::clicked, this, &TemplateWizard::chooseItem);
    // A selection made with the keys chooses too; the current item focus
    // gives is chosen with it, so the template that looks chosen is the one
    // 使用选中模板 uses.
    ChooseCurrentRow(templateList);
    connect(templateList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = templateList->selectionModel()->selectedIndexes();
        chooseItem(rows.isEmpty() ? QModelIndex() : rows.first());
    });
    connect(templateList, &QListView::doubleClicked, this, [this](const QModelIndex& i) {
        chooseItem(i);
        // With nothing chosen this only shows the message; the reject() after it closes the wizard
        // in that case too.
        useTemplate();
        reject();
    });
}

QWidget* TemplateWizard::run(QWidget* parent, int docMode)
{
    TemplateWizard wizard(parent);
    // Any value but 1 counts as a reference.
    wizard.docMode = docMode == 1 ? 1 : 0;
    wizard.exec();
    // Null after a cancel. The pointer is read here because the wizard ends with this function.
    return wizard.opened;
}

void TemplateWizard::showEvent(QShowEvent* event)
{
    loadGroupTabs();
    templateFile.clear();
    // Choosing a tab from code sends no tabBarClicked, so the list has to be loaded by hand below.
    groupTabs->setCurrentIndex(0);
    loadTemplateList();
    QDialog::showEvent(event);
}

void TemplateWizard::done(int result)
{
    Q_UNUSED(result);
    // The wizard opens the editor itself: its answer is always 取消.
    QDialog::done(QDialog::Rejected);
}

void TemplateWizard::loadGroupTabs()
{
    while (groupTabs->count() > 0) groupTabs->removeTab(0);
    groupTabs->addTab(QStringLiteral("未分组"));
    // Each group goes in before the last tab, which keeps 未分组 at the end; activeGroup() relies on
    // that place.
    for (const QString& g : store_.groupNames()) groupTabs->insertTab(groupTabs->count() - 1, g);
}

QString TemplateWizard::activeGroup() const
{
    const int i = groupTabs->currentIndex();
    // With two groups the tabs are 0, 1 and 未分组 at 2, so index 2 gives the empty group name, as
    // does a bar without a current tab.
    return i < 0 || i == groupTabs->count() - 1 ? QString() : groupTabs->tabText(i);
}

void TemplateWizard::loadTemplateList()
{
    items->clear();
    // Drops the cached pictures, so thumbnails replaced since the last load are read from disk
    // again.
    delegate_->forget();
    // The old choice belongs to the list just emptied.
    templateFile.clear();
    const QString group = activeGroup();
    for (const QString& f : store_.templateFileNames(group)) {
        // Only the last suffix is cut: "a.b.html" becomes "a.b". chooseItem() finds the file again
        // from this caption and the active group.
        const QString caption = QFileInfo(f).completeBaseName();
        auto* item = new QStandardItem(caption);
        item->setData(store_.wizardThumbnail(group, caption), Qt::UserRole);
        item->setEditable(false);
        items->appendRow(item);
    }
}

void TemplateWizard::chooseItem(const QModelIndex& index)
{
    templateFile = index.isValid() ? store_.wizardFile(activeGroup(), index.data(Qt::DisplayRole).toString()) : QString();
}

void TemplateWizard::openEditor(const QString& startFile)
{
    opened = Documents::NewDocumentFrom(docMode, startFile);
    // Leads to done() and ends the exec() in run(); opened must be set before it.
    reject();
}

void TemplateWizard::useTemplate()
{
    if (templateFile.isEmpty()) {
        MsgBox::show(this, QStringLiteral("未选定模板，请点击“不使用模板”按钮！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    openEditor(templateFile);
}

void TemplateWizard::noTemplate() { openEditor(QString()); }
