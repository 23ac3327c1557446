/*
 * Runs the template manager: a tree of groups and templates beside an editor (page, preview,
 * source) or the settings for new entries. A selection passes selectionChanged(), which settles
 * unsaved edits through askSaveChanges() before showNode() loads a private copy of the file;
 * saveTemplate() writes the template itself. selectedNode is the tree's selection, while
 * currentFile and currentNode name the template in the editor, and the two can differ, as after
 * newTemplate(). changing_ and renaming_ silence the tree's signals while the code alters the
 * tree. On disk the store acts first, and the tree follows once that succeeded.
 */
#include "documents/TemplateManagerWindow.h"

#include "core/EditorKinds.h"
#include "core/FileRoutines.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "core/WorkSettler.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "documents/DocumentPageFormat.h"
#include "documents/EditorMarkup.h"
#include "documents/HtmlCommandSet.h"
#include "documents/HtmlEditControl.h"
#include "documents/TemplateTreeModel.h"
#include "documents/EmoticonPicker.h"
#include "documents/TemplatePickerDialog.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/TempDir.h"
#include "platform/WindowPlacement.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The pointer turns null by itself when the window is destroyed, so open() then builds a new one
// and existing() returns null instead of a dangling pointer.
QPointer<TemplateManagerWindow>& managerInstance()
{
    static QPointer<TemplateManagerWindow> w;
    return w;
}

// askSaveChanges() swaps the text of the last line by exact match when the window closes. Change
// that wording here and there together, or the swap silently does nothing.
const QString& templateQuestion()
{
    static const QString q = QStringLiteral(
        "改文档已修改，是否保存修改结果？\r\n是：保存修改结果\r\n否：放弃修改结果\r\n取消：仍打开该文档");
    return q;
}

// Enter outside a list writes a line break (<br>, kept inside the block)
// instead of a new paragraph;
// with Shift, Ctrl or Alt held it does nothing; inside a list it starts a
// new item as usual.
const char* const kEnterScript =
    "(function(){if(window.__qmEnter)return true;window.__qmEnter=true;"
    "document.addEventListener('keydown',function(e){"
    "if(e.key!=='Enter'||e.isComposing)return;"
    "if(document.queryCommandState('insertOrderedList')||document.queryCommandState('insertUnorderedList'))return;"
    "e.preventDefault();if(e.shiftKey||e.ctrlKey||e.altKey||e.metaKey)return;"
    "var s=window.getSelection();if(s.rangeCount&&!s.isCollapsed)s.deleteFromDocument();"
    "if(!document.execCommand('insertLineBreak'))document.execCommand('insertHTML',false,'<br/>');},true);return true;})()";

// The page without the base the manager added to its private copy.
const char* const kPageScript =
    "(function(){var d=document.documentElement;if(!d)return '';d=d.cloneNode(true);"
    "var b=d.querySelectorAll('base[data-qm-template]');for(var i=0;i<b.length;i++)b[i].parentNode.removeChild(b[i]);"
    "return d.outerHTML;})()";

// Typed names drop the characters a file name cannot hold.
QValidator* nameValidator(QObject* parent)
{
    // The pattern also accepts an empty text, so the field can be cleared while typing; whether a
    // name is usable is left to TemplateStore::validName().
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]*")), parent);
}

} // namespace

// Caption edits in the tree take the same name rule as the name edit.
class TemplateCaptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Captions are edited in a line edit, which gets the validator as its child, so both go away
    // together. Another kind of editor widget would pass through without the rule.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setValidator(nameValidator(e));
        return w;
    }
};

TemplateManagerWindow* TemplateManagerWindow::open()
{
    if (!managerInstance()) managerInstance() = new TemplateManagerWindow;
    TemplateManagerWindow* w = managerInstance();
    // Showing does nothing to a window that is already visible, perhaps behind others; raising and
    // activating bring it to the front.
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

TemplateManagerWindow* TemplateManagerWindow::existing() { return managerInstance(); }

TemplateManagerWindow::TemplateManagerWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmhtmlmyedit"));
    setWindowTitle(QStringLiteral("模板管理"));
    // Set before buildWindow(), because building the editor already writes edit.htm into this
    // folder and hands the path to the command set.
    work_ = TempDir() + QStringLiteral("templatemanager/");
    QDir().mkpath(work_);
    buildWindow();
    // Needs the model and view from buildWindow(), as loadSettings() needs its radio buttons and
    // edits.
    fillTree();
    loadSettings();
    // 800 by 600 where the screen has room, whole on the screen.
    PlaceOnScreen(this, QSize(800, 600));
    EditorRegistry::add(this);
}

TemplateManagerWindow::~TemplateManagerWindow() { QDir(work_).removeRecursively(); }

// ---------------------------------------------------------------- building

