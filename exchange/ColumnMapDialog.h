#pragma once
// "请选择": the column map dialog. One radio button per entry of a field
// mapping list ("column=caption"); one source column maps to at most one
// target.
#include <QDialog>
#include <QStringList>

class QRadioButton;
class QScrollArea;

class ColumnMapDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnMapDialog(QWidget* parent = nullptr);
    // Adds the buttons of the entries (top 6 + 20 × i) and selects the one
    // named selected.
    void setChoices(const QStringList& mapping, const QString& selected);
    // The chosen button's column and caption; empty when none.
    QString chosenColumn() const;
    QString chosenCaption() const;
    QList<QRadioButton*> buttons() const;
    QScrollArea* scrollBox = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* inner_ = nullptr;
};
