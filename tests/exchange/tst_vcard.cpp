// The vCard codec: the 2.1 card in code page 936 (its lines in their order,
// values that would break the card in quoted-printable), the 3.0 card, the
// reader of 2.1, 3.0 and 4.0 cards, file names in a folder, and what
// python3-vobject reads from our cards.
#include "support/TestMain.h"

#include "exchange/VcardCodec.h"
#include "platform/Gbk.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

VcardContact wangXiaoming()
{
    VcardContact c;
    c.uname = QStringLiteral("王小明");
    c.uxb = QStringLiteral("男");
    c.glrq = QDate(1980, 12, 25);
    c.unc = QStringLiteral("小明");
    c.uwkaddress = QStringLiteral("墨舟公司");
    c.uzw = QStringLiteral("经理");
    c.uwtlp = QStringLiteral("010-1111");
    c.uhtlp = QStringLiteral("010-2222");
    c.umtel = QStringLiteral("13900000000");
    c.uwcz = QStringLiteral("010-3333");
    c.uhtml = QStringLiteral("http://example.cn");
    c.uemail = QStringLiteral("wang@example.cn");
    c.ufz = QStringLiteral("老朋友");
    return c;
}

QStringList cardLines(const QByteArray& bytes)
{
    QStringList lines = Gbk::decode(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Runs a python3 script with the system's packages on a file; its UTF-8 output.
QString runPython(const QString& script, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok) qWarning("%s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What vobject reads from a card file decoded with the encoding.
QJsonObject vobjectRead(const QString& path, const QString& encoding)
{
    const QString script = QStringLiteral(
        "import sys, json, vobject\n"
        "card = vobject.readOne(open(sys.argv[1], encoding=sys.argv[2], newline='').read())\n"
        "out = {}\n"
        "for k in ('fn','nickname','title','url','note','bday','x_wab_gender'):\n"
        "    if hasattr(card, k): out[k] = getattr(card, k).value\n"
        "out['org'] = card.org.value if hasattr(card, 'org') else []\n"
        "out['n'] = [card.n.value.family, card.n.value.given]\n"
        "out['tel'] = [t.value for t in card.contents.get('tel', [])]\n"
        "out['email'] = [e.value for e in card.contents.get('email', [])]\n"
        "print(json.dumps(out, ensure_ascii=False))\n");
    bool ok = false;
    const QString json = runPython(script, {path, encoding}, &ok);
    if (!ok) return {};
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

class TestVcard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writes21InItsLayout()
    {
        const QByteArray bytes = VcardCodec::write21(wangXiaoming());
        const QStringList expected{
            "BEGIN:VCARD",           "VERSION:2.1",         "FN:王小明",
            "N:王;小明",             "X-WAB-GENDER:2",      "BDAY:19801225",
            "NICKNAME:小明",         "ORG:墨舟公司",        "TITLE:经理",
            "TEL;WORK;VOICE:010-1111", "TEL;HOME;VOICE:010-2222", "TEL;CELL;VOICE:13900000000",
            "TEL;WORK;FAX:010-3333", "URL:http://example.cn", "EMAIL;PREF;INTERNET:wang@example.cn",
            "NOTE:老朋友",           "REV:20051213T004258Z", "END:VCARD"};
        QCOMPARE(cardLines(bytes), expected);
        // Code page 936 bytes, every line ended by CR LF.
        QVERIFY(bytes.contains(Gbk::encode(QStringLiteral("FN:王小明\r\n"))));
        QVERIFY(bytes.endsWith("END:VCARD\r\n"));
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    }

    void names21_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("nLine");
        QTest::addColumn<QString>("gender");  // empty: no gender line
        QTest::newRow("ascii") << "Tom" << "男" << "N:;" << "X-WAB-GENDER:2";
        QTest::newRow("female") << "李娜" << "女" << "N:李;娜" << "X-WAB-GENDER:1";
        QTest::newRow("neither") << "赵" << "未知" << "N:赵;" << "";
        QTest::newRow("empty") << "" << "" << "N:;" << "";
    }
    void names21()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, nLine);
        QFETCH(QString, gender);
        VcardContact c;
        c.uname = name;
        c.uxb = sex;
        const QStringList lines = cardLines(VcardCodec::write21(c));
        QCOMPARE(lines[3], nLine);
        if (gender.isEmpty()) QVERIFY(!lines.join('|').contains("X-WAB-GENDER"));
        else QCOMPARE(lines[4], gender);
        QVERIFY(!lines.join('|').contains("BDAY"));
    }

    // A line break or a ";" in a structured value is written quoted-printable,
    // so the card keeps one property per line.
    void breakingValuesStayWhole()
    {
        VcardContact c = wangXiaoming();
        c.ufz = QStringLiteral("第一行\r\n第二行");
        c.uwkaddress = QStringLiteral("A;B");
        c.uzw = QStringLiteral("a\nb");
        const QByteArray bytes = VcardCodec::write21(c);
        const QStringList lines = cardLines(bytes);
        QVERIFY(lines.contains("ORG;CHARSET=GBK;ENCODING=QUOTED-PRINTABLE:A\\;B"));
        // Every line is a property of its own.
        const QRegularExpression property(QStringLiteral("^[A-Z-]+[;:]"));
        for (const QString& l : lines) QVERIFY2(property.match(l).hasMatch(), qPrintable(l));
        VcardContact back;
        QVERIFY(VcardCodec::read(bytes, back));
        QCOMPARE(back.ufz, c.ufz);
        QCOMPARE(back.uwkaddress, c.uwkaddress);
        QCOMPARE(back.uzw, c.uzw);
    }

    void vobjectReadsOurCards()
    {
        QTemporaryDir dir;
        VcardContact full = wangXiaoming();
        full.ufz = QStringLiteral("第一行\r\n第二行");
        full.uwkaddress = QStringLiteral("A;B");
        VcardContact tom;
        tom.uname = QStringLiteral("Tom");
        tom.uxb = QStringLiteral("女");
        tom.ufz = QStringLiteral("a; b 50% = c");
        // An organisation and its units (部门).
        VcardContact yan = wangXiaoming();
        yan.uname = QStringLiteral("严七");
        yan.ubm2 = QStringLiteral("研发部;一组");
        for (const VcardContact& c : {full, tom, yan}) {
            for (const bool v30 : {false, true}) {
                const QString path = dir.filePath(c.uname + (v30 ? "-30.vcf" : "-21.vcf"));
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                const QByteArray bytes = v30 ? VcardCodec::write30(c, QStringLiteral("uid-1"), QStringLiteral("20240101T000000Z"))
                                             : VcardCodec::write21(c);
                f.write(bytes);
                f.close();
                const QJsonObject o = vobjectRead(path, v30 ? QStringLiteral("utf-8") : QStringLiteral("gbk"));
                QVERIFY2(!o.isEmpty(), qPrintable(path));
                QCOMPARE(o["fn"].toString(), c.uname);
                // 3.0 escapes a line break as "\n", which reads back as LF.
                QCOMPARE(o["note"].toString(), v30 ? QString(c.ufz).replace("\r\n", "\n") : c.ufz);
                if (!c.uwkaddress.isEmpty()) {
                    QStringList org;
                    for (const QJsonValue& part : o["org"].toArray()) org << part.toString();
                    QCOMPARE(org, QStringList{c.uwkaddress} + (c.ubm2.isEmpty() ? QStringList() : c.ubm2.split(';')));
                    // Read back as it was written.
                    VcardContact back;
                    QVERIFY(VcardCodec::read(bytes, back));
                    QCOMPARE(back.uwkaddress, c.uwkaddress);
                    QCOMPARE(back.ubm2, c.ubm2);
                }
                QCOMPARE(o["x_wab_gender"].toString(), c.uxb == "女" ? QStringLiteral("1") : QStringLiteral("2"));
                const QPair<QString, QString> n = VcardCodec::splitName(c.uname);
                QCOMPARE(o["n"].toArray().at(0).toString(), n.first);
                QCOMPARE(o["n"].toArray().at(1).toString(), n.second);
                if (c.glrq.isValid())
                    QCOMPARE(o["bday"].toString().remove('-'), QStringLiteral("19801225"));
                if (!c.umtel.isEmpty()) {
                    QCOMPARE(o["tel"].toArray().size(), 4);
                    QVERIFY(o["tel"].toArray().contains(c.umtel));
                    QCOMPARE(o["email"].toArray().at(0).toString(), c.uemail);
                    QCOMPARE(o["title"].toString(), c.uzw);
                    QCOMPARE(o["url"].toString(), c.uhtml);
                }
            }
        }
    }

    // Our own card, a code page 936 card in the older layout and a 4.0 card
    // give the same values (the 4.0 card has no nickname, and a second mail
    // besides the preferred one).
    void readsCards_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        VcardContact w = wangXiaoming();
        QTest::newRow("ours 2.1") << VcardCodec::write21(w);
        QTest::newRow("ours 3.0") << VcardCodec::write30(w);
        QTest::newRow("older 2.1") << Gbk::encode(QStringLiteral(
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:王;小明\r\nFN:王小明\r\nNICKNAME:小明\r\nX-WAB-GENDER:2\r\n"
            "BDAY:1980-12-25\r\nORG:墨舟公司\r\nTITLE:经理\r\nTEL;WORK;VOICE:010-1111\r\nTEL;HOME;VOICE:010-2222\r\n"
            "TEL;CELL;VOICE:13900000000\r\nTEL;WORK;FAX:010-3333\r\nURL:http://example.cn\r\n"
            "EMAIL;PREF;INTERNET:wang@example.cn\r\nNOTE:老朋友\r\nREV:20051213T004258Z\r\nEND:VCARD\r\n"));
        QTest::newRow("4.0") << QStringLiteral(
            "BEGIN:VCARD\r\nversion:4.0\r\nfn:王小明\r\nN:王;小明;;;\r\nGENDER:M\r\nBDAY:19801225\r\n"
            "ORG:墨舟公司\r\nTITLE:经理\r\nTEL;VALUE=uri;TYPE=\"work,voice\":tel:010-1111\r\n"
            "TEL;TYPE=home:010-2222\r\nTEL;TYPE=cell:13900000000\r\nitem1.TEL;type=WORK;type=FAX:010-3333\r\n"
            "URL:http://example.cn\r\nEMAIL;TYPE=work:other@example.cn\r\nEMAIL;PREF=1:wang@example.cn\r\n"
            "NOTE:老\r\n 朋友\r\nEND:VCARD\r\n").toUtf8();
    }
    void readsCards()
    {
        QFETCH(QByteArray, bytes);
        const VcardContact expected = wangXiaoming();
        VcardContact c;
        QVERIFY(VcardCodec::read(bytes, c));
        QCOMPARE(c.uname, expected.uname);
        QCOMPARE(c.uxb, expected.uxb);
        QCOMPARE(c.glrq, expected.glrq);
        const bool v4 = bytes.contains("version:4.0");
        QCOMPARE(c.unc, v4 ? QString() : QStringLiteral("小明"));
        QCOMPARE(c.text1, v4 ? QStringLiteral("other@example.cn") : QString());
        QCOMPARE(c.uwkaddress, expected.uwkaddress);
        QCOMPARE(c.uzw, expected.uzw);
        QCOMPARE(c.uwtlp, expected.uwtlp);
        QCOMPARE(c.uhtlp, expected.uhtlp);
        QCOMPARE(c.umtel, expected.umtel);
        QCOMPARE(c.uwcz, expected.uwcz);
        QCOMPARE(c.uhtml, expected.uhtml);
        QCOMPARE(c.uemail, expected.uemail);
        QCOMPARE(c.ufz, expected.ufz);
    }

    void readsGender()
    {
        const QList<QPair<QByteArray, QString>> genders{{"1", "女"}, {"0", "女"}, {"x", "女"}, {"2", "男"}};
        for (const auto& [value, sex] : genders) {
            VcardContact c;
            QVERIFY(VcardCodec::read("BEGIN:VCARD\r\nVERSION:2.1\r\nX-WAB-GENDER:" + value + "\r\nEND:VCARD\r\n", c));
            QCOMPARE(c.uxb, sex);
        }
        VcardContact c;
        QVERIFY(!VcardCodec::read("FN:x\r\n", c));
        QVERIFY(VcardCodec::readAll("FN:x\r\nEND:VCARD\r\n").isEmpty());
    }

    // A file of many cards is many contacts, in file order, each with its
    // own values only and the line it begins on, each card read in its own
    // encoding (a 2.1 card in UTF-8 beside one in code page 936, a 3.0 card
    // in code page 936); a card inside another (a 2.1 AGENT) is part of the
    // outer one, and a card the file ends inside still counts. read() takes
    // the first card.
    void readsEveryCardOfAFile()
    {
        QByteArray bytes = Gbk::encode(QStringLiteral(
            "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:甲\r\nTITLE:一\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nFN:代理\r\n"
            "TEL;CELL:1\r\nEND:VCARD\r\nEND:VCARD\r\n"));                                          // lines 1-11
        bytes += QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:乙\r\nNOTE:第二张\r\nEND:VCARD\r\n").toUtf8();  // 12-16
        bytes += Gbk::encode(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:丙\\, 丁\r\nEND:VCARD\r\n"));     // 17-20
        bytes += "\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;John;;;\r\nTEL;VALUE=uri;TYPE=cell:tel:+86-10-1234%205678\r\n";  // 22-
        const QList<VcardContact> cards = VcardCodec::readAll(bytes);
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards[0].uname, QStringLiteral("甲"));
        QCOMPARE(cards[0].uzw, QStringLiteral("一"));
        QCOMPARE(cards[0].umtel, QString());
        QCOMPARE(cards[0].line, 1);
        QCOMPARE(cards[1].uname, QStringLiteral("乙"));
        QCOMPARE(cards[1].ufz, QStringLiteral("第二张"));
        QCOMPARE(cards[1].uzw, QString());
        QCOMPARE(cards[1].line, 12);
        QCOMPARE(cards[2].uname, QStringLiteral("丙, 丁"));
        QCOMPARE(cards[2].line, 17);
        QCOMPARE(cards[3].uname, QStringLiteral("Smith John"));
        QCOMPARE(cards[3].umtel, QStringLiteral("+86-10-1234 5678"));
        QCOMPARE(cards[3].line, 22);
        VcardContact first;
        QVERIFY(VcardCodec::read(bytes, first));
        QCOMPARE(first.uname, QStringLiteral("甲"));
    }

    // A card without a name of its own (FN) is named from N, family name
    // first, as the contact editor puts the two together.
    void namesFromN_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("given");
        QTest::newRow("2.1 in code page 936") << Gbk::encode(QStringLiteral("VERSION:2.1\r\nN:王;小明\r\n")) << "王小明"
                                              << "王" << "小明";
        QTest::newRow("latin") << QByteArray("VERSION:3.0\r\nN:Smith;John;;;\r\n") << "Smith John" << "Smith" << "John";
        QTest::newRow("given name only") << QByteArray("VERSION:3.0\r\nN:;Madonna;;;\r\n") << "Madonna" << ""
                                         << "Madonna";
        QTest::newRow("empty FN") << QStringLiteral("VERSION:4.0\r\nFN:\r\nN:李;四;;;\r\n").toUtf8() << "李四" << "李"
                                  << "四";
        QTest::newRow("FN wins") << QStringLiteral("VERSION:3.0\r\nFN:张三丰\r\nN:张;三;;;\r\n").toUtf8() << "张三丰"
                                 << "张" << "三";
    }
    void namesFromN()
    {
        QFETCH(QByteArray, card);
        VcardContact c;
        QVERIFY(VcardCodec::read("BEGIN:VCARD\r\n" + card + "END:VCARD\r\n", c));
        QTEST(c.uname, "name");
        QTEST(c.surname, "surname");
        QTEST(c.givenName, "given");
    }

    // BDAY: a Gregorian date in its forms; a lunar date where the card marks
    // it (CALSCALE=chinese) and the lunar calendar covers it.
    void birthdays_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<QString>("lunar");
        QTest::newRow("yyyymmdd") << QByteArray("BDAY:19801225") << QDate(1980, 12, 25) << "";
        QTest::newRow("with dashes") << QByteArray("BDAY:1980-12-25") << QDate(1980, 12, 25) << "";
        QTest::newRow("with a time") << QByteArray("BDAY;VALUE=date-time:19801225T000000Z") << QDate(1980, 12, 25) << "";
        QTest::newRow("gregorian named") << QByteArray("BDAY;CALSCALE=gregorian:1980-12-25") << QDate(1980, 12, 25) << "";
        QTest::newRow("no year") << QByteArray("BDAY:--1225") << QDate() << "";
        QTest::newRow("lunar") << QByteArray("BDAY;CALSCALE=chinese:1980-08-05") << QDate() << "1980-08-05";
        QTest::newRow("lunar, digits") << QByteArray("BDAY;CALSCALE=CHINESE:19800805") << QDate() << "1980-08-05";
        QTest::newRow("lunar day 31") << QByteArray("BDAY;CALSCALE=chinese:1980-08-31") << QDate() << "";
        QTest::newRow("lunar before the calendar") << QByteArray("BDAY;CALSCALE=chinese:1800-01-01") << QDate() << "";
    }
    void birthdays()
    {
        QFETCH(QByteArray, line);
        VcardContact c;
        QVERIFY(VcardCodec::read("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x\r\n" + line + "\r\nEND:VCARD\r\n", c));
        QTEST(c.glrq, "gregorian");
        QTEST(c.lunarBirthday, "lunar");
    }

    void fileNames()
    {
        QSet<QString> used;
        QCOMPARE(QFileInfo(VcardCodec::uniqueCardPath("/x/out", "a/b", used)).fileName(), QStringLiteral("a_b.vcf"));
        QCOMPARE(VcardCodec::uniqueCardPath("/x/out/", "王小明", used), QStringLiteral("/x/out/王小明.vcf"));
        QCOMPARE(VcardCodec::uniqueCardPath("/x/out/", "王小明", used), QStringLiteral("/x/out/王小明(2).vcf"));
        QCOMPARE(VcardCodec::uniqueCardPath("/x/out/", "王小明", used), QStringLiteral("/x/out/王小明(3).vcf"));
        QCOMPARE(VcardCodec::uniqueCardPath("/x/out/", "", used), QStringLiteral("/x/out/无姓名.vcf"));
        QCOMPARE(VcardCodec::uniqueCardPath("/x/out/", "..", used), QStringLiteral("/x/out/_.vcf"));
    }
};

QM_TEST_MAIN(TestVcard)
#include "tst_vcard.moc"
