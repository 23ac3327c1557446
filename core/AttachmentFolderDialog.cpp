/*
 * Shows the attachments folder as a tree and hands back the chosen sub-folder as a relative path
 * such as "a/b/". The constructor loads the whole tree at once; each node keeps its full path in
 * Qt::UserRole and its bare name as text. A new folder is made on disk first and then mirrored in
 * the tree, and it stays there even if the dialog is cancelled. OK turns the selected node into
 * the result that choose passes on.
 */
#include "core/AttachmentFolderDialog.h"

#include "core/AccountState.h"
#include "core/Attachments.h"
#include "core/FileRoutines.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

bool askNameWithInputBox(QWidget* parent, QString& name)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("新建文件夹"), QStringLiteral("请输入文件夹名称："),
                                               QLineEdit::Normal, QStringLiteral("新建文件夹"), &ok);
    if (ok) name = text;
    return ok;
}

// Adds the sub-folders of folder below parent, recursively, in name order.
// Each node joins the tree before its own children do, so every node has
// its place in the model. Names that begin with "." and links are skipped.
void addFolders(QStandardItem* parent, const QString& folder, const QIcon& icon)
{
    const auto dirs = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : dirs) {
        // Following a link could lead back to a folder further up, and the recursion would not
        // end.
        if (fi.fileName().startsWith(QLatin1Char('.')) || fi.isSymLink()) continue;
        auto* node = new QStandardItem(icon, fi.fileName());
        node->setEditable(false);
        node->setData(fi.absoluteFilePath(), Qt::UserRole);
        parent->appendRow(node);
        addFolders(node, fi.absoluteFilePath(), icon);
    }
}

} // namespace

// Held in a replaceable function so the name can come from elsewhere than an input box. When it is
// empty or returns false, btnNewFolderClick does nothing.
std::function<bool(QWidget*, QString&)> AttachmentFolderDialog::askFolderName = askNameWithInputBox;

AttachmentFolderDialog::AttachmentFolderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmselpant"));
    setWindowTitle(QStringLiteral("附件文件夹"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* label = new QLabel(QStringLiteral("请选择或创建附近文件夹："), this);
    model_ = new QStandardItemModel(this);
    folderTree = new QTreeView(this);
    folderTree->setObjectName(QStringLiteral("TreeView1"));
    folderTree->setModel(model_);
    folderTree->setHeaderHidden(true);
    folderTree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    const QString dir = AttachmentStore::attachmentFolder();
    // Done before the tree is read. If the folder cannot be made, addFolders finds nothing and the
    // root stands alone.
    ForceFolderOf(WithBackslash(dir));
    const QIcon folderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    // The root shows a caption, not a folder name, so relativeOf has to stop before it.
    root_ = new QStandardItem(folderIcon, Account().attachDirCaption);
    root_->setEditable(false);
    root_->setData(dir, Qt::UserRole);
    model_->appendRow(root_);
    addFolders(root_, dir, folderIcon);
    folderTree->expandAll();
    folderTree->scrollToTop();

    auto* create = new QPushButton(QStringLiteral("新建文件夹"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(create, &QPushButton::clicked, this, &AttachmentFolderDialog::btnNewFolderClick);
    connect(ok, &QPushButton::clicked, this, &AttachmentFolderDialog::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(folderTree, 1);
    layout->addLayout(buttons);
    resize(320, 360);
}

QStandardItem* AttachmentFolderDialog::selectedNode() const
{
    const QModelIndexList sel = folderTree->selectionModel()->selectedIndexes();
    return sel.isEmpty() ? nullptr : model_->itemFromIndex(sel.first());
}

// Climbs from the node towards the root and puts each name in front: b below a gives "a/b/". The
// root itself and a null node give an empty text.
QString AttachmentFolderDialog::relativeOf(const QStandardItem* node) const
{
    QStringList parts;
    for (const QStandardItem* n = node; n && n != root_; n = n->parent()) parts.prepend(n->text());
    QString out;
    for (const QString& p : std::as_const(parts)) out += p + QLatin1Char('/');
    return out;
}

// Goes down one level per part and stops at the first name that has no node, so "a/x/" selects a
// when x is missing. Backslashes are accepted as separators too.
void AttachmentFolderDialog::selectSubFolder(const QString& sub)
{
    QStandardItem* node = root_;
    for (const QString& part : QString(sub).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QStandardItem* next = nullptr;
        for (int i = 0; i < node->rowCount() && !next; ++i)
            if (node->child(i)->text() == part) next = node->child(i);
        if (!next) break;
        node = next;
    }
    folderTree->setCurrentIndex(node->index());
}

void AttachmentFolderDialog::btnNewFolderClick()
{
    QString name;
    if (!askFolderName || !askFolderName(this, name)) return;
    name = name.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString& p : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // One refused part drops the whole input, before anything is made on disk. The split
        // already skips empty parts between slashes; a part of blanks only is caught here.
        const QString t = p.trimmed();
        // A name never leads out of the attachments folder.
        if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String("..")) return;
        parts << t;
    }
    if (parts.isEmpty()) return;
    QStandardItem* parent = selectedNode();
    if (!parent) parent = root_;
    const QString base = parent->data(Qt::UserRole).toString();
    const QString full = WithBackslash(base) + parts.join(QLatin1Char('/'));
    // A name already taken, by a folder or by a file, leaves disk and tree as they are.
    if (QFileInfo::exists(full)) return;
    if (!ForceFolderOf(WithBackslash(full))) return;
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    QStandardItem* node = parent;
    QString path = WithBackslash(base);
    // The input may name several levels, some of which can exist already. With "b/c" entered below
    // a, and b in the tree, the node of b is reused and only c is added; otherwise b would show
    // twice.
    for (const QString& p : std::as_const(parts)) {
        path += p + QLatin1Char('/');
        QStandardItem* next = nullptr;
        for (int i = 0; i < node->rowCount() && !next; ++i)
            if (node->child(i)->text() == p) next = node->child(i);
        if (!next) {
            next = new QStandardItem(icon, p);
            next->setEditable(false);
            next->setData(path, Qt::UserRole);
            node->appendRow(next);
        }
        node = next;
    }
    folderTree->expand(parent->index());
    folderTree->setCurrentIndex(node->index());
    folderTree->scrollTo(node->index());
}

void AttachmentFolderDialog::btnOkClick()
{
    QStandardItem* node = selectedNode();
    // No selection counts as the attachments folder itself.
    subFolder_ = node ? relativeOf(node) : QString();
    accept();
}

bool AttachmentFolderDialog::choose(QWidget* parent, QString& sub)
{
    AttachmentFolderDialog dlg(parent);
    // Set before exec, which would otherwise make the dialog application modal even when it has a
    // parent.
    dlg.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sub.clear();
    if (dlg.exec() != QDialog::Accepted) return false;
    sub = dlg.subFolder();
    return true;
}
