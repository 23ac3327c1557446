// Cards python3-vobject wrote (a 2.1 card in quoted-printable UTF-8 with
// CHARSET, an address with a LABEL, a card folded inside a character), taken
// in by OutLook同步, edited in the contact editor as a user edits them,
// synced back, and read by khard and by vobject: the name, the note and the
// address as those programs show them are the ones the user made, and the
// lines the edit did not touch are as they came.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "contacts/Contacts.h"
#include "contacts/ContactEditor.h"
#include "core/DataModule.h"
#include "exchange/VcardCodec.h"
#include "platform/AppDir.h"
#include "platform/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTextEdit>

namespace {

// Gives the bytes of a sample card as stored. A file that can't be opened gives an empty array, no
// different here from an empty file, so a missing sample shows up only later in the test, at the
// check on the contact's key.
QByteArray cardEditsSource(const QString& name)
{
    QFile f(QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/foreign/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text is written anew on each call. VdirClients::root() is joined straight to "contacts/", so
// it has to end in a slash, as it must where the test builds the card's path. khard then reads the
// same folder the sync writes to.
QString cardEditsKhardConfig()
{
    const QString path = TempDir() + QStringLiteral("/khard.conf");
    VdirClients::write(path, QStringLiteral("[addressbooks]\n[[qm]]\npath = %1contacts/\n\n[general]\ndefault_action = list\n"
                                            "editor = /bin/true\nmerge_editor = /bin/true\n\n[contact table]\n"
                                            "display = formatted_name\nlocalize_dates = no\n")
                                 .arg(VdirClients::root())
                                 .toUtf8());
    return path;
}

// vobject's reading of a card: FN, NOTE and the first ADR's parts, as JSON.
const char* const kCardEditsVobject = R"PY(
import sys, json, vobject
card = vobject.readOne(open(sys.argv[1], encoding="utf-8").read())
a = card.adr.value if hasattr(card, "adr") else None
print(json.dumps({"fn": card.fn.value, "note": card.note.value if hasattr(card, "note") else "",
                  "adr": [a.box, a.extended, a.street, a.city, a.region, a.code, a.country] if a else []},
                 ensure_ascii=False))
)PY";

// khard's YAML of a contact read by Python: the formatted name, the note and
// the home address's parts.
const char* const kCardEditsKhardYaml = R"PY(
import sys, json, yaml
d = yaml.safe_load(sys.stdin.read())
home = (d.get("Address") or {}).get("HOME") or {}
print(json.dumps({"fn": d.get("Formatted name"), "note": d.get("Note") or "",
                  "adr": [str(home.get(k) or "") for k in ("Street", "City", "Region", "Code", "Country")]},
                 ensure_ascii=False))
)PY";

} // namespace

