#pragma once
// The article editor: one reference document or diary entry as HTML, with
// its title, labels, goal, protection mark, creation time and attachments,
// in three views (编辑, 预览, 源码). Every editor is a top-level window of
// its own working folder below TempDir(): its page "<name>.htm" and its
// pictures in "template.files/" there, so open documents never share files.
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"
#include "documents/Documents.h"

#include <QPointer>
#include <QHash>
#include <QWidget>

namespace DocumentPage {
struct PageRefs;
}

class AttachmentList;
class LongWork;
class PagePictures;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class HtmlCommandSet;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QToolBar;
class HtmlEditControl;

class ArticleEditor : public QWidget, public RecordEditor {
    Q_OBJECT
public:
    explicit ArticleEditor(QWidget* parent = nullptr);
    ~ArticleEditor() override;

    // The open editor of a stored document, or nullptr.
    static ArticleEditor* findEditor(qint64 docId);
    static QList<ArticleEditor*> openEditors();

    // Loads the window: a stored document (existing, id) or a new one ("-1",
    // false; StartFile copied over the page when set).
    void openDocument(const QString& id, bool existing);
    void setModified(bool value);
    // 0 save, 1 save and close, 2 save and start a new document, 4 save
    // into the chosen group. False when nothing was stored.
    bool saveDocument(int mode);
    void saveActionTriggered() { saveDocument(0); }
    void saveTo();           // 保存到...
    void toggleProtection(); // 加密
    void deleteDocument();   // 删除
    void pickGoal();         // 归属目标
    void insertPicture(const QString& path);
    void pickLabels();       // 标签
    void showTab(int index);

    // The editor's working folder and page.
    QString workingFolder() const { return folder_; }
    QString workingFile() const;

    // RecordEditor
    QWidget* editorWindow() override { return this; }
    bool isModified() const override;
    bool saveRecord() override { return saveDocument(0); }
    QString editorCaption() const override { return windowTitle(); }
    QString editorKind() const override { return EditorKinds::document(); }
    // A page shown in place of a sealed one is never written back, and a
    // window without a title or text has nothing to store.
    bool savableAsItStands() const override;
    // The fields and the page as typed; a protected document's page is kept
    // sealed with the documents key where its page is sealed in the account.
    bool keepDraft() override;
    void takeDraft(const QVariantMap& fields) override;
    void discardWork() override;
    void leaveAccount() override;
    void abandonWork() override { setModified(false); }

    qint64 docId = -1;
    bool stored = false;
    int docMode = 0;
    QString startFile;
    bool fromTemplate = false;
    bool sourceChanged = false;
    bool modified = false;
    qint64 newParentId = 0;
    int newNodeLevel = 0;
    qint64 goalId = 0;
    qint64 gtdItemKey = 0;
    std::function<void(qint64 id)> gtdAfterSave;
    decltype(Documents::NewDocumentPresets::onSaved) goalEditorReport;

    // Controls
    HtmlCommandSet* commands = nullptr; // the toolbars' and menus' commands
    QToolBar* formatBar = nullptr;         // formatting
    QToolBar* editBar = nullptr;           // editing
    QToolBar* documentBar = nullptr;       // document
    QAction* saveAction = nullptr;         // 保存
    QAction* saveToAction = nullptr;       // 保存到...
    QAction* saveAndCloseAction = nullptr; // 保存并关闭
    QAction* saveAndNewAction = nullptr;   // 保存并新建
    QAction* encryptAction = nullptr;      // 加密
    QAction* attachmentsAction = nullptr;  // 附件
    QAction* deleteAction = nullptr;       // 删除
    QTabWidget* pageTabs = nullptr;
    QLineEdit* dytitle = nullptr;
    QPushButton* labelButton = nullptr; // 标签
    QComboBox* labelsBox = nullptr;     // labels
    QLabel* goalLink = nullptr;         // 归属目标
    QLineEdit* goalEdit = nullptr;      // goal
    HtmlEditControl* htmlEdit = nullptr;
    HtmlEditControl* previewView = nullptr; // preview, made when first shown
    QPlainTextEdit* sourceEdit = nullptr;
    AttachmentList* fileListView = nullptr;
    QDateEdit* dateEdit = nullptr;
    QTimeEdit* timeEdit = nullptr;
    QLabel* modifiedLabel = nullptr;
    QMenu* editorMenu = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildToolbars();
    void updateName();
    void resetWorkingFolder();
    bool writeWorkingFile(const QByteArray& bytes);
    bool loadWorkingFile();
    // A protected document's page and its pictures stay in the working
    // folder only while a view loads them (or a save reads them): once
    // loaded the page file is removed and the pictures are held in memory.
    void dropProtectedPage();
    // The held pictures back into the working folder, before a view loads
    // the page or a save gathers them.
    void putPicturesBack();
    bool carrySourceBack();
    void fixTemplatePaths();
    // Asks once about the pictures from outside the editor's folder that
    // nobody picked or agreed to yet; true when it asked.
    bool decideOutsidePictures(const DocumentPage::PageRefs& refs, const PagePictures& pictures);
    // Writes picture references back into the page; false when the page
    // did not take them.
    bool applyRefs(const DocumentPage::PageRefs& refs, int timeoutMs = 15000);
    void failSave();
    void showAttachments(bool on);

    QString folder_;
    QString name_;
    bool saving_ = false;
    LongWork* saveProgress_ = nullptr; // the save's progress while it runs
    bool closing_ = false;
    bool moveOnSave_ = false;
    // The stored page is sealed and could not be opened: never written back.
    bool sealedPage_ = false;
    int lastTab_ = 0;
    // A protected page's pictures (their paths inside the working folder)
    // while they are out of it.
    QHash<QString, QByteArray> heldPictures_;
    int openSerial_ = 0; // documents opened in this window so far
};