void TemplateManagerWindow::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    templateBar = new QToolBar(this);
    templateBar->setObjectName(QStringLiteral("SpTBXToolbar4"));
    templateBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes a toolbar action with its object name and connects it; the pop helper further down
    // does the same for the tree's menu.
    auto add = [this](const char* name, const QString& text, auto run) {
        QAction* a = templateBar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    newTemplateAction = add("SpTBXItem1", QStringLiteral("新建模板"), [this] { newTemplate(); });
    newGroupAction = add("SpTBXItem2", QStringLiteral("新建组"), [this] { newGroup(); });
    saveAction = add("saveitem3", QStringLiteral("保存"), [this] { saveTemplate(); });
    deleteAction = add("saveitem1", QStringLiteral("删除"), [this] { deleteSelected(); });
    settingsAction = add("SpTBXItem3", QStringLiteral("默认设置"), [this] { showSettings(); });
    v->addWidget(templateBar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    auto* left = new QWidget(this);
    left->setFixedWidth(185);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(2, 2, 2, 2);
    model = new TemplateTreeModel(this);
    templateTree = new DocDropView<QTreeView>(left);
    templateTree->setObjectName(QStringLiteral("TreeView1"));
    templateTree->setModel(model);
    templateTree->setHeaderHidden(true);
    templateTree->setItemDelegate(new TemplateCaptionDelegate(templateTree));
    // Only the platform's edit key starts an edit from the view, so a double click does not.
    // newGroup() and renameSelected() open the editor themselves.
    templateTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    templateTree->setDragEnabled(true);
    templateTree->setAcceptDrops(true);
    templateTree->setDropIndicatorShown(true);
    templateTree->setDragDropMode(QAbstractItemView::DragDrop);
    // After a move action the view would remove the dragged row itself. moveTemplate() already
    // moves the row, so for Qt the drag is a copy.
    templateTree->setDefaultDropAction(Qt::CopyAction);
    templateTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // With drop false this only answers whether the target is allowed; with drop true it also
    // moves. The dragged template is taken to be the tree's current node, the same one
    // dropAllowed() looks at.
    templateTree->onDrop = [this](const QMimeData*, const QModelIndex& target, bool drop) {
        if (!dropAllowed(target)) return false;
        if (drop) moveTemplate(templateTree->currentIndex(), target);
        return true;
    };
    lv->addWidget(templateTree, 1);
    auto* thumbPanel = new QHBoxLayout;
    thumbnail = new QLabel(left);
    thumbnail->setObjectName(QStringLiteral("Image1"));
    thumbnail->setFixedSize(78, 48);
    thumbPanel->addWidget(thumbnail);
    thumbnailButton = new QToolButton(left);
    thumbnailButton->setObjectName(QStringLiteral("SpeedButton4"));
    thumbnailButton->setText(QStringLiteral("修改缩略图"));
    thumbnailButton->setAutoRaise(true);
    connect(thumbnailButton, &QToolButton::clicked, this, [this] { changeThumbnail(); });
    thumbPanel->addWidget(thumbnailButton);
    lv->addLayout(thumbPanel);

    rightPanel = new QStackedWidget(this);
    editPanel = new QWidget;
    editPanel->setObjectName(QStringLiteral("Panel1"));
    settingsPanel = new QWidget;
    settingsPanel->setObjectName(QStringLiteral("Panel5"));
    rightPanel->addWidget(editPanel);
    rightPanel->addWidget(settingsPanel);
    body->addWidget(left);
    body->addWidget(rightPanel, 1);
    v->addLayout(body, 1);
    buildEditingArea();
    buildSettingsPanel();
    // No template is selected at the start, so the settings show first, as showNode() does for
    // anything that is not a template.
    rightPanel->setCurrentWidget(settingsPanel);

    treeMenu = new QMenu(this);
    treeMenu->setObjectName(QStringLiteral("PopupMenu1"));
    auto pop = [this](const char* name, const QString& text, auto run) {
        QAction* a = treeMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, run);
    };
    pop("popNewTemplate", QStringLiteral("新建模板"), [this] { newTemplate(); });
    pop("popNewGroup", QStringLiteral("新建组"), [this] { newGroup(); });
    pop("popRename", QStringLiteral("重命名"), [this] { renameSelected(); });
    treeMenu->addSeparator();
    pop("popDelete", QStringLiteral("删除"), [this] { deleteSelected(); });
    treeMenu->addSeparator();
    pop("popExpandAll", QStringLiteral("全部展开"), [this] { templateTree->expandAll(); });
    pop("popCollapseAll", QStringLiteral("全部折叠"), [this] { templateTree->collapseAll(); });
    // The position arrives in viewport coordinates, hence the mapping through the viewport. The
    // entries then act on selectedNode, not on the point clicked.
    connect(templateTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { treeMenu->popup(templateTree->viewport()->mapToGlobal(p)); });

    // Esc takes the ordinary way through closeEvent(), so unsaved changes are still asked about.
    auto* esc = new QAction(this);
    esc->setObjectName(QStringLiteral("escClose"));
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(esc, &QAction::triggered, this, &QWidget::close);
    addAction(esc);
    setDefaultThumbnail();
}

