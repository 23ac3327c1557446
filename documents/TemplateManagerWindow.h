#pragma once
// The template manager "模板管理": the template store as a tree, the
// template shown in an HTML editing area (编辑, 预览, 源码) with a name
// and a thumbnail, the store's file operations (new, save, rename, delete,
// move) and the settings of what 新资料 and 新日记 start from. One shared
// window; closing it hides it.
//
// The editing control holds a private copy of the template whose <base>
// points at the template's folder, so its pictures show; the template file
// is written only by 保存.
//
// A template changed and not saved takes part in every way out: saved as 保存
// saves it where its name allows, asked about at the program's end, or kept
// for the next start (its page, name and place), offered back into this
// window.
#include "core/EditorRegistry.h"
#include "documents/DocDropView.h"
#include "documents/TemplateStore.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

class HtmlCommandSet;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItem;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class HtmlEditControl;
class LinkTextEdit;
class TemplateTreeModel;

class TemplateManagerWindow : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    // The shared window, made on first use, shown and raised.
    static TemplateManagerWindow* open();
    static TemplateManagerWindow* existing();
    ~TemplateManagerWindow() override;

    // The store's groups and templates below parent.
    void fillTemplateTree(QStandardItem* parent, const QList<TemplateEntry>& entries);
    // Folder of the selected node (the root for none, the root node or an
    // ungrouped template; the group's folder otherwise), ending in "/".
    QString templateFolder() const;
    QString thumbnailFolder() const;
    // The picture (the default thumbnail when it does not exist) fitted
    // into the box.
    void showThumbnail(const QString& path, QLabel* box);
    // 保存: false when the name is not valid or taken.
    bool saveTemplate();
    // Writes the shown template into path; an empty path does nothing.
    bool saveDocumentAs(const QString& path);

    void newTemplate();   // 新建模板
    void newGroup();      // 新建组
    void renameSelected(); // 重命名
    void deleteSelected(); // 删除
    // Moves a template node onto a group node or the root; false when refused.
    bool moveTemplate(const QModelIndex& node, const QModelIndex& target);
    void changeThumbnail(); // 修改缩略图
    void setPendingThumbnail(const QString& path);
    void showSettings();  // 默认设置
    void browseDefault(int which); // 浏览 (1 references, 2 diary)
    void saveSettings();  // 保存设置
    void showTab(int index);
    // The busy sign (a busy cursor over the window) shows while a page
    // takes over half a second to load.
    bool showsBusySign() const { return busySign_; }
    // The unsaved-changes question of a node change: false for 取消.
    bool askSaveChanges(bool closing);
    // The node of a path of captions below the root ({} the root).
    QModelIndex nodeOf(const QStringList& captions) const;

    // RecordEditor
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    bool saveRecord() override { return saveTemplate(); }
    QString editorCaption() const override;
    QString editorKind() const override;
    bool savableAsItStands() const override;
    QString saveQuestion() const override;
    bool keepDraft() override;
    void takeDraft(const QVariantMap& fields) override;
    void discardWork() override;

    QString currentFile;
    QPersistentModelIndex currentNode;
    QPersistentModelIndex selectedNode; // the tree's selected node
    QString pendingThumbnail;
    bool sourceChanged = false;

    // Controls
    TemplateTreeModel* model = nullptr;
    DocDropView<QTreeView>* templateTree = nullptr;
    QLabel* thumbnail = nullptr;
    QToolButton* thumbnailButton = nullptr; // 修改缩略图
    QToolBar* templateBar = nullptr;
    QAction* newTemplateAction = nullptr; // 新建模板
    QAction* newGroupAction = nullptr;    // 新建组
    QAction* saveAction = nullptr;        // 保存
    QAction* deleteAction = nullptr;      // 删除
    QAction* settingsAction = nullptr;    // 默认设置
    QMenu* treeMenu = nullptr;
    QStackedWidget* rightPanel = nullptr;
    QWidget* editPanel = nullptr;     // editing area
    QWidget* settingsPanel = nullptr; // default settings
    QRadioButton* creationModeButtons[7] = {};
    QButtonGroup* referenceModes = nullptr;
    QButtonGroup* diaryModes = nullptr;
    QLineEdit* newDocumentTemplateEdit = nullptr;
    QLineEdit* newDiaryTemplateEdit = nullptr;
    QPushButton* newDocumentTemplateButton = nullptr;
    QPushButton* newDiaryTemplateButton = nullptr;
    QPushButton* saveSettingsButton = nullptr;
    HtmlCommandSet* commands = nullptr;
    QToolBar* formatBar = nullptr;
    QToolBar* editBar = nullptr;
    QTabWidget* pageTabs = nullptr;
    QLineEdit* dytitle = nullptr;
    HtmlEditControl* htmlEdit = nullptr;
    HtmlEditControl* previewView = nullptr; // made when first shown
    LinkTextEdit* sourceEdit = nullptr;
    QMenu* editorMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    explicit TemplateManagerWindow(QWidget* parent = nullptr);
    void buildWindow();
    void buildEditingArea();
    void buildSettingsPanel();
    void fillTree();
    void loadSettings();
    void selectionChanged();
    // Selects node (none: clears) without the questions of a user's choice.
    void selectQuietly(const QModelIndex& node);
    void showNode(const QModelIndex& node);
    void captionEdited(QStandardItem* item);
    // The template's page in the editing control, based on its folder.
    void showPage(const QString& html, const QString& baseFolder);
    void showBlank();
    // The shown page without the private base.
    QString pageHtml(bool* ok = nullptr);
    QString privatePage(const QString& html, const QString& baseFolder) const;
    bool carrySourceBack();
    // Whether the shown template can be saved under name as it stands (a
    // valid name no other template of its folder has).
    bool nameFree(const QString& name) const;
    QStringList captionsOf(const QModelIndex& node) const;
    QStringList groupPathOf(const QModelIndex& node) const;
    QString baseFolder() const;
    QStandardItem* rootItem() const;
    QStandardItem* newNode(const QString& caption, int image) const;
    void insertSorted(QStandardItem* parent, QStandardItem* item, bool first);
    bool dropAllowed(const QModelIndex& target) const;
    void setDefaultThumbnail();

    TemplateStore store_;
    QString work_;
    bool changing_ = false;
    bool renaming_ = false;
    bool closing_ = false;
    int lastTab_ = 0;
    void setBusySign(bool on);
    QTimer* busyTimer_ = nullptr; // a load still running at its end shows the sign
    bool busySign_ = false;
};
