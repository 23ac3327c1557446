// The date formatter and the "日期时间" picker: every pattern of both lists
// on 9 May 2009 14:05:07 (a Saturday), 12-hour markers, Chinese numerals,
// the fallbacks of 确定 and the language switch.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "documents/FormatDateTimeCn.h"
#include "documents/DateTextDialog.h"
#include "platform/Gbk.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Month, day, minute and second are single digits and the hour is past noon, so padded and plain
// codes give different texts (05 against 5), and so do the two clocks (14 against 2).
const QDateTime kMoment(QDate(2009, 5, 9), QTime(14, 5, 7));

// Separators as in the examples; the short formats fixed.
DateFormatSettings fixedSettings(bool chinese)
{
    // Both languages get the same separators and short formats, so only what the two factories set
    // differs. The codes rows rest on these values: "c" gives 2009/5/9 14:05:07 from
    // shortDateFormat and longTimeFormat.
    DateFormatSettings s = chinese ? DateFormatSettings::chinese() : DateFormatSettings::english();
    s.dateSeparator = QStringLiteral("/");
    s.timeSeparator = QStringLiteral(":");
    s.shortDateFormat = QStringLiteral("yyyy/m/d");
    s.shortTimeFormat = QStringLiteral("hh:nn");
    s.longTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

} // namespace

class TestDateFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chinesePatterns_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        // The order must match chinesePatterns(), because a row's index is also the position of
        // its pattern.
        const char* const examples[] = {"2009-5-9",       "2009年5月9日",       "2009年5月9日星期六", "2009/5/9",
                                        "09.5.9",         "2009年5月",          "14时5分7秒",         "14时5分",
                                        "下午2时5分",     "二〇〇九年五月九日", "二〇〇九年五月九日星期六", "二〇〇九年五月"};
        for (int i = 0; i < 12; ++i) QTest::addRow("%d", i) << i << QString::fromUtf8(examples[i]);
    }
    void chinesePatterns()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        // The size is checked before the index is used: a failed QCOMPARE leaves the function, so
        // a shorter list cannot be read past its end, and a longer one fails until it has an
        // example here.
        QCOMPARE(DateTextDialog::chinesePatterns().size(), 12);
        QCOMPARE(FormatDateTimeCn(DateTextDialog::chinesePatterns()[position], fixedSettings(true), kMoment), text);
    }

    void englishPatterns_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        // Same order rule as the Chinese list. Rows 11 to 13 carry the PM marker and show hour 2;
        // rows 14 and 15 have none and show 14.
        const char* const examples[] = {"5/9/2009",    "Saturday, May 9 2009", "May 9, 2009",     "5/9/09",
                                        "2009-05-09",  "9-May-09",             "05.9.2009",       "May. 9, 09",
                                        "9 May 2009",  "May 09",               "May-09",          "5/9/2009 2:5 PM",
                                        "5/9/2009 2:5:7 PM", "2:5:7 PM",       "14:5",            "14:5:7"};
        for (int i = 0; i < 16; ++i) QTest::addRow("%d", i) << i << QString::fromUtf8(examples[i]);
    }
    void englishPatterns()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        QCOMPARE(DateTextDialog::englishPatterns().size(), 16);
        QCOMPARE(FormatDateTimeCn(DateTextDialog::englishPatterns()[position], fixedSettings(false), kMoment), text);
    }

    void codes_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        const QDate d(2009, 5, 9);
        // On the 12-hour clock hour 0 reads 12 with 上午, and noon reads 12 with 下午.
        QTest::newRow("AMPM after midnight") << "AMPMh时n分" << QDateTime(d, QTime(0, 30)) << "上午12时30分";
        QTest::newRow("AMPM at noon") << "AMPMh时n分" << QDateTime(d, QTime(12, 0)) << "下午12时0分";
        // An invalid QTime beside a valid date becomes midnight in QDateTime. Five y's spell the
        // year digit by digit and add 年.
        QTest::newRow("year 2010") << "yyyyy" << QDateTime(QDate(2010, 1, 1), QTime()) << "二〇一〇年";
        // Six d's count in tens instead of spelling digits: 31 is 三十一, 10 is 十 without a leading
        // 一, and 20 is 二十 with nothing for the zero.
        QTest::newRow("day 31") << "dddddd" << QDateTime(QDate(2009, 5, 31), QTime()) << "三十一日";
        QTest::newRow("day 10") << "dddddd" << QDateTime(QDate(2009, 5, 10), QTime()) << "十日";
        QTest::newRow("day 20") << "dddddd" << QDateTime(QDate(2009, 5, 20), QTime()) << "二十日";
        QTest::newRow("day 1") << "dddddd" << QDateTime(QDate(2009, 5, 1), QTime()) << "一日";
        QTest::newRow("day 15") << "dddddd" << QDateTime(QDate(2009, 5, 15), QTime()) << "十五日";
        // An m after an hour means minutes, even with literal text between them, as in the next
        // row.
        QTest::newRow("minutes after hours") << "hh:mm" << QDateTime(d, QTime(9, 7)) << "09:07";
        QTest::newRow("minutes with text between") << "hh时 m分" << QDateTime(d, QTime(9, 8)) << "09时 8分";
        // After a day, m is the month: 5 here, where minutes would give 8.
        QTest::newRow("month after a day") << "d m" << QDateTime(d, QTime(9, 8)) << "9 5";
        QTest::newRow("A/P") << "h a/p" << QDateTime(d, QTime(9, 7)) << "9 a";
        // Text in either kind of quote is copied as it stands; only the bare yy is a code.
        QTest::newRow("quotes") << "'yyyy'\"m\"yy" << kMoment << "yyyym09";
        QTest::newRow("upper case") << "YYYY-MM-DD" << kMoment << "2009-05-09";
        QTest::newRow("short names") << "ddd mmm" << kMoment << "星期六 五月";
        QTest::newRow("short date") << "ddddd" << kMoment << "2009/5/9";
        QTest::newRow("c") << "c" << kMoment << "2009/5/9 14:05:07";
        // At exactly midnight "c" leaves out the time and the space before it.
        QTest::newRow("c at midnight") << "c" << QDateTime(d, QTime(0, 0)) << "2009/5/9";
        QTest::newRow("t tt") << "t|tt" << kMoment << "14:05|14:05:07";
        QTest::newRow("milliseconds") << "s.zzz" << QDateTime(d, QTime(1, 2, 3, 45)) << "3.045";
    }
    void codes()
    {
        QFETCH(QString, pattern);
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(FormatDateTimeCn(pattern, fixedSettings(true), moment), text);
    }

    void resultIsCutAt256Bytes()
    {
        // Each of these characters takes two bytes in GBK, so 400 bytes are cut to 256, which is
        // 128 characters.
        const QString text = FormatDateTimeCn(QString(200, QChar(0x4E2D)), fixedSettings(true), kMoment);
        QCOMPARE(Gbk::byteLength(text), 256);
        QCOMPARE(text, QString(128, QChar(0x4E2D)));
        // The one-byte x shifts the boundary: 1 + 127 × 2 = 255, and another character would end
        // at 257. The cut drops it whole instead of splitting it.
        QCOMPARE(Gbk::byteLength(FormatDateTimeCn(QStringLiteral("x") + QString(200, QChar(0x4E2D)), fixedSettings(true), kMoment)), 255);
    }

    void qtFormatsBecomeCodes()
    {
        // Qt tells month from minutes by case (M, m); the codes use m for the month and n for
        // minutes.
        QCOMPARE(DateFormatSettings::fromQtFormat(QStringLiteral("yyyy/M/d")), QStringLiteral("yyyy/m/d"));
        QCOMPARE(DateFormatSettings::fromQtFormat(QStringLiteral("HH:mm:ss")), QStringLiteral("hh:nn:ss"));
        QCOMPARE(DateFormatSettings::fromQtFormat(QStringLiteral("h:mm AP")), QStringLiteral("h:nn ampm"));
        const DateFormatSettings de = DateFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(de.dateSeparator, QStringLiteral("."));
        QCOMPARE(de.timeSeparator, QStringLiteral(":"));
    }

    // 确定 without a chosen format, in both languages; the list shows the
    // chosen language; the date chosen before switching keeps its day and
    // takes the current time.
    void pickerFallbacksAndLanguage()
    {
        // Set before any picker exists, because the first list must show 14:05:07 without the test
        // setting a moment.
        FixedClock clock(kMoment);
        DateTextDialog picker;
        picker.chineseSettings = fixedSettings(true);
        picker.englishSettings = fixedSettings(false);
        picker.fillFormatList();
        QCOMPARE(picker.windowTitle(), QStringLiteral("日期时间"));
        QCOMPARE(picker.formatList->count(), 12);
        QCOMPARE(picker.formatList->item(6)->text(), QStringLiteral("14时5分7秒"));
        // No row is chosen, so 确定 has to use the fallback pattern of the language.
        picker.formatList->setCurrentRow(-1);
        picker.okButton->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.dateText, QStringLiteral("二〇〇九年五月九日星期六"));

        DateTextDialog english;
        english.chineseSettings = fixedSettings(true);
        english.englishSettings = fixedSettings(false);
        english.momentEdit->setDate(QDate(2009, 5, 1));
        // The clock moves after the picker was built. Row 15 then reads 8:1:2, so the switch took
        // the new time, while row 0 keeps the chosen 1 May.
        clock.set(QDateTime(QDate(2009, 5, 9), QTime(8, 1, 2)));
        english.languageBox->setCurrentIndex(1);
        // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the test
        // emits it itself.
        Q_EMIT english.languageBox->activated(1);
        QCOMPARE(english.formatList->count(), 16);
        QCOMPARE(english.formatList->item(15)->text(), QStringLiteral("8:1:2"));
        QCOMPARE(english.formatList->item(0)->text(), QStringLiteral("5/1/2009"));
        english.formatList->setCurrentRow(-1);
        english.okButton->click();
        // The English fallback puts the weekday right after the date with no space, as
        // yyyy-mm-ddaaaa does below.
        QCOMPARE(english.dateText, QStringLiteral("2009-05-01Friday"));
        QCOMPARE(FormatDateTimeCn(QStringLiteral("yyyy-mm-ddaaaa"), fixedSettings(false), kMoment),
                 QStringLiteral("2009-05-09Saturday"));

        DateTextDialog chosen;
        chosen.chineseSettings = fixedSettings(true);
        chosen.fillFormatList();
        // With a row chosen, its pattern wins over the fallback. Row 1 holds only a date, so the
        // clock's later time does not matter.
        chosen.formatList->setCurrentRow(1);
        chosen.okButton->click();
        QCOMPARE(chosen.dateText, QStringLiteral("2009年5月9日"));
    }
};

QM_TEST_MAIN(TestDateFormat)
#include "tst_dateformat.moc"
