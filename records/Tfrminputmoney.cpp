/*
 * Walks a CSV file of account-book records through five pages and writes its rows to the account.
 * next() does the work of leaving a step: step 1 reads the file into file_, step 2 builds mapRows_
 * from the ticked fields, step 3 writes, step 4 shows the result and reloads the records window.
 * mapRows_ is the working list and itemModel_ its picture, drawn row by row by showItemRow(). A
 * step whose check fails keeps its page, and once the rows are written back() no longer leads to
 * the writing step.
 */
#include "records/Tfrminputmoney.h"

#include "core/TCustomerData.h"
#include "exchange/Exchange.h"
#include "platform/MsgBox.h"
#include "records/TfrmMoney.h"
#include "records/Tfrmsetxm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

std::function<QString(QWidget*)> Tfrminputmoney::chooseFile = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择文件..."), QString(), QStringLiteral("逗号分割文件 (*.csv)"));
};

// Pages are added in step order, because next() and back() go by their numbers. body is pointed at
// the layout of each new page in turn.
Tfrminputmoney::Tfrminputmoney(QWidget* parent)
    : ImportWizardDialog(parent, QStringLiteral("frminputmoney"), QStringLiteral("导入 CSV 文件"), 5, chooseFile)
{
    QVBoxLayout* body = nullptr;
    columns = addMappingPage(QStringLiteral("第 2 步：字段映射"), QStringLiteral("墨舟中的字段"), &body);
    columns->setMapping(MoneyCsv::targets());
    body->addWidget(new QLabel(QStringLiteral(" 若无对应映射，建议先在墨舟内创建对应收支项目，否则，将无法导入。"), this));

    body = addPage(QStringLiteral("第 3 步：项目映射"));
    body->addWidget(new QLabel(QStringLiteral("项目映射列表："), this));
    itemModel_ = new QStandardItemModel(0, 3, this);
    itemModel_->setHorizontalHeaderLabels({QStringLiteral("源项目"), QStringLiteral("目的项目"), QStringLiteral("类型")});
    itemView = new QTreeView(this);
    itemView->setObjectName(QStringLiteral("itemView"));
    itemView->setModel(itemModel_);
    itemView->setRootIsDecorated(false);
    // Cells are not edited in place, which leaves the double-click to mapItem().
    itemView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemView->header()->resizeSection(0, 150);
    itemView->header()->resizeSection(1, 80);
    body->addWidget(itemView, 1);
    connect(itemView, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { mapItem(i.row()); });

    body = addPage(QStringLiteral("第 4 步：写入数据"));
    body->addWidget(new QLabel(QStringLiteral("进度："), this));
    progress = new QProgressBar(this);
    body->addWidget(progress);
    body->addStretch(1);

    body = addPage(QStringLiteral("第 5 步：导入完成"));
    body->addWidget(new QLabel(QStringLiteral("导入完成！"), this));
    doneLabel = new QLabel(this);
    doneLabel->setObjectName(QStringLiteral("doneLabel"));
    body->addWidget(doneLabel);
    body->addStretch(1);
    addButtons();
}

bool Tfrminputmoney::readFile()
{
    const QString name = fileEdit->text().trimmed();
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        MsgBox::show(this, QStringLiteral("选择文件不存在！"), QMessageBox::Question, QMessageBox::Ok);
        return false;
    }
    const std::optional<MoneyCsv::ImportFile> f = MoneyCsv::read(name);
    if (!f) {
        MsgBox::warn(this, QStringLiteral("文件无法读取！"));
        return false;
    }
    // Replaced only after a good read, so a file that fails leaves the earlier header and rows as
    // they were.
    file_ = *f;
    columns->setSources(file_.header);
    columns->mapByCaption();
    return true;
}

// Draws mapRows_[row], replacing the cells of a row the model already has and appending otherwise.
// Appending lands on the right row only when rows come in ascending order, as next() sends them:
// in an emptied model row 0 meets a count of 0 and is appended, then row 1 meets a count of 1. The
// model owns the items and deletes the ones it replaces.
void Tfrminputmoney::showItemRow(int row)
{
    const TMoneyMapRow& m = mapRows_[row];
    auto* source = new QStandardItem(m.SourceItem);
    // The prompt is display text only; mapRows_ keeps the empty TargetItem.
    auto* target = new QStandardItem(m.TargetItem.isEmpty() ? QStringLiteral("双击映射") : m.TargetItem);
    if (!m.Found) target->setForeground(Qt::red);
    auto* type = new QStandardItem(m.ItemType == 0 ? QStringLiteral("收入") : m.ItemType == 1 ? QStringLiteral("支出") : QString());
    if (row < itemModel_->rowCount()) {
        itemModel_->setItem(row, 0, source);
        itemModel_->setItem(row, 1, target);
        itemModel_->setItem(row, 2, type);
    } else
        itemModel_->appendRow({source, target, type});
}

void Tfrminputmoney::mapItem(int row)
{
    // An invalid index carries row -1, and mapItem() is public, so both ends are checked.
    if (row < 0 || row >= mapRows_.size()) return;
    Tfrmsetxm dialog(this);
    dialog.SetSourceItem(mapRows_[row].TargetItem, mapRows_[row].ItemType);
    if (dialog.exec() != QDialog::Accepted) return;
    mapRows_[row].TargetItem = dialog.chosenItem();
    mapRows_[row].ItemType = dialog.chosenType();
    showItemRow(row);
}

void Tfrminputmoney::next()
{
    switch (step()) {
    case 1:
        if (readFile()) showStep(2);
        return;
    case 2: {
        const QStringList targets = columns->tickedTargets();
        const int itemColumn = int(targets.indexOf(QStringLiteral("xmname")));
        if (itemColumn < 0) {
            MsgBox::show(this, QStringLiteral("请先映射项目关键字段"), QMessageBox::Information, QMessageBox::Ok);
            return;
        }
        // The list is built afresh each time step 2 is left, so targets picked by double-click are
        // lost after going back to the fields.
        mapRows_ = MoneyCsv::mapRows(Db(), file_.rows, itemColumn);
        // Emptied first so that showItemRow() appends; otherwise the rows of a longer earlier list
        // would stay below the new ones.
        itemModel_->removeRows(0, itemModel_->rowCount());
        for (int i = 0; i < mapRows_.size(); ++i) showItemRow(i);
        showStep(3);
        return;
    }
    case 3: {
        // The page comes up before the writing starts, so the bar is on it while the callback
        // moves it.
        showStep(4);
        // The range needs the row count, so it is set before the rows are cleared: 250 rows give 0
        // to 249, and qMax keeps an empty file from giving -1.
        progress->setRange(0, qMax(0, int(file_.rows.size()) - 1));
        written_ = MoneyCsv::write(Db(), file_.rows, columns->tickedTargets(), mapRows_, [this](int done) {
            progress->setValue(done);
            return true;
        });
        writtenOnce_ = true;
        file_.rows.clear();
        doneLabel->setText(QStringLiteral("共导入 %1 条任务记录").arg(written_));
        // Once the rows are written there is no way back to write them again.
        backButton->setEnabled(false);
        return;
    }
    case 4:
        showStep(5);
        if (TfrmMoney* w = TfrmMoney::instance()) w->LoadRecords();
        return;
    default: accept();
    }
}

void Tfrminputmoney::back()
{
    // After the writing, step 5 can still go back to step 4 but no further, so next() cannot run
    // step 3 a second time.
    if (step() > 1 && !(step() == 4 && writtenOnce_)) showStep(step() - 1);
}
