/*
 * Builds the menus, tool bars and find bar of an HTML editor and carries out their commands on the
 * edit control. Building registers named commands through addCommand, and later steps fetch the
 * same QAction by its name, so the menus have to exist before the bars that reuse their actions.
 * Commands that insert something turn the user's input into markup, send it through pasteHtml or
 * the commander, and end in modified, which tells the host. Pictures the user picks are entered in
 * pictureAdmission before the page refers to them. The flavour decides which commands show and
 * whether colours are remembered.
 */
#include "documents/HtmlCommandSet.h"

#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "documents/EditCommandSender.h"
#include "documents/InsertTableDialog.h"
#include "documents/EmoticonPicker.h"
#include "documents/DateTextDialog.h"
#include "documents/InsertLinkDialog.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/DocConverter.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

namespace {

// The palette of the colour buttons.
const QList<QColor>& commandPalette()
{
    // Built at the first call and then shared by the font colour, highlight and page colour menus,
    // so a change here shows in all three.
    static const QList<QColor> colours{
        QColor(0, 0, 0),     QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0), QColor(0, 0, 128),
        QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128), QColor(192, 192, 192), QColor(255, 0, 0),
        QColor(0, 255, 0),   QColor(255, 255, 0), QColor(0, 0, 255),   QColor(255, 0, 255), QColor(0, 255, 255),
        QColor(255, 128, 0), QColor(255, 255, 255)};
    return colours;
}

// A filled square with a grey frame, so that white can be told from the menu's background. A one
// pixel pen draws a rectangle of width 13 over 14 pixels, hence the 13.
QIcon swatch(const QColor& c)
{
    QPixmap p(14, 14);
    p.fill(c);
    QPainter g(&p);
    g.setPen(Qt::gray);
    g.drawRect(0, 0, 13, 13);
    return QIcon(p);
}

} // namespace

// The order of the steps matters. The resource files must be on disk before buildWeatherMenu lists
// the icons, and the two colours must be set before buildFormatBar paints them on its buttons.
// buildMenus creates actions that both bars look up, and buildEditBar creates the submenu that
// buildWeatherMenu fills. Being a child of host, the set is deleted with it.
HtmlCommandSet::HtmlCommandSet(QWidget* host, HtmlEditControl* edit, std::function<void()> markModified,
                               const QString& workFolder, Flavour flavour)
    : QObject(host), host_(host), edit_(edit), markModified_(std::move(markModified)), workFolder_(workFolder),
      flavour_(flavour)
{
    ensureResources();
    fontColour = host->palette().color(QPalette::WindowText);
    highlightColour = Qt::white;
    buildMenus();
    buildFormatBar();
    buildEditBar();
    buildFindBar();
    buildWeatherMenu();
    if (flavour_ == Flavour::TemplateManager) {
        // These four stay registered and are only hidden, so a lookup by name still finds them.
        for (const char* name : {"insertCell", "deleteRows", "deleteColumns", "deleteCells"})
            action(QLatin1String(name))->setVisible(false);
    }
}

HtmlCommandSet::~HtmlCommandSet() = default;

// Pairs each built-in file that has no counterpart below res/ with the path it belongs at. Only
// the name is compared, so a file the user has replaced is left as it is, and one the user has
// deleted is listed again.
QList<std::pair<QString, QString>> HtmlCommandSet::missingResources()
{
    QList<std::pair<QString, QString>> copies;
    const QString app = AppDir();
    for (const char* folder : {"Emotions", "WeatherIcons", "backgroundimg", "sound", "flash"}) {
        const QString source = QStringLiteral(":/editor/") + QLatin1String(folder) + QLatin1Char('/');
        const QString target = app + QStringLiteral("res/") + QLatin1String(folder) + QLatin1Char('/');
        for (const QString& f : QDir(source).entryList(QDir::Files))
            if (!QFileInfo::exists(target + f)) copies.append({source + f, target + f});
    }
    return copies;
}

void HtmlCommandSet::copyResource(const std::pair<QString, QString>& copy)
{
    // The target folder may not exist yet, and writing a file does not create it.
    QDir().mkpath(QFileInfo(copy.second).absolutePath());
    SaveResourceToFile(copy.first, copy.second);
}

void HtmlCommandSet::ensureResources()
{
    for (const auto& copy : missingResources()) copyResource(copy);
}

// Read from the settings at each call, so a changed entry counts from the next inserted media file
// on.
QString HtmlCommandSet::mediaPlayer()
{
    IniFile ini(ConfigIniPath());
    return ini.readString(QStringLiteral("DForm"), QStringLiteral("MediaPlayer"), QStringLiteral("mediaplayer.cab"));
}

void HtmlCommandSet::modified()
{
    // The host may pass no callback, and calling an empty std::function would throw.
    if (markModified_) markModified_();
}

// Searches the registered commands in order, so the first of two equal names would win and names
// have to be unique. An unknown name gives null, which callers here use without a check: renaming
// a command means changing each lookup of it too.
QAction* HtmlCommandSet::action(const QString& objectName) const
{
    for (QAction* a : actions_)
        if (a->objectName() == objectName) return a;
    return nullptr;
}