// openProgram() and runSync() drive the real window, and the checks look only at the card file and
// at what other programs say of it. QObject has to stay the first base, as moc requires.
class TestCardEdits : public QObject, protected SyncMainWindow {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after every data row, also when a check fails and
    // leaves the test early. Rows therefore don't share a home, and the program is closed before
    // the next one starts.
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    // For ujtdz the user types the address as one line with blanks between its parts, and the
    // address column says how it must be split. Five words fill all five parts; the four of
    // "中关村大街2号 北京 100080 中国" must leave the region empty and not put 100080 there.
    void editedCardsReadRightElsewhere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("column");  // the editor's field the user changes
        QTest::addColumn<QStringList>("typed"); // its new lines
        // Compared only in rows that edit ufz. The empty value in the ujtdz rows is a filler and
        // does not claim that the card has no note.
        QTest::addColumn<QString>("note");    // the note the other programs show
        QTest::addColumn<QStringList>("address"); // street, city, region, code, country they show
        // Each entry is the start of a line and may stop short of its end, so a long encoded line
        // can be named by its first part.
        QTest::addColumn<QByteArrayList>("kept"); // lines that stay byte for byte
        // The "=" in the new note matters: in quoted-printable it has to be written as =3D. Left
        // bare, "价格=200元" would be read with =20 as a blank and come back as "价格 0元".
        QTest::newRow("2.1 quoted-printable") << "qp-21-charset.vcf" << "李四光" << "ufz"
                                              << QStringList{"价格=200元", "换了一行"} << "价格=200元\n换了一行"
                                              << QStringList{"中关村大街1号", "北京", "", "100080", "中国"}
                                              << QByteArrayList{"VERSION:2.1",
                                                                "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E=E5=9B=9B=E5=85=89",
                                                                "ADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE;TYPE=HOME:;;=E4=B8=AD=E5=85=B3="};
        // The kept NOTE text runs across a CRLF and a blank, so an address edit must leave even
        // the fold of the untouched note where it was.
        QTest::newRow("2.1 address") << "qp-21-charset.vcf" << "李四光" << "ujtdz"
                                     << QStringList{"中关村大街2号 北京 100080 中国"} << ""
                                     << QStringList{"中关村大街2号", "北京", "", "100080", "中国"}
                                     << QByteArrayList{"VERSION:2.1",
                                                       "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E4=BB=B7=E6=A0=BC=3D100=E5=85\r\n =83"};
        QTest::newRow("address with a label") << "adr-label.vcf" << "王五" << "ujtdz"
                                              << QStringList{"人民路9号 杭州 浙江 310000 中国"} << ""
                                              << QStringList{"人民路9号", "杭州", "浙江", "310000", "中国"}
                                              << QByteArrayList{"N:王;五;;;", "TEL;TYPE=CELL:13700000002"};
        QTest::newRow("city changed") << "adr-label.vcf" << "王五" << "ujtdz"
                                      << QStringList{"人民路8号 宁波 浙江 310000 中国"} << ""
                                      << QStringList{"人民路8号", "宁波", "浙江", "310000", "中国"}
                                      << QByteArrayList{"N:王;五;;;"};
        QTest::newRow("address with a label line") << "adr-label-line.vcf" << "冯三" << "ujtdz"
                                                   << QStringList{"湖滨路5号 杭州 310001 中国"} << ""
                                                   << QStringList{"湖滨路5号", "杭州", "", "310001", "中国"}
                                                   << QByteArrayList{"N:冯;三;;;"};
        // This card has no address, so five empty parts are expected: editing the note must not
        // bring an address into being.
        QTest::newRow("folded inside a character") << "byte-folded.vcf" << "赵六" << "ufz"
                                                   << QStringList{"改短的说明"} << "改短的说明" << QStringList{"", "", "", "", ""}
                                                   << QByteArrayList{"FN:赵六", "TEL;TYPE=CELL:13600000003"};
    }
    void editedCardsReadRightElsewhere()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, column);
        QFETCH(QStringList, typed);
        QFETCH(QString, note);
        QFETCH(QStringList, address);
        QFETCH(QByteArrayList, kept);
        QVERIFY(openProgram(QStringLiteral("cards"), true));
        // Removes the contacts the account starts with (nodetype 2), so the lookup by name can
        // find only the imported card and the sync back has no other contact to write.
        QVERIFY(Db().exec(QStringLiteral("delete from userinfo where nodetype=2")));
        const QString path = VdirClients::root() + QStringLiteral("contacts/") + file;
        QVERIFY(VdirClients::write(path, cardEditsSource(file)));
        QVERIFY(runSync(QStringLiteral("人脉"), QStringLiteral("从outlook同步到墨舟")));
        // A key of 0 means that no contact of that name came in; the last message box is then
        // printed as the clue.
        const qint64 key = Db().scalar(QStringLiteral("select keyid from userinfo where uname=?"), {name}).toLongLong();
        QVERIFY2(key > 0, qPrintable(boxes_->last()));

        // The user changes the field in the contact editor and saves.
        auto* editor = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(key));
        QVERIFY(editor);
        QWidget* field = editor->columnControl(column);
        QVERIFY(field);
        field->setFocus();
        // Select all and Delete empty the field through key events, in a one-line and a many-line
        // field alike, so nothing of the old text mixes with the new.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        // Return goes between lines and not after the last: two entries give line, Return, line,
        // which matches a note of "a\nb" with no break at its end.
        for (int i = 0; i < typed.size(); ++i) {
            if (i > 0) QTest::keyClick(field, Qt::Key_Return);
            TestWidgets::typeText(field, typed[i]);
        }
        QVERIFY(TestWidgets::triggerAction(editor, QStringLiteral("保存并关闭")));
        // Edits are stamped by the clock, which may read the file's own second.
        QTest::qWait(1100);
        QVERIFY(runSync(QStringLiteral("人脉"), QStringLiteral("从墨舟同步到outlook")));
        // The edited contact must go back into the file it came from. A second card beside it or a
        // new file name would fail here.
        QCOMPARE(VdirClients::files(QStringLiteral("contacts")), QStringList{path});
        const QByteArray after = VdirClients::read(path);
        // A LABEL holds the address a second time as plain text, so one left behind could
        // contradict the edited parts. The search covers the whole card, in the note rows too.
        QVERIFY2(!after.contains("LABEL"), after.constData());
        QSet<QByteArray> lines;
        // The folded form keeps the line breaks inside a long line, which the kept texts need.
        // Being a set, it says nothing of the order of lines in the card.
        for (const VcardCodec::ContentLine& l : VcardCodec::contentLines(after)) lines.insert(l.folded);
        for (const QByteArray& k : kept) {
            bool found = false;
            for (const QByteArray& l : std::as_const(lines)) found = found || l.startsWith(k);
            QVERIFY2(found, (k + "\n--\n" + after).constData());
        }

        // vobject and khard show what the user made.
        QString err;
        // A null result stands for a failed run, with the reason in err. Output that is merely
        // empty passes this check and fails below, when the name is compared.
        const QString byVobject = VdirClients::run(QStringLiteral("/usr/bin/python3"),
                                                   {QStringLiteral("-c"), QString::fromLatin1(kCardEditsVobject), path}, &err);
        QVERIFY2(!byVobject.isNull(), qPrintable(err));
        // khard is asked for the contact by its name, so the edited card must also still be found
        // under it.
        const QString yaml = VdirClients::run(QStringLiteral("khard"),
                                              {QStringLiteral("-c"), cardEditsKhardConfig(), QStringLiteral("show"),
                                               QStringLiteral("--format"), QStringLiteral("yaml"), name},
                                              &err);
        QVERIFY2(!yaml.isNull(), qPrintable(err));
        // khard's YAML goes in on standard input and comes out as JSON with the same keys as
        // vobject's, so one loop can check both.
        const QString byKhard = VdirClients::run(QStringLiteral("/usr/bin/python3"),
                                                 {QStringLiteral("-c"), QString::fromLatin1(kCardEditsKhardYaml)}, &err,
                                                 yaml.toUtf8());
        QVERIFY2(!byKhard.isNull(), qPrintable(err + yaml));
        for (const QString& seen : {byVobject, byKhard}) {
            const QJsonObject o = QJsonDocument::fromJson(seen.toUtf8()).object();
            QCOMPARE(o.value("fn").toString(), name);
            if (column == QLatin1String("ufz"))
                QCOMPARE(o.value("note").toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), note);
            // vobject's seven parts begin with box and extended. Dropping them leaves indexes 2 to
            // 6, the order of the address column; what box and extended hold is not checked.
            QStringList adr;
            for (const QJsonValue& v : o.value("adr").toArray()) adr << v.toString();
            // vobject gives every part, khard the named ones.
            if (adr.size() == 7) adr = QStringList{adr[2], adr[3], adr[4], adr[5], adr[6]};
            // vobject's script gives an empty list for a card without an address, while khard's
            // gives five empty strings. This brings the first to the form of the second.
            if (adr.isEmpty()) adr = QStringList(5, QString());
            QCOMPARE(adr, address);
        }
    }
};

QM_TEST_MAIN(TestCardEdits)
#include "tst_cardedits.moc"
