#pragma once
// The message box of a result that names many lines (MsgBox::showList):
// caption "墨舟", the box's icon, the summary and the lines in a list that
// scrolls (ResultList), and 确定. Sized for its lines up to the screen's
// available height; the whole box, its button included, stays on the
// screen however many lines there are.
#include <QDialog>
#include <QMessageBox>
#include <QStringList>

class QPushButton;
class ResultList;

class ResultBox : public QDialog {
    Q_OBJECT
public:
    ResultBox(QWidget* parent, const QString& summary, const QStringList& lines, QMessageBox::Icon icon);

    ResultList* result() const { return result_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ResultList* result_ = nullptr;
    QPushButton* ok_ = nullptr;
};