// Creates a command, registers it for action and puts it on bar when there is one. The action
// belongs to the host widget, not to the bar, so it can be placed in several menus and bars. The
// shortcut is set only for articles; the template manager gets the command without its key.
QAction* HtmlCommandSet::addCommand(QWidget* bar, const char* name, const QString& text, std::function<void()> run,
                                    const QKeySequence& key)
{
    auto* a = new QAction(text, host_);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty() && flavour_ == Flavour::Article) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only for an action that some widget holds, and the host holds it even
        // while the bar is hidden.
        host_->addAction(a);
    }
    // With this as the context the connection ends with the command set, so run is not called on a
    // deleted object.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    if (bar) bar->addAction(a);
    actions_ << a;
    return a;
}

// ---------------------------------------------------------------- building

void HtmlCommandSet::buildMenus()
{
    using TC = HtmlEditControl::TableCommand;
    fileMenu = new QMenu(QStringLiteral("文件(&F)"), host_);
    importMenu = new QMenu(QStringLiteral("导入"), host_);
    importMenu->setObjectName(QStringLiteral("importMenu"));
    addCommand(importMenu, "importHtml", QStringLiteral("html"), [this] { importHtml(); });
    importWord_ = addCommand(importMenu, "importWord", QStringLiteral("doc、rtf"), [this] { importWord(); });
    // The Word import is offered only where a converter is installed.
    importWord_->setVisible(DocConverter::available());
    // Asked again each time the menu opens, so a converter installed or removed meanwhile shows
    // without a restart.
    connect(importMenu, &QMenu::aboutToShow, this, [this] { importWord_->setVisible(DocConverter::available()); });
    addCommand(fileMenu, "exportHtml", QStringLiteral("另存为HTML"), [this] { exportHtml(); });
    fileMenu->addMenu(importMenu);

    editMenu = new QMenu(QStringLiteral("编辑(&E)"), host_);
    addCommand(editMenu, "undo", QStringLiteral("撤销"), [this] {
        edit_->undo();
        modified();
    });
    addCommand(editMenu, "cut", QStringLiteral("剪切"), [this] {
        edit_->cut();
        modified();
    });
    // Copying leaves the document as it is, so unlike its neighbours it does not call modified.
    addCommand(editMenu, "copy", QStringLiteral("复制"), [this] { edit_->copy(); });
    addCommand(editMenu, "paste", QStringLiteral("粘贴"), [this] {
        edit_->paste();
        modified();
    });
    // Has no place in a menu; it is registered here so that buildEditBar can fetch it by name.
    addCommand(nullptr, "redo", QStringLiteral("恢复"), [this] {
        edit_->redo();
        modified();
    });

    insertMenu = new QMenu(QStringLiteral("插入(&I)"), host_);
    insertMenu->setObjectName(QStringLiteral("insertMenu"));
    addCommand(insertMenu, "insertImage", QStringLiteral("图像"), [this] { choosePicture(); });
    addCommand(insertMenu, "insertSound", QStringLiteral("音乐"), [this] { insertMedia(EditorMarkup::Media::Sound); });
    addCommand(insertMenu, "insertVideo", QStringLiteral("视频"), [this] { insertMedia(EditorMarkup::Media::Video); });
    addCommand(insertMenu, "insertFlash", QStringLiteral("Flash"), [this] { insertMedia(EditorMarkup::Media::Flash); });

    tableMenu = new QMenu(QStringLiteral("表格(&T)"), host_);
    tableMenu->setObjectName(QStringLiteral("tableMenu"));
    addCommand(tableMenu, "insertTable", QStringLiteral("插入表格"), [this] { insertTable(); });
    addCommand(tableMenu, "insertRow", QStringLiteral("插入行"), [this] { tableCommand(TC::InsertRow); });
    addCommand(tableMenu, "insertColumn", QStringLiteral("插入列"), [this] { tableCommand(TC::InsertColumn); });
    addCommand(tableMenu, "insertCell", QStringLiteral("插入单元格"), [this] { tableCommand(TC::InsertCell); });
    addCommand(tableMenu, "deleteRows", QStringLiteral("删除行"), [this] { tableCommand(TC::DeleteRows); });
    addCommand(tableMenu, "deleteColumns", QStringLiteral("删除列"), [this] { tableCommand(TC::DeleteColumns); });
    addCommand(tableMenu, "deleteCells", QStringLiteral("删除单元格"), [this] { tableCommand(TC::DeleteCells); });
    addCommand(tableMenu, "mergeCells", QStringLiteral("合并单元格"), [this] { tableCommand(TC::MergeCells); });
    addCommand(tableMenu, "splitCell", QStringLiteral("拆分单元格"), [this] { tableCommand(TC::SplitCell); });
}

