// Pinyin initials, byte-safe cutting and wrapping, replacing, date names and
// clearing editor controls.
#include "support/TestMain.h"

#include "core/TextRoutines.h"
#include "platform/Gbk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Turns hex digits into raw bytes and decodes them as GBK, so a test row can name a character by
// its exact byte pair. That matters where the byte values decide the outcome, as with trail bytes
// below 0x80.
QString gbk(const char* hex) { return Gbk::decode(QByteArray::fromHex(hex)); }
} // namespace

// Checks text helpers that measure strings in GBK bytes or UTF-16 units, helpers that name dates,
// and helpers that reset input widgets. The text and date tests mostly come in pairs: a _data slot
// fills a table and the slot of the same name runs once per row, fetching the columns by name, so
// a renamed column has to change in both. Widget tests build a small tree on the stack, clear it
// and read every kind of control back. The slots share no state, so their order does not matter.
class TestTextRoutines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected letter depends on where the GBK pair lies. Taking 0xA0 from each byte gives
    // zone and place: B0A1 is 16 and 1, or 1601, and D7F9 is 55 and 89, or 5589. For B140 the same
    // sum gives 17 * 100 + (64 - 160) = 1604, which lies between those two although its trail byte
    // is below A1. A range test on the sum is therefore not enough; the trail byte has to be
    // checked as well.
    void pinyinInitial_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("initial");
        QTest::newRow("latin letter") << QStringLiteral("a") << QStringLiteral("a");
        QTest::newRow("first level-1 啊") << gbk("B0A1") << QStringLiteral("A");
        QTest::newRow("last level-1 座") << gbk("D7F9") << QStringLiteral("Z");
        QTest::newRow("张") << QStringLiteral("张") << QStringLiteral("Z");
        QTest::newRow("亍 D8A1") << gbk("D8A1") << QStringLiteral("C");
        // A radical gives "[", the ASCII character after "Z", which is a different answer from the
        // "?" given to characters with no initial at all.
        QTest::newRow("丨 D8AD radical") << gbk("D8AD") << QStringLiteral("[");
        QTest::newRow("last level-2 齄 F7FE") << gbk("F7FE") << QStringLiteral("Z");
        QTest::newRow("full-width comma A3AC") << gbk("A3AC") << QStringLiteral("?");
        QTest::newRow("GBK addition 丂 8140") << gbk("8140") << QStringLiteral("?");
        // B1 40 would fall in the level-1 range by its zone-place code alone.
        QTest::newRow("GBK addition 盄 B140") << gbk("B140") << QStringLiteral("?");
        QTest::newRow("outside 936") << QStringLiteral("😀") << QStringLiteral("?");
    }
    void pinyinInitial()
    {
        QFETCH(QString, ch);
        QFETCH(QString, initial);
        QCOMPARE(PinyinInitial(ch), initial);
    }

    // The string version collects initials until the first character that is not Chinese and
    // returns what it has by then. A Latin letter ends the run even though PinyinInitial returns
    // such a letter unchanged, so "王A" gives "W" and "A王" gives nothing. Outer blanks have to go
    // first, or the leading ones in "  欧阳锋 " would end the run before it began. The "[" of a
    // radical counts as an initial and does not stop it.
    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("张三") << QStringLiteral("张三") << QStringLiteral("ZS");
        QTest::newRow("王A") << QStringLiteral("王A") << QStringLiteral("W");
        QTest::newRow("A王") << QStringLiteral("A王") << QString();
        QTest::newRow("digit first") << QStringLiteral("1号王") << QString();
        QTest::newRow("trimmed") << QStringLiteral("  欧阳锋 ") << QStringLiteral("OYF");
        QTest::newRow("stops at a space") << QStringLiteral("李 四") << QStringLiteral("L");
        QTest::newRow("blank") << QStringLiteral(" \t ") << QString();
        QTest::newRow("radical inside") << QStringLiteral("王") + gbk("D8AD") << QStringLiteral("W[");
    }
    void pinyinInitials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitials(text), initials);
    }

    // maxBytes counts encoded bytes, not characters. In "abc中" the fourth byte is the lead byte of
    // 中, so a limit of 4 falls back to the 3 bytes of "abc". In "ab中文" the fourth byte completes
    // 中, so the same limit keeps it.
    void truncateNeverSplits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("result");
        QTest::newRow("shorter") << QStringLiteral("abc") << 4 << QStringLiteral("abc");
        QTest::newRow("exactly") << QStringLiteral("ab中") << 4 << QStringLiteral("ab中");
        QTest::newRow("lead byte last") << QStringLiteral("abc中") << 4 << QStringLiteral("abc");
        QTest::newRow("trail byte last") << QStringLiteral("ab中文") << 4 << QStringLiteral("ab中");
        QTest::newRow("odd cut") << QStringLiteral("ab中文") << 5 << QStringLiteral("ab中");
        QTest::newRow("one byte of a character") << QStringLiteral("中") << 1 << QString();
        QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
        // GBK trail bytes below 0x80: 丂 is 81 40.
        QTest::newRow("low trail bytes") << gbk("81408140") << 3 << gbk("8140");
        // The bytes are 81 40 61 62 81 40. The fifth is a lead byte, so the cut drops it and keeps
        // four. Since 40 is also the code of "@", a byte's own value does not tell whether it ends
        // a character; the text has to be walked from its start.
        QTest::newRow("low trail then ascii") << gbk("8140") + QStringLiteral("ab") + gbk("8140") << 5
                                              << gbk("8140") + QStringLiteral("ab");
        // This character takes four bytes, so a limit of 3 leaves nothing, while in the next row a
        // limit of 5 leaves room for it and one letter.
        QTest::newRow("four-byte character") << QStringLiteral("😀ab") << 3 << QString();
        QTest::newRow("after a four-byte character") << QStringLiteral("😀ab") << 5 << QStringLiteral("😀a");
    }
    void truncateNeverSplits()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, result);
        const QString cut = TruncateGbk(text, maxBytes);
        QCOMPARE(cut, result);
        // The result has to be a true prefix, with no substitute character at the cut. The round
        // trip below would show up half a character, which does not decode back to itself.
        QVERIFY(text.startsWith(cut));
        QCOMPARE(Gbk::decode(Gbk::encode(cut)), cut);
    }

    // What a list, tree, planner or caption lays out of a text.
    void displayPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("shown");
        // The enum values travel through the table as int and are cast back to DisplayBreaks in
        // the test slot.
        const int first = int(DisplayBreaks::FirstLine), blanks = int(DisplayBreaks::AsBlanks), keep = int(DisplayBreaks::Keep);
        QTest::newRow("short one line") << "买牛奶" << first << 10 << "买牛奶";
        QTest::newRow("exactly the bound") << "0123456789" << first << 10 << "0123456789";
        // The ellipsis is added on top of maxChars, so a cut text is one character longer than the
        // bound. It marks only a cut made by the bound: the rows below that lose their later lines
        // get none.
        QTest::newRow("one over the bound") << "0123456789A" << first << 10 << "0123456789…";
        QTest::newRow("first line") << "第一行\r\n第二行" << first << 10 << "第一行";
        QTest::newRow("first line after lf") << "a\nb" << first << 10 << "a";
        QTest::newRow("first line after cr") << "a\rb" << first << 10 << "a";
        QTest::newRow("empty first line") << "\nrest" << first << 10 << "";
        QTest::newRow("long first line") << "0123456789ABC\nx" << first << 10 << "0123456789…";
        // The pair "\r\n" becomes a single blank, just like a lone "\n" or "\r".
        QTest::newRow("breaks as blanks") << "a\r\nb\nc\rd" << blanks << 10 << "a b c d";
        QTest::newRow("blanks then cut") << "ab\ncdefghijkl" << blanks << 5 << "ab cd…";
        QTest::newRow("lines kept") << "a\nb" << keep << 10 << "a\nb";
        QTest::newRow("lines kept, cut") << "a\nbcdefghijk" << keep << 5 << "a\nbcd…";
        // The bound counts UTF-16 units and the emoji takes two. Here they are the 5th and 6th, so
        // a bound of 5 would keep half the pair and the cut steps back to 4. In the next row they
        // are the 4th and 5th and fit exactly.
        QTest::newRow("surrogate pair not split") << QStringLiteral("abcd\U0001F600xyz") << first << 5 << "abcd…";
        QTest::newRow("surrogate pair whole") << QStringLiteral("abc\U0001F600xyz") << first << 5 << QStringLiteral("abc\U0001F600…");
        QTest::newRow("empty") << "" << first << 10 << "";
    }
    void displayPrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, breaks);
        QFETCH(int, maxChars);
        QFETCH(QString, shown);
        QCOMPARE(DisplayPrefix(text, DisplayBreaks(breaks), maxChars), shown);
    }
    // A text of many megabytes gives its bounded first line; only the start is read.
    void displayPrefixOfAHugeText()
    {
        // The text holds no line break, so the default bound alone decides where it is cut.
        const QString huge = QString(4 * 1024 * 1024, QChar(0x58A8));
        const QString shown = DisplayPrefix(huge);
        QCOMPARE(shown.size(), kDisplayPrefixChars + 1);
        QVERIFY(shown.startsWith(huge.left(kDisplayPrefixChars)));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // A short text is the same string, not a copy.
        const QString shortText = QString::fromUtf8("短文本");
        QVERIFY(DisplayPrefix(shortText).isSharedWith(shortText));
    }

    // The rows place a break at the byte whose offset, counted from 0, is a multiple of the width.
    // If that byte is a single character or a trail byte, the break follows it; if it is a lead
    // byte, the break goes before the character. With width 10, the 25 letters break after offset
    // 10 ("k") and offset 20 ("u"), so the first piece has 11 letters and the second 10. Eleven
    // letters end in a break with nothing after it, while ten have no offset 10 and stay whole.
    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("wrapped");
        const QString br = QStringLiteral("\r\r");
        QTest::newRow("10 bytes") << QStringLiteral("abcdefghij") << 10 << QStringLiteral("abcdefghij");
        QTest::newRow("10 bytes, chinese") << QStringLiteral("abcdef中文") << 10 << QStringLiteral("abcdef中文");
        QTest::newRow("11 single bytes") << QStringLiteral("abcdefghijk") << 10 << QStringLiteral("abcdefghijk") + br;
        QTest::newRow("character at 10") << QStringLiteral("abcdefghij中") << 10 << QStringLiteral("abcdefghij") + br + QStringLiteral("中");
        QTest::newRow("character at 9") << QStringLiteral("abcdefghi中k") << 10 << QStringLiteral("abcdefghi中") + br + QStringLiteral("k");
        QTest::newRow("every 10th") << QStringLiteral("abcdefghijklmnopqrstuvwxy") << 10
                                    << QStringLiteral("abcdefghijk") + br + QStringLiteral("lmnopqrstu") + br + QStringLiteral("vwxy");
        QTest::newRow("low trail byte at 10") << QStringLiteral("abcdefghi") + gbk("8140") + QStringLiteral("x") << 10
                                              << QStringLiteral("abcdefghi") + gbk("8140") + br + QStringLiteral("x");
        // A width of 0 means no wrapping, so it must be caught before any division or stepping by
        // the width.
        QTest::newRow("no width") << QStringLiteral("abcdefghijk") << 0 << QStringLiteral("abcdefghijk");
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, wrapped);
        QCOMPARE(WrapGbkText(text, width), wrapped);
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("result");
        // The search goes on behind the inserted text. Were the replacement searched too, each "a"
        // would bring new matches and the loop would not end.
        QTest::newRow("not searched again") << QStringLiteral("aaa") << QStringLiteral("a") << QStringLiteral("aa") << true << QStringLiteral("aaaaaa");
        QTest::newRow("case-insensitive") << QStringLiteral("Hello hello") << QStringLiteral("HELLO") << QStringLiteral("x") << false << QStringLiteral("x x");
        QTest::newRow("case-sensitive") << QStringLiteral("Hello hello") << QStringLiteral("hello") << QStringLiteral("x") << true << QStringLiteral("Hello x");
        QTest::newRow("chinese") << QStringLiteral("张三张三") << QStringLiteral("张") << QStringLiteral("李") << true << QStringLiteral("李三李三");
        QTest::newRow("to nothing") << QStringLiteral("a,b,,c") << QStringLiteral(",") << QString() << true << QStringLiteral("abc");
        QTest::newRow("none") << QStringLiteral("abc") << QStringLiteral("x") << QStringLiteral("y") << true << QStringLiteral("abc");
        // An empty search text matches at every position, so it has to leave the text unchanged
        // instead of being searched for.
        QTest::newRow("empty find") << QStringLiteral("abc") << QString() << QStringLiteral("y") << true << QStringLiteral("abc");
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, result);
        QCOMPARE(ReplaceAll(text, find, replacement, caseSensitive), result);
    }

    void copyAfterMarker()
    {
        const QString text = QStringLiteral("标题<!--x-->正文内容");
        // With the marker kept, its own length counts towards the limit: 8 characters of marker
        // and 2 of text make 10. Without it, the next line's limit of 2 applies to the text alone.
        QCOMPARE(CopyAfterMarker(text, QStringLiteral("<!--x-->"), 10, true), QStringLiteral("<!--x-->正文"));
        QCOMPARE(CopyAfterMarker(text, QStringLiteral("<!--x-->"), 2, false), QStringLiteral("正文"));
        QCOMPARE(CopyAfterMarker(text, QStringLiteral("<!--x-->"), 100, false), QStringLiteral("正文内容"));
        // When the marker is not found, the copy starts at the beginning of the text, and the last
        // argument makes no difference.
        QCOMPARE(CopyAfterMarker(text, QStringLiteral("##"), 2, false), QStringLiteral("标题"));
        QCOMPARE(CopyAfterMarker(text, QStringLiteral("##"), 2, true), QStringLiteral("标题"));
    }

    void weekdayName_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        // QDate::dayOfWeek numbers Monday 1 and Sunday 7, so Sunday is the row that catches a name
        // table indexed from the wrong end.
        QTest::newRow("sunday") << QDate(2024, 1, 7) << QStringLiteral("星期日");
        QTest::newRow("monday") << QDate(2024, 1, 8) << QStringLiteral("星期一");
        QTest::newRow("wednesday") << QDate(2024, 1, 10) << QStringLiteral("星期三");
        QTest::newRow("saturday") << QDate(2024, 1, 13) << QStringLiteral("星期六");
        // QCOMPARE treats a null and an empty QString as equal, so either passes here.
        QTest::newRow("invalid") << QDate() << QString();
    }
    void weekdayName()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(WeekdayName(date), name);
    }

    // The rows sit mostly on the first or last day of a sign, where an off-by-one shows. 摩羯座 runs
    // from 12-22 to 01-19 and so crosses the year's end: a plain test of start <= day <= end
    // cannot match it, and it has to be split into two parts or left as the fallback.
    void starSignName_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("12-22") << QDate(2023, 12, 22) << QStringLiteral("摩羯座");
        QTest::newRow("12-31") << QDate(2023, 12, 31) << QStringLiteral("摩羯座");
        QTest::newRow("01-01") << QDate(2024, 1, 1) << QStringLiteral("摩羯座");
        QTest::newRow("01-19") << QDate(2024, 1, 19) << QStringLiteral("摩羯座");
        QTest::newRow("01-20") << QDate(2024, 1, 20) << QStringLiteral("水瓶座");
        QTest::newRow("02-18") << QDate(2024, 2, 18) << QStringLiteral("水瓶座");
        QTest::newRow("02-19") << QDate(2024, 2, 19) << QStringLiteral("双鱼座");
        QTest::newRow("02-29") << QDate(2024, 2, 29) << QStringLiteral("双鱼座");
        QTest::newRow("03-21") << QDate(2024, 3, 21) << QStringLiteral("白羊座");
        QTest::newRow("06-21") << QDate(2024, 6, 21) << QStringLiteral("双子座");
        QTest::newRow("06-22") << QDate(2024, 6, 22) << QStringLiteral("巨蟹座");
        QTest::newRow("08-23") << QDate(2024, 8, 23) << QStringLiteral("处女座");
        QTest::newRow("10-23") << QDate(2024, 10, 23) << QStringLiteral("天秤座");
        QTest::newRow("10-24") << QDate(2024, 10, 24) << QStringLiteral("天蝎座");
        QTest::newRow("12-21") << QDate(2024, 12, 21) << QStringLiteral("射手座");
        QTest::newRow("invalid") << QDate() << QString();
    }
    void starSignName()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(StarSignName(date), name);
    }

    void clearControls()
    {
        QWidget panel;
        auto* spin = new QSpinBox(&panel);
        // The range reaches below zero so that a reset to 0 can be told from a reset to the
        // minimum, which would give -10.
        spin->setRange(-10, 100);
        spin->setValue(5);
        auto* dspin = new QDoubleSpinBox(&panel);
        dspin->setValue(2.5);
        // Most of the controls hang under this frame, not directly under the panel, so they are
        // reached only if the clearing descends into containers.
        auto* frame = new QFrame(&panel); // a nested container
        auto* line = new QLineEdit(QStringLiteral("name"), frame);
        auto* text = new QTextEdit(QStringLiteral("notes"), frame);
        auto* plain = new QPlainTextEdit(QStringLiteral("memo"), frame);
        auto* edCombo = new QComboBox(frame);
        edCombo->setEditable(true);
        edCombo->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
        edCombo->setCurrentIndex(1);
        auto* combo = new QComboBox(frame);
        combo->addItems({QStringLiteral("男"), QStringLiteral("女")});
        combo->setCurrentIndex(0);
        auto* list = new QListWidget(frame);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        // Sets both the current item and the selection; the two are separate states in Qt and both
        // are checked after the clearing.
        list->setCurrentRow(1);
        auto* check = new QCheckBox(QStringLiteral("提醒"), frame);
        check->setChecked(true);
        auto* date = new QDateEdit(QDate(2024, 5, 1), frame);
        auto* label = new QLabel(QStringLiteral("姓名"), frame);
        // Being a child of the panel does not make the dialog part of it: a QDialog is a window,
        // and the descent has to stop there so that the text of its editor survives.
        auto* dialog = new QDialog(&panel); // a window of its own, not a part
        auto* dialogEdit = new QLineEdit(QStringLiteral("keep"), dialog);

        QVERIFY(ClearControls(&panel));

        QCOMPARE(spin->value(), 0);
        // QSpinBox::clear() empties only the displayed text and leaves the value alone, so the
        // value has to be set to 0 instead.
        QCOMPARE(spin->text(), QStringLiteral("0")); // 0, not an empty text
        QCOMPARE(dspin->value(), 0.0);
        QVERIFY(!dspin->text().isEmpty());
        QCOMPARE(line->text(), QString());
        QCOMPARE(text->toPlainText(), QString());
        QCOMPARE(plain->toPlainText(), QString());
        QCOMPARE(edCombo->currentIndex(), -1);
        QCOMPARE(edCombo->currentText(), QString());
        QCOMPARE(combo->currentIndex(), -1);
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!list->currentIndex().isValid());
        QVERIFY(!check->isChecked());
        // A date editor has no empty state to go to, so its date stays, as does the label's
        // caption.
        QCOMPARE(date->date(), QDate(2024, 5, 1));
        QCOMPARE(label->text(), QStringLiteral("姓名"));
        QCOMPARE(dialogEdit->text(), QStringLiteral("keep"));

        QVERIFY(!ClearControls(nullptr));
    }

    void clearFormControls()
    {
        QWidget form;
        // The layout is a child object of the form but not a widget, so a walk over the children
        // has to pass it by. The editors are children of the form itself.
        auto* layout = new QVBoxLayout(&form);
        auto* spin = new QSpinBox(&form);
        spin->setValue(7);
        auto* line = new QLineEdit(QStringLiteral("x"), &form);
        layout->addWidget(spin);
        layout->addWidget(line);
        ClearFormControls(&form);
        QCOMPARE(spin->text(), QStringLiteral("0"));
        QCOMPARE(line->text(), QString());
    }

    void averageCharWidth()
    {
        // The exact width depends on the font of the machine, so the test only bounds it between a
        // narrow and a wide letter. The bounds are inclusive because in a fixed-pitch font the two
        // are equal.
        const QFontMetrics fm(QApplication::font());
        const QSize s = GetAverageCharWidth(fm);
        QCOMPARE(s.height(), fm.height());
        QVERIFY(s.width() >= fm.horizontalAdvance(QLatin1Char('i')));
        QVERIFY(s.width() <= fm.horizontalAdvance(QLatin1Char('W')));
    }
};

// The class is declared in a .cpp file, so the moc output for it is included below; without it the
// meta-object code of Q_OBJECT would be undefined at link time.
QM_TEST_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
