/*
 * Window that edits one contact: it builds a control for each laid-out field, fills them from a
 * stored row and gathers them again for saving. controls_ maps column names to widgets, and
 * loading, change tracking and saving go through that map. loadContact() reads a row and
 * applyRow() shows it; collectInput() builds the input that saveContact() hands to the store
 * before giving new ids back to the pages. loading_ keeps fills made by the code from counting as
 * edits, saving_ mutes change notices during the editor's own writes, and modified_ decides
 * whether closing asks.
 */
#include "contacts/ContactEditor.h"

#include "contacts/ContactActionStore.h"
#include "contacts/ContactCaptionDialog.h"
#include "contacts/ContactCaptionLabel.h"
#include "contacts/ContactCirclePage.h"
#include "contacts/ContactFieldLayout.h"
#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactLabelStore.h"
#include "contacts/ContactLabelDialog.h"
#include "contacts/ContactLinksPage.h"
#include "contacts/ContactPhotosPage.h"
#include "contacts/ContactPictures.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/ContactStarsBox.h"
#include "contacts/Contacts.h"
#include "contacts/PlaceNames.h"
#include "core/AccountService.h"
#include "core/AttachmentList.h"
#include "core/Attachments.h"
#include "core/EditorToolbar.h"
#include "core/FileRoutines.h"
#include "core/PlainTextBox.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "core/TextRoutines.h"
#include "core/ValueListRead.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/SafeWrite.h"
#include "platform/Shell.h"
#include "platform/SqlCursor.h"
#include "platform/TempDir.h"
#include "schedule/Schedule.h"
#include "core/ProgramSettings.h"
#include "tasks/Tasks.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kChina = QStringLiteral("中国");

// Counts up from 1 within a run, so two editors open together get different work folders and the
// destructor of one does not delete the files of the other.
int editorSerial()
{
    static int serial = 0;
    return ++serial;
}

// A stored moment that counts: after 30 December 1899.
QDateTime momentFromStoredText(const QString& text)
{
    const QDateTime m = DbTime::fromDb(text);
    return m.isValid() && m.date() > QDate(1899, 12, 30) ? m : QDateTime();
}

// The fallback stands in for blank text and for text that is no whole number, while a stored "0"
// stays 0. Callers that must tell "nothing stored" from zero pass -1.
int storedInt(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// Refills an editable list with values, keeping its text.
void refillKeepingText(QComboBox* box, const QStringList& values)
{
    // The text has to be read before clear(), which empties it. Adding items to an empty box
    // selects the first one, so the index goes back to -1 before the old text is restored. Signals
    // are blocked throughout, so a refill neither marks the contact as changed nor starts the
    // country and province handlers.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(values);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// The small pictures beside the addresses: an envelope and a globe.
QIcon addressIcon(bool web)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1E, 0x4E, 0xA8), 1.2));
    if (web) {
        p.setBrush(QColor(0xE3, 0xF2, 0xFD));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    } else {
        p.setBrush(QColor(0xFF, 0xF8, 0xE1));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
    }
    return QIcon(pm);
}

// The placeholder of the portrait: a head and shoulders on grey.
QIcon portraitPlaceholderIcon()
{
    QPixmap pm(64, 64);
    pm.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    p.drawEllipse(QRectF(22, 10, 20, 22));
    p.drawRoundedRect(QRectF(12, 36, 40, 26), 12, 12);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 3));
    // These two crossing strokes form a plus sign in the top right corner of the picture.
    p.drawLine(QPointF(50, 8), QPointF(50, 22));
    p.drawLine(QPointF(43, 15), QPointF(57, 15));
    return QIcon(pm);
}

} // namespace

// Key 42 gives "formuseredit42"; zero or a negative key gives the bare name, which stands for a
// contact not saved yet. The object name has to be set again whenever curKey_ changes, as
// loadContact() and saveContact() do.
QString ContactEditor::nameFor(qint64 keyid)
{
    return QStringLiteral("formuseredit") + (keyid > 0 ? QString::number(keyid) : QString());
}

// The order of the steps matters. workFolder_ must be set before buildUi(), which passes a
// subfolder of it to the photos page, and places_ must exist before fillValueLists() asks it for
// the countries. The controls must exist before the lists are filled and the signals connected.
// ready_ comes last, so markModified() ignores whatever happens during construction.
ContactEditor::ContactEditor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(nameFor(0));
    setWindowTitle(QStringLiteral("新人脉"));
    const QString icon = AppDir() + QStringLiteral("res/image/人脉.ico");
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));
    workFolder_ = TempDir() + QStringLiteral("contact-editor-%1/").arg(editorSerial());
    places_ = std::make_unique<PlaceNames>();
    buildUi();
    resize(718, 671);
    // Subtracting the window's own centre gives the top left corner to move to. With an available
    // area of 1920 x 1040 at the origin the centres are (959, 519) and (358, 335), so the window
    // goes to (601, 184).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());

    fillValueLists();
    connectChanges();
    {
        // While loading_ is set the country box's own handler does nothing, so countryChanged() is
        // called by hand to fill the provinces for the preset country. clearFieldPages() sets the
        // same defaults and should stay in step with this block.
        QScopedValueRollback guard(loading_, true);
        if (auto* country = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("ugj2")))) {
            country->setCurrentIndex(0);
            countryChanged();
        }
        ulevel->setLevel(2);
    }
    pageTabs->setCurrentIndex(0);
    EditorRegistry::add(this);
    connect(ChangeNotices::instance(), &ChangeNotices::recordChanged, this, &ContactEditor::onRecordChanged);
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, &ContactEditor::onAccountClosing);
    ready_ = true;
    modified_ = false;
}

ContactEditor::~ContactEditor()
{
    // The editor leaves the registry first, so nobody finds it there while it is being taken down.
    // closeEvent() also calls modalLoop_.finish(), so after an ordinary close this is a second
    // call, which finish() has to tolerate.
    EditorRegistry::remove(this);
    modalLoop_.finish(result_);
    DeleteFolderTree(workFolder_);
}

// ---------------------------------------------------------------- building

