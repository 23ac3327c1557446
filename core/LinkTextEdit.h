#pragma once
// A rich-text memo that recognises web addresses and the program's internal
// links while the user types, shows them as links and reacts to a click: an
// internal link goes to onUrlClick when it is set, any other link (and an
// internal one without a handler) is opened by the desktop.
#include <QTextEdit>
#include <QTimer>
#include <QVector>
#include <functional>

class QMenu;
class QMimeData;

class LinkTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit LinkTextEdit(QWidget* parent = nullptr);

    bool urlDetect() const { return urlDetect_; }
    void setURLDetect(bool on);

    // Raised for internal links only, with the link text as the memo holds it.
    std::function<void(const QString& url)> onUrlClick;

    struct Link {
        int start;
        int length;
        QString text;
        bool internal;
    };
    QVector<Link> links() const { return links_; }
    // The link at a document position, or nullptr.
    const Link* linkAt(int position) const;

    // The shared edit menu: 撤消, 剪切, 复制, 粘贴, 全选, 插入日期, 插入时间.
    QMenu* createEditMenu();
    void insertDate();
    void insertTime();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A paste or a drop: see the .cpp.
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Every link of the whole text found again.
    void detectLinks();
    // After an edit: only the text around it is searched again, so a
    // keystroke in a very long text stays quick; the links after it move.
    void contentsChanged(int from, int removed, int added);
    // The links found in [start, end) of the text, appended to links_.
    void findLinks(int start, int end);
    void markLinks();
    void openLink(const Link& link);
    bool urlDetect_ = true;
    QVector<Link> links_;
    QTimer markTimer_;
};
