#pragma once
// The read-only side of the documents view: the title, the page with its
// pictures in a web view (made at the first preview), the attachments and
// the buttons 编  辑, 新资料, 上一篇, 下一篇, 打印预览. The page and its
// pictures are written to the pane's own folder under TempDir().
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class AttachmentList;
class QLineEdit;
class QPushButton;
class QSplitter;
class HtmlEditControl;

class DocPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit DocPreviewPane(QWidget* parent = nullptr);
    ~DocPreviewPane() override;

    // Shows the stored document id. A protected one shows only after its
    // password was given here (unlock()) or while an editor has it open;
    // else the preview is emptied. False when there is no such row (the
    // former preview stays then) or the page may not be shown.
    bool showDocument(qint64 id);
    // The password of the protected document id was given: it may show.
    void unlock(qint64 id) { unlockedId_ = id; }
    // The lock applies again (the view was left): a protected page shown
    // goes, and its password is asked again before it shows.
    void lockAgain();
    // The editor of document id closed: the lock applies again to it, in
    // every documents view.
    static void editorClosed(qint64 id);
    bool showsProtectedPage() const { return shownLocked_; }
    // The browser shows an empty page (nothing when it was never made).
    void showBlank();
    // Stores new attachments for the current document.
    void applyAttachments();
    // 打印预览: the page itself in a print preview.
    void printPreview();

    QString currentId() const { return currentId_; }
    void forget();
    QString folder() const { return folder_; }

    QLineEdit* titleEdit = nullptr;
    QPushButton* editButton = nullptr;         // 编  辑
    QPushButton* newDocumentButton = nullptr;  // 新资料
    QPushButton* previousButton = nullptr;     // 上一篇
    QPushButton* nextButton = nullptr;         // 下一篇
    QPushButton* printPreviewButton = nullptr; // 打印预览
    HtmlEditControl* pageView = nullptr;
    AttachmentList* fileListView = nullptr;
    QSplitter* splitter = nullptr;

Q_SIGNALS:
    // A protected page was taken away as its lock applied again.
    void relocked(qint64 id);
    void editRequested();
    void newRequested();
    void previousRequested();
    void nextRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HtmlEditControl* browser();
    // The first web view in a window makes Qt destroy and create that window
    // anew (its surface changes for the web view's drawing), and the new
    // window comes up in front. When
    // another window (an editor saving) was active then, it is given back the
    // front and the focus.
    void watchWindowRecreation();
    void giveFrontBack();
    QPointer<QWidget> watchedWindow_;
    QPointer<QWidget> keepInFront_;
    QElapsedTimer recreatedAt_;
    QWidget* browserHost_ = nullptr;
    QString folder_;
    QString currentId_;
    int lockedShows_ = 0; // protected pages shown, each from a folder of its own
    bool shownLocked_ = false; // the page shown is a protected one
    qint64 unlockedId_ = 0;    // the protected document whose password was given
};
