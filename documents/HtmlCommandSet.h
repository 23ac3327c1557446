#pragma once
// The formatting, insert, import and export commands of a window that hosts
// an HTML editing control: the formatting toolbar (formatBar), the
// editing toolbar (editBar), the menus 文件, 编辑, 插入 and 表格, the
// find bar, and the items of the control's right-click menu. Every command
// acts on the control and, when it changes the document, calls the host's
// modified callback. The article editor mounts it; any other window hosting
// HtmlEditControl can do the same.
#include "documents/DocumentPageFormat.h"
#include "documents/EditorMarkup.h"
#include "documents/HtmlEditControl.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

class HtmlCommandSet : public QObject {
    Q_OBJECT
public:
    // Article: the article editor's commands. TemplateManager: the template
    // manager's: no short cuts; the colour buttons act only through their
    // drop-down parts and remember nothing, and "自动" leaves the font
    // colour alone; a table is followed by an empty paragraph; "超链接" asks
    // only for the address; the table menu keeps 插入表格, 插入行, 插入列,
    // 合并单元格 and 拆分单元格, and the right-click menu hides it.
    enum class Flavour { Article, TemplateManager };
    // host: the window (dialogs are shown above it); workFolder: a private
    // folder of the host for converted imports.
    HtmlCommandSet(QWidget* host, HtmlEditControl* edit, std::function<void()> markModified, const QString& workFolder,
                   Flavour flavour = Flavour::Article);
    ~HtmlCommandSet() override;

    // Copies the editors' pictures and sample media out of the program into
    // res/ of the data folder (the files missing there).
    static void ensureResources();
    // What it would copy (from, to), and one such copy.
    static QList<std::pair<QString, QString>> missingResources();
    static void copyResource(const std::pair<QString, QString>& copy);

    // ---- Building blocks for the host ----------------------------------
    QToolBar* formatBar = nullptr; // formatting
    QToolBar* editBar = nullptr;   // editing
    QWidget* findBar = nullptr;    // 查询, below the control
    QLineEdit* findEdit = nullptr;
    QComboBox* fontname = nullptr;
    QComboBox* fontsize = nullptr;
    QToolButton* subColor = nullptr;           // 字体颜色
    QToolButton* highlightButton = nullptr;    // 字体背景色
    QToolButton* pageColourButton = nullptr;   // 设置背景色 (page background)
    QMenu* fileMenu = nullptr;    // 文件(&F)
    QMenu* editMenu = nullptr;    // 编辑(&E)
    QMenu* insertMenu = nullptr;  // 插入(&I)
    QMenu* tableMenu = nullptr;   // 表格(&T)
    QMenu* importMenu = nullptr;  // 导入
    QMenu* weatherSubmenu = nullptr;
    // Adds 撤销, 剪切, 复制, 粘贴, 插入表格, 表格, 插入, 另存为HTML and 导入.
    void fillPopupMenu(QMenu* popup);
    // The command of that object name (toolbars, menus and popup share them).
    QAction* action(const QString& objectName) const;

    // The pictures from outside the host's folder its page may take in:
    // those the user picked or agreed to (PagePictures honours it on save).
    PictureAdmission pictureAdmission;
    // Asks once whether a page may take the pictures from elsewhere that
    // others lists (what 导入 and a save of pasted content ask).
    static bool askToTakeOthers(QWidget* parent, const QString& question, const QStringList& others);

    QColor fontColour;
    QColor highlightColour;
    QStringList weatherIcons;

    // ---- Commands ----------------------------------------------------------
    void execCommandValue(const QString& name, const QString& value);
    void setFontName(const QString& name);
    void setFontSize(int size);
    void setForeColor(const QColor& colour);
    void setHighlight(const QColor& colour);
    // Mark-up at the selection, then modified.
    void pasteHtml(const QString& html);
    // The page background colour ("#RRGGBB"; an invalid colour: none).
    void setBackgroundColor(const QColor& colour);
    void setBackgroundImage(const QString& path);
    void chooseBackgroundImage();
    void insertTable();
    void insertLink();
    void insertPicture(const QString& path);
    // 图片 and 图像: a picture chosen in pictureFolder().
    void choosePicture();
    // Where 图片 opens: the folder a picture was last chosen in (config.ini
    // [DForm] PictureFolder), else the user's pictures folder, else home.
    static QString pictureFolder();
    void insertMedia(EditorMarkup::Media kind);
    void insertDate();
    void insertTime();
    void insertRule();
    void showEmoticons();
    void tableCommand(HtmlEditControl::TableCommand command);
    void showFind();
    void findNext(bool backward = false);
    void buildWeatherMenu();
    void insertWeatherIcon(int tag);
    // 另存为HTML: false when nothing was written.
    bool exportHtml();
    bool exportHtmlTo(const QString& chosen);
    void importHtml();
    void importHtmlFile(const QString& path);
    void importWord();
    void importWordFile(const QString& path);

    // The address of the media player control the EMBED tags name
    // (config.ini [DForm] MediaPlayer).
    static QString mediaPlayer();
    HtmlEditControl* editor() const { return edit_; }

private:
    QAction* addCommand(QWidget* bar, const char* name, const QString& text, std::function<void()> run,
                        const QKeySequence& key = {});
    QToolButton* colourButton(const char* name, const QString& text, const QString& firstItem,
                              std::function<void(const QColor&, bool remember)> apply, std::function<QColor()> last);
    void paintColourStrip(QToolButton* button, const QColor& colour);
    void buildFormatBar();
    void buildEditBar();
    void buildMenus();
    void buildFindBar();
    void modified();
    QString chooseFile(const QString& title, const QString& filter, const QString& folder);

    QWidget* host_;
    QPointer<HtmlEditControl> edit_;
    std::function<void()> markModified_;
    QString workFolder_;
    Flavour flavour_;
    QList<QAction*> actions_;
    QAction* importWord_ = nullptr;
    int imports_ = 0;
};
