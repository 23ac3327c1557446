#pragma once
// Every message box of the program goes through here: caption "墨舟", the
// program's own texts, window-modal above its parent, and above every window
// of the program (those that stay on top, such as the collector, included). Tests install an
// answerer that records each box and returns the button to press.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct MsgBoxRequest {
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The box's caption; empty for the program's own ("墨舟").
    QString caption;
    // The named lines of a result (showList), also at the end of text.
    QStringList lines;
    // The box stays on top: a window of the program that stays on top (the
    // collector) shows, and the box must not go behind it.
    bool onTop = false;
};

class MsgBox {
public:
    using Answerer = std::function<QMessageBox::StandardButton(const MsgBoxRequest&)>;

    static QString caption();

    static QMessageBox::StandardButton show(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A box under a caption of its own (the updater's "提示").
    static QMessageBox::StandardButton showTitled(QWidget* parent, const QString& caption, const QString& text,
                                                  QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A result that names its lines (an import's rows left out, a sync's
    // files): the text above the lines in a list that scrolls, in a box
    // that stays within the screen however many lines there are
    // (ResultBox); only 确定. An answerer gets the text and the lines,
    // one a line, as the request's text, the lines also on their own.
    static void showList(QWidget* parent, const QString& text, const QStringList& lines, QMessageBox::Icon icon);
    static void info(QWidget* parent, const QString& text);
    static void warn(QWidget* parent, const QString& text);
    static void error(QWidget* parent, const QString& text);
    // Yes/No question; true for Yes.
    static bool ask(QWidget* parent, const QString& text, QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
    // Yes/No/Cancel question.
    static QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text);

    // Installs (or, with nullptr, removes) the answerer used instead of real boxes.
    static void setAnswerer(Answerer answerer);
    static bool hasAnswerer();

    // While no one can answer (the program ends on a signal): no box shows;
    // its text goes to the log and it is answered with its most cautious
    // button (取消, then 否, then the one it has).
    class Unattended {
    public:
        Unattended();
        ~Unattended();
        Unattended(const Unattended&) = delete;
        Unattended& operator=(const Unattended&) = delete;

    private:
        bool was_;
    };
    static bool unattended();
};
