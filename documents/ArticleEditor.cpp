/*
 * Edits one document as an HTML page in its own window. openDocument() writes the page and its
 * pictures into a working folder and loads it from there; saveDocument() gathers text and picture
 * references by script, brings the pictures in, writes the references back and stores the result.
 * The preview and source tabs go through the same working file or the same view, and showTab()
 * carries the text between them. While 加密 is checked, dropProtectedPage() takes the files off the
 * disk, holding the pictures in memory, and putPicturesBack() restores those before a load or
 * save.
 */
#include "documents/ArticleEditor.h"

#include "core/SaveFailureCause.h"

#include "core/AttachmentList.h"
#include "core/Bundle.h"
#include "core/ChangeNotices.h"
#include "core/DocPassword.h"
#include "core/FollowCopies.h"
#include "core/PendingFollow.h"
#include "core/LabelStore.h"
#include "core/LongWork.h"
#include "core/PlainTextBox.h"
#include "core/ProgramSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/TypedFields.h"
#include "core/UnsavedDrafts.h"
#include "documents/DocPreviewPane.h"
#include "documents/DocumentHooks.h"
#include "documents/DocumentPageFormat.h"
#include "documents/DocumentStore.h"
#include "documents/HtmlCommandSet.h"
#include "documents/EditCommandSender.h"
#include "documents/DocumentLabelDialog.h"
#include "documents/HtmlEditControl.h"
#include "documents/EmoticonPicker.h"
#include "documents/DocumentGroupDialog.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/TempDir.h"
#include "platform/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Guarded pointers: an entry whose editor is gone reads as null, which the lookups below test for.
QList<QPointer<ArticleEditor>>& htmlEditors()
{
    static QList<QPointer<ArticleEditor>> list;
    return list;
}

// Only counts up, so two editors of one run do not share a name or a working folder, even after
// one has closed.
int& htmlEditorSerial()
{
    static int n = 0;
    return n;
}

// A page over this size is saved under the progress.
constexpr qint64 kLargePageBytes = 1 << 20;

QString stampText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Reads what a save needs of the page: the body's text and the picture
// references (DocumentPage::PageRefs): the src attribute of every picture,
// the body's background attribute, the background attributes of the other
// elements, the style attributes and the style sheets.
const char* const kGatherScript =
    "(function(){var b=document.body;var r={text:b?b.innerText:'',bg:b?(b.getAttribute('background')||''):'',"
    "imgs:[],bgs:[],styles:[],sheets:[]};"
    "var im=document.images;for(var i=0;i<im.length;i++)r.imgs.push(im[i].getAttribute('src')||'');"
    "document.querySelectorAll('[background]').forEach(function(e){if(e!==b)r.bgs.push(e.getAttribute('background'));});"
    "document.querySelectorAll('[style]').forEach(function(e){r.styles.push(e.getAttribute('style'));});"
    "document.querySelectorAll('style').forEach(function(e){r.sheets.push(e.textContent);});"
    "return JSON.stringify(r);})()";

// Writes back the references a gathering read, in the same order; only
// those that changed are touched.
const char* const kApplyRefsScript =
    "(function(a){var b=document.body;var im=document.images;"
    "for(var i=0;i<im.length&&i<a.imgs.length;i++)if(im[i].getAttribute('src')!==a.imgs[i])im[i].setAttribute('src',a.imgs[i]);"
    "if(b&&a.bg&&b.getAttribute('background')!==a.bg)b.setAttribute('background',a.bg);"
    "var n=0;document.querySelectorAll('[background]').forEach(function(e){if(e===b)return;var v=a.bgs[n++];"
    "if(v!==undefined&&e.getAttribute('background')!==v)e.setAttribute('background',v);});"
    "n=0;document.querySelectorAll('[style]').forEach(function(e){var v=a.styles[n++];"
    "if(v!==undefined&&e.getAttribute('style')!==v)e.setAttribute('style',v);});"
    "n=0;document.querySelectorAll('style').forEach(function(e){var v=a.sheets[n++];"
    "if(v!==undefined&&e.textContent!==v)e.textContent=v;});"
    "return true;})(%1)";

} // namespace

ArticleEditor::ArticleEditor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // An accepted close() deletes the editor, but only later through the event loop;
    // saveDocument() relies on that when it closes the window and then returns.
    setAttribute(Qt::WA_DeleteOnClose);
    const int serial = ++htmlEditorSerial();
    name_ = QStringLiteral("frmhtmledit_%1").arg(serial);
    setObjectName(name_);
    // Named by the serial and not by the document, so the folder stays the same when updateName()
    // renames the page file inside it.
    folder_ = TempDir() + QStringLiteral("htmledit/%1/").arg(serial);
    setWindowTitle(QStringLiteral("新文章"));
    const QString icon = AppDir() + QStringLiteral("res/image/文章.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));
    buildWindow();
    // 799 by 600 where the screen has room, whole on the screen.
    PlaceOnScreen(this, QSize(799, 600));
    htmlEditors().append(this);
    EditorRegistry::add(this);
}

ArticleEditor::~ArticleEditor()
{
    EditorRegistry::remove(this);
    // Guarded pointers to this are cleared only by the base destructors, so the entry still
    // matches here.
    htmlEditors().removeAll(QPointer<ArticleEditor>(this));
    if (SharedServices* f = SharedServices::instance()) f->unregisterEditor(objectName());
    // closeEvent() has removed the page file alone; the pictures and the folder itself go here.
    QDir(folder_).removeRecursively();
    // Its page is locked again in the documents view.
    if (stored && docId > 0) DocPreviewPane::editorClosed(docId);
}