void ContactEditor::buildUi()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 2);

    toolbar = NewEditorToolbar(this);
    auto action = [this](const QString& text, const QString& name, const QKeySequence& key) {
        return AddEditorCommand(toolbar, text, name, key);
    };
    AddEditorSaveCommands(toolbar, actSave, actSaveClose, actSaveNew);
    toolbar->addSeparator();
    actDelete = action(QStringLiteral("删除"), QStringLiteral("actDelete"), {});
    // Stays disabled until there is a stored row to delete: loadContact() enables it for a found
    // contact and saveContact() after a first save.
    actDelete->setEnabled(false);
    toolbar->addSeparator();
    actClose = action(QStringLiteral("关闭"), QStringLiteral("actClose"), QKeySequence(Qt::Key_Escape));
    connect(actSave, &QAction::triggered, this, &ContactEditor::saveCommand);
    connect(actSaveClose, &QAction::triggered, this, &ContactEditor::saveAndClose);
    connect(actSaveNew, &QAction::triggered, this, &ContactEditor::saveAndNew);
    connect(actDelete, &QAction::triggered, this, &ContactEditor::deleteContact);
    connect(actClose, &QAction::triggered, this, &ContactEditor::closeCommand);
    top->addWidget(toolbar);

    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("PageControl1"));
    basicPage = buildFieldPage(int(ContactFieldPage::Basic));
    pageTabs->addTab(basicPage, ContactFieldLayout::pageCaption(ContactFieldPage::Basic));
    fieldSetTabs = new QTabWidget;
    fieldSetTabs->setObjectName(QStringLiteral("Veskar66"));
    for (ContactFieldPage p : {ContactFieldPage::Personal, ContactFieldPage::Family, ContactFieldPage::Customer})
        fieldSetTabs->addTab(buildFieldPage(int(p)), ContactFieldLayout::pageCaption(p));
    pageTabs->addTab(fieldSetTabs, QStringLiteral("Veskar66"));

    recordsPage = new ContactRecordsPage;
    // The callback reads curKey_ at the moment of the call, so the page sees the key that a new
    // contact gets from its first save. The circle page below is given its key in the same way.
    recordsPage->contactKey = [this] { return curKey_; };
    recordsPage->lastContactChanged = [this](const QDateTime& moment, bool raiseOnly) {
        // With raiseOnly a moment counts only if it is later than the present one: given 5 May in
        // lastContact_, 3 May is ignored and 8 May is taken. Without raiseOnly the moment replaces
        // the old one even when it is earlier or invalid.
        if (!raiseOnly || !lastContact_.isValid() || lastContact_ < moment) lastContact_ = moment;
    };
    pageTabs->addTab(recordsPage, QStringLiteral("联系记录"));
    linksPage = new ContactLinksPage;
    pageTabs->addTab(linksPage, QStringLiteral("日程任务"));
    circlePage = new ContactCirclePage;
    circlePage->ownKey = [this] { return curKey_; };
    connect(circlePage, &ContactCirclePage::modified, this, &ContactEditor::markModified);
    pageTabs->addTab(circlePage, QStringLiteral("人脉圈"));
    photosPage = new ContactPhotosPage;
    // A subfolder of workFolder_, so it goes away when the destructor or discardWork() removes
    // that folder.
    photosPage->setWorkFolder(workFolder_ + QStringLiteral("photos/"));
    connect(photosPage, &ContactPhotosPage::modified, this, &ContactEditor::markModified);
    pageTabs->addTab(photosPage, QStringLiteral("照片"));
    pageTabs->addTab(buildAttachmentPage(), QStringLiteral("附件"));
    connect(pageTabs, &QTabWidget::currentChanged, this, [this] {
        // Photos are read when their tab is first shown, not when the contact is loaded.
        // loadContact() only clears the page, so it is empty again for the next contact.
        if (pageTabs->currentWidget() == photosPage) photosPage->loadIfEmpty(curKey_);
    });
    top->addWidget(pageTabs, 1);

    statusPanel = new QLabel(this);
    statusPanel->setObjectName(QStringLiteral("StatusBar1"));
    statusPanel->setFixedWidth(500);
    top->addWidget(statusPanel);
}

// Lays the fields of one page out in a grid of two label and control pairs per row, in columns 0
// to 1 and 2 to 3, following the order of the layout table. As it goes it registers the controls
// under their column names in controls_, on which loading, saving and change tracking depend.
QWidget* ContactEditor::buildFieldPage(int pageNumber)
{
    const auto page = ContactFieldPage(pageNumber);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("page_") + ContactFieldLayout::pageCaption(page));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(ContactFieldLayout::pageCaption(page));
    auto* grid = new QGridLayout(content);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    int row = 0;
    int column = 0;
    // Moves on only when the current row is half filled, so a heading or wide field after a
    // complete row leaves no empty row behind.
    auto nextRow = [&] {
        if (column != 0) {
            ++row;
            column = 0;
        }
    };
    for (const ContactFieldEntry& f : ContactFieldLayout::fields()) {
        if (f.page != page) continue;
        if (f.kind == ContactFieldKind::Hidden) {
            auto* e = new QLineEdit(content);
            e->setObjectName(f.column);
            e->hide();
            // The first control of a column wins. Were a column laid out twice, loading and saving
            // would keep using the first one.
            if (!controls_.contains(f.column)) controls_.insert(f.column, e);
            continue;
        }
        if (f.kind == ContactFieldKind::Section) {
            nextRow();
            auto* heading = new QLabel(f.caption, content);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            grid->addWidget(heading, row++, 0, 1, 4);
            continue;
        }
        if (f.wide) nextRow();
        QLabel* label = nullptr;
        if (f.custom > 0) {
            auto* c = new ContactCaptionLabel(Settings().userFieldCaption(f.column), content);
            // This name is also the key under which renameCaption() writes the caption to the ini
            // file, so changing its form would lose the captions users have set.
            c->setObjectName(QStringLiteral("mylab%1").arg(f.custom));
            const int n = f.custom;
            connect(c, &ContactCaptionLabel::clicked, this, [this, n] { renameCaption(n); });
            captions_.insert(n, c);
            label = c;
        } else {
            label = new QLabel(f.caption, content);
        }
        QWidget* cell = nullptr; // what goes into the grid (the control, or a row holding it)
        QWidget* control = buildFieldControl(f, content, cell);
        // Labels and the two date kinds return no control, so they get no entry in controls_ and
        // are loaded and saved by code of their own.
        if (control && !f.column.isEmpty()) {
            control->setObjectName(f.column);
            if (!controls_.contains(f.column)) controls_.insert(f.column, control);
        }
        // A control without buttons goes into the grid itself; one with buttons sits in a row
        // widget that cell already points to.
        if (!cell) cell = control;
        if (f.wide) {
            // A wide field starts at column 0, thanks to nextRow() above, and its control spans
            // the remaining three columns.
            grid->addWidget(label, row, 0, Qt::AlignTop);
            grid->addWidget(cell, row, 1, 1, 3);
            ++row;
            continue;
        }
        grid->addWidget(label, row, column);
        grid->addWidget(cell, row, column + 1);
        // The first pair of a row moves column from 0 to 2, the second from 2 to 4, which wraps to
        // column 0 of the next row.
        column += 2;
        if (column >= 4) {
            column = 0;
            ++row;
        }
    }
    // An empty row below the last field takes up the spare height, so the fields stay together at
    // the top instead of spreading over the page.
    grid->setRowStretch(row + 1, 1);

    if (page == ContactFieldPage::Basic) buildPortrait(content, grid);
    scroll->setWidget(content);
    return scroll;
}