// Fills a context menu with the existing actions and menus instead of new ones, so a command
// behaves the same wherever it is chosen. The menus must have been built before.
void HtmlCommandSet::fillPopupMenu(QMenu* popup)
{
    for (const char* name : {"undo", "cut", "copy", "paste"}) popup->addAction(action(QLatin1String(name)));
    popup->addSeparator();
    popup->addAction(action(QStringLiteral("insertTable")));
    // The table commands work on the cell at the caret: offered here.
    QAction* table = popup->addMenu(tableMenu);
    table->setText(QStringLiteral("表格"));
    table->setVisible(flavour_ == Flavour::Article);
    popup->addMenu(insertMenu)->setText(QStringLiteral("插入"));
    popup->addSeparator();
    popup->addAction(action(QStringLiteral("exportHtml")));
    popup->addMenu(importMenu);
}

// Builds a button with a colour menu. apply gets an invalid colour for the first entry, and
// remember is true only for a colour picked from the palette or the dialog. last is asked again at
// each use, so a button pressed later applies the colour remembered by then. It is also called
// once during building, so the colour it returns must already be set.
QToolButton* HtmlCommandSet::colourButton(const char* name, const QString& text, const QString& firstItem,
                                          std::function<void(const QColor&, bool remember)> apply,
                                          std::function<QColor()> last)
{
    auto* b = new QToolButton(formatBar);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(b);
    menu->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    QAction* first = menu->addAction(firstItem);
    first->setObjectName(QLatin1String(name) + QStringLiteral("Default"));
    // The first entry stands for no colour of its own; what that means is left to apply.
    connect(first, &QAction::triggered, this, [apply] { apply(QColor(), false); });
    for (const QColor& c : commandPalette()) {
        QAction* a = menu->addAction(swatch(c), EditorMarkup::HtmlColor(c));
        a->setData(c);
        // c is captured by value because the loop variable is gone when the entry is chosen.
        connect(a, &QAction::triggered, this, [apply, c] { apply(c, true); });
    }
    QAction* more = menu->addAction(QStringLiteral("其他颜色..."));
    more->setObjectName(QLatin1String(name) + QStringLiteral("More"));
    connect(more, &QAction::triggered, this, [this, apply, last] {
        // The dialog starts at the colour used last and is modal to the host's window only.
        QColorDialog dlg(last(), host_);
        dlg.setOptions(QColorDialog::DontUseNativeDialog);
        dlg.setWindowModality(Qt::WindowModal);
        if (dlg.exec() == QDialog::Accepted && dlg.selectedColor().isValid()) apply(dlg.selectedColor(), true);
    });
    b->setMenu(menu);
    // For articles a press on the button itself repeats the last colour. In the template manager
    // only the arrow with its menu has an effect.
    if (flavour_ == Flavour::Article) connect(b, &QToolButton::clicked, this, [apply, last] { apply(last(), false); });
    paintColourStrip(b, last());
    formatBar->addWidget(b);
    return b;
}

// Draws the icon anew, with a bold A in the rows above a strip of the given colour. An invalid
// colour leaves the strip transparent. The colour is also stored as a property, so it can be read
// without looking at pixels.
void HtmlCommandSet::paintColourStrip(QToolButton* button, const QColor& colour)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(button->palette().color(QPalette::ButtonText));
    QFont f = button->font();
    f.setBold(true);
    f.setPixelSize(11);
    g.setFont(f);
    g.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
    // The lowest four pixel rows show the button's colour.
    g.fillRect(QRect(0, 12, 16, 4), colour.isValid() ? colour : QColor(Qt::transparent));
    // The painter must be finished with the pixmap before an icon is made from it.
    g.end();
    button->setIcon(QIcon(p));
    button->setProperty("stripColour", colour);
}

