#pragma once
// The emoticon picker: the pictures of res/Emotions/ in a paged grid of
// 11 x 7 cells of 30 x 30 pixels, a preview of the picture under the mouse
// (animated pictures play), and a click on the preview pastes the picture
// into the editor that opened the picker. A small frameless tool window
// placed at the mouse; 添加表情 opens the folder, 刷新 reads it again.
#include <QPointer>
#include <QStringList>
#include <QWidget>

class HtmlCommandSet;
class QAction;
class QFrame;
class QLabel;
class QMovie;
class EmoticonGrid;

class EmoticonPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 11;
    static constexpr int kRows = 7;
    static constexpr int kCell = 30;
    static constexpr int kPerPage = kColumns * kRows;

    // The picker above owner (made when there is none for owner).
    static EmoticonPicker* open(QWidget* owner = nullptr);
    // The picker when one exists.
    static EmoticonPicker* existing();
    ~EmoticonPicker() override;

    // The pictures of a folder as the picker lists them: names in order,
    // hidden entries skipped, the list ends at the first sub-folder.
    static QStringList listEmoticonFiles(const QString& folder);
    static int pageCount(int files);
    // Where a picture of that size is drawn in its cell: shrunk into the
    // cell when larger, else centred at its own size.
    static QRect pictureRect(const QSize& picture);
    // The grid's cell of a picture index on the current page, or an invalid
    // rectangle (grid coordinates).
    QRect cellRect(int column, int row) const;

    void listEmoticons();
    void nextPage();
    void prevPage();
    // The preview for the cell at pos (grid coordinates); hides it when no
    // picture is there.
    void previewAt(const QPoint& pos);
    // A click on the preview: pastes CurrentEmoticon into the target.
    void previewClicked();

    QPointer<HtmlCommandSet> targetEditor;
    QStringList emoticons;
    int emoticonPage = 1;
    int emoticonPages = 1;
    QString currentEmoticon;

    QLabel* pagenumlab;
    QAction* prevbut;
    QAction* nextbut;
    QAction* addEmoticonAction; // 添加表情
    QAction* refreshAction;     // 刷新
    QAction* closeAction;       // 关闭
    EmoticonGrid* emoticonGrid;
    QFrame* imgpanel;
    QLabel* preview;

private:
    explicit EmoticonPicker(QWidget* owner);
    void updatePaging();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMovie* movie_ = nullptr;
};