// The control of a field (a line, a list, a text box, the stars, the
// labels, a date with its button) made in content; cell is what goes into
// the grid when that is a row holding the control and its buttons.
QWidget* ContactEditor::buildFieldControl(const ContactFieldEntry& f, QWidget* content, QWidget*& cell)
{
    // Two results leave this method: the return value is the widget that holds the column's text,
    // and cell is the row widget around it, if there is one. A null return with a cell set means
    // that the field is not handled through controls_.
    QWidget* control = nullptr;
    cell = nullptr;
    switch (f.kind) {
    case ContactFieldKind::Edit: {
        auto* e = new QLineEdit(content);
        control = e;
        if (f.column == QLatin1String("uemail") || f.column == QLatin1String("text1") ||
            f.column == QLatin1String("uhtml")) {
            const bool web = f.column == QLatin1String("uhtml");
            auto* pic = new QToolButton(content);
            pic->setObjectName(QStringLiteral("open_") + f.column);
            pic->setIcon(addressIcon(web));
            pic->setAutoRaise(true);
            pic->setToolTip(web ? QStringLiteral("打开网页") : QStringLiteral("发送邮件"));
            // Copied for the lambda, which runs on a later click, long after the reference f has
            // gone out of scope.
            const QString col = f.column;
            connect(pic, &QToolButton::clicked, this, [this, col, web] { web ? openWebPage() : mailTo(col); });
            auto* box = new QWidget(content);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            h->addWidget(e, 1);
            h->addWidget(pic);
            cell = box;
        }
        break;
    }
    case ContactFieldKind::Combo: {
        auto* c = new QComboBox(content);
        c->setEditable(true);
        // Typed text stays in the edit line and is not added to the list when Enter is pressed.
        // The index of -1 below leaves a new box blank instead of showing its first fixed value.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(ContactFieldLayout::fixedValues(f.column));
        c->setCurrentIndex(-1);
        control = c;
        break;
    }
    case ContactFieldKind::Memo: {
        auto* m = new PlainTextBox(content);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setFixedHeight(60);
        control = m;
        break;
    }
    case ContactFieldKind::Rich: {
        auto* r = new LinkTextEdit(content);
        // Pasted text loses its formatting; columnText() reads this box as plain text, so
        // formatting would not be saved anyway.
        r->setAcceptRichText(false);
        r->setFixedHeight(70);
        r->onUrlClick = [](const QString& url) {
            if (SharedServices* f = SharedServices::instance()) f->openInternalLink(url);
        };
        control = r;
        break;
    }
    case ContactFieldKind::Stars:
        ulevel = new ContactStarsBox(content);
        control = ulevel;
        break;
    case ContactFieldKind::Labels: {
        // No control is returned for the labels: they do not come from a column of the contact row
        // but from ContactLabelStore. That is why connectChanges(), applyRow() and collectInput()
        // each deal with labelsEdit separately.
        labelsEdit = new QLineEdit(content);
        labelsEdit->setObjectName(QStringLiteral("labelsEdit"));
        labelsButton = new QPushButton(QStringLiteral("标签"), content);
        labelsButton->setObjectName(QStringLiteral("labelsButton"));
        connect(labelsButton, &QPushButton::clicked, this, &ContactEditor::pickLabels);
        auto* box = new QWidget(content);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(labelsEdit, 1);
        h->addWidget(labelsButton);
        cell = box;
        break;
    }
    case ContactFieldKind::Birthday:
    case ContactFieldKind::Anniversary: {
        const bool birth = f.kind == ContactFieldKind::Birthday;
        auto* text = new QLineEdit(content);
        // The line only displays the date. Its parts live in birthday_ or anniversary_ and change
        // through the dialog behind the button, so nobody can type a date that has no matching
        // kind or month and day.
        text->setReadOnly(true);
        text->setObjectName(birth ? QStringLiteral("birthdayText") : QStringLiteral("anniversaryText"));
        auto* button = new QToolButton(content);
        button->setText(QStringLiteral("..."));
        button->setObjectName(birth ? QStringLiteral("birthdayButton") : QStringLiteral("anniversaryButton"));
        auto* box = new QWidget(content);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(text, 1);
        h->addWidget(button);
        if (birth) {
            birthdayText = text;
            birthdayButton = button;
            connect(button, &QToolButton::clicked, this, &ContactEditor::chooseBirthday);
            reminderButton = new QPushButton(QStringLiteral("人脉提醒"), content);
            reminderButton->setObjectName(QStringLiteral("reminderButton"));
            connect(reminderButton, &QPushButton::clicked, this, &ContactEditor::editPersonReminder);
            h->addWidget(reminderButton);
        } else {
            anniversaryText = text;
            anniversaryButton = button;
            connect(button, &QToolButton::clicked, this, &ContactEditor::chooseAnniversary);
        }
        cell = box;
        break;
    }
    // buildFieldPage() deals with these two kinds itself before it would call this method.
    case ContactFieldKind::Hidden:
    case ContactFieldKind::Section: break;
    }
    return control;
}

// The portrait, top right of the basic page: the picture, or a button
// that adds one, and their pop-up menu.
void ContactEditor::buildPortrait(QWidget* content, QGridLayout* grid)
{
    // The picture and the add button lie on the same spot of a fixed holder, and showPortrait()
    // shows one of them at a time. Hiding the picture here makes the button the initial state.
    auto* holder = new QWidget(content);
    holder->setFixedSize(84, 84);
    portraitBox = new QLabel(holder);
    portraitBox->setObjectName(QStringLiteral("portraitBox"));
    portraitBox->setFixedSize(ContactPictures::portraitSize());
    portraitBox->move(2, 2);
    portraitBox->setFrameShape(QFrame::Box);
    portraitBox->setContextMenuPolicy(Qt::CustomContextMenu);
    portraitBox->hide();
    addPortraitButton = new QToolButton(holder);
    addPortraitButton->setObjectName(QStringLiteral("addPortraitButton"));
    addPortraitButton->setIcon(portraitPlaceholderIcon());
    addPortraitButton->setIconSize(QSize(64, 64));
    addPortraitButton->setFixedSize(80, 80);
    addPortraitButton->move(2, 2);
    addPortraitButton->setToolTip(QStringLiteral("添加图像"));
    addPortraitButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(addPortraitButton, &QToolButton::clicked, this, &ContactEditor::addPortrait);
    portraitMenu = new QMenu(this);
    actAddPortrait = portraitMenu->addAction(QStringLiteral("添加图像"), this, &ContactEditor::addPortrait);
    actSavePortrait = portraitMenu->addAction(QStringLiteral("另存为"), this, &ContactEditor::savePortraitAs);
    actRemovePortrait = portraitMenu->addAction(QStringLiteral("删除图像"), this, &ContactEditor::removePortrait);
    auto popup = [this](QWidget* w, const QPoint& pos) {
        // showPortrait() hides the add button just while a picture is shown, so its state tells
        // whether there is a portrait: without one only adding is offered, with one only saving
        // and removing.
        const bool none = !addPortraitButton->isHidden();
        actAddPortrait->setEnabled(none);
        actSavePortrait->setEnabled(!none);
        actRemovePortrait->setEnabled(!none);
        portraitMenu->popup(w->mapToGlobal(pos));
    };
    connect(portraitBox, &QLabel::customContextMenuRequested, this, [popup, this](const QPoint& p) { popup(portraitBox, p); });
    connect(addPortraitButton, &QToolButton::customContextMenuRequested, this,
            [popup, this](const QPoint& p) { popup(addPortraitButton, p); });
    // Column 4 lies to the right of the two field pairs. The portrait spans the first three rows,
    // so it does not stretch a single row to its own height.
    grid->addWidget(holder, 0, 4, 3, 1, Qt::AlignTop | Qt::AlignRight);
}

QWidget* ContactEditor::buildAttachmentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("attachmentsPage"));
    // The list keeps additions and deletions to itself and reports them through modified; they are
    // stored when saveContact() calls applyChanges(), once the contact has a key.
    fileListView = new AttachmentList(page);
    fileListView->setObjectName(QStringLiteral("fileListView"));
    auto* add = new QPushButton(QStringLiteral("新附件"), page);
    add->setObjectName(QStringLiteral("addFileButton"));
    auto* remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("deleteFileButton"));
    connect(add, &QPushButton::clicked, fileListView, &AttachmentList::addAttachments);
    connect(remove, &QPushButton::clicked, fileListView, &AttachmentList::deleteSelectedAttachment);
    connect(fileListView, &AttachmentList::modified, this, &ContactEditor::markModified);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(fileListView, 1);
    return page;
}

