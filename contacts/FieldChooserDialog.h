#pragma once
// The field chooser "自定义": a check list of entries "caption=key" in which
// the user ticks the columns a list shows and puts them in order with 上移
// and 下移. It knows nothing about the columns: its caller fills it, shows
// it and reads the entries back in their new order.
#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

class FieldChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit FieldChooserDialog(QWidget* parent = nullptr);

    void clearEntries();
    // Appends an entry "caption=key"; the list shows the caption.
    void addEntry(const QString& entry, bool checked);
    int entryCount() const;
    QString entryText(int position) const;   // "caption=key"
    QString entryKey(int position) const;    // the text after the first "="
    QString entryCaption(int position) const;
    bool isEntryChecked(int position) const;

    void moveSelectedUp();    // 上移
    void moveSelectedDown();  // 下移

    QListWidget* fieldList;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnUp;
    QPushButton* btnDown;

private:
    void moveSelected(int step);
};