void HtmlCommandSet::buildFormatBar()
{
    formatBar = new QToolBar(host_);
    formatBar->setObjectName(QStringLiteral("SpTBXToolbar2"));
    formatBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    fontname = new QComboBox(formatBar);
    fontname->setObjectName(QStringLiteral("fontname"));
    QStringList families = QFontDatabase::families();
    // A box that cannot be edited selects only texts it contains, so without this the default font
    // would not show on a system that lacks it.
    if (!families.contains(QStringLiteral("宋体"))) families.prepend(QStringLiteral("宋体"));
    fontname->addItems(families);
    fontname->setCurrentText(QStringLiteral("宋体"));
    fontname->setMaxVisibleItems(20);
    fontname->setMaximumWidth(140);
    // textActivated comes only from a choice by the user, so setting the current text from code
    // changes nothing in the document.
    connect(fontname, &QComboBox::textActivated, this, [this](const QString& f) { setFontName(f); });
    formatBar->addWidget(fontname);
    fontsize = new QComboBox(formatBar);
    fontsize->setObjectName(QStringLiteral("fontsize"));
    fontsize->addItems(EditorMarkup::FontSizeItems());
    fontsize->setCurrentIndex(2);
    // Sizes count from 1 and the list from 0: the preset index 2 stands for size 3.
    connect(fontsize, &QComboBox::activated, this, [this](int index) { setFontSize(index + 1); });
    formatBar->addWidget(fontsize);

    addCommand(formatBar, "bold", QStringLiteral("加粗"), [this] {
        edit_->commander->bold();
        modified();
    });
    addCommand(formatBar, "italic", QStringLiteral("倾斜"), [this] {
        edit_->commander->italic();
        modified();
    });
    addCommand(formatBar, "underline", QStringLiteral("下划线"), [this] {
        edit_->commander->underline();
        modified();
    });
    // The function reads subColor when a colour is chosen, not while the button is being built, so
    // the member is set by then. Automatic takes the button text colour of the host's palette, but
    // does nothing in the template manager, which also keeps no colour for the next time.
    subColor = colourButton(
        "subColor", QStringLiteral("字体颜色"), QStringLiteral("自动"),
        [this](const QColor& c, bool remember) {
            const bool manager = flavour_ == Flavour::TemplateManager;
            if (manager && !c.isValid()) return; // 自动
            const QColor colour = c.isValid() ? c : host_->palette().color(QPalette::ButtonText);
            setForeColor(colour);
            if (remember && !manager) {
                fontColour = colour;
                paintColourStrip(subColor, fontColour);
            }
        },
        [this] { return fontColour; });
    highlightButton = colourButton(
        "SpTBXSubmenuItem5", QStringLiteral("字体背景色"), QStringLiteral("默认"),
        [this](const QColor& c, bool remember) {
            // The default entry arrives as an invalid colour and becomes white.
            setHighlight(c.isValid() ? c : QColor(Qt::white));
            // remember comes only with a valid colour, so highlightColour is not overwritten by
            // the default entry.
            if (remember && flavour_ == Flavour::Article) {
                highlightColour = c;
                paintColourStrip(highlightButton, highlightColour);
            }
        },
        [this] { return highlightColour; });
    addCommand(formatBar, "find", QStringLiteral("查询"), [this] { showFind(); }, QKeySequence::Find);
    addCommand(formatBar, "insertDate", QStringLiteral("插入日期"), [this] { insertDate(); });
    // The action made by buildMenus, not a second one.
    formatBar->addAction(action(QStringLiteral("insertTable")));
    QAction* table = formatBar->addAction(QStringLiteral("表格"));
    table->setMenu(tableMenu);
    table->setVisible(false);

    // 设置背景色: colour, picture, and their removal.
    pageColourButton = new QToolButton(formatBar);
    pageColourButton->setObjectName(QStringLiteral("SpTBXSubmenuItem6"));
    pageColourButton->setText(QStringLiteral("设置背景色"));
    pageColourButton->setPopupMode(QToolButton::InstantPopup);
    auto* bg = new QMenu(pageColourButton);
    bg->setObjectName(QStringLiteral("backgroundMenu"));
    QMenu* colours = bg->addMenu(QStringLiteral("设置背景色"));
    colours->setObjectName(QStringLiteral("backgroundColourMenu"));
    QAction* none = colours->addAction(QStringLiteral("默认"));
    none->setObjectName(QStringLiteral("backgroundDefault"));
    // An invalid colour stands for no page colour; setBackgroundColor turns it into an empty
    // attribute value.
    connect(none, &QAction::triggered, this, [this] { setBackgroundColor(QColor()); });
    for (const QColor& c : commandPalette()) {
        QAction* a = colours->addAction(swatch(c), EditorMarkup::HtmlColor(c));
        a->setData(c);
        // Page colours are applied directly and not remembered, which is why this menu does not
        // use colourButton and its dialog starts at white.
        connect(a, &QAction::triggered, this, [this, c] { setBackgroundColor(c); });
    }
    QAction* more = colours->addAction(QStringLiteral("其他颜色..."));
    more->setObjectName(QStringLiteral("backgroundMore"));
    connect(more, &QAction::triggered, this, [this] {
        QColorDialog dlg(Qt::white, host_);
        dlg.setOptions(QColorDialog::DontUseNativeDialog);
        dlg.setWindowModality(Qt::WindowModal);
        if (dlg.exec() == QDialog::Accepted && dlg.selectedColor().isValid()) setBackgroundColor(dlg.selectedColor());
    });
    // Does the same as the default entry above; it is hidden but can be found by name.
    addCommand(bg, "clearBackgroundColour", QStringLiteral("取消背景色"), [this] { setBackgroundColor(QColor()); })
        ->setVisible(false);
    addCommand(bg, "backgroundImage", QStringLiteral("设置背景图"), [this] { chooseBackgroundImage(); });
    addCommand(bg, "clearBackgroundImage", QStringLiteral("取消背景图"), [this] { setBackgroundImage(QString()); });
    pageColourButton->setMenu(bg);
    formatBar->addWidget(pageColourButton);
}