void ContactEditor::fillValueLists()
{
    // The values other contacts hold, after each list's own: every row's,
    // and the plain rows' only of the columns old rows kept enciphered.
    // Read beside the window on a large account; what the fields show by
    // then stays.
    if (Db().isOpen()) {
        // Only columns that the table has and that have a control here are asked for, as naming a
        // column the table lacks would make the whole query fail.
        const QStringList tableColumns = ContactEditorStore(Db()).tableColumns();
        const QSet<QString> present(tableColumns.cbegin(), tableColumns.cend());
        ValueListRead::Wanted wanted;
        wanted.table = QStringLiteral("userinfo");
        // Counts the leading columns whose values are taken from every row. The plain-row columns
        // must be added after them, because the filter below tells the two groups apart by
        // position alone.
        int allRows = 0;
        for (const QString& c : ContactFieldLayout::valueListColumnsAllRows())
            if (present.contains(c) && controls_.contains(c)) {
                wanted.columns << c;
                ++allRows;
            }
        for (const QString& c : ContactFieldLayout::valueListColumnsPlainRows())
            if (present.contains(c) && controls_.contains(c)) wanted.columns << c;
        wanted.extra << QStringLiteral("kzfield2");
        // The index of kzfield2, which follows the wanted columns. With three all-rows columns and
        // two plain-row columns, columns 0 to 2 are kept from every row, and columns 3 and 4 only
        // from rows whose column 5 holds the text "2".
        const int mark = int(wanted.columns.size());
        wanted.keep = [allRows, mark](const SqlCursor& row, int column) {
            return column < allRows || (row.isText(mark) && row.utf8(mark) == QByteArrayView("2"));
        };
        // The callback matches results to columns by index, so it keeps its own copy of the names
        // in the order in which they were asked for.
        const QStringList columns = wanted.columns;
        delete valueListRead_;
        valueListRead_ = ValueListRead::start(this, Db(), wanted, [this, columns](const QVector<QStringList>& values) {
            for (int i = 0; i < columns.size(); ++i)
                if (auto* box = qobject_cast<QComboBox*>(controls_.value(columns[i])))
                    refillKeepingText(box, ContactFieldLayout::fixedValues(columns[i]) + values.value(i));
        });
    }
    if (auto* country = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("ugj2")))) {
        const QSignalBlocker block(country);
        // 中国 is put first and skipped in the loop, so it appears once. The constructor and
        // clearFieldPages() rely on index 0 being this entry when they preset the country.
        QStringList names{kChina};
        for (const QString& n : places_->countries())
            if (n != kChina) names << n;
        country->addItems(names);
        country->setCurrentIndex(-1);
    }
}

void ContactEditor::connectChanges()
{
    // Hidden boxes carry values the editor sets; they mark nothing.
    QSet<QString> hidden;
    for (const ContactFieldEntry& f : ContactFieldLayout::fields())
        if (f.kind == ContactFieldKind::Hidden) hidden.insert(f.column);
    // Connects each control by its widget type. A control of another type, such as the stars,
    // matches none of the casts and gets no connection here.
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        if (hidden.contains(it.key())) continue;
        QWidget* w = it.value();
        if (auto* e = qobject_cast<QLineEdit*>(w)) connect(e, &QLineEdit::textChanged, this, &ContactEditor::markModified);
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            connect(c, &QComboBox::editTextChanged, this, &ContactEditor::markModified);
            connect(c, &QComboBox::currentIndexChanged, this, &ContactEditor::markModified);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            connect(m, &QPlainTextEdit::textChanged, this, &ContactEditor::markModified);
        else if (auto* r = qobject_cast<QTextEdit*>(w))
            connect(r->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
                // contentsChange also fires when only the format changes, and then reports as many
                // characters removed as added. Such a change must not mark the contact as edited.
                if (removed != added) markModified();
            });
    }
    // labelsEdit is not in controls_, so the loop above did not reach it.
    connect(labelsEdit, &QLineEdit::textChanged, this, &ContactEditor::markModified);
    if (auto* country = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("ugj2"))))
        connect(country, &QComboBox::currentTextChanged, this, [this] {
            // While a row is being loaded the fields are filled one after another; applyRow()
            // calls countryChanged() itself once they all have their text. The province handler
            // below stays quiet for the same reason, and loadContact() refills the cities at the
            // end.
            if (!loading_) countryChanged();
        });
    if (auto* province = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("usf2"))))
        connect(province, &QComboBox::currentTextChanged, this, [this] {
            if (!loading_) provinceChanged();
        });
    // Tab passes over the two display lines, while a click still gives them focus so that their
    // text can be selected and copied.
    for (QLineEdit* shown : {birthdayText, anniversaryText}) shown->setFocusPolicy(Qt::ClickFocus);
}

void ContactEditor::markModified()
{
    // Safe to call from any change handler: during construction and while loading_ is set it does
    // nothing, so the callers need no test of their own.
    if (ready_ && !loading_) modified_ = true;
}

// ---------------------------------------------------------------- fields

QString ContactEditor::columnText(const QString& column) const
{
    // A column without a control yields a null pointer, which fails every cast and ends in an
    // empty text. So does a control of another type, which is why the stars are read through
    // ulevel instead.
    QWidget* w = controls_.value(column);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* r = qobject_cast<QTextEdit*>(w)) return r->toPlainText();
    return {};
}

void ContactEditor::setColumnText(const QString& column, const QString& text)
{
    // The counterpart of columnText(); a column without a control is silently ignored. In a list
    // the index is cleared first, so that no entry stays selected that differs from the text. A
    // list that cannot be edited is left as it is.
    QWidget* w = controls_.value(column);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setCurrentIndex(-1);
            c->setEditText(text);
        }
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(text);
    else if (auto* r = qobject_cast<QTextEdit*>(w)) r->setPlainText(text);
}

QString ContactEditor::contactName() const { return columnText(QStringLiteral("uname")).trimmed(); }

QString ContactEditor::contactSex() const { return columnText(QStringLiteral("uxb")).trimmed(); }

void ContactEditor::showDates()
{
    // Copies both dates into the boxes of their columns, where the walk over controls_ in
    // collectInput() picks them up. It has to run after each change to birthday_ or anniversary_,
    // or the boxes and the two display lines would show the old date.
    setColumnText(QStringLiteral("udtfmt"), birthday_.kind);
    setColumnText(QStringLiteral("srmd"), birthday_.monthDay);
    setColumnText(QStringLiteral("jnrfmt"), anniversary_.kind);
    setColumnText(QStringLiteral("jnrylrq"), anniversary_.dateText);
    setColumnText(QStringLiteral("jnrmd"), anniversary_.monthDay);
    birthdayText->setText(birthday_.display);
    anniversaryText->setText(anniversary_.display);
}

void ContactEditor::writeStatus(const QString& inserted, const QString& updated)
{
    statusPanel->setText(QStringLiteral("  添加时间：") + inserted + QStringLiteral(" 最后修改时间：") + updated);
}

