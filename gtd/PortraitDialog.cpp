#include "gtd/PortraitDialog.h"
#include "core/FileRoutines.h"

#include "gtd/PortraitGridDelegate.h"
#include "gtd/PortraitGridModel.h"
#include "gtd/PortraitStore.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QPointer<PortraitDialog>& sharedPortraitPicker()
{
    static QPointer<PortraitDialog> p;
    return p;
}

bool isPortraitPicture(const QFileInfo& fi)
{
    const QString ext = fi.suffix().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("bmp") || ext == QLatin1String("gif");
}
} // namespace

PortraitDialog::PortraitDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("自定义个人形象管理"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    model_ = new PortraitGridModel(this);
    DrawGrid1 = new QTableView(this);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    DrawGrid1->setModel(model_);
    DrawGrid1->setItemDelegate(new PortraitGridDelegate(DrawGrid1));
    DrawGrid1->horizontalHeader()->hide();
    DrawGrid1->verticalHeader()->hide();
    DrawGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DrawGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DrawGrid1->horizontalHeader()->setDefaultSectionSize(PortraitGridModel::CellSize);
    DrawGrid1->verticalHeader()->setDefaultSectionSize(PortraitGridModel::CellSize);
    DrawGrid1->setShowGrid(true);
    DrawGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DrawGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DrawGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DrawGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DrawGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DrawGrid1->setFixedWidth(PortraitGridModel::Columns * (PortraitGridModel::CellSize + 1) + 24);
    connect(DrawGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { selectCell(i.row(), i.column()); });
    connect(DrawGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        selectCell(i.row(), i.column());
        accept();
    });

    Button1 = new QPushButton(QStringLiteral("添加"), this);
    Button2 = new QPushButton(QStringLiteral("删除"), this);
    Button3 = new QPushButton(QStringLiteral("确定"), this);
    Button4 = new QPushButton(QStringLiteral("取消"), this);
    Button3->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &PortraitDialog::addPicture);
    connect(Button2, &QPushButton::clicked, this, &PortraitDialog::deletePicture);
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Button1, Button2}) buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {Button3, Button4}) buttons->addWidget(b);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DrawGrid1);
    layout->addLayout(buttons);
    resize(377, 312);

    listFolder();
}

PortraitDialog* PortraitDialog::shared()
{
    if (!sharedPortraitPicker()) sharedPortraitPicker() = new PortraitDialog;
    return sharedPortraitPicker();
}

void PortraitDialog::releaseShared() { delete sharedPortraitPicker().data(); }

std::function<QString(QWidget*)>& PortraitDialog::openPictureDialog()
{
    static std::function<QString(QWidget*)> open = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            QStringLiteral("图片 (*.jpg *.JPG *.bmp *.BMP *.gif *.GIF)"));
    };
    return open;
}

void PortraitDialog::listFolder()
{
    QStringList paths;
    const QDir dir(PortraitStore::PortraitDir());
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (!fi.fileName().startsWith(QLatin1Char('.')) && isPortraitPicture(fi)) paths << fi.absoluteFilePath();
    model_->setPaths(paths);
}

void PortraitDialog::selectCell(int row, int column)
{
    chosen_.clear();
    selected_ = column + PortraitGridModel::Columns * row;
    if (selected_ >= 0 && selected_ < int(model_->paths().size())) chosen_ = model_->paths().at(selected_);
    DrawGrid1->setCurrentIndex(model_->index(row, column));
}

void PortraitDialog::addPicture()
{
    const QString file = openPictureDialog() ? openPictureDialog()(this) : QString();
    if (file.isEmpty()) return;
    const QFileInfo source(file);
    if (!source.isFile()) return;
    const QString dest = PortraitStore::PortraitDir() + source.fileName();
    // A picture of the folder itself is not added again.
    if (source.absoluteFilePath().toLower() == QFileInfo(dest).absoluteFilePath().toLower()) return;
    ForceFolderOf(PortraitStore::PortraitDir());
    if (QFileInfo::exists(dest)) QFile::remove(dest);
    if (!CopyPrivateFile(source.absoluteFilePath(), dest)) {
        MsgBox::warn(this, QStringLiteral("添加图片失败！"));
        return;
    }
    model_->append(QFileInfo(dest).absoluteFilePath());
}

void PortraitDialog::deletePicture()
{
    if (selected_ < 0 || selected_ >= int(model_->paths().size())) return;
    const QString path = model_->paths().at(selected_);
    if (!MsgBox::ask(this, QStringLiteral("确定要删除图片“") + QFileInfo(path).fileName() + QStringLiteral("”吗？"),
                     QMessageBox::No))
        return;
    model_->removeAt(selected_);
    if (QFileInfo::exists(path)) QFile::remove(path);
}