void HtmlCommandSet::buildEditBar()
{
    editBar = new QToolBar(host_);
    editBar->setObjectName(QStringLiteral("SpTBXToolbar3"));
    editBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // These were registered by buildMenus, redo without a menu of its own.
    for (const char* name : {"cut", "copy", "paste", "undo", "redo"}) editBar->addAction(action(QLatin1String(name)));
    // The action is shared, so the new text shows in the edit menu as well.
    action(QStringLiteral("undo"))->setText(QStringLiteral("撤消"));
    editBar->addSeparator();
    // Makes a button from a command that takes no value. The member pointer is captured by value,
    // since the parameter is gone when the button is pressed, and the commander is looked up only
    // at that moment.
    auto text = [this](const char* name, const QString& caption, void (EditCommandSender::*command)()) {
        addCommand(editBar, name, caption, [this, command] {
            (edit_->commander->*command)();
            modified();
        });
    };
    text("justifyLeft", QStringLiteral("左对齐"), &EditCommandSender::justifyLeft);
    text("justifyCenter", QStringLiteral("居中"), &EditCommandSender::justifyCenter);
    text("justifyRight", QStringLiteral("右对齐"), &EditCommandSender::justifyRight);
    text("outdent", QStringLiteral("减少缩进量"), &EditCommandSender::outdent);
    text("indent", QStringLiteral("增加缩进量"), &EditCommandSender::indent);
    text("orderedList", QStringLiteral("编号"), &EditCommandSender::insertOrderedList);
    text("unorderedList", QStringLiteral("项目符号"), &EditCommandSender::insertUnOrderedList);
    editBar->addSeparator();
    // Registered but hidden, as are the rule, video and Flash buttons of this bar.
    addCommand(editBar, "insertTime", QStringLiteral("插入时间"), [this] { insertTime(); })->setVisible(false);
    addCommand(editBar, "insertRule", QStringLiteral("分割线"), [this] { insertRule(); })->setVisible(false);
    weatherSubmenu = new QMenu(QStringLiteral("天气图标"), host_);
    weatherSubmenu->setObjectName(QStringLiteral("WeatherSubmenu"));
    auto* weather = new QToolButton(editBar);
    weather->setObjectName(QStringLiteral("weatherButton"));
    weather->setText(QStringLiteral("天气图标"));
    weather->setPopupMode(QToolButton::InstantPopup);
    // The button keeps this one menu object. buildWeatherMenu empties and refills it instead of
    // making another, so the button needs no update after a refresh.
    weather->setMenu(weatherSubmenu);
    editBar->addWidget(weather);
    addCommand(editBar, "emoticons", QStringLiteral("表情"), [this] { showEmoticons(); });
    addCommand(editBar, "picture", QStringLiteral("图片"), [this] { choosePicture(); });
    addCommand(editBar, "music", QStringLiteral("插入音乐"), [this] { insertMedia(EditorMarkup::Media::Sound); });
    addCommand(editBar, "video", QStringLiteral("插入视频"), [this] { insertMedia(EditorMarkup::Media::Video); })
        ->setVisible(false);
    addCommand(editBar, "flash", QStringLiteral("插入Flash"), [this] { insertMedia(EditorMarkup::Media::Flash); })
        ->setVisible(false);
    addCommand(editBar, "link", QStringLiteral("超链接"), [this] { insertLink(); });
}

// Builds the bar hidden; showFind brings it up. Return in the field searches forward, just like
// the button for the next match.
void HtmlCommandSet::buildFindBar()
{
    findBar = new QWidget(host_);
    findBar->setObjectName(QStringLiteral("findBar"));
    auto* h = new QHBoxLayout(findBar);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(QStringLiteral("查找："), findBar));
    findEdit = new QLineEdit(findBar);
    findEdit->setObjectName(QStringLiteral("findEdit"));
    h->addWidget(findEdit, 1);
    auto* next = new QPushButton(QStringLiteral("下一个"), findBar);
    next->setObjectName(QStringLiteral("findNext"));
    auto* prev = new QPushButton(QStringLiteral("上一个"), findBar);
    prev->setObjectName(QStringLiteral("findPrevious"));
    auto* close = new QPushButton(QStringLiteral("关闭"), findBar);
    close->setObjectName(QStringLiteral("findClose"));
    auto* status = new QLabel(findBar);
    status->setObjectName(QStringLiteral("findStatus"));
    for (QPushButton* b : {next, prev, close}) {
        // In a dialog an auto-default button would also react to Return, which belongs to the
        // search field here.
        b->setAutoDefault(false);
        h->addWidget(b);
    }
    h->addWidget(status);
    connect(findEdit, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(false); });
    connect(prev, &QPushButton::clicked, this, [this] { findNext(true); });
    connect(close, &QPushButton::clicked, this, [this] {
        // An empty text is passed to the editor before the bar hides, and the focus goes back to
        // the page so that typing continues there.
        edit_->findText(QString(), false);
        findBar->hide();
        edit_->setFocus();
    });
    findBar->hide();
}

// ---------------------------------------------------------------- commands

void HtmlCommandSet::execCommandValue(const QString& name, const QString& value)
{
    edit_->commander->execCommand(name, value);
    modified();
}

void HtmlCommandSet::setFontName(const QString& name) { execCommandValue(QStringLiteral("FontName"), name); }

void HtmlCommandSet::setFontSize(int size) { execCommandValue(QStringLiteral("FontSize"), QString::number(size)); }

void HtmlCommandSet::setForeColor(const QColor& colour)
{
    execCommandValue(QStringLiteral("ForeColor"), EditorMarkup::HtmlColor(colour));
}

// Uses the commander's own backColor instead of a named command with a value, so it has to report
// the change itself.
void HtmlCommandSet::setHighlight(const QColor& colour)
{
    edit_->commander->backColor(colour);
    modified();
}