void ContactEditor::applyRow(const ContactRow& row)
{
    // Shows a stored row in the fields. Later steps depend on earlier ones: the column walk puts
    // raw texts into the boxes, then the dates are worked out and showDates() overwrites the date
    // boxes with the result. The guard keeps all of this from counting as an edit.
    QScopedValueRollback guard(loading_, true);
    writeStatus(row.value(QStringLiteral("inserttime")), row.value(QStringLiteral("updatetime")));
    lastContact_ = momentFromStoredText(row.value(QStringLiteral("activenewtime")));
    reminder_ = PersonReminder{};
    reminder_.start = momentFromStoredText(row.value(QStringLiteral("txstarttime")));
    reminder_.end = momentFromStoredText(row.value(QStringLiteral("txendtime")));
    reminder_.alarm = DbTime::fromDb(row.value(QStringLiteral("alarmtime")));
    reminder_.count = storedInt(row.value(QStringLiteral("txxhcs")), 0);
    reminder_.kind = storedInt(row.value(QStringLiteral("txlevel")), 0);
    reminder_.rule = row.value(QStringLiteral("txdaystr"));
    // The state to compare with when saving: collectInput() has the reminders written again only
    // if reminder_ calls for it against this copy.
    reminderSaved_ = reminder_;

    labelsEdit->setText(ContactLabelStore(Db()).labelsText(row.keyid));
    ContactEditorStore store(Db());
    circlePage->setMembers(store.resolveCircle(ContactCircle::parse(row.value(QStringLiteral("linkuser")))));

    // The column walk: every column that has a control of its name.
    for (const QString& c : row.columns) {
        // These two have their own homes: the level goes to the stars below, and the last contact
        // time is already in lastContact_.
        if (c == QLatin1String("ulevel") || c == QLatin1String("activenewtime")) continue;
        if (controls_.contains(c)) setColumnText(c, row.value(c));
    }
    // Blank or unreadable text gives level 0, unlike a new contact, which starts at level 2.
    ulevel->setLevel(storedInt(row.value(QStringLiteral("ulevel")), 0));

    birthday_ = ContactDates::loadBirthday(row.value(QStringLiteral("udtfmt")), row.value(QStringLiteral("uhsr")),
                                           row.value(QStringLiteral("glrq")),
                                           storedInt(row.value(QStringLiteral("srtxsj")), -1));
    anniversary_ = ContactDates::loadAnniversary(row.value(QStringLiteral("jnrfmt")), row.value(QStringLiteral("jnrylrq")),
                                                 row.value(QStringLiteral("ujhjnr")),
                                                 storedInt(row.value(QStringLiteral("jnrtxsj")), -1));
    // The month and day of each date stay as stored until the date changes
    // (the birthday lists and reminders look them up).
    birthday_.monthDay = row.value(QStringLiteral("srmd"));
    anniversary_.monthDay = row.value(QStringLiteral("jnrmd"));
    showDates();

    portrait_ = QImage();
    // A picture counts only when its type is stored with it. Bytes that cannot be decoded give a
    // null image, which showPortrait() treats as no portrait.
    if (!row.picture.isEmpty() && !row.pictureType.isEmpty()) portrait_ = QImage::fromData(row.picture);
    portraitFile_.clear();
    // Keep tells the save to leave the stored portrait alone. Without this reset a choice made for
    // the contact shown before would be applied to this one.
    portraitChange_ = PortraitChange::Keep;
    showPortrait(portrait_);
    // Comes after the walk because the province list depends on the country text just set. The
    // refill keeps the province that came from the row.
    countryChanged();
}

void ContactEditor::clearFieldPages()
{
    // Brings the fields to the state of a new contact. Clearing the controls does not reach the
    // members behind them, so dates, reminder, last contact and portrait are reset one by one;
    // otherwise the next save would write the previous contact's values into the new one.
    QScopedValueRollback guard(loading_, true);
    for (QWidget* page : {static_cast<QWidget*>(basicPage), static_cast<QWidget*>(fieldSetTabs)}) ClearControls(page);
    labelsEdit->clear();
    birthday_ = ContactDate{};
    anniversary_ = ContactDate{};
    showDates();
    reminder_ = PersonReminder{};
    reminderSaved_ = reminder_;
    lastContact_ = QDateTime();
    portrait_ = QImage();
    portraitFile_.clear();
    portraitChange_ = PortraitChange::Keep;
    showPortrait(portrait_);
    statusPanel->clear();
    // The defaults of a new contact, as in the constructor, set only after ClearControls() has
    // emptied the pages.
    if (auto* country = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("ugj2")))) country->setCurrentIndex(0);
    ulevel->setLevel(2);
    countryChanged();
}

void ContactEditor::loadContact(const QString& key)
{
    {
        // Shows the contact of that key. Text that is no number, a key of zero or less, and a row
        // that cannot be loaded all lead to an empty editor for a new contact; saveAndNew() uses
        // this by passing "-1".
        QScopedValueRollback guard(loading_, true);
        // Cleared in either case: photos are read again only when their tab is opened, and until
        // then the page must not hold those of the contact shown before.
        photosPage->clear();
        circlePage->clear();
        isNew_ = true;
        birthdayTouched_ = anniversaryTouched_ = false;
        bool ok = false;
        const qint64 k = key.trimmed().toLongLong(&ok);
        std::optional<ContactRow> row;
        if (ok && k > 0) row = ContactEditorStore(Db()).load(k, true);
        if (row) {
            actDelete->setEnabled(true);
            isNew_ = false;
            curKey_ = k;
            setObjectName(nameFor(k));
            loaded_ = row;
            applyRow(*row);
        } else {
            curKey_ = -1;
            loaded_.reset();
            actDelete->setEnabled(false);
            setObjectName(nameFor(0));
            setWindowTitle(QStringLiteral("新人脉"));
            clearFieldPages();
        }
        if (curKey_ > 0) {
            // A failure in the attachment list is held back here, so the rest of the contact still
            // opens.
            try {
                fileListView->load(int(curKey_), OwnerContact);
            } catch (...) {
            }
        } else {
            fileListView->clear();
        }
        // Also called with key -1 for a new contact, so that both pages leave the previous contact
        // behind.
        recordsPage->load(curKey_);
        linksPage->load(curKey_);
        updateDialogButtons();
        // Needs the province text, so it runs after the row has been applied. The city read from
        // the row stays, because the refill keeps the text.
        refillCities(true);
        pageTabs->setCurrentIndex(0);
    }
    // Set after the guard has ended and all pages are filled, so that a contact just shown counts
    // as unchanged whatever the pages reported meanwhile.
    modified_ = false;
}

// ---------------------------------------------------------------- places

void ContactEditor::countryChanged()
{
    // Does nothing while a row is being loaded, so applyRow() and clearFieldPages() can call this
    // method without marking an edit.
    markModified();
    auto* province = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("usf2")));
    if (!province) return;
    const bool china = columnText(QStringLiteral("ugj2")).trimmed() == kChina;
    // Only 中国 has a list of provinces; for another country the list is emptied and the province
    // can still be typed. The text present is kept either way, and no signal is sent, so the city
    // list does not change here.
    refillKeepingText(province, china ? places_->chinaProvinces() : QStringList());
}

void ContactEditor::provinceChanged()
{
    markModified();
    refillCities(true);
}

void ContactEditor::refillCities(bool keepText)
{
    auto* city = qobject_cast<QComboBox*>(controls_.value(QStringLiteral("text2")));
    if (!city) return;
    const QString province = columnText(QStringLiteral("usf2")).trimmed();
    // With a blank province there is nothing to look up, and the city box keeps its present list
    // and text.
    if (province.isEmpty()) return;
    if (keepText) refillKeepingText(city, places_->cities(province));
}

// ---------------------------------------------------------------- portrait

bool ContactEditor::hasPortrait() const { return !portrait_.isNull(); }

void ContactEditor::showPortrait(const QImage& picture)
{
    // A null picture means no portrait and brings the add button back. Exactly one of the two
    // widgets is left showing, which the pop-up menu relies on.
    if (picture.isNull()) {
        portraitBox->clear();
        portraitBox->hide();
        addPortraitButton->show();
        return;
    }
    portraitBox->setPixmap(QPixmap::fromImage(ContactPictures::portraitImage(picture)));
    portraitBox->show();
    addPortraitButton->hide();
}

void ContactEditor::addPortrait()
{
    // The file dialog is a replaceable function; if none is set, this behaves as if the user had
    // cancelled.
    const QString path = ContactFileDialogs::openPicture ? ContactFileDialogs::openPicture(this) : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    const QImage picture(path);
    // Tested before any member changes, so a file that is no readable picture leaves the present
    // portrait in place.
    if (picture.isNull()) {
        MsgBox::warn(this, QStringLiteral("不能读取该图片文件！"));
        return;
    }
    portrait_ = picture;
    portraitFile_ = path;
    // Nothing is stored yet: collectInput() sees Replace and turns portrait_ into JPEG bytes for
    // the save.
    portraitChange_ = PortraitChange::Replace;
    showPortrait(portrait_);
}

