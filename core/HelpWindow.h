#pragma once
// The help window "墨舟帮助": our help pages in a browser with 目录, 后退 and
// 前进. One window for the run, with a taskbar button of its own; it is
// hidden, not freed, when closed. Links to web addresses open in the
// system's browser.
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QPushButton;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // The window of the run (created when missing, centred on the main
    // window the first time), showing page and brought to the front.
    static HelpWindow* showPage(const QUrl& page);
    // The window of the run, or nullptr before the first showPage().
    static HelpWindow* shared();

    // The title of the page on show.
    QString pageTitle() const;
    QUrl page() const;
    QTextBrowser* browser() const { return browser_; }

    static QUrl contentsPage() { return QUrl(QStringLiteral("qrc:/help/index.html")); }

private:
    QTextBrowser* browser_;
    QPushButton* btContents_;
    QPushButton* btBack_;
    QPushButton* btForward_;
};