// The common way in for markup: pictures, media, dates, rules and imported pages arrive here.
// Empty markup returns early, so the document is not marked as changed when there is nothing to
// insert. Plain text has to be escaped by the caller.
void HtmlCommandSet::pasteHtml(const QString& html)
{
    if (html.isEmpty()) return;
    edit_->commander->insertHtml(html);
    modified();
}

void HtmlCommandSet::setBackgroundColor(const QColor& colour)
{
    // Sets an attribute of the page's body, so the colour covers the whole page and does not
    // depend on the selection.
    edit_->setBodyAttribute(QStringLiteral("bgColor"), colour.isValid() ? EditorMarkup::HtmlColor(colour) : QString());
    modified();
}

void HtmlCommandSet::setBackgroundImage(const QString& path)
{
    // An empty path means the picture is taken away, so there is nothing to admit.
    if (!path.isEmpty()) pictureAdmission.admit(QFileInfo(path).absoluteFilePath());
    edit_->setBodyAttribute(QStringLiteral("background"), path);
    modified();
}

// Asks for one existing file and returns an empty string when the user cancels. Callers rely on
// that and leave the document alone for an empty result.
QString HtmlCommandSet::chooseFile(const QString& title, const QString& filter, const QString& folder)
{
    QFileDialog dlg(host_, title, folder, filter);
    // Keeps to Qt's own dialog on each system.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setWindowModality(Qt::WindowModal);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

void HtmlCommandSet::chooseBackgroundImage()
{
    const QString f = chooseFile(QStringLiteral("设置背景图"),
                                 QStringLiteral("图片 (*.jpg *.jpeg *.gif *.png *.bmp);;所有文件 (*)"),
                                 AppDir() + QStringLiteral("res/backgroundimg/"));
    if (!f.isEmpty() && QFileInfo::exists(f)) setBackgroundImage(QFileInfo(f).absoluteFilePath());
}

// Inserts through the commander's table command instead of pasteHtml, so it has to call modified
// itself. A cancelled dialog returns before anything has changed.
void HtmlCommandSet::insertTable()
{
    InsertTableDialog dialog(host_);
    if (dialog.exec() != QDialog::Accepted) return;
    QString html = dialog.tableHtml();
    // The manager's tables are followed by an empty paragraph to write on
    // (its <br> keeps the engine from dropping it as empty).
    if (flavour_ == Flavour::TemplateManager)
        html += QStringLiteral("\r\n<P class=MsoNormal style=\"MARGIN: 0cm 0cm 0pt\" align=left><br></P>");
    // The caret goes into the new table's first cell.
    edit_->commander->insertTable(html);
    modified();
}

// The two flavours work differently. The template manager asks for an address and links what is
// selected, whereas an article gets new markup built from an address and a text.
void HtmlCommandSet::insertLink()
{
    if (flavour_ == Flavour::TemplateManager) {
        // The engine's own link command on the selection, with its address.
        QInputDialog dlg(host_);
        dlg.setWindowTitle(QStringLiteral("超链接"));
        dlg.setLabelText(QStringLiteral("URL："));
        dlg.setTextValue(QStringLiteral("http://"));
        dlg.setWindowModality(Qt::WindowModal);
        // Blank input counts as cancelled. The prefilled text is not blank, so accepting it
        // unchanged does create a link.
        if (dlg.exec() != QDialog::Accepted || dlg.textValue().trimmed().isEmpty()) return;
        edit_->commander->createLink(dlg.textValue().trimmed());
        modified();
        return;
    }
    InsertLinkDialog dialog(host_);
    if (dialog.exec() != QDialog::Accepted) return;
    pasteHtml(EditorMarkup::LinkHtml(dialog.urlEdit->text(), dialog.textEdit->text()));
}

// Used for pictures from the file dialog and for weather icons. The admission and the markup are
// given the same absolute path, so the name admitted is the name the page uses.
void HtmlCommandSet::insertPicture(const QString& path)
{
    if (path.isEmpty()) return;
    // Picked by the user: the save takes it in.
    pictureAdmission.admit(QFileInfo(path).absoluteFilePath());
    pasteHtml(EditorMarkup::PictureHtml(QFileInfo(path).absoluteFilePath()));
}

// Tries the folder stored by choosePicture, then the system's picture folder, then the home
// folder. The first two are checked for existence, since a stored folder may have been removed or
// lie on a drive that is not connected.
QString HtmlCommandSet::pictureFolder()
{
    IniFile ini(ConfigIniPath());
    const QString last = ini.readString(QStringLiteral("DForm"), QStringLiteral("PictureFolder"));
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

void HtmlCommandSet::choosePicture()
{
    // The user's pictures, or the folder a picture last came from.
    const QString f = chooseFile(QStringLiteral("插入图像"),
                                 QStringLiteral("图片 (*.jpg *.jpeg *.gif *.png *.bmp *.ico);;所有文件 (*)"), pictureFolder());
    if (f.isEmpty()) return;
    // Stored only after a file was chosen, so cancelling keeps the old folder. The key must stay
    // the one pictureFolder reads.
    IniFile ini(ConfigIniPath());
    ini.writeString(QStringLiteral("DForm"), QStringLiteral("PictureFolder"), QFileInfo(f).absolutePath());
    ini.save();
    insertPicture(f);
}

// The kind selects the title, filter and start folder of the dialog as well as the markup. Unlike
// a picture, the file is not entered in pictureAdmission.
void HtmlCommandSet::insertMedia(EditorMarkup::Media kind)
{
    const QString f = chooseFile(EditorMarkup::MediaDialogTitle(kind), EditorMarkup::QtFilter(EditorMarkup::MediaFilter(kind)),
                                 AppDir() + EditorMarkup::MediaFolder(kind));
    if (f.isEmpty()) return;
    pasteHtml(EditorMarkup::MediaHtml(kind, mediaPlayer(), QFileInfo(f).absoluteFilePath()));
}

void HtmlCommandSet::insertDate()
{
    DateTextDialog picker(host_);
    if (picker.exec() != QDialog::Accepted) return;
    // The text is escaped because pasteHtml takes markup: a < in the date text must arrive as &lt;
    // to be shown.
    pasteHtml(picker.dateText.toHtmlEscaped());
}

void HtmlCommandSet::insertTime()
{
    // Takes the short time format of the system's locale, not that of the application.
    pasteHtml(QLocale::system().toString(Clock::time(), QLocale::ShortFormat).toHtmlEscaped());
}

void HtmlCommandSet::insertRule() { pasteHtml(QStringLiteral("<hr>")); }

// Opens the picker just below the mouse. It is moved before it is shown, so it does not flash up
// elsewhere first.
void HtmlCommandSet::showEmoticons()
{
    EmoticonPicker* face = EmoticonPicker::open(host_);
    // Set at each opening, because open can return a picker that already exists; its clicks must
    // go to the editor that asked last.
    face->targetEditor = this;
    MoveOnScreen(face, QCursor::pos() + QPoint(0, 2));
    face->show();
    face->raise();
}

// The common way for table menu entries to reach the edit control. The document is marked as
// changed after the call whatever the command found at the caret.
void HtmlCommandSet::tableCommand(HtmlEditControl::TableCommand command)
{
    edit_->tableCommand(command);
    modified();
}

void HtmlCommandSet::showFind()
{
    findBar->show();
    findEdit->setFocus();
    // With the old text selected, typing replaces it and Return repeats the search.
    findEdit->selectAll();
}

// Searches from the bar's field and reports the outcome in its status label. An empty field only
// clears the label and starts no search.
void HtmlCommandSet::findNext(bool backward)
{
    const QString text = findEdit->text();
    auto* status = findBar->findChild<QLabel*>(QStringLiteral("findStatus"));
    if (text.isEmpty()) {
        status->clear();
        return;
    }
    // The answer is delivered through a callback that may run after the bar has been deleted. The
    // guarded pointer is null by then, and the answer is dropped.
    QPointer<QLabel> shown(status);
    edit_->findText(text, backward, [shown](bool found) {
        if (shown) shown->setText(found ? QString() : QStringLiteral("找不到"));
    });
}

// Fills the weather menu from the icon folder, at the start and again on refresh. Menu and
// weatherIcons are emptied and filled together, because each entry carries the index of its file:
// the third file gets tag 2 and is found at weatherIcons[2].
void HtmlCommandSet::buildWeatherMenu()
{
    weatherSubmenu->clear();
    weatherIcons.clear();
    const QString folder = AppDir() + QStringLiteral("res/WeatherIcons/");
    for (const QString& f : EditorMarkup::WeatherIconFiles(folder)) {
        const int tag = int(weatherIcons.size());
        QAction* a = weatherSubmenu->addAction(QIcon(folder + f), EditorMarkup::WeatherCaption(f));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { insertWeatherIcon(tag); });
        weatherIcons << f;
    }
    // Without icons no separator is needed above the two fixed entries.
    if (!weatherIcons.isEmpty()) weatherSubmenu->addSeparator();
    QAction* manage = weatherSubmenu->addAction(QStringLiteral("图标管理..."));
    manage->setObjectName(QStringLiteral("weatherManage"));
    connect(manage, &QAction::triggered, this, [folder] {
        // The folder is made if it is missing, so there is something to open.
        QDir().mkpath(folder);
        Shell::open(folder);
    });
    QAction* refresh = weatherSubmenu->addAction(QStringLiteral("刷新菜单"));
    refresh->setObjectName(QStringLiteral("weatherRefresh"));
    // Rebuilt once the menu has closed: the item is not deleted while it runs.
    connect(refresh, &QAction::triggered, this, [this] { QMetaObject::invokeMethod(this, &HtmlCommandSet::buildWeatherMenu, Qt::QueuedConnection); });
}

void HtmlCommandSet::insertWeatherIcon(int tag)
{
    // A tag is valid only for the list it was made with, so one outside the current list is
    // ignored.
    if (tag < 0 || tag >= weatherIcons.size()) return;
    const QString path = AppDir() + QStringLiteral("res/WeatherIcons/") + weatherIcons[tag];
    // The file may have been deleted since the menu was filled.
    if (!QFileInfo::exists(path)) {
        MsgBox::show(host_, QStringLiteral("资源文件已经不存在！"), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    insertPicture(path);
}

// Asks for a name and leaves the writing to exportHtmlTo. False means that nothing was exported,
// be it by cancelling or by a failure.
bool HtmlCommandSet::exportHtml()
{
    QFileDialog dlg(host_, QStringLiteral("导出HTML"), QString(),
                    EditorMarkup::QtFilter(QStringLiteral("HTML(*.html,*.htm)|*.html;*.htm")));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog must not ask about overwriting, because the final name is formed only afterwards
    // by ExportFileName. exportHtmlTo asks about the name that is really written.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setWindowModality(Qt::WindowModal);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    return exportHtmlTo(dlg.selectedFiles().first());
}

// Writes the page under the name derived from chosen. It returns false for a blank name, a refused
// overwrite or a failed write; only the last shows a warning, as the user knows about the refusal.
bool HtmlCommandSet::exportHtmlTo(const QString& chosen)
{
    if (chosen.trimmed().isEmpty()) return false;
    const QString path = EditorMarkup::ExportFileName(chosen);
    if (QFileInfo::exists(path) &&
        MsgBox::show(host_, QStringLiteral("文件已经存在是否覆盖？"), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (!edit_->saveToFile(path)) {
        MsgBox::warn(host_, QStringLiteral("文件“") + QDir::toNativeSeparators(path) + QStringLiteral("”不能写入！"));
        return false;
    }
    return true;
}

void HtmlCommandSet::importHtml()
{
    importHtmlFile(chooseFile(QStringLiteral("导入..."), EditorMarkup::QtFilter(QStringLiteral("HTML|*.html;*.htm")), QString()));
}

// Inserts a page file into the document; converted Word files take this way too. A missing,
// unreadable or empty file ends it without a message and without marking the document as changed.
void HtmlCommandSet::importHtmlFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    bool ok = false;
    const QString text = EditorMarkup::ReadPageFile(path, &ok);
    if (!ok || text.isEmpty()) return;
    // The page's folder goes along as the place its pictures belong to. For pictures elsewhere the
    // callback asks the user, and its answer goes back to ImportedHtml before the markup is
    // pasted.
    pasteHtml(EditorMarkup::ImportedHtml(text, QFileInfo(path).absolutePath(), &pictureAdmission,
                                         [this](const QStringList& others) {
                                             // The %1 is filled in by askToTakeOthers with the
                                             // number of pictures.
                                             return askToTakeOthers(host_, QStringLiteral("导入的网页还用到它所在文件夹以外的 %1 个图片："),
                                                                    others);
                                         }));
}

// Lists five paths at most, so the box stays small: for eight pictures it shows five, a line of
// dots and the number 8. The question must contain %1 for that number.
bool HtmlCommandSet::askToTakeOthers(QWidget* parent, const QString& question, const QStringList& others)
{
    QStringList shown;
    for (int i = 0; i < others.size() && i < 5; ++i) shown << QDir::toNativeSeparators(others.at(i));
    if (others.size() > 5) shown << QStringLiteral("……");
    // The number is put in before the paths are appended, so a path that contains %1 is shown
    // unchanged.
    return MsgBox::ask(parent, question.arg(others.size()) + QLatin1Char('\n') + shown.join(QLatin1Char('\n')) +
                                   QStringLiteral("\n\n要把这些图片一并保存到资料中吗？选“否”则不要这些图片。"),
                       QMessageBox::No);
}

void HtmlCommandSet::importWord()
{
    // The menu entry may have been shown while a converter was still there, so this is asked again
    // before the dialog opens.
    if (!DocConverter::available()) return;
    importWordFile(chooseFile(QStringLiteral("导入..."), EditorMarkup::QtFilter(QStringLiteral("Word|*.doc;*.docx;*.rtf;*.odt")),
                              QString()));
}

// Converts the document to a page in a folder of its own and imports that page like any other HTML
// file. The conversion can be cancelled through the progress display.
void HtmlCommandSet::importWordFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path) || !DocConverter::available()) return;
    // The converted page and its pictures stay in the host's own folder
    // until the host goes, so a save can still pack the pictures.
    const QString out = workFolder_ + QStringLiteral("import/%1/").arg(++imports_);
    QDir().mkpath(out);
    QString error;
    LongWork work(host_, QStringLiteral("正在转换 ") + QFileInfo(path).fileName(), 0, true);
    // A conversion starts another program: long from its start.
    work.showNow();
    // The callback keeps the progress display alive during the conversion and hands what step
    // returns back to the converter.
    const QString page = DocConverter::toHtml(path, out, &error, [&work] { return work.step(0); });
    // The display is closed before a warning or the question about other pictures can appear.
    work.finish();
    if (page.isEmpty()) {
        qDebug() << "word import: no page from" << QFileInfo(path).fileName();
        // A cancelled conversion also yields no page, but the user asked for that and gets no
        // warning.
        if (!work.cancelled() && !error.isEmpty()) MsgBox::warn(host_, error);
        return;
    }
    importHtmlFile(page);
}