void ContactEditor::savePortraitAs()
{
    if (portrait_.isNull()) return;
    // A picture chosen in this window is copied from its own file. If there is none, or it has
    // gone since, the stored bytes are used instead.
    QString source = portraitFile_;
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        // The stored portrait: a private copy of its bytes.
        if (!loaded_ || loaded_->picture.isEmpty()) return;
        QDir().mkpath(workFolder_);
        // A stored type of "png" gives the file "up.png"; without a type the name is "up.jpg".
        const QString type = loaded_->pictureType.isEmpty() ? QStringLiteral("jpg") : FileNameOf(loaded_->pictureType);
        source = workFolder_ + QStringLiteral("up.") + type;
        if (!WriteBinaryFile(source, loaded_->picture)) return;
    }
    QString target = ContactFileDialogs::saveFile ? ContactFileDialogs::saveFile(this, FileNameOf(source)) : QString();
    if (target.isEmpty()) return;
    // The name gets its ending before the two checks below, so they test the final path. With the
    // source "up.png" a target "anna" becomes "anna.png", and "anna.jpg" becomes "anna.jpg.png".
    const QString ext = FileExtOf(source);
    if (FileExtOf(target) != ext && !ext.isEmpty()) target += QLatin1Char('.') + ext;
    // Saving a file onto itself stops here; otherwise the removal below would delete the source
    // before it is copied.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) return;
    if (QFileInfo::exists(target)) {
        if (!MsgBox::ask(this, QStringLiteral("文件已经存在，确认覆盖吗？"))) return;
        // QFile::copy() does not overwrite, so the old file has to go first.
        QFile::remove(target);
    }
    if (!QFile::copy(source, target)) MsgBox::warn(this, QStringLiteral("文件保存失败！"));
}

void ContactEditor::removePortrait()
{
    portrait_ = QImage();
    portraitFile_.clear();
    // Clear has the save remove the stored portrait. The bytes in loaded_ stay, but
    // savePortraitAs() does not offer them, because portrait_ is now null.
    portraitChange_ = PortraitChange::Clear;
    showPortrait(portrait_);
}

// ---------------------------------------------------------------- dates and reminder

void ContactEditor::chooseBirthday()
{
    // The dialog is a function registered from outside. Until it is there, updateDialogButtons()
    // hides the button and a call ends here.
    const Contacts::ContactDateDialog& dialog = Contacts::GetContactDateDialog();
    if (!dialog) return;
    ContactDateRequest request;
    request.kind = birthday_.kind.trimmed();
    request.value = birthday_.dateText.trimmed();
    request.daysAhead = birthday_.daysAhead;
    const ContactDateAnswer answer = dialog(this, request);
    QString zodiac, starSign;
    if (!ContactDates::applyBirthday(birthday_, answer, &zodiac, &starSign)) return;
    // From here on the date counts as the user's choice: collectInput() refuses to save it if it
    // cannot be converted, whereas an untouched unreadable date is left as stored.
    birthdayTouched_ = true;
    // Zodiac and star sign follow only a date that was saved with a kind. After any other accepted
    // answer the two fields keep their text, which the user may have typed.
    if (answer.result == ContactDateAnswer::Saved && !birthday_.kind.isEmpty()) {
        setColumnText(QStringLiteral("usx"), zodiac);
        setColumnText(QStringLiteral("uxz"), starSign);
    }
    showDates();
    // Set directly, because the boxes that showDates() fills may be hidden ones, and those are not
    // connected to markModified().
    modified_ = true;
}

void ContactEditor::chooseAnniversary()
{
    // Works like chooseBirthday(), with a flag that tells the dialog which date it is for, and
    // without zodiac or star sign, which belong to the birthday alone.
    const Contacts::ContactDateDialog& dialog = Contacts::GetContactDateDialog();
    if (!dialog) return;
    ContactDateRequest request;
    request.anniversary = true;
    request.kind = anniversary_.kind.trimmed();
    request.value = anniversary_.dateText.trimmed();
    request.daysAhead = anniversary_.daysAhead;
    if (!ContactDates::applyAnniversary(anniversary_, dialog(this, request))) return;
    anniversaryTouched_ = true;
    showDates();
    modified_ = true;
}

void ContactEditor::editPersonReminder()
{
    const Contacts::PersonReminderDialogs& dialogs = Contacts::GetPersonReminderDialogs();
    if (!dialogs.edit) return;
    // Set even if the dialog is then cancelled. That does no harm, since collectInput() also
    // requires a reminder that differs enough from the saved one.
    reminderDialogUsed_ = true;
    const QString stored = columnText(QStringLiteral("uxy"));
    // A blank message is replaced by "请联系:" and the name. collectInput() builds the same default,
    // so keep the two alike.
    QString message = stored.trimmed().isEmpty() ? QStringLiteral("请联系:") + contactName() : stored;
    // The dialog works on a copy, so cancelling it leaves reminder_ as it was.
    PersonReminder r = reminder_;
    if (!dialogs.edit(this, r, message)) return;
    reminder_ = r;
    setColumnText(QStringLiteral("uxy"), message);
}

// ---------------------------------------------------------------- captions, addresses