void TemplateManagerWindow::buildEditingArea()
{
    auto* v = new QVBoxLayout(editPanel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    pageTabs = new QTabWidget(editPanel);
    pageTabs->setObjectName(QStringLiteral("SpTBXTabControl1"));
    auto* editPage = new QWidget;
    auto* ev = new QVBoxLayout(editPage);
    ev->setContentsMargins(0, 0, 0, 0);
    htmlEdit = new HtmlEditControl(editPage, true);
    htmlEdit->setObjectName(QStringLiteral("HtmlEdit1"));
    ev->addWidget(htmlEdit, 1);
    // Unsaved changes are judged by the control alone.
    commands = new HtmlCommandSet(this, htmlEdit, nullptr, work_, HtmlCommandSet::Flavour::TemplateManager);
    formatBar = commands->formatBar;
    editBar = commands->editBar;
    ev->addWidget(commands->findBar);
    v->addWidget(formatBar);
    v->addWidget(editBar);
    busyTimer_ = new QTimer(this);
    busyTimer_->setSingleShot(true);
    // Started by showPage() with each load; the loaded handler stops it, so a load of 200 ms shows
    // no busy sign. If it does fire, it asks isLoading() again rather than assume that the load is
    // still running.
    busyTimer_->setInterval(500);
    connect(busyTimer_, &QTimer::timeout, this, [this] { setBusySign(htmlEdit->isLoading()); });
    connect(htmlEdit, &HtmlEditControl::loaded, this, [this](bool ok) {
        busyTimer_->stop();
        setBusySign(false);
        // The key listener belongs to one document and is lost with the next load, so it is put in
        // again after each successful one. The script's own mark keeps it from being added twice
        // to the same page.
        if (ok) htmlEdit->evaluate(QString::fromLatin1(kEnterScript));
    });
    pageTabs->addTab(editPage, QStringLiteral("编辑"));
    auto* previewPage = new QWidget;
    previewPage->setObjectName(QStringLiteral("previewPage"));
    // Only the empty layout is made here; showTab() puts the preview control into it when the tab
    // is first opened.
    new QVBoxLayout(previewPage);
    previewPage->layout()->setContentsMargins(0, 0, 0, 0);
    pageTabs->addTab(previewPage, QStringLiteral("预览"));
    sourceEdit = new LinkTextEdit;
    sourceEdit->setObjectName(QStringLiteral("RichEdit1"));
    sourceEdit->setURLDetect(false);
    sourceEdit->setAcceptRichText(false);
    sourceEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    sourceEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pageTabs->addTab(sourceEdit, QStringLiteral("源码"));
    // Filling the source by code raises textChanged as well. The "filling" property tells that
    // apart from typing, so just opening the tab does not count as a change.
    connect(sourceEdit, &QTextEdit::textChanged, this, [this] {
        if (pageTabs->currentIndex() == 2 && !sourceEdit->property("filling").toBool()) sourceChanged = true;
    });
    // The name sits on the tab bar's right.
    auto* corner = new QWidget(pageTabs);
    auto* ch = new QHBoxLayout(corner);
    ch->setContentsMargins(4, 0, 4, 0);
    ch->addWidget(new QLabel(QStringLiteral("模板名称："), corner));
    dytitle = new QLineEdit(corner);
    dytitle->setObjectName(QStringLiteral("dytitle"));
    dytitle->setValidator(nameValidator(dytitle));
    dytitle->setMinimumWidth(200);
    ch->addWidget(dytitle);
    pageTabs->setCornerWidget(corner, Qt::TopRightCorner);
    // Connected after the three tabs were added, because adding the first one already changes the
    // current tab and would run showTab() during building.
    connect(pageTabs, &QTabWidget::currentChanged, this, &TemplateManagerWindow::showTab);
    v->addWidget(pageTabs, 1);

    editorMenu = new QMenu(this);
    editorMenu->setObjectName(QStringLiteral("TBPopupMenu1"));
    commands->fillPopupMenu(editorMenu);
    htmlEdit->setPopupMenu(editorMenu);
    // Needs the control, the busy timer and the loaded handler from above. The store's root is the
    // base folder, since no template is open yet.
    showPage(TemplateStore::initialPage(), store_.root());
}

void TemplateManagerWindow::buildSettingsPanel()
{
    auto* v = new QVBoxLayout(settingsPanel);
    v->setContentsMargins(24, 24, 24, 24);
    // Entry 0 is a filler, so the index equals the button number: 1 to 3 for documents, 4 to 6 for
    // the diary.
    const char* const captions[7] = {"",
                                     "不使用模板创建资料",
                                     "使用模板向导创建资料",
                                     "选定一个模板作为创建新资料的默认模板",
                                     "不使用模板创建日记",
                                     "使用模板向导创建日记",
                                     "选定一个模板作为创建新日记的默认模板"};
    referenceModes = new QButtonGroup(this);
    diaryModes = new QButtonGroup(this);
    // Builds one block of three choices with a read-only path and its browse button. edit and
    // browse are references to the window's members and are filled here, while which is copied
    // into the click handler, because that outlives this call.
    auto group = [&](const QString& heading, int first, QLineEdit*& edit, QPushButton*& browse, const char* editName,
                     const char* browseName, int which) {
        auto* label = new QLabel(heading, settingsPanel);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        v->addWidget(label);
        QButtonGroup* buttons = first == 1 ? referenceModes : diaryModes;
        for (int i = first; i < first + 3; ++i) {
            creationModeButtons[i] = new QRadioButton(QString::fromUtf8(captions[i]), settingsPanel);
            creationModeButtons[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i));
            // The id is the mode as stored in the configuration, 1 to 3 in both groups: button 5
            // of the diary block, which starts at 4, gets 5 - 4 + 1 = 2.
            buttons->addButton(creationModeButtons[i], i - first + 1);
            v->addWidget(creationModeButtons[i]);
        }
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(settingsPanel);
        edit->setObjectName(QLatin1String(editName));
        edit->setReadOnly(true);
        browse = new QPushButton(QStringLiteral("浏览"), settingsPanel);
        browse->setObjectName(QLatin1String(browseName));
        browse->setAutoDefault(false);
        connect(browse, &QPushButton::clicked, this, [this, which] { browseDefault(which); });
        row->addSpacing(20);
        row->addWidget(edit, 1);
        row->addWidget(browse);
        v->addLayout(row);
        v->addSpacing(16);
    };
    group(QStringLiteral("新资料图标功能默认设置"), 1, newDocumentTemplateEdit, newDocumentTemplateButton, "Edit1", "Button1", 1);
    group(QStringLiteral("新日记图标功能默认设置"), 4, newDiaryTemplateEdit, newDiaryTemplateButton, "Edit2", "Button2", 2);
    saveSettingsButton = new QPushButton(QStringLiteral("保存设置"), settingsPanel);
    saveSettingsButton->setObjectName(QStringLiteral("Button3"));
    saveSettingsButton->setAutoDefault(false);
    connect(saveSettingsButton, &QPushButton::clicked, this, [this] { saveSettings(); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(saveSettingsButton);
    v->addLayout(row);
    v->addStretch(1);
    // A start value for the first group in case the stored mode is out of range. The diary group
    // has none, so its checkedId() can be -1, which saveSettings() allows for.
    creationModeButtons[1]->setChecked(true);
}

QStandardItem* TemplateManagerWindow::rootItem() const { return model->item(0); }

// image is the icon and also the kind of node: 0 for the root, 1 for a group, 2 for a template.
// StoredRole keeps the name known to the store, so the old name is still at hand after the visible
// text was edited. Templates can be dragged but take no drops; the others take drops but cannot be
// dragged.
QStandardItem* TemplateManagerWindow::newNode(const QString& caption, int image) const
{
    static const char* const icons[3] = {":/templateart/root.svg", ":/templateart/group.svg", ":/templateart/item.svg"};
    auto* item = new QStandardItem(QIcon(QLatin1String(icons[image])), caption);
    item->setData(image, TemplateTreeModel::ImageRole);
    item->setData(caption, TemplateTreeModel::StoredRole);
    item->setDropEnabled(image != 2);
    item->setDragEnabled(image == 2);
    return item;
}

void TemplateManagerWindow::fillTemplateTree(QStandardItem* parent, const QList<TemplateEntry>& entries)
{
    for (const TemplateEntry& e : entries) {
        QStandardItem* item = newNode(e.caption, e.group ? 1 : 2);
        // Appended before the children are filled in, because the test for reachable nodes looks
        // at the parent's own place in the tree.
        parent->appendRow(item);
        // The store's operations reach groups under the root and the
        // templates in them; deeper nodes are shown only.
        const bool reachable = parent == rootItem() || parent->parent() == rootItem();
        // A template directly under the root or in a first-level group can be renamed and dragged.
        // A group inside a group can be neither, and a template inside that one is out of reach
        // altogether.
        item->setEditable(reachable && (parent == rootItem() || !e.group));
        item->setDragEnabled(reachable && !e.group);
        if (e.group) fillTemplateTree(item, e.children);
    }
}

void TemplateManagerWindow::fillTree()
{
    // Clearing and filling the model sends signals that would otherwise be taken for the user's
    // selections and caption edits.
    changing_ = true;
    model->clear();
    QStandardItem* root = newNode(QStringLiteral("模板"), 0);
    root->setEditable(false);
    // Must be in the model before fillTemplateTree() runs, which compares parents with rootItem(),
    // the model's first item.
    model->appendRow(root);
    fillTemplateTree(root, store_.list());
    templateTree->expand(root->index());
    // Unique connections, so that filling the tree again does not make one edit or selection run
    // its handler twice.
    connect(model, &QStandardItemModel::itemChanged, this, &TemplateManagerWindow::captionEdited, Qt::UniqueConnection);
    connect(templateTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TemplateManagerWindow::selectionChanged, Qt::UniqueConnection);
    changing_ = false;
}

void TemplateManagerWindow::loadSettings()
{
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    newDocumentTemplateEdit->setText(ini.readString(section, QStringLiteral("NewModeFileName1")));
    newDiaryTemplateEdit->setText(ini.readString(section, QStringLiteral("NewModeFileName2")));
    // A missing key means mode 2. A stored number outside 1 to 3 leaves the radio buttons as they
    // are.
    const int m1 = ini.readInteger(section, QStringLiteral("NewMode1"), 2);
    const int m2 = ini.readInteger(section, QStringLiteral("NewMode2"), 2);
    if (m1 >= 1 && m1 <= 3) creationModeButtons[m1]->setChecked(true);
    // The diary buttons sit three further on: mode 2 checks button 5.
    if (m2 >= 1 && m2 <= 3) creationModeButtons[m2 + 3]->setChecked(true);
}

// ---------------------------------------------------------------- paths

QStringList TemplateManagerWindow::captionsOf(const QModelIndex& node) const
{
    // Climbs from the node and stops before the root, whose own caption is left out: template a in
    // group g gives [g, a], while the root and an invalid node give an empty list. nodeOf() is the
    // way back.
    QStringList out;
    for (QModelIndex i = node; i.isValid() && i.parent().isValid(); i = i.parent())
        out.prepend(i.data(TemplateTreeModel::StoredRole).toString());
    return out;
}

QStringList TemplateManagerWindow::groupPathOf(const QModelIndex& node) const
{
    // A template's own name is dropped, so [g, a] becomes [g]; for a group the path is the same as
    // its captions.
    QStringList path = captionsOf(node);
    if (node.isValid() && node.data(TemplateTreeModel::ImageRole).toInt() == 2) path.removeLast();
    return path;
}

QString TemplateManagerWindow::templateFolder() const
{
    // An empty answer from the store falls back to its root folder, so callers have a folder to
    // work with. thumbnailFolder() does likewise for the pictures.
    const QString f = store_.templateFolder(groupPathOf(selectedNode));
    return f.isEmpty() ? store_.root() : f;
}

QString TemplateManagerWindow::thumbnailFolder() const
{
    const QString f = store_.thumbnailFolder(groupPathOf(selectedNode));
    return f.isEmpty() ? store_.thumbnailRoot() : f;
}

QString TemplateManagerWindow::baseFolder() const
{
    // A shown template keeps its own folder whatever is selected in the tree. The slash is added
    // because absolutePath() ends without one, and a base address without it would resolve
    // relative links one folder higher.
    return currentFile.isEmpty() ? templateFolder() : QFileInfo(currentFile).absolutePath() + QLatin1Char('/');
}

QModelIndex TemplateManagerWindow::nodeOf(const QStringList& captions) const
{
    // Descends one caption per level, starting at the root, and takes the first row that matches.
    // An empty list gives the root; a caption not found at its level gives an invalid index.
    QModelIndex node = model->index(0, 0);
    for (const QString& c : captions) {
        QModelIndex found;
        for (int r = 0; r < model->rowCount(node) && !found.isValid(); ++r) {
            const QModelIndex child = model->index(r, 0, node);
            if (child.data(TemplateTreeModel::StoredRole).toString() == c) found = child;
        }
        if (!found.isValid()) return {};
        node = found;
    }
    return node;
}

// ---------------------------------------------------------------- page

QString TemplateManagerWindow::privatePage(const QString& html, const QString& baseFolder) const
{
    // The working copy lies in another folder than the template, so relative pictures and links
    // need this base to be found. The data attribute marks it, and kPageScript takes it out again
    // before the page is saved or shown as source.
    const QString base = QStringLiteral("<base data-qm-template=\"1\" href=\"%1\">")
                             .arg(QUrl::fromLocalFile(baseFolder).toString(QUrl::FullyEncoded).toHtmlEscaped());
    // Matches the tag with or without attributes, in either case of letters, but not a longer name
    // such as header.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    QString page = html;
    const QRegularExpressionMatch m = head.match(page);
    // Directly after the opening tag, so the base comes before other addresses in the head. A page
    // without a head gets it at the very front.
    if (m.hasMatch()) page.insert(m.capturedEnd(), base);
    else page.prepend(base);
    return page;
}

void TemplateManagerWindow::showPage(const QString& html, const QString& baseFolder)
{
    // One file serves every page shown in the editor and is overwritten each time; the template's
    // own file is not touched here.
    const QString file = work_ + QStringLiteral("edit.htm");
    WriteWorkingFile(file, DocumentPage::EncodePage(privatePage(html, baseFolder)));
    // Loads inside the shown window; script run meanwhile waits for it. A
    // load that takes over half a second shows the busy sign until it ends.
    htmlEdit->loadFromFile(file);
    busyTimer_->start();
}

void TemplateManagerWindow::setBusySign(bool on)
{
    // Keeps the cursor calls paired; the loaded handler clears the sign even when it was never
    // set.
    if (on == busySign_) return;
    busySign_ = on;
    if (on) setCursor(Qt::BusyCursor);
    else unsetCursor();
}

void TemplateManagerWindow::showBlank() { showPage(TemplateStore::blankPage(), baseFolder()); }

QString TemplateManagerWindow::pageHtml(bool* ok)
{
    bool done = false;
    const QVariant v = htmlEdit->evaluate(QString::fromLatin1(kPageScript), &done);
    // An empty answer counts as a failure as well, so saveDocumentAs() does not write an empty
    // page over a template.
    if (ok) *ok = done && !v.toString().isEmpty();
    return v.toString();
}

bool TemplateManagerWindow::saveDocumentAs(const QString& path)
{
    // Refuses a path outside the store. The page is read completely before the file is opened, so
    // a failed read leaves the template as it was. The change mark is left to the caller.
    if (path.isEmpty() || !store_.inside(path)) return false;
    bool ok = false;
    const QString html = pageHtml(&ok);
    return ok && WriteBinaryFile(path, DocumentPage::EncodePage(html));
}

bool TemplateManagerWindow::carrySourceBack()
{
    if (!sourceChanged) return true;
    sourceChanged = false;
    // Starts a load and returns at once. The evaluate() below waits for it, so the mark lands on
    // the new page; the load by itself would count as unchanged.
    showPage(sourceEdit->toPlainText(), baseFolder());
    // What came back from the source is not saved yet.
    htmlEdit->evaluate(QStringLiteral("if(window.__qm)window.__qm.dirty=true;true"));
    return true;
}

void TemplateManagerWindow::showTab(int index)
{
    lastTab_ = index;
    // Comes first, so that text edited in the source is in the page before the preview or the
    // source is made from it. From source to preview, the edited text is loaded here and
    // pageHtml() below waits for that load.
    carrySourceBack();
    const bool editing = index == 0;
    formatBar->setEnabled(editing);
    editBar->setEnabled(editing);
    if (!editing) commands->findBar->hide();
    if (index == 1) {
        if (!previewView) {
            QWidget* page = pageTabs->widget(1);
            previewView = new HtmlEditControl(page, false);
            previewView->setObjectName(QStringLiteral("WebBrowser1"));
            page->layout()->addWidget(previewView);
            connect(previewView, &HtmlEditControl::internalLinkClicked, this, [](const QString& href) {
                if (SharedServices* f = SharedServices::instance()) f->openInternalLink(href);
            });
        }
        // A private copy beside nothing: the template file is written only
        // by 保存, so its changes can still be dropped.
        const QString preview = work_ + QStringLiteral("preview.htm");
        // Stays false for a template that has no file yet and for a failed read; the preview then
        // gets an empty file.
        bool ok = false;
        const QString html = currentFile.isEmpty() ? QString() : pageHtml(&ok);
        WriteWorkingFile(preview, ok ? DocumentPage::EncodePage(privatePage(html, baseFolder())) : QByteArray());
        previewView->loadFromFile(preview);
    } else if (index == 2) {
        // The source tab is already the current one at this point, so the index test in the
        // textChanged handler would not be enough to ignore this filling.
        sourceEdit->setProperty("filling", true);
        sourceEdit->setPlainText(pageHtml());
        sourceEdit->setProperty("filling", false);
        sourceChanged = false;
    }
}

// ---------------------------------------------------------------- thumbnails

void TemplateManagerWindow::setDefaultThumbnail() { showThumbnail(QString(), thumbnail); }

void TemplateManagerWindow::showThumbnail(const QString& path, QLabel* box)
{
    QImage picture;
    // No path, a missing file and an unreadable picture all end with the built-in default picture.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !picture.load(path))
        picture.load(QStringLiteral(":/templateart/default.jpg"));
    const QSize size = box->size();
    QPixmap canvas(size);
    canvas.fill(box->palette().color(QPalette::Window));
    QPainter g(&canvas);
    // The picture is fitted into the label's size on a canvas of the window colour. A null
    // rectangle draws nothing and leaves the plain canvas.
    const QRect r = TemplateStore::fitPictureRect(picture.width(), picture.height(), size.width(), size.height());
    if (!r.isNull()) g.drawImage(r, picture);
    // Painting must have ended before the pixmap is handed to the label.
    g.end();
    box->setPixmap(canvas);
    // Records the path asked for, even where the default picture was drawn instead.
    box->setProperty("shownPicture", path);
}

void TemplateManagerWindow::changeThumbnail()
{
    QFileDialog dlg(this, QStringLiteral("修改缩略图"), QString(),
                    EditorMarkup::QtFilter(QStringLiteral("All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp")));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setWindowModality(Qt::WindowModal);
    // The choice is only shown and remembered; the picture is copied into the store by the next
    // saveTemplate().
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    setPendingThumbnail(dlg.selectedFiles().first());
}

void TemplateManagerWindow::setPendingThumbnail(const QString& path)
{
    // showNode() and newTemplate() clear this, so a picture chosen for one template is not saved
    // with another.
    pendingThumbnail = path;
    showThumbnail(path, thumbnail);
}

// ---------------------------------------------------------------- selecting

bool TemplateManagerWindow::askSaveChanges(bool closing)
{
    // True means the caller may go on. Edits count whether made in the page or still sitting in
    // the source tab.
    if (htmlEdit->isUnchanged() && !sourceChanged) return true;
    QString question = templateQuestion();
    if (closing) question.replace(QStringLiteral("取消：仍打开该文档"), QStringLiteral("仍打开该文档"));
    const QMessageBox::StandardButton a = MsgBox::show(this, question, QMessageBox::Question,
                                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (a == QMessageBox::Cancel) return false;
    if (a == QMessageBox::Yes) {
        const bool saved = saveTemplate();
        // When closing, a failed save brings a second question, and only its yes lets the window
        // close without the changes.
        if (closing && !saved)
            return MsgBox::show(this, QStringLiteral("保存失败，是否推出？！"), QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        return true;
    }
    // Dropping the changes means clearing both signs of them: the source flag here, and the page's
    // own mark through the load of a blank page.
    sourceChanged = false;
    showBlank();
    return true;
}

void TemplateManagerWindow::selectionChanged()
{
    if (changing_) return;
    // The selected node counts, not the current one (the focus gives the
    // tree a current node without selecting it).
    const QModelIndexList rows = templateTree->selectionModel()->selectedIndexes();
    const QModelIndex current = rows.isEmpty() ? QModelIndex() : rows.first();
    // The signal also comes when the same node ends up selected again; without this the page would
    // be reloaded over its edits.
    if (current == selectedNode) return;
    if (!askSaveChanges(false)) {
        // The view has already moved on, so a cancel puts the old selection back, with the signal
        // silenced to avoid asking again.
        selectQuietly(selectedNode);
        return;
    }
    selectedNode = current;
    showNode(current);
}

void TemplateManagerWindow::selectQuietly(const QModelIndex& node)
{
    // Selects without the question and without loading anything; callers that want the node shown
    // call showNode() afterwards.
    changing_ = true;
    if (node.isValid()) {
        templateTree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    } else {
        // The current node is cleared along with the selection, because dropAllowed() and the drop
        // handler go by the current one.
        templateTree->selectionModel()->clearSelection();
        templateTree->selectionModel()->clearCurrentIndex();
    }
    selectedNode = node;
    changing_ = false;
}

void TemplateManagerWindow::showNode(const QModelIndex& node)
{
    pendingThumbnail.clear();
    setDefaultThumbnail();
    // A group, the root or no node brings up the settings and leaves currentFile and currentNode
    // as they were.
    if (!node.isValid() || node.data(TemplateTreeModel::ImageRole).toInt() != 2) {
        rightPanel->setCurrentWidget(settingsPanel);
        return;
    }
    rightPanel->setCurrentWidget(editPanel);
    const QStringList groups = groupPathOf(node);
    const QString name = node.data(TemplateTreeModel::StoredRole).toString();
    const QString file = store_.templateFile(groups, name);
    // Switched before currentFile changes, because this runs showTab(), which carries pending
    // source text back with the old base folder. The new page then replaces it.
    if (pageTabs->currentIndex() != 0) {
        pageTabs->setCurrentIndex(0);
    }
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        currentFile = file;
        currentNode = node;
        dytitle->setText(name.trimmed());
        bool ok = false;
        const QString page = EditorMarkup::ReadPageFile(file, &ok);
        showPage(ok ? page : TemplateStore::blankPage(), baseFolder());
    } else {
        // The file is gone: the name stays in the field over a blank page, and with currentFile
        // empty a save creates the template in the selected group.
        currentFile.clear();
        currentNode = QPersistentModelIndex();
        dytitle->setText(name.trimmed());
        showBlank();
    }
    sourceChanged = false;
    showThumbnail(store_.thumbnail(groups, name), thumbnail);
}

// ---------------------------------------------------------------- commands

bool TemplateManagerWindow::saveTemplate()
{
    const QString name = dytitle->text().trimmed();
    if (!TemplateStore::validName(name)) {
        MsgBox::show(this, QStringLiteral("模板名称不能为空，也不能以“.”开头，请重新输入！"), QMessageBox::Question,
                     QMessageBox::Ok);
        dytitle->setFocus();
        return false;
    }
    // saveDocumentAs() reads the page, not the source edit, so text typed in the source has to be
    // loaded into the page first.
    if (lastTab_ == 2) carrySourceBack();
    // An open template is saved where it is, a new one in the folder of the selected node. The
    // folder ends with a slash, which the joined name below relies on.
    const QString folder = currentFile.isEmpty() ? templateFolder() : QFileInfo(currentFile).absolutePath() + QLatin1Char('/');
    // Saving settles on the ending .htm: a shown a.html saved under the name a gives the target
    // a.htm, takes the branch for a changed name, and is renamed there.
    const QString target = folder + name + QStringLiteral(".htm");
    if (!store_.inside(target)) return false;
    if (target != currentFile) {
        if (!nameFree(name)) {
            MsgBox::show(this, QStringLiteral("该模板名称已经存在，请更改换其他模板名称！"), QMessageBox::Question,
                         QMessageBox::Yes | QMessageBox::No);
            dytitle->setFocus();
            return false;
        }
        // An existing template is first written under its old name and renamed further down, so a
        // failed write leaves both file and tree unrenamed.
        const bool written = saveDocumentAs(currentFile.isEmpty() ? target : currentFile);
        if (!written) return false;
        if (currentNode.isValid()) {
            if (QStandardItem* item = model->itemFromIndex(currentNode)) {
                // Both calls raise itemChanged; without the flag captionEdited() would try to
                // rename the file as well.
                renaming_ = true;
                item->setText(name);
                item->setData(name, TemplateTreeModel::StoredRole);
                renaming_ = false;
            }
        } else {
            const QModelIndex sel = selectedNode;
            QStandardItem* parent = rootItem();
            if (sel.isValid()) {
                QStandardItem* s = model->itemFromIndex(sel);
                // A new template goes beside a selected template, or into the selected group or
                // root; with no selection it goes under the root.
                parent = s->data(TemplateTreeModel::ImageRole).toInt() == 2 ? (s->parent() ? s->parent() : rootItem()) : s;
            }
            QStandardItem* item = newNode(name, 2);
            // The same reach as in fillTemplateTree(): under the root or in a first-level group.
            const bool reachable = parent == rootItem() || parent->parent() == rootItem();
            item->setEditable(reachable);
            item->setDragEnabled(reachable);
            changing_ = true;
            insertSorted(parent, item, true);
            changing_ = false;
            // Taken after the insertion, since an item outside the model has no valid index.
            currentNode = item->index();
        }
        if (!currentFile.isEmpty()) QFile::rename(currentFile, target);
        currentFile = target;
        bool ok = false;
        const QString page = EditorMarkup::ReadPageFile(currentFile, &ok);
        // Shown again from the saved file, with currentFile already set to the new path. The fresh
        // load also clears the change mark.
        if (ok) showPage(page, baseFolder());
    } else {
        if (!saveDocumentAs(currentFile)) return false;
        // The name is unchanged, so the page stays loaded and is only marked as saved.
        htmlEdit->markUnchanged();
    }
    if (!pendingThumbnail.isEmpty() && QFileInfo(pendingThumbnail).isFile()) {
        // Cuts the store's root off the folder to get the group path: with root T/ the folder T/g/
        // gives [g], and T/ itself gives an empty list. The picture is stored under the new name,
        // after the page was saved.
        store_.copyThumbnail(folder.mid(store_.root().size()).split(QLatin1Char('/'), Qt::SkipEmptyParts), name,
                             pendingThumbnail);
    }
    pendingThumbnail.clear();
    return true;
}

bool TemplateManagerWindow::nameFree(const QString& name) const
{
    // Only looks and changes nothing, so savableAsItStands() can ask it too. An invalid name, or
    // one that leads out of the store, counts as taken.
    if (!TemplateStore::validName(name)) return false;
    const QString folder
        = currentFile.isEmpty() ? templateFolder() : QFileInfo(currentFile).absolutePath() + QLatin1Char('/');
    const QString target = folder + name + QStringLiteral(".htm");
    if (!store_.inside(target)) return false;
    // The shown template's own file does not stand in its own way.
    if (target == currentFile) return true;
    // Another template of that name; the shown one may take its ".htm" name.
    if (QFileInfo::exists(target)) return false;
    for (const QString& f :
         store_.filesNamed(folder.mid(store_.root().size()).split(QLatin1Char('/'), Qt::SkipEmptyParts), name))
        if (f != currentFile) return false;
    return true;
}

void TemplateManagerWindow::insertSorted(QStandardItem* parent, QStandardItem* item, bool first)
{
    const bool group = item->data(TemplateTreeModel::ImageRole).toInt() == 1;
    const QString caption = item->data(TemplateTreeModel::StoredRole).toString();
    int row = 0;
    if (first) {
        while (row < parent->rowCount()) {
            QStandardItem* c = parent->child(row);
            // Stops at the first child that does not sort before the new item. With children a and
            // c, where lessThan() puts b between them, a is passed, c stops the loop, and b lands
            // in row 1.
            if (!TemplateStore::lessThan(c->data(TemplateTreeModel::ImageRole).toInt() == 1,
                                         c->data(TemplateTreeModel::StoredRole).toString(), group, caption))
                break;
            ++row;
        }
    } else {
        row = parent->rowCount();
    }
    parent->insertRow(row, item);
}

void TemplateManagerWindow::newTemplate()
{
    // Brought up before the question, so the page with the unsaved changes is in view while the
    // user decides.
    rightPanel->setCurrentWidget(editPanel);
    if (!askSaveChanges(false)) return;
    // An empty currentFile makes this a new template: nothing is on disk until saveTemplate(),
    // which places it by the tree's selection, left as it is here.
    currentFile.clear();
    currentNode = QPersistentModelIndex();
    pendingThumbnail.clear();
    dytitle->setText(QStringLiteral("新模板文档"));
    setDefaultThumbnail();
    sourceChanged = false;
    showBlank();
}

void TemplateManagerWindow::newGroup()
{
    // The store makes the group and picks its name; an empty name means that it failed, and the
    // tree stays as it is.
    const QString name = store_.newGroup();
    if (name.isEmpty()) return;
    QStandardItem* item = newNode(name, 1);
    changing_ = true;
    rootItem()->insertRow(0, item);
    changing_ = false;
    templateTree->expand(rootItem()->index());
    // Runs with the signals on, so it passes selectionChanged() like a click and may ask about
    // unsaved changes.
    templateTree->setCurrentIndex(item->index());
    // The caption opens for typing at once; captionEdited() then renames the group already made.
    templateTree->edit(item->index());
}

void TemplateManagerWindow::renameSelected()
{
    const QModelIndex i = selectedNode;
    // The root and nodes beyond the store's reach are not editable and are passed over.
    if (i.isValid() && model->itemFromIndex(i)->isEditable()) templateTree->edit(i);
}

void TemplateManagerWindow::captionEdited(QStandardItem* item)
{
    // Called after the item's text has already changed, and also for changes made by the code
    // itself, which the two flags filter out.
    if (renaming_ || changing_) return;
    const QString old = item->data(TemplateTreeModel::StoredRole).toString();
    const QString typed = item->text();
    if (typed == old) return;
    // Puts the stored name back on view when the store refused the new one.
    const auto restore = [this, item, &old] {
        renaming_ = true;
        item->setText(old);
        renaming_ = false;
    };
    const int image = item->data(TemplateTreeModel::ImageRole).toInt();
    const QModelIndex node = item->index();
    // Starts as invalid, so a node that neither branch below handles is refused and gets its old
    // caption back.
    TemplateStore::Result r = TemplateStore::Result::Invalid;
    QString oldFolder;
    // The old folder is noted before the rename, because the shown template's path is worked out
    // from it afterwards.
    if (image == 2) {
        oldFolder = store_.templateFolder(groupPathOf(node));
        r = store_.renameTemplate(groupPathOf(node), old, typed);
    } else if (image == 1 && item->parent() == rootItem()) {
        oldFolder = store_.root() + old + QLatin1Char('/');
        r = store_.renameGroup(old, typed);
    }
    if (r == TemplateStore::Result::Exists) {
        restore();
        MsgBox::show(this, QStringLiteral("该文件夹已经存在，请重新修改！"), QMessageBox::Question, QMessageBox::Ok);
        return;
    }
    if (r != TemplateStore::Result::Done) {
        restore();
        if (r == TemplateStore::Result::Invalid)
            MsgBox::show(this, QStringLiteral("名称不能为空，也不能以“.”开头，请重新修改！"), QMessageBox::Question,
                         QMessageBox::Ok);
        return;
    }
    renaming_ = true;
    // The stored name follows only now that the file or folder has its new name.
    item->setData(typed, TemplateTreeModel::StoredRole);
    renaming_ = false;
    // The shown template follows its file.
    if (!currentFile.isEmpty()) {
        if (image == 2 && currentNode == QPersistentModelIndex(node)) {
            // Keeps the file's ending: a.html renamed to b becomes b.html, still in the same
            // folder.
            currentFile = oldFolder + typed + QLatin1Char('.') + QFileInfo(currentFile).suffix();
            dytitle->setText(typed);
        } else if (image == 1 && currentFile.startsWith(oldFolder)) {
            // The shown template lies in the renamed group. Only the group's part of the path is
            // replaced: with root T/ and g renamed to h, T/g/a.htm becomes T/h/a.htm.
            currentFile = store_.root() + typed + QLatin1Char('/') + currentFile.mid(oldFolder.size());
        }
    }
}

void TemplateManagerWindow::deleteSelected()
{
    const QModelIndex node = selectedNode;
    // Without a selection there is nothing to delete, and the root cannot be deleted.
    if (!node.isValid() || !node.parent().isValid()) return;
    const int image = node.data(TemplateTreeModel::ImageRole).toInt();
    const QString name = node.data(TemplateTreeModel::StoredRole).toString();
    const QString question = image == 2
                                 ? QStringLiteral("确定删除模板文件“") + name + QStringLiteral("”吗？")
                                 : QStringLiteral("确定删除模板组“") + name + QStringLiteral("”已经该组下面所有文件吗？");
    if (MsgBox::show(this, question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
    if (image == 2) {
        if (!store_.deleteTemplate(groupPathOf(node), name)) return;
    } else {
        const QStringList path = captionsOf(node);
        // The store deletes first-level groups by name. A deeper group is removed as a folder.
        if (path.size() == 1) {
            if (!store_.deleteGroup(name)) return;
        } else {
            const QString folder = store_.templateFolder(path);
            // A whole folder tree is about to go, so an empty path or one outside the store stops
            // here.
            if (folder.isEmpty() || !store_.inside(folder) || !DeleteFolderTree(folder)) return;
        }
    }
    // The shown template went with it: nothing is left to save.
    const bool shown = currentNode.isValid()
                       && (currentNode == QPersistentModelIndex(node) || captionsOf(currentNode).mid(0, captionsOf(node).size()) == captionsOf(node));
    changing_ = true;
    // shown covers the deleted template itself and one inside a deleted group: with [g, a] in the
    // editor and [g] deleted, the first caption matches. The second test catches a shown file that
    // has disappeared without such a link between the nodes.
    if (shown || (!currentFile.isEmpty() && !QFileInfo::exists(currentFile))) {
        currentFile.clear();
        currentNode = QPersistentModelIndex();
        showBlank();
    }
    // Comes after the captions were compared, which needs the node still in the tree. The removal
    // may shift the selection, and changing_ keeps that from loading a neighbour.
    model->removeRow(node.row(), node.parent());
    changing_ = false;
    // Ends with nothing selected and the settings on view.
    selectQuietly(QModelIndex());
    showNode(QModelIndex());
}

bool TemplateManagerWindow::dropAllowed(const QModelIndex& target) const
{
    // Asks about the tree's current node, which is the one being dragged. The root and its direct
    // groups are possible targets; a drop on the template's own group passes here and is turned
    // down by moveTemplate().
    const QModelIndex node = templateTree->currentIndex();
    if (!node.isValid() || !target.isValid()) return false;
    if (!model->itemFromIndex(node)->isDragEnabled()) return false;
    const int image = target.data(TemplateTreeModel::ImageRole).toInt();
    if (image == 0) return true;
    return image == 1 && target.parent() == model->index(0, 0);
}

bool TemplateManagerWindow::moveTemplate(const QModelIndex& nodeIndex, const QModelIndex& target)
{
    // Persistent, because saving in askSaveChanges() can change the tree before the row is taken
    // out.
    const QPersistentModelIndex node(nodeIndex);
    if (!node.isValid() || node.data(TemplateTreeModel::ImageRole).toInt() != 2) return false;
    if (node.parent() == target) return false;
    const QStringList from = groupPathOf(node);
    // The store moves templates between the root and first-level groups, so a longer path is
    // refused. For a template under the root the list is empty, and value(0) below gives an empty
    // group name, which stands for the root.
    if (from.size() > 1) return false;
    const bool toRoot = target.data(TemplateTreeModel::ImageRole).toInt() == 0;
    const QString targetGroup = toRoot ? QString() : target.data(TemplateTreeModel::StoredRole).toString();
    const QString name = node.data(TemplateTreeModel::StoredRole).toString();
    // Unsaved edits of the shown template are settled before it moves.
    if (currentNode == node && !askSaveChanges(false)) return false;
    const TemplateStore::Result r = store_.moveTemplate(from.value(0), name, targetGroup);
    if (r == TemplateStore::Result::Exists) {
        MsgBox::show(this, QStringLiteral("“") + target.data(Qt::DisplayRole).toString() + QStringLiteral("”下已经存在该模板，不能移动！"),
                     QMessageBox::Question, QMessageBox::Ok);
        return false;
    }
    if (r != TemplateStore::Result::Done) return false;
    changing_ = true;
    QStandardItem* parent = model->itemFromIndex(node.parent());
    // Takes the item out without deleting it, so its name, kind and flags move along. It goes to
    // the end of the target, not to its sorted place.
    QList<QStandardItem*> row = parent->takeRow(node.row());
    QStandardItem* targetItem = model->itemFromIndex(target);
    targetItem->appendRow(row);
    const QModelIndex moved = row.first()->index();
    templateTree->expand(target);
    changing_ = false;
    selectQuietly(moved);
    // Loads the page again from its new place, which also brings currentFile, currentNode and the
    // base folder up to date.
    showNode(moved);
    return true;
}

void TemplateManagerWindow::showSettings() { rightPanel->setCurrentWidget(settingsPanel); }

void TemplateManagerWindow::browseDefault(int which)
{
    TemplatePickerDialog picker(this, model);
    if (picker.exec() != QDialog::Accepted) return;
    const QModelIndex chosen = picker.chosen();
    // A group or the root chosen in the picker is ignored and the old setting stays in the field.
    if (!chosen.isValid() || chosen.data(TemplateTreeModel::ImageRole).toInt() != 2) return;
    // Only the field is filled here; the configuration changes when saveSettings() runs.
    const QString setting = TemplateStore::settingName(groupPathOf(chosen), chosen.data(TemplateTreeModel::StoredRole).toString());
    (which == 1 ? newDocumentTemplateEdit : newDiaryTemplateEdit)->setText(setting);
}

void TemplateManagerWindow::saveSettings()
{
    IniFile ini(ConfigIniPath());
    const QString section = QStringLiteral("DForm");
    ini.writeString(section, QStringLiteral("NewModeFileName1"), newDocumentTemplateEdit->text().trimmed());
    ini.writeString(section, QStringLiteral("NewModeFileName2"), newDiaryTemplateEdit->text().trimmed());
    // With no button checked the id is -1, and the stored mode is then left alone.
    if (referenceModes->checkedId() > 0) ini.writeInteger(section, QStringLiteral("NewMode1"), referenceModes->checkedId());
    if (diaryModes->checkedId() > 0) ini.writeInteger(section, QStringLiteral("NewMode2"), diaryModes->checkedId());
}

// ---------------------------------------------------------------- window

void TemplateManagerWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The picker is a window apart, so it is put away when the user comes back to this one.
        if (EmoticonPicker* face = EmoticonPicker::existing(); face && face->isVisible()) face->hide();
    }
    QWidget::changeEvent(event);
}

void TemplateManagerWindow::closeEvent(QCloseEvent* event)
{
    // A way out settles the template itself; the user's ✕ asks.
    if (!WorkSettler::settling() && !askSaveChanges(true)) {
        // Reached after a cancel, or when the user declined to close after a failed save.
        event->ignore();
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------- ways out

namespace {
// A kept template's page, its place and whether its source was being edited,
// under keys no field has.
const QString& templateDraftPageKey()
{
    static const QString k = QStringLiteral("page");
    return k;
}
const QString& templateDraftPlaceKey()
{
    static const QString k = QStringLiteral("place");
    return k;
}
const QString& templateDraftSourceKey()
{
    static const QString k = QStringLiteral("fromSource");
    return k;
}
} // namespace

bool TemplateManagerWindow::isModified() const
{
    // The cast is needed because isUnchanged() is not const: it has to ask the page. A hidden
    // window counts as unmodified, and a changed source settles the answer without running script.
    auto* self = const_cast<TemplateManagerWindow*>(this);
    return isVisible() && (sourceChanged || !self->htmlEdit->isUnchanged());
}

QString TemplateManagerWindow::editorCaption() const
{
    const QString name = dytitle->text().trimmed();
    return name.isEmpty() ? windowTitle() : name;
}

QString TemplateManagerWindow::editorKind() const { return EditorKinds::templateManager(); }

// The same name test that saveTemplate() makes, without its messages.
bool TemplateManagerWindow::savableAsItStands() const { return nameFree(dytitle->text().trimmed()); }

QString TemplateManagerWindow::saveQuestion() const
{
    return QStringLiteral("是否保存模板：") + editorCaption() + QStringLiteral("?");
}

bool TemplateManagerWindow::keepDraft()
{
    QVariantMap fields = TypedFields::collect(this);
    // The source being edited is the page; else the page as edited.
    bool ok = true;
    // Text still in the source tab is newer than the page and is taken as it is, which needs no
    // script, so ok stays true.
    const QString page = sourceChanged ? sourceEdit->toPlainText() : pageHtml(&ok);
    // The source is already kept as the page, so its own field would hold it a second time.
    fields.remove(sourceEdit->objectName());
    if (ok && !page.isEmpty()) fields.insert(templateDraftPageKey(), page);
    if (lastTab_ == 2) fields.insert(templateDraftSourceKey(), true);
    // An open template is kept by its full path, a new one by the group it would go into: [g, a]
    // is stored as g and a on two lines, which takeDraft() splits again.
    const QStringList place = currentNode.isValid() ? captionsOf(currentNode) : groupPathOf(selectedNode);
    fields.insert(templateDraftPlaceKey(), place.join(QLatin1Char('\n')));
    return UnsavedDrafts::keep(editorKind(), editorCaption(), fields, TypedFields::secretKeys(this));
}

void TemplateManagerWindow::takeDraft(const QVariantMap& fields)
{
    QVariantMap typed = fields;
    // The window's own keys are taken out first, so that the base class gets nothing but the
    // fields.
    const QString page = typed.take(templateDraftPageKey()).toString();
    const QStringList place
        = typed.take(templateDraftPlaceKey()).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool fromSource = typed.take(templateDraftSourceKey()).toBool();
    // The template it was (or the group a new one was in), its page as kept.
    const QModelIndex node = place.isEmpty() ? QModelIndex() : nodeOf(place);
    // Quiet, because the draft being put back must not raise a question about saving.
    selectQuietly(node);
    if (node.isValid() && node.data(TemplateTreeModel::ImageRole).toInt() == 2) {
        // Sets currentFile, the thumbnail and the name from the stored template. The else branch
        // sets up a new template instead, also when the old place no longer exists.
        showNode(node);
    } else {
        rightPanel->setCurrentWidget(editPanel);
        currentFile.clear();
        currentNode = QPersistentModelIndex();
        if (pageTabs->currentIndex() != 0) pageTabs->setCurrentIndex(0);
    }
    // After showNode(), which fills the name field from the tree; the name as typed in the draft
    // has to win.
    RecordEditor::takeDraft(typed);
    // Replaces the page that showNode() loaded from the file, while the file itself stays as it
    // is.
    showPage(page.isEmpty() ? TemplateStore::blankPage() : page, baseFolder());
    sourceChanged = false;
    // What came back is not saved yet.
    htmlEdit->evaluate(QStringLiteral("if(window.__qm)window.__qm.dirty=true;true"));
    // Kept while its source was edited: the source shows again.
    if (fromSource) pageTabs->setCurrentIndex(2);
}

void TemplateManagerWindow::discardWork()
{
    // Clears both signs of a change without touching the page or the file, so isModified() turns
    // false and closing asks nothing.
    sourceChanged = false;
    htmlEdit->markUnchanged();
}