// Finds stored documents only: a new one has docId -1 until its first save, and several of those
// may be open at once.
ArticleEditor* ArticleEditor::findEditor(qint64 docId)
{
    for (const QPointer<ArticleEditor>& e : std::as_const(htmlEditors()))
        if (e && e->stored && e->docId == docId) return e;
    return nullptr;
}

QList<ArticleEditor*> ArticleEditor::openEditors()
{
    QList<ArticleEditor*> out;
    for (const QPointer<ArticleEditor>& e : std::as_const(htmlEditors()))
        if (e) out << e;
    return out;
}

// The path follows objectName(), so whoever changes the name must move the file too, as
// updateName() does: in folder 3, frmhtmledit_3.htm becomes htmledit42.htm when document 42 is
// stored.
QString ArticleEditor::workingFile() const { return folder_ + objectName() + QStringLiteral(".htm"); }

void ArticleEditor::buildWindow()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    buildToolbars();
    v->addWidget(documentBar);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("   主题："), this));
    dytitle = new QLineEdit(this);
    dytitle->setObjectName(QStringLiteral("dytitle"));
    dytitle->setPlaceholderText(Settings().subjectHint);
    titleRow->addWidget(dytitle, 2);
    labelButton = new QPushButton(QStringLiteral("标签"), this);
    labelButton->setObjectName(QStringLiteral("Button1"));
    labelButton->setAutoDefault(false);
    connect(labelButton, &QPushButton::clicked, this, &ArticleEditor::pickLabels);
    titleRow->addWidget(labelButton);
    labelsBox = new QComboBox(this);
    labelsBox->setObjectName(QStringLiteral("Edit1"));
    labelsBox->setEditable(true);
    labelsBox->setInsertPolicy(QComboBox::NoInsert);
    titleRow->addWidget(labelsBox, 1);
    v->addLayout(titleRow);
    // textEdited comes from typing alone, so the setText() calls in openDocument() and
    // saveDocument() do not mark the document changed.
    connect(dytitle, &QLineEdit::textEdited, this, [this] { setModified(true); });
    // Unlike the title's signal this one also comes when the program sets the text, as do those of
    // the date and time below; openDocument() therefore clears the mark as its last step.
    connect(labelsBox, &QComboBox::editTextChanged, this, [this] { setModified(true); });

    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("SpTBXTabControl1"));
    auto* editPage = new QWidget;
    auto* ev = new QVBoxLayout(editPage);
    ev->setContentsMargins(0, 0, 0, 0);
    auto* goalRow = new QHBoxLayout;
    goalLink = new QLabel(QStringLiteral("<a href=\"goal\">归属目标</a>"), editPage);
    goalLink->setObjectName(QStringLiteral("Label16"));
    goalLink->setCursor(Qt::PointingHandCursor);
    connect(goalLink, &QLabel::linkActivated, this, [this] { pickGoal(); });
    goalEdit = new QLineEdit(editPage);
    goalEdit->setObjectName(QStringLiteral("Edit3"));
    goalEdit->setReadOnly(true);
    goalRow->addWidget(goalLink);
    goalRow->addWidget(goalEdit, 1);
    ev->addLayout(goalRow);
    htmlEdit = new HtmlEditControl(editPage, true);
    htmlEdit->setObjectName(QStringLiteral("HtmlEdit1"));
    ev->addWidget(htmlEdit, 1);
    // Needs htmlEdit, so the format and edit bars exist only from here on.
    commands = new HtmlCommandSet(this, htmlEdit, [this] { setModified(true); }, folder_);
    formatBar = commands->formatBar;
    editBar = commands->editBar;
    ev->addWidget(commands->findBar);
    // Put in at 1 and 2, between the document bar at 0 and the title row, which was added before
    // these bars existed.
    v->insertWidget(1, formatBar);
    v->insertWidget(2, editBar);
    connect(htmlEdit, &HtmlEditControl::edited, this, [this] { setModified(true); });
    connect(htmlEdit, &HtmlEditControl::loaded, this, [this](bool ok) {
        // The page is in the view: a protected one leaves the working folder.
        dropProtectedPage();
        // fixTemplatePaths() clears fromTemplate, so later loads in this window leave the
        // references alone.
        if (ok && fromTemplate) fixTemplatePaths();
    });
    pageTabs->addTab(editPage, QStringLiteral("编辑"));
    auto* previewPage = new QWidget;
    previewPage->setObjectName(QStringLiteral("previewPage"));
    new QVBoxLayout(previewPage);
    previewPage->layout()->setContentsMargins(0, 0, 0, 0);
    pageTabs->addTab(previewPage, QStringLiteral("预览"));
    sourceEdit = new PlainTextBox;
    sourceEdit->setObjectName(QStringLiteral("RichEdit1"));
    pageTabs->addTab(sourceEdit, QStringLiteral("源码"));
    connect(sourceEdit, &QPlainTextEdit::textChanged, this, [this] {
        // Only typing in the source tab counts; showTab() sets the filling property while it puts
        // the text in itself.
        if (pageTabs->currentIndex() != 2 || sourceEdit->property("filling").toBool()) return;
        sourceChanged = true;
        setModified(true);
    });
    connect(pageTabs, &QTabWidget::currentChanged, this, &ArticleEditor::showTab);

    fileListView = new AttachmentList(this);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    connect(fileListView, &AttachmentList::modified, this, [this] { setModified(true); });
    connect(fileListView, &AttachmentList::itemInserted, this, [this] { showAttachments(true); });
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(pageTabs);
    split->addWidget(fileListView);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);
    fileListView->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("修改创建时间："), this));
    dateEdit = new QDateEdit(Clock::today(), this);
    dateEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    timeEdit = new QTimeEdit(Clock::time(), this);
    timeEdit->setObjectName(QStringLiteral("DateTimePicker2"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    bottom->addWidget(dateEdit);
    bottom->addWidget(timeEdit);
    bottom->addStretch(1);
    modifiedLabel = new QLabel(QStringLiteral("最后修改时间：") + stampText(Clock::now()), this);
    modifiedLabel->setObjectName(QStringLiteral("Label3"));
    bottom->addWidget(modifiedLabel);
    v->addLayout(bottom);
    connect(dateEdit, &QDateEdit::dateChanged, this, [this] { setModified(true); });
    connect(timeEdit, &QTimeEdit::timeChanged, this, [this] { setModified(true); });

    editorMenu = new QMenu(this);
    editorMenu->setObjectName(QStringLiteral("TBPopupMenu1"));
    commands->fillPopupMenu(editorMenu);
    htmlEdit->setPopupMenu(editorMenu);

    // Save keys shared by the record editors; Esc closes.
    auto* esc = new QAction(this);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    // Goes through close(), so closeEvent() still asks about unsaved text.
    connect(esc, &QAction::triggered, this, &QWidget::close);
    addAction(esc);
}

void ArticleEditor::buildToolbars()
{
    documentBar = new QToolBar(this);
    documentBar->setObjectName(QStringLiteral("SpTBXToolbar4"));
    documentBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An empty key leaves the action without a shortcut; the other keys work wherever the focus is
    // in this window.
    auto add = [this](const char* name, const QString& text, const QKeySequence& key, auto run) {
        QAction* a = documentBar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    saveAction = add("saveitem3", QStringLiteral("保存"), QKeySequence(QStringLiteral("Alt+S")), [this] { saveDocument(0); });
    saveToAction = add("SpTBXItem28", QStringLiteral("保存到..."), QKeySequence(QStringLiteral("Ctrl+D")), [this] { saveTo(); });
    saveAndCloseAction = add("saveitem1", QStringLiteral("保存并关闭"), QKeySequence(QStringLiteral("Alt+Q")), [this] { saveDocument(1); });
    saveAndNewAction = add("saveitem2", QStringLiteral("保存并新建 "), QKeySequence(QStringLiteral("Alt+N")), [this] { saveDocument(2); });
    encryptAction = add("SpTBXItem41", QStringLiteral("加密"), QKeySequence(), [this] { toggleProtection(); });
    encryptAction->setCheckable(true);
    attachmentsAction = add("SpTBXItem18", QStringLiteral("附件"), QKeySequence(), [this] { showAttachments(fileListView->isHidden()); });
    deleteAction = add("SpTBXItem29", QStringLiteral("删除"), QKeySequence(), [this] { deleteDocument(); });
    // 加密's click has toggled the check already; the command sets it itself.
    disconnect(encryptAction, &QAction::triggered, nullptr, nullptr);
    connect(encryptAction, &QAction::triggered, this, [this] {
        // Takes back the click's own toggle, so toggleProtection() starts from the state before
        // the click. When it returns early because the password was not given, the check is
        // already right.
        encryptAction->setChecked(!encryptAction->isChecked());
        toggleProtection();
    });

}

// Moves the window's registration and its page file to the name that fits its document: htmledit42
// for stored document 42, the serial name for one not stored yet. Both directions occur, as a
// window can store one document and go on with a new one.
void ArticleEditor::updateName()
{
    SharedServices* f = SharedServices::instance();
    if (f) f->unregisterEditor(objectName());
    // Taken before setObjectName(), because the path is built from the name.
    const QString old = workingFile();
    const QString name = docId > 0 && stored ? QStringLiteral("htmledit%1").arg(docId) : name_;
    if (name != objectName()) {
        setObjectName(name);
        if (QFileInfo::exists(old)) QFile::rename(old, workingFile());
    }
    if (f) f->registerEditor(objectName(), this);
}

// Held pictures are dropped as well, or putPicturesBack() would write the last document's pictures
// into the next one's folder.
void ArticleEditor::resetWorkingFolder()
{
    heldPictures_.clear();
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_ + QStringLiteral("template.files"));
}

bool ArticleEditor::writeWorkingFile(const QByteArray& bytes)
{
    QFile f(workingFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

// Pictures come back before the load, since those of a protected page are off the disk, and leave
// again only after waitLoaded(), when the view no longer reads them.
bool ArticleEditor::loadWorkingFile()
{
    putPicturesBack();
    htmlEdit->loadFromFile(workingFile());
    const bool ok = htmlEdit->waitLoaded();
    dropProtectedPage();
    return ok;
}

// Does nothing unless 加密 is checked, so it can follow any load. The page file is simply removed,
// as the view holds the page; the pictures' bytes are held in heldPictures_, because a save
// bundles them from the folder.
void ArticleEditor::dropProtectedPage()
{
    if (!encryptAction->isChecked()) return;
    QFile::remove(workingFile());
    const QString pictures = folder_ + QStringLiteral("template.files/");
    QDirIterator it(pictures, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A picture that cannot be read stays on the disk: removing it without its bytes would
        // lose it for the next save.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) continue;
        f.close();
        // Held only once read whole; a file that cannot go stays held too,
        // so a later save still finds it.
        heldPictures_.insert(path.mid(folder_.size()), bytes);
        if (!QFile::remove(path)) qWarning() << "editor: a protected page's picture stays in the working folder";
    }
}

// Writes the held pictures to the folder. An entry leaves the map only when its file is complete,
// so one that failed is tried again at the next call; with nothing held this does nothing.
void ArticleEditor::putPicturesBack()
{
    for (auto it = heldPictures_.begin(); it != heldPictures_.end();) {
        // The key is the path below the working folder, so template.files/a.png returns to where
        // dropProtectedPage() found it.
        const QString path = folder_ + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // write() may only fill the buffer, so a full disk can show first in flush(), or in the
        // close() below, whose error is tested too.
        const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(it.value()) == it.value().size() &&
                             f.flush();
        f.close();
        if (written && f.error() == QFileDevice::NoError) it = heldPictures_.erase(it);
        else {
            qWarning() << "editor: a held picture could not be put back into the working folder";
            ++it;
        }
    }
}

void ArticleEditor::showAttachments(bool on) { fileListView->setVisible(on); }

// Turns the window to a stored document or a new one. saveDocument() calls it on a window already
// in use, so the last document's folder, title, id and attachments are dropped first. An id that
// is no number or is not found leaves a new document with docId -1.
void ArticleEditor::openDocument(const QString& id, bool existing)
{
    newParentId = 0;
    newNodeLevel = 0;
    moveOnSave_ = false;
    // Tells a save still returning that the folder now belongs to another document (Rehold in
    // saveDocument()).
    ++openSerial_;
    // A new reference goes into the group chosen in the documents view.
    if (!existing && docMode == 0) Documents::Hooks::targetFolder(newParentId, newNodeLevel);
    resetWorkingFolder();
    setWindowTitle(DocumentPage::NewDocumentCaption(docMode, Clock::today()));
    dytitle->clear();
    docId = -1;
    stored = false;
    sealedPage_ = false;
    fileListView->clear();
    showAttachments(false);
    QByteArray page;
    if (existing) {
        bool ok = false;
        const qint64 key = id.trimmed().toLongLong(&ok);
        std::optional<DocumentRecord> r;
        if (ok) r = DocumentStore(Db()).load(key);
        if (r) {
            dateEdit->setDate(r->created.date());
            timeEdit->setTime(r->created.time());
            modifiedLabel->setText(QStringLiteral("最后修改时间：") + stampText(r->updated));
            docId = r->id;
            docMode = r->docMode;
            goalId = r->goalId;
            goalEdit->setText(r->goalPath);
            stored = true;
            dytitle->setText(r->title);
            setWindowTitle(r->title);
            // Set before the page loads, because dropProtectedPage() goes by this check once it
            // has. setChecked() does not emit triggered, so toggleProtection() does not run.
            encryptAction->setChecked(!r->marker.isEmpty());
            // While this is set saveDocument() refuses and keepDraft() leaves the page out.
            sealedPage_ = r->sealed;
            page = r->page;
            labelsBox->setEditText(r->labels);
            if (!r->pictures.isEmpty()) {
                // The pictures are stored as one bundle, while ExtractBundle() takes a file's
                // path, so the bundle lies in the folder just for the unpacking.
                const QString bundlePath = folder_ + QStringLiteral("pictures.img");
                QFile b(bundlePath);
                if (b.open(QIODevice::WriteOnly) && b.write(r->pictures) == r->pictures.size()) {
                    b.close();
                    ExtractBundle(bundlePath, folder_ + QStringLiteral("template.files/"));
                }
                QFile::remove(bundlePath);
            }
            fileListView->load(int(docId), OwnerDocument);
        }
    }
    // Comes before writeWorkingFile(), since the page file's path depends on the name.
    updateName();
    fromTemplate = false;
    // A start file counts only for a document that is not stored. fromTemplate then makes the
    // loaded handler repair the page's relative picture paths.
    if (!stored && !startFile.isEmpty() && QFileInfo::exists(startFile)) {
        QFile s(startFile);
        if (s.open(QIODevice::ReadOnly)) {
            page = s.readAll();
            fromTemplate = true;
        }
    }
    // Catches a new document, a stored one with an empty page and an empty start file alike.
    if (page.isEmpty()) page = DocumentPage::EncodePage(DocumentPage::DefaultPageFromSettings());
    writeWorkingFile(page);
    const QStringList names = DocumentStore(Db()).labelNames();
    // Clearing and filling the box would change its text, so the text is set aside and the signals
    // are blocked until it is back.
    const QString labels = labelsBox->currentText();
    labelsBox->blockSignals(true);
    labelsBox->clear();
    // Each item as one label of the box's text (a name with a blank quoted).
    for (const QString& n : names) labelsBox->addItem(LabelStore::quoteName(n));
    labelsBox->setEditText(labels);
    labelsBox->blockSignals(false);
    // The window shows at once; its page loads inside it.
    htmlEdit->loadFromFile(workingFile());
    const bool diary = docMode >= 1 && docMode <= 3;
    saveToAction->setVisible(!diary);
    saveAndNewAction->setVisible(!diary);
    showAttachments(fileListView->count() > 0);
    if (pageTabs->currentIndex() != 0) pageTabs->setCurrentIndex(0);
    sourceChanged = false;
    // Last, because setting the date, the time and the labels above has marked the document
    // changed.
    setModified(false);
}

// A page started from a file elsewhere: its relative pictures are pointed at
// where they are, so the first save copies them in.
void ArticleEditor::fixTemplatePaths()
{
    // Both are cleared at once, so neither a later load nor the next new document uses the start
    // file again; base is taken from it before that.
    fromTemplate = false;
    const QString base = QFileInfo(startFile).absolutePath() + QLatin1Char('/');
    startFile.clear();
    bool ok = false;
    const QVariant v = htmlEdit->evaluate(QString::fromLatin1(kGatherScript), &ok);
    if (!ok) return;
    DocumentPage::PageRefs refs = DocumentPage::PageRefs::fromJson(QJsonDocument::fromJson(v.toString().toUtf8()).object());
    // Pictures, backgrounds and style pictures alike: those of the page's
    // folder come along; those elsewhere only when the user agrees, asked once.
    BroughtInPictures pictures(base, commands->pictureAdmission);
    // The first pass, over a copy, changes nothing and only collects the references, since the
    // question has to name all pictures from elsewhere before the first reference is rewritten.
    const auto note = [&pictures](const QString& ref, QString& same) {
        pictures.note(ref);
        same = ref;
        return true;
    };
    DocumentPage::PageRefs noted = refs;
    noted.map(note, note);
    // Without pictures from elsewhere the && skips the question.
    pictures.decide(!pictures.others().isEmpty() &&
                    HtmlCommandSet::askToTakeOthers(this, QStringLiteral("这一页还用到它所在文件夹以外的 %1 个图片："),
                                                    pictures.others()));
    const auto fixed = [&pictures](const QString& ref, QString& out) {
        out = pictures.mapped(ref, true);
        return true;
    };
    refs.map(fixed, fixed);
    applyRefs(refs);
}

// Asks once about all undecided pictures from outside the document and records the answer for each
// file in commands->pictureAdmission. PagePictures was given the same object, so this has to run
// before its place(), and a later save in this window finds the verdicts and does not ask about
// those files again. True when it asked.
bool ArticleEditor::decideOutsidePictures(const DocumentPage::PageRefs& refs, const PagePictures& pictures)
{
    QStringList undecided;
    const auto note = [&](const QString& ref, QString& same) {
        same = ref;
        const QString file = pictures.sourceOf(ref);
        if (file.isEmpty() || pictures.isOwn(file) || undecided.contains(file) ||
            commands->pictureAdmission.verdict(file) != PictureAdmission::Verdict::Undecided)
            return true;
        // Only an existing picture file is worth a question; any other reference is left for
        // place() to deal with.
        if (QFileInfo(file).isFile() && PagePictures::isPicture(file)) undecided << file;
        return true;
    };
    DocumentPage::PageRefs noted = refs;
    noted.map(note, note);
    if (undecided.isEmpty()) return false;
    const bool take = HtmlCommandSet::askToTakeOthers(
        this, QStringLiteral("资料中有 %1 个图片来自资料以外的文件夹（例如粘贴进来的内容）："), undecided);
    for (const QString& f : std::as_const(undecided)) {
        if (take) commands->pictureAdmission.admit(f);
        else commands->pictureAdmission.refuse(f);
    }
    return true;
}

// Compact JSON is also a valid script literal, so it replaces %1 without further quoting. The
// script matches the references by position, so refs must come from a gathering of this page with
// no element added or removed since.
bool ArticleEditor::applyRefs(const DocumentPage::PageRefs& refs, int timeoutMs)
{
    bool ok = false;
    htmlEdit->evaluate(QString::fromLatin1(kApplyRefsScript)
                            .arg(QString::fromUtf8(QJsonDocument(refs.toJson()).toJson(QJsonDocument::Compact))),
                        &ok, timeoutMs);
    return ok;
}

// There are two marks, this flag and the view's own, and isModified() is true when either is set.
// Setting needs just the flag; clearing has to clear both.
void ArticleEditor::setModified(bool value)
{
    modified = value;
    if (!value) htmlEdit->markUnchanged();
}

bool ArticleEditor::isModified() const
{
    return modified || !htmlEdit->isUnchanged();
}

// Writes the typed source as the page file and loads it into the editing view. True when there was
// nothing to carry; on false saveDocument() stops, as it would otherwise store the page from
// before the typing.
bool ArticleEditor::carrySourceBack()
{
    if (!sourceChanged) return true;
    sourceChanged = false;
    if (!writeWorkingFile(DocumentPage::EncodePage(sourceEdit->toPlainText()))) return false;
    return loadWorkingFile();
}

void ArticleEditor::showTab(int index)
{
    // The signal names just the tab now shown, so lastTab_ remembers the one left. Leaving the
    // source tab brings its text into the view before anything below reads the page from there.
    const int previous = lastTab_;
    lastTab_ = index;
    if (previous == 2) carrySourceBack();
    const bool editing = index == 0;
    formatBar->setEnabled(editing);
    editBar->setEnabled(editing);
    if (!editing) commands->findBar->hide();
    if (index == 1) {
        // The preview is a view of its own and loads the working file, so the page as edited has
        // to be written there first.
        bool ok = false;
        const QString html = htmlEdit->outerHtml(&ok);
        if (ok) writeWorkingFile(DocumentPage::EncodePage(html));
        if (!previewView) {
            QWidget* page = pageTabs->widget(1);
            previewView = new HtmlEditControl(page, false);
            previewView->setObjectName(QStringLiteral("WebBrowser1"));
            page->layout()->addWidget(previewView);
            connect(previewView, &HtmlEditControl::internalLinkClicked, this, [](const QString& href) {
                if (SharedServices* f = SharedServices::instance()) f->openInternalLink(href);
            });
        }
        putPicturesBack();
        previewView->loadFromFile(workingFile());
        // A protected page lies on the disk only as long as the preview loads, hence the wait.
        // Other pages load on while this returns.
        if (encryptAction->isChecked()) {
            previewView->waitLoaded();
            dropProtectedPage();
        }
        showAttachments(fileListView->count() > 0);
    } else if (index == 2) {
        // The source tab is already the current one here, so this property alone keeps the handler
        // from taking the fill for typing.
        sourceEdit->setProperty("filling", true);
        sourceEdit->setPlainText(htmlEdit->outerHtml());
        sourceEdit->setProperty("filling", false);
        sourceChanged = false;
    }
}

void ArticleEditor::failSave()
{
    // Points at the local progress of saveDocument() and is null outside a save.
    if (saveProgress_) saveProgress_->finish();
    MsgBox::show(this, SaveFailedText(SaveSite::Article),
                 QMessageBox::Warning, QMessageBox::Ok);
}

// Stores the document; mode says what follows: 1 closes the window, 2 goes on with a new document,
// others keep it open. The steps build on each other: the source text goes into the view, the view
// is gathered, pictures are placed, the references are written back, and only then is the page
// read for storing. Returns false on every path that stores nothing.
bool ArticleEditor::saveDocument(int mode)
{
    // The questions asked below let events run, so a second save can be called for meanwhile;
    // Reset clears the flag on every return.
    if (saving_) return false;
    if (sealedPage_) {
        // The page shown is not the stored one: writing it would lose it.
        MsgBox::warn(this, QStringLiteral("这篇资料已加密，未输入日记资料密码，不能保存。"));
        return false;
    }
    saving_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{saving_};
    // A large page (known from what was loaded and pasted) is saved under
    // the progress, shown at once, and the engine gets the time it needs.
    const bool large = htmlEdit->loadedBytes() + 2 * htmlEdit->pastedChars() > kLargePageBytes;
    LongWork progress(this, QStringLiteral("正在保存……"), 0, false);
    if (large) progress.showNow();
    saveProgress_ = &progress;
    // Declared after progress and so destroyed before it: saveProgress_ does not outlive what it
    // points at.
    struct Unset {
        LongWork*& p;
        ~Unset() { p = nullptr; }
    } unset{saveProgress_};
    // The limit for each step and not for the whole save: 120 seconds for a large page, else 15.
    const int wait = large ? 120000 : 15000;

    // Everything below reads the view, which does not have the text typed in the source tab yet.
    if (lastTab_ == 2 && sourceChanged && !carrySourceBack()) {
        failSave();
        return false;
    }
    if (!htmlEdit->waitLoaded(wait + 5000)) {
        failSave();
        return false;
    }
    bool ok = false;
    const QVariant gathered = htmlEdit->evaluate(QString::fromLatin1(kGatherScript), &ok, wait);
    if (!ok) {
        failSave();
        return false;
    }
    const QJsonObject page = QJsonDocument::fromJson(gathered.toString().toUtf8()).object();
    const QString bodyText = page.value(QLatin1String("text")).toString();
    // innerText holds no pictures, so a page of pictures alone needs a title.
    if (dytitle->text().trimmed().isEmpty() && bodyText.trimmed().isEmpty()) {
        progress.finish();
        MsgBox::show(this, QStringLiteral("请输入标题，或内容！"), QMessageBox::Question, QMessageBox::Ok);
        return false;
    }

    DocumentStore store(Db());
    // placeBackground() needs the document's id before anything is stored, so a new document
    // reserves one, which save() gets as reservedId. Document 7 gives reserved -1 and idForNames
    // 7; a new one with next id 12 gives 12 for both.
    const qint64 reserved = docId > 0 ? -1 : store.nextId();
    const qint64 idForNames = docId > 0 ? docId : reserved;
    // The pictures are gathered from the working folder; a protected page's
    // leave it again whatever the save's outcome.
    putPicturesBack();
    struct Rehold {
        ArticleEditor* e;
        int serial;
        ~Rehold()
        {
            // In mode 2 openDocument() has already given the folder to the next document when this
            // runs; the serial then differs and that document's files are left alone.
            if (e->openSerial_ == serial) e->dropProtectedPage();
        }
    } rehold{this, openSerial_};
    PagePictures pictures(folder_, &commands->pictureAdmission);
    DocumentPage::PageRefs refs = DocumentPage::PageRefs::fromJson(page);
    // Pictures from elsewhere that nobody picked (pasted ones): asked once.
    decideOutsidePictures(refs, pictures);
    // Rewrites the references in refs alone; the page itself changes in applyRefs(). The verdicts
    // have to be in by now.
    const bool placed = refs.map([&pictures](const QString& ref, QString& newRef) { return pictures.place(ref, newRef); },
                                 [&pictures, idForNames](const QString& ref, QString& newRef) {
                                     return pictures.placeBackground(ref, idForNames, newRef);
                                 });
    if (!placed) {
        failSave();
        return false;
    }
    ok = applyRefs(refs, wait);
    bool read = false;
    // Read only after the new references are in the page, so that the stored page and the bundle
    // name the same pictures.
    const QString html = ok ? htmlEdit->outerHtml(&read, wait) : QString();
    QByteArray bundle;
    if (!ok || !read || !pictures.bundle(bundle)) {
        failSave();
        return false;
    }

    // A protected page is sealed with the documents key: the password is
    // asked here when it was not typed since the account opened.
    if (encryptAction->isChecked() && !Documents::EnsureDocumentsKey(this)) {
        failSave();
        return false;
    }
    DocumentSave s;
    s.id = docId > 0 ? docId : -1;
    s.reservedId = reserved;
    s.docMode = docMode;
    // Seconds are dropped, as the field shows hours and minutes alone: 14:05:37 taken from the
    // clock is stored as 14:05:00.
    s.created = QDateTime(dateEdit->date(), QTime(timeEdit->time().hour(), timeEdit->time().minute()));
    s.title = DocumentPage::DocumentTitle(dytitle->text(), bodyText, docMode, dateEdit->date(), Settings().subjectLength);
    s.page = DocumentPage::EncodePage(html);
    s.pictures = bundle;
    s.protect = encryptAction->isChecked();
    s.goalId = goalId;
    s.goalPath = goalEdit->text();
    s.labels = labelsBox->currentText();
    const bool isNew = s.id < 0;
    // A new document goes into the group openDocument() or saveTo() has set; a plain save of a
    // stored one leaves its place as it is.
    if (isNew) {
        s.parentId = newParentId;
        s.nodeLevel = newNodeLevel;
    } else if (mode == 4 && moveOnSave_) {
        s.move = true;
        s.parentId = newParentId;
        s.nodeLevel = newNodeLevel;
    }
    QStringList refused;
    // The attachment list applies its changes from within save(), under the id that save() hands
    // it, as a new document has no docId yet.
    const qint64 id = store.save(
        s, [this](qint64 newId) { return fileListView->applyChanges(int(newId), OwnerDocument); }, &refused);
    if (id < 0) {
        failSave();
        return false;
    }
    moveOnSave_ = false;
    progress.finish();
    // Rehold would do this only on return; here the files are gone before the boxes below wait for
    // an answer.
    if (s.protect) dropProtectedPage();
    else writeWorkingFile(s.page);
    for (const QString& r : std::as_const(refused))
        MsgBox::warn(this, QStringLiteral("不能添加标签 ") + r + QStringLiteral("！"));
    if (!pictures.dropped().isEmpty()) {
        QStringList shown;
        for (const QString& d : pictures.dropped()) {
            const QString f = PagePictures::localPath(d);
            shown << QDir::toNativeSeparators(f.isEmpty() ? d : f);
        }
        // A picture used several times is named once.
        shown.removeDuplicates();
        MsgBox::info(this, QStringLiteral("以下图片找不到或不是图片文件，已从资料中去掉：\n") + shown.join(QLatin1Char('\n')));
    }

    // Shows the title as stored, which DocumentTitle() may have made from the text or the date.
    dytitle->setText(s.title);
    setWindowTitle(s.title);
    const QDateTime now = Clock::now();
    modifiedLabel->setText(QStringLiteral("最后修改时间：") + stampText(now));
    docId = id;
    stored = true;
    if (goalEditorReport) goalEditorReport(dytitle->text(), id, s.created, now, docMode < 1 ? 3 : 4);
    if (gtdItemKey != 0) {
        SharedServices::deleteInBasketItem(gtdItemKey);
        // Zeroed, so that the next save in this window does not delete again.
        gtdItemKey = 0;
    }
    if (gtdAfterSave) {
        // Moved out and cleared before the call, so it runs for one save only, even when it leads
        // to another.
        auto after = std::move(gtdAfterSave);
        gtdAfterSave = nullptr;
        after(id);
    }
    setModified(false);
    switch (mode) {
    case 1:
        // Makes closeEvent() skip its question.
        closing_ = true;
        close();
        break;
    case 2:
        // Lets the new document begin with the default page and not with a start file still set.
        startFile.clear();
        openDocument(QStringLiteral("-1"), false);
        break;
    default:
        // A first save has given the document an id, so the registration and the page file go over
        // to its name.
        updateName();
        break;
    }
    return true;
}

void ArticleEditor::saveTo()
{
    DocumentGroupDialog picker(this);
    if (picker.exec() == QDialog::Accepted) {
        qint64 group = 0;
        int level = 0;
        if (picker.chosenGroup(group, level) && docId <= 0) {
            newParentId = group;
            // A document lies one level below its group: a group at level 1 gives 2.
            newNodeLevel = level + 1;
            moveOnSave_ = true;
        }
    }
    saveDocument(moveOnSave_ ? 4 : 0);
}

// Flips 加密 and, for a stored document, changes the record at once without waiting for a save; a
// new one just carries the check until it is saved. The account's copies are followed up only when
// the record was changed, protection was turned on and the account's documents are sealed.
void ArticleEditor::toggleProtection()
{
    // Sealing or opening the stored page needs the documents key.
    if (!Documents::EnsureDocumentsKey(this)) return;
    const bool on = !encryptAction->isChecked();
    encryptAction->setChecked(on);
    if (on) Documents::Hooks::showProtectionHint(this);
    // Once sealed here, the page is sealed in the account's copies too.
    if (docId > 0 && DocumentStore(Db()).setProtection(docId, on) && on && DocumentsSealed())
        FollowSecretInCopies(this, DocumentsCopyChange(), QStringLiteral("文档加密"), PendingFollow::kDocuments);
    // The folder follows the check: turned on, page and pictures leave it; turned off, the
    // pictures return, and the next preview or save writes the page file again.
    if (on) dropProtectedPage();
    else putPicturesBack();
}

void ArticleEditor::deleteDocument()
{
    if (!MsgBox::ask(this, QStringLiteral("是否删除资料：") + windowTitle() + QStringLiteral("?"))) return;
    if (docId > 0) DocumentStore(Db()).deleteRecord(docId);
    modified = false;
    // Keeps closeEvent() from asking whether to save what was just deleted.
    closing_ = true;
    close();
}

void ArticleEditor::pickGoal()
{
    if (goalEditorReport) return; // opened from a goal editor: keeps that goal
    // The picker works on copies, so a cancelled choice leaves goalId and the field as they were.
    qint64 goal = goalId;
    QString text = goalEdit->text();
    if (!Documents::Hooks::pickGoal(this, goal, text)) return;
    goalId = goal;
    goalEdit->setText(text);
    setModified(true);
}

void ArticleEditor::insertPicture(const QString& path)
{
    htmlEdit->setFocus();
    commands->insertPicture(path);
}

void ArticleEditor::pickLabels()
{
    QString labels = labelsBox->currentText();
    if (!DocumentLabelDialog::pickDocumentLabels(this, labels)) return;
    labelsBox->setEditText(labels);
    setModified(true);
}

void ArticleEditor::changeEvent(QEvent* event)
{
    // The emoticon picker goes away when an editor is activated again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (EmoticonPicker* face = EmoticonPicker::existing(); face && face->isVisible()) face->hide();
    }
    QWidget::changeEvent(event);
}

// Asks about unsaved text unless closing_ says the matter is settled. Cancel, or a save that fails
// after Yes, keeps the window open with its text; No goes on and drops it.
void ArticleEditor::closeEvent(QCloseEvent* event)
{
    if (!closing_ && isModified()) {
        const QMessageBox::StandardButton a =
            MsgBox::askYesNoCancel(this, QStringLiteral("是否保存资料：") + windowTitle() + QStringLiteral("?"));
        if (a == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        // Mode 0, as the close is already under way. A first save renames the page file, and the
        // removal below finds it by its new name.
        if (a == QMessageBox::Yes && !saveDocument(0)) {
            event->ignore();
            return;
        }
    }
    closing_ = true;
    QFile::remove(workingFile());
    // The editor is deleted only later, so it gives up its registered name now and does not leave
    // that to the destructor.
    if (SharedServices* f = SharedServices::instance()) f->unregisterEditor(objectName());
    event->accept();
}

bool ArticleEditor::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

// Just marks the text as given up; it neither closes the window nor touches the page. With
// closing_ set the close() that follows asks nothing.
void ArticleEditor::discardWork()
{
    modified = false;
    closing_ = true;
}

// The order matters: the text is saved or kept while the editor still counts as changed, and only
// then marked as settled so that close() passes without a question.
void ArticleEditor::leaveAccount()
{
    saveOrKeep();
    discardWork();
    close();
}

namespace {
// The page of an article editor's draft, under a key no field has.
const QString& articleDraftPageKey()
{
    // keepDraft() writes under this key and takeDraft() looks for it, so changing the text would
    // lose the page of drafts kept before.
    static const QString key = QStringLiteral("page");
    return key;
}
} // namespace

// Foresees two refusals of saveDocument(), a sealed page and a document with neither title nor
// text. The title is tested first, as it spares asking the page; a page that gives no answer in 5
// seconds counts as not savable.
bool ArticleEditor::savableAsItStands() const
{
    if (sealedPage_) return false;
    if (!dytitle->text().trimmed().isEmpty()) return true;
    bool ok = false;
    const QString text =
        htmlEdit->evaluate(QStringLiteral("document.body ? document.body.innerText : ''"), &ok, 5000).toString();
    return ok && !text.trimmed().isEmpty();
}

// Keeps the fields and, under a key of its own, the page, which TypedFields::collect() does not
// supply under that key. Returns what UnsavedDrafts::keep() reports.
bool ArticleEditor::keepDraft()
{
    QVariantMap fields = TypedFields::collect(this);
    QStringList secrets = TypedFields::secretKeys(this);
    bool ok = false;
    // For a sealed page ok stays false, so what the window shows in its place does not get into
    // the draft.
    const QString page = sealedPage_ ? QString() : htmlEdit->outerHtml(&ok, 15000);
    if (ok && !page.isEmpty()) fields.insert(articleDraftPageKey(), page);
    // A protected page that the account keeps sealed is as sealed in its
    // draft: the page and its source, never the title.
    const bool protectedPage = encryptAction->isChecked();
    // Two conditions are kept apart: the check alone marks the draft as needing the documents
    // password, while page and source become secret under the documents key only when the
    // account's documents are sealed as well.
    const bool sealedHere = protectedPage && DocumentsSealed();
    if (sealedHere) secrets << articleDraftPageKey() << sourceEdit->objectName();
    // The local shared pointer keeps the key alive while keep() uses the plain pointer; null when
    // the documents key is not needed.
    const std::shared_ptr<const SealKey> key = sealedHere ? DocumentsKey() : nullptr;
    return UnsavedDrafts::keep(editorKind(), editorCaption(), fields, secrets, key.get(),
                               protectedPage ? UnsavedDraft::DocumentsPassword : UnsavedDraft::None);
}

void ArticleEditor::takeDraft(const QVariantMap& fields)
{
    QVariantMap typed = fields;
    // The source view follows the page; only the page goes back.
    typed.remove(sourceEdit->objectName());
    // take() also removes the entry, so RecordEditor::takeDraft() gets real fields only.
    const QString page = typed.take(articleDraftPageKey()).toString();
    RecordEditor::takeDraft(typed);
    // A draft kept without a page leaves the page already loaded as it is.
    if (!page.isEmpty() && writeWorkingFile(DocumentPage::EncodePage(page))) loadWorkingFile();
    // The text now shown comes from a draft and is not in the document yet, so closing the window
    // has to ask about it.
    setModified(true);
}