void ContactEditor::renameCaption(int number)
{
    ContactCaptionLabel* label = captions_.value(number);
    if (!label) return;
    QString text = label->text();
    if (!AskFieldCaption(this, text)) return;
    // Such a caption is refused before anything changes, so the label, the ini file and the
    // settings still agree.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('=')) || text.contains(QLatin1Char('"'))) {
        MsgBox::show(this, QStringLiteral("信息中不能包含字符[, = \"]"), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    label->setText(text);
    {
        // Field 3 is stored under the key "mylab3". The list in Settings() is updated below as
        // well, because buildFieldPage() takes its captions from there and an editor opened later
        // must show the new one.
        IniFile ini(ConfigIniPath());
        ini.writeString(QStringLiteral("USERLABLE"), label->objectName(), text);
    }
    const QString column = QStringLiteral("field%1").arg(number);
    for (auto& p : Settings().userFieldCaptions)
        if (p.first == column) p.second = text;
}

void ContactEditor::mailTo(const QString& column)
{
    const QString address = columnText(column).trimmed();
    if (address.isEmpty()) return;
    SendMailTo(this, QStringLiteral("mailto:") + address);
}

void ContactEditor::openWebPage()
{
    const QString text = columnText(QStringLiteral("uhtml")).trimmed();
    if (text.isEmpty()) return;
    // Web addresses only: a path or another scheme opens nothing.
    const QUrl url = QUrl::fromUserInput(text);
    // fromUserInput() adds the http scheme to a bare host name, so that passes the test. A local
    // path becomes a file address, which fails it.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    OpenUrl(url.toString());
}

// ---------------------------------------------------------------- saving

bool ContactEditor::collectInput(ContactSaveInput& in)
{
    // Gathers everything that one save writes. It returns false only when a date chosen by the
    // user cannot be converted, and saveContact() then reports a failed save. The loaded row goes
    // along so that the store can tell what changed.
    in.keyid = curKey_;
    in.loaded = loaded_;
    // Must run before the walk below, which reads the date columns from their boxes.
    showDates();
    const QStringList tableColumns = AccountService::getUserinfoColumns().split(QLatin1Char(','));
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        const QString& c = it.key();
        // Boxes whose names are not columns of the table are skipped, as writing them would make
        // the statement fail. The level is left to the stars below.
        if (c == QLatin1String("ulevel") || !tableColumns.contains(c)) continue;
        in.values.insert(c, columnText(c));
    }
    // A negative level is not passed on at all, so the column is not written.
    if (ulevel->level() >= 0) in.values.insert(QStringLiteral("ulevel"), ulevel->level());
    in.values.insert(QStringLiteral("linkuser"), ContactCircle::format(circlePage->members()));

    // Birthday: a date the user did not touch and that cannot be read stays
    // as stored; a chosen one must be readable.
    const std::optional<QVariant> glrq = ContactDates::gregorianColumn(birthday_);
    if (glrq) {
        in.values.insert(QStringLiteral("glrq"), *glrq);
        in.values.insert(QStringLiteral("uhsr"), birthday_.dateText);
    } else if (birthdayTouched_) {
        return false;
    } else {
        // The parts of a date belong together: when its main value is left as stored, the kind and
        // the month and day must be left too, or the row would mix old and new parts.
        in.values.remove(QStringLiteral("udtfmt"));
        in.values.remove(QStringLiteral("srmd"));
    }
    const std::optional<QVariant> ujhjnr = ContactDates::gregorianColumn(anniversary_);
    const QString storedAnniversary = loaded_ ? loaded_->value(QStringLiteral("ujhjnr")) : QString();
    const bool olderMonthDay = !anniversaryTouched_ && !storedAnniversary.trimmed().isEmpty() &&
                               !ContactDates::readDate(storedAnniversary).isValid();
    // If ujhjnr holds text that readDate() cannot read and the user did not touch the date, the
    // conversion may give null. Writing that null would erase the stored text, so ujhjnr is left
    // out and neither branch below applies.
    if (ujhjnr && !(olderMonthDay && ujhjnr->isNull())) {
        in.values.insert(QStringLiteral("ujhjnr"), *ujhjnr);
    } else if (!ujhjnr && anniversaryTouched_) {
        return false;
    } else if (!ujhjnr) {
        in.values.remove(QStringLiteral("jnrfmt"));
        in.values.remove(QStringLiteral("jnrylrq"));
        in.values.remove(QStringLiteral("jnrmd"));
    }
    in.values.insert(QStringLiteral("srtxsj"), birthday_.daysAhead);
    in.values.insert(QStringLiteral("jnrtxsj"), anniversary_.daysAhead);

    in.values.insert(QStringLiteral("txstarttime"), DbTime::toDb(reminder_.start));
    in.values.insert(QStringLiteral("txendtime"), DbTime::toDb(reminder_.end));
    in.values.insert(QStringLiteral("alarmtime"), DbTime::toDb(reminder_.alarm));
    in.values.insert(QStringLiteral("txxhcs"), reminder_.count);
    in.values.insert(QStringLiteral("txlevel"), reminder_.kind);
    in.values.insert(QStringLiteral("txdaystr"), reminder_.rule);
    // Without a usable last contact the column is left out, so the save does not replace a stored
    // value with an empty one.
    if (lastContact_.isValid() && lastContact_.date() > QDate(1899, 12, 30))
        in.values.insert(QStringLiteral("activenewtime"), DbTime::toDb(lastContact_));

    in.portrait = portraitChange_;
    // The conversion to JPEG is done only for a newly chosen picture; Keep and Clear need no
    // bytes.
    if (portraitChange_ == PortraitChange::Replace) in.portraitJpeg = ContactPictures::portraitJpeg(portrait_);
    in.placement = Contacts::NewContactPlacement().value_or(ContactPlacement{});
    in.labelsText = labelsEdit->text();
    in.records = recordsPage->records();
    in.newLinks = linksPage->newLinks();
    in.newPhotos = photosPage->newPhotos();

    const Contacts::PersonReminderDialogs& dialogs = Contacts::GetPersonReminderDialogs();
    // Reminders are written again only if the dialog was opened, a generator is registered and the
    // change calls for it. Otherwise writeReminders stays unset, which saveContact() also tests
    // afterwards.
    if (reminderDialogUsed_ && dialogs.generate && PersonReminder::needsRegeneration(reminder_, reminderSaved_)) {
        const PersonReminder r = reminder_;
        const QString name = contactName();
        const QString stored = columnText(QStringLiteral("uxy"));
        const QString message = stored.trimmed().isEmpty() ? QStringLiteral("请联系:") + name : stored;
        auto generate = dialogs.generate;
        // The key is an argument because a new contact has none while this input is gathered. The
        // reminder and message are captured by value, so the callback does not depend on the
        // editor's fields.
        in.writeReminders = [generate, r, message](qint64 key) { return generate(key, r, message); };
    }
    return true;
}

