#pragma once
// "修改": the small input dialog in which the user renames one of the contact
// editor's twelve custom captions.
#include <QDialog>

class QLineEdit;

class ContactCaptionDialog : public QDialog {
    Q_OBJECT
public:
    ContactCaptionDialog(QWidget* parent, const QString& caption);
    QString text() const;
    QLineEdit* edit() const { return edit_; }

private:
    QLineEdit* edit_;
};

// Shows the dialog seeded with caption; true on 确定 with caption set to the
// typed text (not checked here).
bool AskFieldCaption(QWidget* parent, QString& caption);
