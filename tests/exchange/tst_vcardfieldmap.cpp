// The mapping of a card's lines to a contact's fields that the vCard import
// and the vdir sync share: which line each field takes when a card has more
// lines of a kind than the contact has fields, what is named of the others,
// how 2.1 values are read, and how a changed address keeps the parts that
// still hold.
#include "support/TestMain.h"

#include "exchange/VcardCodec.h"
#include "exchange/VcardFieldMap.h"

namespace {

// A card of the lines between BEGIN and END (CR LF).
QByteArray fieldMapCard(const QByteArray& version, const QByteArrayList& lines)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\nFN:甲\r\n" + lines.join("\r\n") + "\r\nEND:VCARD\r\n";
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus _data. The first
// pair sends a whole card through VcardCodec::readAll and checks the contact's fields and notes;
// the second calls VcardFieldMap::addressParts directly, without a card.
class TestVcardFieldMap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines of one kind compete for the fields; each line goes to one field
    // at most; the lines left are named (line 4 is the first of the lines).
    void linesCompeteForFields_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArrayList>("lines");
        // Only the columns a row lists are compared; "umtel=" with nothing after it demands an
        // empty field.
        QTest::addColumn<QStringList>("fields"); // "column=value" of VcardContact
        // The complete notes in order, so an empty list demands that nothing is reported.
        QTest::addColumn<QStringList>("named");
        QTest::newRow("a plain number is the mobile") << QByteArray("3.0") << QByteArrayList{"TEL:111"}
                                                      << QStringList{"umtel=111"} << QStringList{};
        QTest::newRow("a mobile before a plain number")
            << QByteArray("3.0") << QByteArrayList{"TEL:111", "TEL;TYPE=CELL:222"} << QStringList{"umtel=222"}
            << QStringList{"第 4 行：电话号码“111”未导入"};
        QTest::newRow("a pager has no field") << QByteArray("4.0") << QByteArrayList{"TEL;TYPE=pager:999"}
                                              << QStringList{"umtel="} << QStringList{"第 4 行：电话号码“999”未导入"};
        QTest::newRow("one line, one field")
            << QByteArray("3.0") << QByteArrayList{"TEL;TYPE=HOME,WORK:1", "TEL;TYPE=WORK:2", "TEL;TYPE=HOME:3"}
            << QStringList{"uhtlp=1", "uwtlp=2"} << QStringList{"第 6 行：第二个住宅电话“3”未导入"};
        QTest::newRow("the preferred mail first")
            << QByteArray("3.0") << QByteArrayList{"EMAIL:a@x", "EMAIL;TYPE=INTERNET,PREF:b@x", "EMAIL:c@x"}
            << QStringList{"uemail=b@x", "text1=a@x"} << QStringList{"第 6 行：第三个电子邮件“c@x”未导入"};
        // The line typed HOME wins over the untyped one before it. Empty parts leave no extra
        // blanks: ;;路1号;城;;; becomes "路1号 城".
        QTest::newRow("an address of no place is the home's")
            << QByteArray("3.0") << QByteArrayList{"ADR;TYPE=WORK:;;路1号;城;;;", "ADR:;;街2号;镇;;;", "ADR;TYPE=HOME:;;巷3号;;;;"}
            << QStringList{"ujtdz=巷3号", "text2=路1号 城"} << QStringList{"第 5 行：地址“街2号 镇”未导入"};
        QTest::newRow("a second nickname") << QByteArray("3.0") << QByteArrayList{"NICKNAME:小甲", "NICKNAME:阿甲"}
                                           << QStringList{"unc=小甲"} << QStringList{"第 5 行：第二个昵称“阿甲”未导入"};
        QTest::newRow("a spouse as RELATED") << QByteArray("4.0") << QByteArrayList{"RELATED;TYPE=spouse;VALUE=text:乙"}
                                             << QStringList{"upo=乙"} << QStringList{};
        // With the C++ escapes resolved, the card holds a\nb\, c\\d C:\Users. The first three
        // escapes become a line break, a comma and one backslash, while the unknown \U keeps its
        // backslash.
        QTest::newRow("2.1 values as other programs escape them")
            << QByteArray("2.1") << QByteArrayList{"NOTE:a\\nb\\, c\\\\d C:\\Users", "ORG:公司;部门"}
            << QStringList{"ufz=a\nb, c\\d C:\\Users", "uwkaddress=公司", "ubm2=部门"} << QStringList{};
        // The escaped comma stays in the name; the units after the first semicolon share ubm2,
        // still separated by a semicolon.
        QTest::newRow("an organisation with a comma and two units")
            << QByteArray("3.0") << QByteArrayList{"ORG:公司\\, 有限;部门;科室"}
            << QStringList{"uwkaddress=公司, 有限", "ubm2=部门;科室"} << QStringList{};
        // Damage: a value no code page reads is none, a NUL byte is left out.
        QTest::newRow("a byte cut out of a UTF-8 line")
            << QByteArray("3.0") << QByteArrayList{"NOTE:\xE7\xAC\x94\xE8\xAE", "TITLE:经理"}
            << QStringList{"ufz=", "uzw=经理"}
            << QStringList{"第 4 行：备注的值有无法识别的字节（不是 UTF-8 文本），未导入"};
        // 0xB1 cannot start a UTF-8 character. The note speaks of UTF-8 alone, unlike the 2.1 row
        // below, which names GBK too.
        QTest::newRow("a 4.0 card is UTF-8 throughout")
            << QByteArray("4.0") << QByteArrayList{"NOTE:\xB1\xCA\xBC\xC7", "TITLE:\xE7\xBB\x8F\xE7\x90\x86"}
            << QStringList{"ufz=", "uzw=经理"}
            << QStringList{"第 4 行：备注的值有无法识别的字节（不是 UTF-8 文本），未导入"};
        // 0x81 starts no UTF-8 character, and in GBK it cannot be followed by 0x20, so both
        // readings fail; the TITLE line is still read.
        QTest::newRow("a 2.1 line its charset cannot read")
            << QByteArray("2.1") << QByteArrayList{"NOTE;CHARSET=GBK:\x81\x20\xB1\xCA", "TITLE:经理"}
            << QStringList{"ufz=", "uzw=经理"}
            << QStringList{"第 4 行：备注的值有无法识别的字节（既不是 UTF-8 也不是 GBK 文本），未导入"};
        // The explicit size, 9 + 3 + 1 + 3 = 16 bytes, keeps the text after the NUL; without it
        // the QByteArray would end there.
        QTest::newRow("a NUL byte in a value")
            << QByteArray("3.0") << QByteArrayList{QByteArray("NICKNAME:\xE5\xB0\x8F\0\xE7\x94\xB2", 16)}
            << QStringList{"unc=小甲"} << QStringList{"第 4 行：昵称“小甲”中有空字符（NUL），已去掉"};
        QTest::newRow("2.1 quoted-printable in code page 936")
            << QByteArray("2.1") << QByteArrayList{"NOTE;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:=C4=AB=D6=DB=3D1"}
            << QStringList{"ufz=墨舟=1"} << QStringList{};
    }
    void linesCompeteForFields()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArrayList, lines);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, named);
        const QList<VcardContact> cards = VcardCodec::readAll(fieldMapCard(version, lines));
        // A failed QCOMPARE returns from the slot, so first() is never called on an empty list.
        QCOMPARE(cards.size(), 1);
        const VcardContact& c = cards.first();
        for (const QString& f : fields) {
            const QString column = f.section(QLatin1Char('='), 0, 0);
            // Without this flag a column missing from the field table would pass with nothing
            // compared.
            bool seen = false;
            for (const VcardFieldMap::Field& m : VcardFieldMap::fields()) {
                if (QLatin1String(m.column) != column) continue;
                // The section runs from the first "=" to the end, so a value may hold "=" itself:
                // "ufz=墨舟=1" gives "墨舟=1".
                QCOMPARE(c.*(m.member), f.section(QLatin1Char('='), 1));
                seen = true;
            }
            QVERIFY2(seen, qPrintable(column));
        }
        QStringList notes;
        for (const VcardContact::Note& n : c.notes) notes << QStringLiteral("第 %1 行：%2").arg(n.line).arg(n.text);
        QCOMPARE(notes, named);
    }

    // A changed address written into the parts of the line it came from
    // (post office box, extended, street, city, region, code, country).
    void changedAddressKeepsItsParts_data()
    {
        QTest::addColumn<QStringList>("old");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        // As one text these parts read "人民路8号 杭州 浙江 310000 中国"; the rows below edit that text.
        const QStringList full{"", "", "人民路8号", "杭州", "浙江", "310000", "中国"};
        QTest::newRow("street") << full << "人民路9号 杭州 浙江 310000 中国"
                                << QStringList{"", "", "人民路9号", "杭州", "浙江", "310000", "中国"};
        QTest::newRow("city") << full << "人民路8号 宁波 浙江 310000 中国"
                              << QStringList{"", "", "人民路8号", "宁波", "浙江", "310000", "中国"};
        // Two neighbouring parts change, and the two new words go to them one each.
        QTest::newRow("city and region") << full << "人民路8号 苏州 江苏 310000 中国"
                                         << QStringList{"", "", "人民路8号", "苏州", "江苏", "310000", "中国"};
        // The dropped last word empties its own part; the others do not shift.
        QTest::newRow("country removed") << full << "人民路8号 杭州 浙江 310000"
                                         << QStringList{"", "", "人民路8号", "杭州", "浙江", "310000", ""};
        // A blank does not end a part: the unchanged Beijing marks where the three-word street
        // stops.
        QTest::newRow("street with blanks") << QStringList{"", "", "1 Long Road", "Beijing", "", "", ""}
                                            << "2 Long Road Beijing"
                                            << QStringList{"", "", "2 Long Road", "Beijing", "", "", ""};
        // The extra word between street and city joins the street, and the parts after it hold.
        QTest::newRow("words added") << full << "人民路8号 西湖区 杭州 浙江 310000 中国"
                                     << QStringList{"", "", "人民路8号 西湖区", "杭州", "浙江", "310000", "中国"};
        // No old part is found in the text, so all of it becomes the street and the old city,
        // region, code and country are cleared.
        QTest::newRow("all new") << full << "上海市长宁路1号"
                                 << QStringList{"", "", "上海市长宁路1号", "", "", "", ""};
        QTest::newRow("no parts before") << QStringList{} << "新街 3号" << QStringList{"", "", "新街 3号", "", "", "", ""};
        // Blanks alone count as no address; the result still has seven parts, and a null QString
        // compares equal to an empty one.
        QTest::newRow("emptied") << full << "  " << QStringList(7, QString());
    }
    void changedAddressKeepsItsParts()
    {
        QFETCH(QStringList, old);
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(VcardFieldMap::addressParts(old, text), parts);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QM_TEST_MAIN(TestVcardFieldMap)
#include "tst_vcardfieldmap.moc"