bool ContactEditor::saveContact()
{
    // The name is the one required field. The basic page is brought to the front so that the focus
    // lands on a visible box.
    if (contactName().isEmpty()) {
        MsgBox::show(this, QStringLiteral("请输入姓名！"), QMessageBox::Information, QMessageBox::Ok);
        pageTabs->setCurrentIndex(0);
        if (QWidget* name = controls_.value(QStringLiteral("uname"))) name->setFocus();
        return false;
    }
    ContactSaveInput in;
    // Must start out as not ok: if collectInput() returns false no save runs, and the test of
    // res.ok below has to catch that case.
    ContactSaveResult res;
    if (collectInput(in)) {
        // While the store writes, change notices for this contact are ignored by
        // onRecordChanged(), which would otherwise reload the row in the middle of the save.
        QScopedValueRollback guard(saving_, true);
        res = ContactEditorStore(Db()).save(in);
    }
    if (!res.ok) {
        MsgBox::show(this, QStringLiteral("保存失败！"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }

    // A new contact gets its key here. The object name, the delete command and the attachments
    // below depend on it.
    curKey_ = res.keyid;
    isNew_ = false;
    setObjectName(nameFor(curKey_));
    actDelete->setEnabled(true);
    setWindowTitle(contactName());
    // Moves the comparison state forward only when reminders were part of this save; otherwise a
    // change still waiting to be generated would be forgotten.
    if (in.writeReminders) reminderSaved_ = reminder_;
    birthdayTouched_ = anniversaryTouched_ = false;
    portraitChange_ = PortraitChange::Keep;
    // Hands the new ids to the pages, so that entries just stored are tied to their rows and a
    // second save need not add them again.
    recordsPage->applyIds(res.recordIds);
    linksPage->applyIds(res.linkIds);
    // Copies into the photo folder go after the commit, each through a
    // private temporary file renamed into place: a failed copy leaves any
    // file of that name as it was.
    QVector<ContactPhotoCopy> copied;
    QStringList failedCopies;
    for (const ContactPhotoCopy& c : std::as_const(res.copies)) {
        // A photo that already lies in its place needs no copy and counts as copied.
        if (QFileInfo(c.from).absoluteFilePath() != QFileInfo(c.to).absoluteFilePath()) {
            QString error;
            if (!SafeWrite::makeFolderOf(c.to) || !SafeWrite::copyFile(c.from, c.to, &error)) {
                qWarning("contact photo copy failed: %s", qUtf8Printable(error));
                failedCopies << FileNameOf(c.from);
                // The failed photo stays out of copied and is named in the message below. The
                // contact itself is already stored, so the save still counts as successful.
                continue;
            }
        }
        copied << c;
    }
    photosPage->applySaved(res.photoIds, copied);
    if (!failedCopies.isEmpty())
        MsgBox::warn(this, QStringLiteral("人脉已保存，但以下照片未能复制到照片文件夹：\n") + failedCopies.join(QLatin1Char('\n')) +
                               QStringLiteral("\n请确认照片文件仍在原处、磁盘有空间且照片文件夹可以写入，然后重新添加这些照片。"));
    // Comes after the contact save because attachments are stored under its key. An exception here
    // does not turn the finished save into a failure.
    try {
        fileListView->applyChanges(int(curKey_), OwnerContact);
    } catch (...) {
    }
    for (qint64 task : std::as_const(res.linkedTasks)) Tasks::RefreshTask(int(task));
    {
        QScopedValueRollback guard(loading_, true);
        // Reads the row back so that loaded_ holds what is now stored, including the new
        // updatetime. onRecordChanged() compares that time to tell a foreign save from this one.
        loaded_ = ContactEditorStore(Db()).load(curKey_, false);
        labelsEdit->setText(ContactLabelStore(Db()).labelsText(curKey_));
    }
    writeStatus(res.insertTime, res.updateTime);
    // Cleared last, after the texts set above.
    modified_ = false;
    // The schedule's day tree and the today page list contact dates and
    // reminders.
    RefreshScheduleViews();
    return true;
}

// ---------------------------------------------------------------- commands

void ContactEditor::setModalUse()
{
    // For a caller that waits for one result, only saving with closing makes sense, so plain save
    // and save-and-new are hidden, and their handlers test modeless_ too. The window must not
    // delete itself on closing, because the caller still uses the object when exec() returns.
    modeless_ = false;
    actSave->setVisible(false);
    actSaveNew->setVisible(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

int ContactEditor::exec(QWidget* caller)
{
    setModalUse();
    // The answer if the window is closed without a save; saveAndClose(), deleteContact() and
    // closeEvent() replace it.
    result_ = Cancel;
    return modalLoop_.run(this, caller);
}

void ContactEditor::closeWithResult(int result, bool skipQuestion)
{
    // Both members must be set before close(), because closeEvent() reads them during that call.
    // If the close is refused the flag is taken back, so that the next attempt asks about unsaved
    // edits again.
    result_ = result;
    skipCloseQuestion_ = skipQuestion;
    if (!close()) skipCloseQuestion_ = false;
}

void ContactEditor::saveCommand()
{
    if (!modeless_) return;
    saveContact();
}

void ContactEditor::saveAndClose()
{
    if (!saveContact()) return;
    closeWithResult(OK, true);
}

void ContactEditor::saveAndNew()
{
    if (!modeless_) return;
    // Cleared only after a save that worked: nothing typed is lost.
    if (!saveContact()) return;
    photosPage->clear();
    pageTabs->setCurrentIndex(0);
    // "-1" is no valid key, so loadContact() takes its path for a new contact and sets the
    // defaults.
    loadContact(QStringLiteral("-1"));
    if (QWidget* name = controls_.value(QStringLiteral("uname"))) {
        name->setEnabled(true);
        name->setFocus();
    }
}

void ContactEditor::deleteContact()
{
    if (curKey_ <= 0) return;
    if (!MsgBox::ask(this, QStringLiteral("确定删除该人脉以及与之有关的所有数据吗？"))) return;
    {
        // The guard covers only the deletion. Without it, a notice about this very contact would
        // make onRecordChanged() close the window with Cancel before Deleted could be reported
        // below.
        QScopedValueRollback guard(saving_, true);
        if (!ContactEditorStore(Db()).deleteContact(curKey_)) {
            MsgBox::show(this, QStringLiteral("删除失败！"), QMessageBox::Warning, QMessageBox::Ok);
            return;
        }
    }
    modified_ = false;
    RefreshScheduleViews();
    closeWithResult(Deleted, true);
}

// The result may still become OK: closeEvent() changes it if the user agrees to save.
void ContactEditor::closeCommand() { closeWithResult(Cancel, false); }

// ---------------------------------------------------------------- RecordEditor

bool ContactEditor::saveRecord() { return saveContact(); }

void ContactEditor::takeDraft(const QVariantMap& fields)
{
    RecordEditor::takeDraft(fields);
    // A draft is unsaved work, so closing has to ask even though filling the fields may not have
    // marked anything.
    modified_ = true;
}

QString ContactEditor::editorCaption() const
{
    const QString name = contactName();
    return name.isEmpty() ? QStringLiteral("新人脉") : QStringLiteral("人脉：") + name;
}

void ContactEditor::discardWork() { DeleteFolderTree(workFolder_); }

// ---------------------------------------------------------------- changes elsewhere

void ContactEditor::onRecordChanged(RecordKind kind, qint64 id, ChangeKind change)
{
    // Notices about other records and those caused by this editor's own loading or saving are
    // dropped. The test for a positive key keeps a new contact, whose key is -1, out of this
    // altogether.
    if (kind != RecordKind::Contact || id != curKey_ || curKey_ <= 0 || loading_ || saving_) return;
    if (change == ChangeKind::Deleted) {
        // If the contact was deleted elsewhere, an editor without edits closes unasked; one with
        // edits stays open, so that its user does not lose them without warning.
        if (!modified_) closeWithResult(Cancel, true);
        return;
    }
    // An editor with unsaved edits keeps them (its save writes only what its
    // user changed); one without takes a save made elsewhere.
    if (modified_ || !loaded_) return;
    std::optional<ContactRow> fresh = ContactEditorStore(Db()).load(curKey_, false);
    // An equal updatetime means that the row shown is current. Skipping the reload then keeps
    // cursor and scroll positions as they are.
    if (!fresh || fresh->value(QStringLiteral("updatetime")) == loaded_->value(QStringLiteral("updatetime"))) return;
    loaded_ = fresh;
    applyRow(*fresh);
    modified_ = false;
}

void ContactEditor::onAccountClosing()
{
    // Nothing of this account may act on the next one.
    if (modified_ && !contactName().isEmpty() &&
        MsgBox::show(this, QStringLiteral("信息已经修改是否保存？"), QMessageBox::Warning,
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        saveContact();
    // The question has been dealt with above, so the window closes without asking a second time. A
    // contact without a name is not asked about, since it could not be saved.
    modified_ = false;
    closeWithResult(Cancel, true);
}

// ---------------------------------------------------------------- window events

void ContactEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (auto* r = qobject_cast<LinkTextEdit*>(controls_.value(QStringLiteral("ufz")))) {
        // Switching on link detection may touch the document, which must not count as an edit.
        QScopedValueRollback guard(loading_, true);
        r->setURLDetect(true);
    }
    // Checked again at each showing, because the dialogs may have been registered since the window
    // was built.
    updateDialogButtons();
    if (!contactName().isEmpty()) setWindowTitle(contactName());
}

void ContactEditor::updateDialogButtons()
{
    // The schedule folder's dialogs are offered once they are there.
    const bool dates = bool(Contacts::GetContactDateDialog());
    birthdayButton->setVisible(dates);
    anniversaryButton->setVisible(dates);
    reminderButton->setVisible(bool(Contacts::GetPersonReminderDialogs().edit));
}

void ContactEditor::closeEvent(QCloseEvent* event)
{
    // Asks once about unsaved edits. No closes with the result already set, Yes saves first and
    // reports OK, and a failed save refuses the close. closeWithResult() skips the question where
    // it has been answered or does not apply.
    if (!skipCloseQuestion_ && modified_) {
        const auto answer = MsgBox::show(this, QStringLiteral("信息已经修改是否保存？"), QMessageBox::Warning,
                                         QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // A blank name closes without saving; a failed save keeps the
            // window and its edits.
            if (!contactName().isEmpty()) {
                if (!saveContact()) {
                    event->ignore();
                    return;
                }
                result_ = OK;
            }
        }
    }
    // Both are reset because a window used through exec() is not deleted on closing and may be
    // shown again.
    skipCloseQuestion_ = false;
    modified_ = false;
    event->accept();
    // Reached only when the close goes ahead, so a waiting exec() does not return while the window
    // stays open.
    modalLoop_.finish(result_);
}

void ContactEditor::pickLabels()
{
    // The dialog edits a copy, and the line changes only when the choice is confirmed. Setting it
    // then marks the contact as changed through textChanged.
    QString labels = labelsEdit->text();
    if (ContactLabelDialog::pickContactLabels(this, labels)) labelsEdit->setText(labels);
}
