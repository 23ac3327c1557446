#include "documents/TemplateWizard.h"

#include "documents/Documents.h"
#include "documents/TemplateThumbDelegate.h"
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
    ListView1 = new QListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setMovement(QListView::Static);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSpacing(4);
    ListView1->setUniformItemSizes(true);
    delegate_ = new TemplateThumbDelegate(ListView1);
    ListView1->setItemDelegate(delegate_);
    ListView1->setModel(items);
    v->addWidget(ListView1, 1);
    SpTBXTabSet1 = new QTabBar(this);
    SpTBXTabSet1->setObjectName(QStringLiteral("SpTBXTabSet1"));
    SpTBXTabSet1->setShape(QTabBar::RoundedSouth);
    SpTBXTabSet1->setExpanding(false);
    SpTBXTabSet1->setUsesScrollButtons(true);
    v->addWidget(SpTBXTabSet1);
    v->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("使用选中模板"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn1 = new QPushButton(QStringLiteral("不使用模板"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { UseTemplate(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { NoTemplate(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpTBXTabSet1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0) return;
        SpTBXTabSet1->setCurrentIndex(index);
        ListView1->setUpdatesEnabled(false);
        LoadTemplateList();
        ListView1->setUpdatesEnabled(true);
    });
    connect(ListView1, &QListView::clicked, this, &TemplateWizard::ChooseItem);
    // A selection made with the keys chooses too; a current item without a
    // selection (as focus gives one) does not.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = ListView1->selectionModel()->selectedIndexes();
        ChooseItem(rows.isEmpty() ? QModelIndex() : rows.first());
    });
    connect(ListView1, &QListView::doubleClicked, this, [this](const QModelIndex& i) {
        ChooseItem(i);
        UseTemplate();
        reject();
    });
}

QWidget* TemplateWizard::Run(QWidget* parent, int docMode)
{
    TemplateWizard wizard(parent);
    wizard.DocMode = docMode == 1 ? 1 : 0;
    wizard.exec();
    return wizard.Opened;
}

void TemplateWizard::showEvent(QShowEvent* event)
{
    LoadGroupTabs();
    TemplateFile.clear();
    SpTBXTabSet1->setCurrentIndex(0);
    LoadTemplateList();
    QDialog::showEvent(event);
}

void TemplateWizard::done(int result)
{
    Q_UNUSED(result);
    // The wizard opens the editor itself: its answer is always 取消.
    QDialog::done(QDialog::Rejected);
}

void TemplateWizard::LoadGroupTabs()
{
    while (SpTBXTabSet1->count() > 0) SpTBXTabSet1->removeTab(0);
    SpTBXTabSet1->addTab(QStringLiteral("未分组"));
    for (const QString& g : store_.GroupNames()) SpTBXTabSet1->insertTab(SpTBXTabSet1->count() - 1, g);
}

QString TemplateWizard::activeGroup() const
{
    const int i = SpTBXTabSet1->currentIndex();
    return i < 0 || i == SpTBXTabSet1->count() - 1 ? QString() : SpTBXTabSet1->tabText(i);
}

void TemplateWizard::LoadTemplateList()
{
    items->clear();
    delegate_->forget();
    TemplateFile.clear();
    const QString group = activeGroup();
    for (const QString& f : store_.TemplateFileNames(group)) {
        const QString caption = QFileInfo(f).completeBaseName();
        auto* item = new QStandardItem(caption);
        item->setData(store_.WizardThumbnail(group, caption), Qt::UserRole);
        item->setEditable(false);
        items->appendRow(item);
    }
}

void TemplateWizard::ChooseItem(const QModelIndex& index)
{
    TemplateFile = index.isValid() ? store_.WizardFile(activeGroup(), index.data(Qt::DisplayRole).toString()) : QString();
}

void TemplateWizard::openEditor(const QString& startFile)
{
    Opened = Documents::NewDocumentFrom(DocMode, startFile);
    reject();
}

void TemplateWizard::UseTemplate()
{
    if (TemplateFile.isEmpty()) {
        MsgBox::show(this, QStringLiteral("未选定模板，请点击“不使用模板”按钮！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    openEditor(TemplateFile);
}

void TemplateWizard::NoTemplate() { openEditor(QString()); }
