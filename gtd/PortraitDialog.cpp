/*
 * Shows the pictures of the portrait folder in a grid and lets the user choose, add or delete one.
 * The constructor fills the grid model from the folder; after that, adding and deleting change the
 * file on disk and the model side by side, without reading the folder again. A click turns a cell
 * into an index into the model's path list, and both the chosen path and the deletion depend on
 * that index. One dialog can be shared through a guarded static pointer, and the file chooser is a
 * replaceable function.
 */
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
// The QPointer turns null when the dialog is destroyed by whatever route, so the next shared()
// builds a new one instead of returning a dangling pointer.
QPointer<PortraitDialog>& sharedPortraitPicker()
{
    static QPointer<PortraitDialog> p;
    return p;
}

// Only the part after the last dot counts, in any case: "me.old.JPG" passes as jpg, while
// "me.jpeg" and "me.png" are refused.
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
    pictureGrid = new QTableView(this);
    pictureGrid->setObjectName(QStringLiteral("DrawGrid1"));
    pictureGrid->setModel(model_);
    pictureGrid->setItemDelegate(new PortraitGridDelegate(pictureGrid));
    pictureGrid->horizontalHeader()->hide();
    pictureGrid->verticalHeader()->hide();
    pictureGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pictureGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pictureGrid->horizontalHeader()->setDefaultSectionSize(PortraitGridModel::CellSize);
    pictureGrid->verticalHeader()->setDefaultSectionSize(PortraitGridModel::CellSize);
    pictureGrid->setShowGrid(true);
    pictureGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    pictureGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    pictureGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pictureGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pictureGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The horizontal scroll bar is off, so the width has to hold all columns; the extra pixel per
    // column is for the grid line.
    pictureGrid->setFixedWidth(PortraitGridModel::Columns * (PortraitGridModel::CellSize + 1) + 24);
    connect(pictureGrid, &QTableView::clicked, this, [this](const QModelIndex& i) { selectCell(i.row(), i.column()); });
    // The cell is selected before accept() so that the chosen path belongs to the double-clicked
    // cell when the dialog closes.
    connect(pictureGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        selectCell(i.row(), i.column());
        accept();
    });

    addButton = new QPushButton(QStringLiteral("添加"), this);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setDefault(true);
    connect(addButton, &QPushButton::clicked, this, &PortraitDialog::addPicture);
    connect(deleteButton, &QPushButton::clicked, this, &PortraitDialog::deletePicture);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {addButton, deleteButton}) buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {okButton, cancelButton}) buttons->addWidget(b);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pictureGrid);
    layout->addLayout(buttons);
    resize(377, 312);

    listFolder();
}

PortraitDialog* PortraitDialog::shared()
{
    if (!sharedPortraitPicker()) sharedPortraitPicker() = new PortraitDialog;
    return sharedPortraitPicker();
}

// The shared dialog has no parent to delete it, so it lives until this call; deleting a null
// pointer does nothing if it was never made.
void PortraitDialog::releaseShared() { delete sharedPortraitPicker().data(); }

// Returns a reference, so a caller can assign another chooser; an empty function counts as
// cancelled in addPicture().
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
    const QDir dir(PortraitStore::portraitDir());
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (!fi.fileName().startsWith(QLatin1Char('.')) && isPortraitPicture(fi)) paths << fi.absoluteFilePath();
    model_->setPaths(paths);
}

void PortraitDialog::selectCell(int row, int column)
{
    // Cleared first, so a cell past the last picture leaves no choice. The index runs row by row:
    // row 2, column 1 is twice Columns plus 1.
    chosen_.clear();
    selected_ = column + PortraitGridModel::Columns * row;
    if (selected_ >= 0 && selected_ < int(model_->paths().size())) chosen_ = model_->paths().at(selected_);
    pictureGrid->setCurrentIndex(model_->index(row, column));
}

void PortraitDialog::addPicture()
{
    const QString file = openPictureDialog() ? openPictureDialog()(this) : QString();
    if (file.isEmpty()) return;
    const QFileInfo source(file);
    if (!source.isFile()) return;
    // The folder and file name are joined without a separator, so portraitDir() has to end with
    // one.
    const QString dest = PortraitStore::portraitDir() + source.fileName();
    // A picture of the folder itself is not added again.
    if (source.absoluteFilePath().toLower() == QFileInfo(dest).absoluteFilePath().toLower()) return;
    ForceFolderOf(PortraitStore::portraitDir());
    // A picture of the same name is replaced without asking. The comparison above must come first,
    // or choosing a file from the folder would delete the source before it is copied.
    if (QFileInfo::exists(dest)) QFile::remove(dest);
    if (!CopyPrivateFile(source.absoluteFilePath(), dest)) {
        MsgBox::warn(this, QStringLiteral("添加图片失败！"));
        return;
    }
    model_->append(QFileInfo(dest).absoluteFilePath());
}

void PortraitDialog::deletePicture()
{
    // Covers both no selection and an empty cell, whose index lies at or beyond the number of
    // paths.
    if (selected_ < 0 || selected_ >= int(model_->paths().size())) return;
    // Copied before removeAt(), after which the same index would mean the following picture or
    // none.
    const QString path = model_->paths().at(selected_);
    if (!MsgBox::ask(this, QStringLiteral("确定要删除图片“") + QFileInfo(path).fileName() + QStringLiteral("”吗？"),
                     QMessageBox::No))
        return;
    model_->removeAt(selected_);
    if (QFileInfo::exists(path)) QFile::remove(path);
}
