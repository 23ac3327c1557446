/*
 * Shows one moment rendered in a list of patterns and hands the chosen rendering back through
 * dateText. The moment is put together from the date in momentEdit and the time of day in
 * pickerTime, which is read from the clock at construction, when a language is picked and on
 * confirmation. List rows are filled in pattern order, so a row number doubles as the index of its
 * pattern; fillFormatList and okButtonClicked must therefore pick the same pattern list for a
 * language.
 */
#include "documents/DateTextDialog.h"

#include "platform/Clock.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

DateTextDialog::DateTextDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmgetdatetohtml"));
    setWindowTitle(QStringLiteral("日期时间"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Window modality blocks only the windows above the dialog in its parent chain, so it has
    // meaning only when there is a parent.
    if (parent) setWindowModality(Qt::WindowModal);

    formatList = new QListWidget(this);
    formatList->setObjectName(QStringLiteral("ListBox1"));
    languageBox = new QComboBox(this);
    languageBox->setObjectName(QStringLiteral("ComboBox1"));
    languageBox->addItems({QStringLiteral("中文（中国）"), QStringLiteral("英文（美国）")});
    momentEdit = new QDateTimeEdit(Clock::today(), this);
    pickerTime = Clock::time();
    momentEdit->setObjectName(QStringLiteral("DateTimePicker1"));
    momentEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("可用格式："), this));
    left->addWidget(formatList, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("语言国家地区:"), this));
    right->addWidget(languageBox);
    right->addWidget(new QLabel(QStringLiteral("指定日期："), this));
    right->addWidget(momentEdit);
    right->addStretch(1);
    right->addWidget(okButton);
    right->addWidget(cancelButton);
    auto* h = new QHBoxLayout(this);
    h->addLayout(left, 1);
    h->addLayout(right);
    resize(363, 275);

    chineseSettings = DateFormatSettings::chinese();
    englishSettings = DateFormatSettings::english();
    chineseFormats = chinesePatterns();
    englishFormats = englishPatterns();
    // The settings and pattern lists must be set by now, since the fill reads them. The combo box
    // made its first entry current when the entries were added, so the first fill is the Chinese
    // one.
    fillFormatList();

    // The activated signal comes only from the user's pick, and also when the same language is
    // picked again, which then just refreshes the times. The clock is read first because the fill
    // renders pickerTime.
    connect(languageBox, &QComboBox::activated, this, [this] {
        takeCurrentTime();
        fillFormatList();
    });
    connect(okButton, &QPushButton::clicked, this, &DateTextDialog::okButtonClicked);
    connect(formatList, &QListWidget::itemDoubleClicked, this, &DateTextDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList DateTextDialog::chinesePatterns()
{
    // These patterns are in the notation of FormatDateTimeCn, not Qt's: m stands for the month and
    // n for the minute, as in "h时n分". Reordering them is harmless as long as list and patterns are
    // filled together.
    return {QStringLiteral("yyyy-m-d"),       QStringLiteral("yyyy年m月d日"),       QStringLiteral("yyyy年m月d日aaaa"),
            QStringLiteral("yyyy/m/d"),       QStringLiteral("yy.m.d"),             QStringLiteral("yyyy年m月"),
            QStringLiteral("h时n分s秒"),      QStringLiteral("h时n分"),             QStringLiteral("AMPMh时n分"),
            QStringLiteral("yyyyymmmdddddd"), QStringLiteral("yyyyymmmddddddaaaa"), QStringLiteral("yyyyymmm")};
}

QStringList DateTextDialog::englishPatterns()
{
    return {QStringLiteral("m/d/yyyy"),   QStringLiteral("aaaa, mmm d yyyy"),     QStringLiteral("mmm d, yyyy"),
            QStringLiteral("m/d/yy"),     QStringLiteral("yyyy-mm-dd"),           QStringLiteral("d-mmm-yy"),
            QStringLiteral("mm.d.yyyy"),  QStringLiteral("mmm. d, yy"),           QStringLiteral("d mmm yyyy"),
            QStringLiteral("mmm yy"),     QStringLiteral("mmm-yy"),               QStringLiteral("m/d/yyyy h:n AM/PM"),
            QStringLiteral("m/d/yyyy h:n:s AM/PM"), QStringLiteral("h:n:s AM/PM"), QStringLiteral("h:n"),
            QStringLiteral("h:n:s")};
}

void DateTextDialog::fillFormatList()
{
    // Clearing also drops the current row, so a choice made in one language is not carried over to
    // a row of the other.
    formatList->clear();
    const bool chinese = languageBox->currentIndex() == 0;
    const QDateTime moment(momentEdit->date(), pickerTime);
    for (const QString& p : chinese ? chineseFormats : englishFormats)
        formatList->addItem(FormatDateTimeCn(p, chinese ? chineseSettings : englishSettings, moment));
}

void DateTextDialog::takeCurrentTime()
{
    pickerTime = Clock::time();
}

void DateTextDialog::okButtonClicked()
{
    // The clock is read again here, so the text can differ from the row on screen: a row listed as
    // 10:15:58 and confirmed five seconds later gives 10:16:03.
    takeCurrentTime();
    const bool english = languageBox->currentIndex() == 1;
    const QStringList& patterns = english ? englishFormats : chineseFormats;
    const int row = formatList->currentRow();
    // Row 4 in English gives "yyyy-mm-dd"; with no current row currentRow is -1, and the full date
    // with weekday is used instead.
    const QString pattern = row >= 0 && row < patterns.size()
                                ? patterns[row]
                                : (english ? QStringLiteral("yyyy-mm-ddaaaa") : QStringLiteral("yyyyymmmddddddaaaa"));
    // Set before accept, so the text is ready when the caller sees the dialog finish. Cancelling
    // never reaches this assignment.
    dateText = FormatDateTimeCn(pattern, english ? englishSettings : chineseSettings,
                                QDateTime(momentEdit->date(), pickerTime));
    accept();
}
