#pragma once
// The HTML editing control: a web view whose document is edited in design
// mode. Everything it does to the document runs as script in the
// application's own world, so the page's scripts (switched off), plugins,
// new windows and navigation by drops never run; it uses an off-the-record
// profile of its own. Running script is asynchronous: evaluate() waits for
// the answer (bounded), so callers read and write the document in order.
//
// Without editing (a preview) it shows a page; a click on an internal link
// ("\\Quillmarch:...") raises internalLinkClicked with the link's href.
#include <QVariant>
#include <QWebEngineView>
#include <functional>

class QMenu;
class QWebEngineProfile;
class EditCommandSender;
class HtmlEditPage;

class HtmlEditControl : public QWebEngineView {
    Q_OBJECT
public:
    explicit HtmlEditControl(QWidget* parent = nullptr, bool editable = true);
    ~HtmlEditControl() override;

    EditCommandSender* commander = nullptr;
    bool editable() const { return editable_; }

    // Shows the page in the file (the only navigation the control makes).
    // Returns at once; script run meanwhile (evaluate) waits for the page.
    void loadFromFile(const QString& path);
    // Waits until the current load finished; false on a failed load or
    // after timeoutMs.
    bool waitLoaded(int timeoutMs = 20000);
    bool isLoaded() const { return loaded_; }
    bool isLoading() const { return loading_; }

    // Runs script in the application world and waits for its result. ok is
    // false when it failed or did not answer within timeoutMs.
    QVariant evaluate(const QString& script, bool* ok = nullptr, int timeoutMs = 15000);

    // The outer HTML of the document's root element; empty on failure.
    QString outerHtml(bool* ok = nullptr, int timeoutMs = 15000);
    // No typing or editing command changed the document since it was loaded
    // or marked unchanged.
    bool isUnchanged();
    void markUnchanged();

    void cut();
    void copy();
    void paste();
    void undo();
    void redo();

    // Table commands the engine does not know, carried out on the cell at
    // the caret (merging: the cells of its row the selection touches;
    // splitting: a cell spanning several columns or rows). False when the
    // caret is in no table cell or there is nothing to do.
    enum class TableCommand { InsertRow, InsertColumn, InsertCell, DeleteRows, DeleteColumns, DeleteCells, MergeCells, SplitCell };
    bool tableCommand(TableCommand command);
    // An attribute of the body element (a background colour or picture).
    bool setBodyAttribute(const QString& name, const QString& value);
    QString bodyAttribute(const QString& name);
    // Finds text in the page (the engine's search, highlighting the match);
    // found tells whether there was one.
    void findText(const QString& text, bool backward, const std::function<void(bool found)>& found = {});
    // Writes the document's mark-up to a file (code page 936 as stored).
    bool saveToFile(const QString& path);

    // A paste of more plain text than kPastePlainLimit characters (of any
    // text over kPasteRichLimit, its formatting then left out) is not left to
    // the engine, whose own paste of text slows down with the square of its
    // length: it goes in kPasteChunk characters at a time under the shared
    // progress, which shows at once for more than one step; 取消 takes it
    // all back.
    static constexpr int kPastePlainLimit = 8 * 1024;
    static constexpr int kPasteRichLimit = 256 * 1024;
    static constexpr int kPasteChunk = 128 * 1024;
    // Characters that large pastes put into the page since it was loaded.
    qint64 pastedChars() const { return pastedChars_; }
    // The bytes of the page file last loaded.
    qint64 loadedBytes() const { return loadedBytes_; }

    // The control's own right-click menu (the engine's never shows).
    void setPopupMenu(QMenu* menu) { popup_ = menu; }

    // A script string literal of a text (JSON quoting).
    static QString quoted(const QString& text);

Q_SIGNALS:
    void loaded(bool ok);
    void internalLinkClicked(const QString& href);
    // The user changed the document (first change after a load or a mark).
    void edited();
    // A large paste has ended: all of it in, or (cancelled) none of it.
    void largePasteDone(bool inserted);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    friend class HtmlEditPage;
    void onLoadFinished(bool ok);
    void finishLoad(bool ok);
    void runLargePaste(qint64 chars);
    void onConsole(const QString& message);

    bool editable_;
    bool loaded_ = false;
    bool loadOk_ = false;
    bool dying_ = false;
    bool loading_ = false;
    int loadSerial_ = 0; // loads and finishes so far, so an earlier answer is told apart
    bool pasting_ = false;
    qint64 pastedChars_ = 0;
    qint64 loadedBytes_ = 0;
    QString nonce_;
    QString file_;
    QWebEngineProfile* profile_ = nullptr;
    HtmlEditPage* page_ = nullptr;
    QMenu* popup_ = nullptr;
};
