#pragma once
// "日期时间": the chosen date and the current time written in the Chinese
// or the English formats; 确定 (or a double click on a format) gives the
// chosen one's text in DateText, for the editor to paste.
#include "documents/FormatDateTimeCn.h"

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QListWidget;
class QPushButton;

class DateTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateTextDialog(QWidget* parent = nullptr);

    static QStringList chinesePatterns();
    static QStringList englishPatterns();

    void fillFormatList();
    // 确定: DateText from the chosen format (the full date with the weekday
    // when none is chosen), then the window closes with OK.
    void okButtonClicked();

    QListWidget* formatList;
    QComboBox* languageBox;     // 中文（中国）, 英文（美国）
    QDateTimeEdit* momentEdit; // the date shown
    QTime pickerTime;          // the time of day rendered with it
    QPushButton* okButton;
    QPushButton* cancelButton;

    QStringList chineseFormats;
    QStringList englishFormats;
    DateFormatSettings chineseSettings;
    DateFormatSettings englishSettings;
    QString dateText;

private:
    void takeCurrentTime();
};
