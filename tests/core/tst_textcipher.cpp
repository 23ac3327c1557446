// The text cipher (whitening, DES-ECB, hex) and the legacy contact-field rule.
#include "support/TestMain.h"

#include "core/TextCipher.h"
#include "platform/Gbk.h"

#include <QRandomGenerator>
#include <algorithm>
#include <nettle/des.h>

namespace {

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// A key given by its bytes (they must survive the code page 936 round trip).
QString keyOf(const QByteArray& bytes) { return Gbk::decode(bytes); }

// XOR is its own inverse, so the same helper puts the whitening on and takes it off.
QByteArray whitened(QByteArray bytes, unsigned char w)
{
    for (char& c : bytes) c = char(uchar(c) ^ w);
    return bytes;
}

// Control characters count as blank here, and so does the empty string, for which all_of() is
// true.
bool isBlank(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= ' '; });
}

int referenceHexDigit(QChar c)
{
    // The position in the list is the digit's value, so B gives 11; indexOf() already gives -1 for
    // other characters. The ASCII test keeps full-width digits out.
    const QString digits = QStringLiteral("0123456789ABCDEF");
    return c.unicode() < 128 ? int(digits.indexOf(c.toUpper())) : -1;
}

// The cipher's deciphering spelled out step by step, the plain way: the
// hex pairs (non-digits inside a pair skipped, a lone last character
// dropped), DES over the whole blocks, the zero padding dropped, the
// whitening taken off.
QByteArray referenceDecipher(const QString& hex, const QString& key)
{
    QByteArray bytes;
    // The condition needs two characters, so a lone last one never starts a pair.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        // A skipped character does not shift the value: A5 gives 10 * 16 + 5 = 165, while G5 and
        // 5G both give 5 and GG gives 0.
        int value = 0;
        for (const QChar c : {hex[i], hex[i + 1]})
            if (referenceHexDigit(c) >= 0) value = value * 16 + referenceHexDigit(c);
        bytes.append(char(value));
    }
    // Only whole blocks can be deciphered: 31 digits give 15 bytes, of which 8 remain, and 15
    // digits give 7 bytes, of which none remain.
    bytes.truncate(bytes.size() / 8 * 8);
    if (bytes.isEmpty()) return {};
    // DES takes exactly 8 key bytes: a longer key is cut and a shorter one filled with zeros. The
    // key 钥匙ab has 6 bytes in code page 936 and gets two zeros.
    QByteArray k = Gbk::encode(key).left(8);
    k.append(8 - k.size(), '\0');
    des_fix_parity(8, reinterpret_cast<uint8_t*>(k.data()), reinterpret_cast<const uint8_t*>(k.constData()));
    des_ctx ctx;
    // The result is ignored on purpose: nettle returns 0 for a weak key but still sets it up, and
    // the empty key is a weak one.
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(k.constData()));
    QByteArray out(bytes.size(), '\0');
    // In ECB mode each block stands alone, so no state passes from one to the next.
    for (qsizetype at = 0; at < bytes.size(); at += 8)
        des_decrypt(&ctx, 8, reinterpret_cast<uint8_t*>(out.data() + at),
                    reinterpret_cast<const uint8_t*>(bytes.constData() + at));
    while (out.endsWith('\0')) out.chop(1);
    // The padding has to go before the whitening does. It was added to whitened bytes, so taking
    // the whitening off first would turn its zeros into the whitening byte and they would no
    // longer be recognised.
    return whitened(out, CipherWhiteningByte(key));
}

} // namespace

class TestTextCipher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void desKnownAnswers()
    {
        // DES itself, the way the cipher sets nettle up.
        QByteArray key = fromHex("133457799BBCDFF1");
        des_fix_parity(8, reinterpret_cast<uint8_t*>(key.data()), reinterpret_cast<const uint8_t*>(key.constData()));
        des_ctx ctx;
        // This key is not weak, so nettle reports success.
        QVERIFY(des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.constData())));
        const QByteArray plain = fromHex("0123456789ABCDEF");
        QByteArray out(8, '\0');
        des_encrypt(&ctx, 8, reinterpret_cast<uint8_t*>(out.data()),
                    reinterpret_cast<const uint8_t*>(plain.constData()));
        QCOMPARE(out.toHex().toUpper(), QByteArray("85E813540F0AB405"));

        // The same block through the whole pipeline: whiten the plain bytes
        // beforehand so that DES sees 0123456789ABCDEF.
        const QString k = keyOf(fromHex("133457799BBCDFF1"));
        // A key travels as text, so bytes that did not survive decoding and encoding would quietly
        // make a different key.
        QCOMPARE(Gbk::encode(k), fromHex("133457799BBCDFF1"));
        const unsigned char w = CipherWhiteningByte(k);
        // The running XOR goes 13, 27, 70, 09, 92, 2E, F1, 00. This key therefore whitens with
        // zero and leaves the bytes as they are.
        QCOMPARE(int(w), 0x13 ^ 0x34 ^ 0x57 ^ 0x79 ^ 0x9B ^ 0xBC ^ 0xDF ^ 0xF1);
        QCOMPARE(EncryptHexBytes(whitened(plain, w), k), QStringLiteral("85E813540F0AB405"));
        QCOMPARE(DecryptHexBytes(QStringLiteral("85E813540F0AB405"), k), whitened(plain, w));

        // Parity bits do not count.
        const QString flipped = keyOf(fromHex("123456789ABCDEF0"));
        QCOMPARE(Gbk::encode(flipped), fromHex("123456789ABCDEF0"));
        // The two keys differ only in the lowest bit of some bytes, such as 13 and 12, and DES
        // ignores that bit. The whitening byte is still worked out from the changed key.
        QCOMPARE(DecryptHexBytes(QStringLiteral("85E813540F0AB405"), flipped),
                 whitened(plain, CipherWhiteningByte(flipped)));

        // An empty key is eight zero bytes, a weak key, and still works
        // (0101010101010101 / 8000000000000000 → 95F8A5E5DD31D900).
        QCOMPARE(int(CipherWhiteningByte(QString())), 0);
        // The deciphered block is 80 followed by seven zero bytes. Those are taken for padding, so
        // one byte is left.
        QCOMPARE(DecryptHexBytes(QStringLiteral("95F8A5E5DD31D900"), QString()), fromHex("80"));
    }

    void defaultKey()
    {
        QCOMPARE(DesKey(), QStringLiteral("inkboats"));
        // The running XOR of the letters is 69, 07, 6C, 0E, 61, 00, 74, 07. It uses the key bytes
        // as given: with their parity corrected first the result would be 06.
        QCOMPARE(int(CipherWhiteningByte()), 0x07);
        // Only the first 8 bytes of a key count, for DES and whitening alike.
        QCOMPARE(EncryptHex(QStringLiteral("text"), QStringLiteral("inkboatsXYZ")), EncryptHex(QStringLiteral("text")));
    }

    void emptyAndLengths()
    {
        QCOMPARE(EncryptHex(QString()), QString());
        QCOMPARE(DecryptHex(QString()), QString());
        const QString eight = EncryptHex(QStringLiteral("12345678"));
        // A text that fills its block gets no extra padding block, so 8 bytes make 16 digits and 9
        // bytes make 32.
        QCOMPARE(eight.size(), 16);
        QCOMPARE(EncryptHex(QStringLiteral("123456789")).size(), 32);
        QCOMPARE(EncryptHex(QStringLiteral("中文")).size(), 16); // 4 bytes, one block
        for (const QString& hex : {eight, EncryptHex(QStringLiteral("墨舟 organiser"))}) {
            for (QChar c : hex)
                QVERIFY2((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')),
                         qPrintable(hex));
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("one byte") << QStringLiteral("a");
        QTest::newRow("one block") << QStringLiteral("abcdefgh");
        QTest::newRow("block and one") << QStringLiteral("abcdefghi");
        QTest::newRow("chinese") << QStringLiteral("张三的电话：13800138000");
        // The zero byte is whitened to 07, so it cannot be mistaken for padding.
        QTest::newRow("nul inside") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
        // Here 07 is whitened to zero. It survives because other bytes follow it, and only
        // trailing zeros are dropped.
        QTest::newRow("whitening byte inside") << QStringLiteral("ab") + QChar(7) + QStringLiteral("中");
        // The seventh and eighth bytes are whitened to 00 and 07, right at the end of the first
        // block. Padding is only looked for at the end of the whole text, so both remain.
        QTest::newRow("both at a block end") << QStringLiteral("abcdef") + QChar(7) + QChar(0) + QStringLiteral("x");
        // Hangul and the emoji have no code in code page 936 itself, yet they must come back
        // unchanged.
        QTest::newRow("outside 936") << QStringLiteral("한글😀x");
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const QString hex = EncryptHex(plain);
        QCOMPARE(hex.size() % 16, 0);
        QCOMPARE(DecryptHex(hex), plain);
        QCOMPARE(DecryptHex(hex.toLower()), plain);
        // A lone extra digit is dropped.
        QCOMPARE(DecryptHex(hex + QLatin1Char('F')), plain);
    }

    void bytesRoundTrip()
    {
        // Whitened with 07 these bytes become 07 F8 00 87 0D 0A 27. The zero stands inside and the
        // last byte is not zero, so nothing is lost.
        const QByteArray raw = fromHex("00FF07800A0D20");
        QCOMPARE(DecryptHexBytes(EncryptHexBytes(raw)), raw);
    }

    void lastByteEqualToWhiteningByteCannotBeEnciphered()
    {
        // The last byte is whitened to zero and could not be told from padding when deciphered, so
        // enciphering refuses the text with an exception.
        const QString plain = QStringLiteral("abc") + QChar(7);
        try {
            EncryptHex(plain);
            QFAIL("no exception");
        } catch (const CipherError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Error: the last char is NULL char."));
        }
        // The contact-field rule does not pass the exception on; it hands the value back in plain
        // form.
        QCOMPARE(CryptContactField(plain, QStringLiteral("uname"), QString(), false), plain);
        // Any other key has its own whitening byte.
        QCOMPARE(DecryptHex(EncryptHex(plain, QStringLiteral("abcdefgh")), QStringLiteral("abcdefgh")), plain);
    }

    void incompleteHexLosesItsTail()
    {
        const QString plain = QStringLiteral("123456789");
        const QString hex = EncryptHex(plain); // 32 digits, two blocks
        // Of 31 digits 15 whole pairs remain, which is one block and 7 bytes over, so the ninth
        // character is lost.
        QCOMPARE(DecryptHex(hex.left(31)), QStringLiteral("12345678"));
        QCOMPARE(DecryptHex(hex.left(20)), QStringLiteral("12345678"));
        // Seven bytes do not fill a block, so nothing comes out and no error is raised.
        QCOMPARE(DecryptHex(hex.left(15)), QString());
    }

    void nonDigitsInsideAPairAreSkipped_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("same");
        // Eight pairs make exactly one block, so the result rests on how the pairs are read and
        // not on dropped bytes.
        QTest::newRow("G5") << QStringLiteral("G5").repeated(8) << QStringLiteral("05").repeated(8);
        QTest::newRow("5G") << QStringLiteral("5G").repeated(8) << QStringLiteral("05").repeated(8);
        QTest::newRow("GG") << QStringLiteral("GG").repeated(8) << QStringLiteral("00").repeated(8);
    }
    void nonDigitsInsideAPairAreSkipped()
    {
        QFETCH(QString, hex);
        QFETCH(QString, same);
        QCOMPARE(DecryptHexBytes(hex), DecryptHexBytes(same));
    }

    // Deciphering, whichever way a value comes in (a text, the UTF-8 bytes
    // of a row), gives what the plain step-by-step pipeline gives, on
    // well-formed and malformed input alike.
    void decipherMatchesThePlainPipeline()
    {
        // The seed is fixed, so a failing value turns up again on the next run.
        QRandomGenerator rng(4711);
        // The first 22 characters are the hex digits in both cases; the malformed ones come only
        // after them.
        const QString pool = QStringLiteral("0123456789ABCDEFabcdef0123456789ABCDEF G-z\t中");
        // The keys cover the default one, another of full length, the empty one and one shorter
        // than 8 bytes.
        const QStringList keys{DesKey(), QStringLiteral("abcdefgh"), QString(), QStringLiteral("钥匙ab")};
        QStringList values{QString(), QStringLiteral("   "), QStringLiteral("F"), QStringLiteral("0").repeated(16),
                           EncryptHex(QStringLiteral("张三")), EncryptHex(QStringLiteral("x").repeated(300)),
                           EncryptHex(QStringLiteral("墨").repeated(200)).toLower()};
        for (int i = 0; i < 400; ++i) {
            QString v;
            // The first 300 values stay under 70 characters; the last 100 may reach 699 and so
            // span many blocks.
            const int length = int(rng.bounded(i < 300 ? 70 : 700));
            // Two values in three draw on the 22 digits alone and are well-formed apart from their
            // length. Every third one uses the whole pool, with blanks, other letters and a
            // Chinese character mixed in.
            for (int j = 0; j < length; ++j) v += pool[int(rng.bounded(i % 3 ? 22 : int(pool.size())))];
            values << v;
            QString plain;
            // Odd rounds use Chinese characters and even rounds printable ASCII. Neither ends in
            // the byte 07, so EncryptHex() does not throw below.
            for (int j = int(rng.bounded(1, 40)); j > 0; --j) plain += QChar(i % 2 ? 0x4E00 + rng.bounded(0x5000) : 0x21 + rng.bounded(0x5E));
            values << EncryptHex(plain);
        }
        for (const QString& key : keys) {
            for (const QString& v : values) {
                // Most of these values were not enciphered with the key at hand, so the result is
                // often garbage, but both ways must give the same garbage.
                const QByteArray expected = referenceDecipher(v, key);
                QCOMPARE(DecryptHexBytes(v, key), expected);
                QCOMPARE(DecryptHex(v, key), Gbk::decode(expected));
            }
        }
        for (const QString& v : values) {
            // Blank values come back as they are. Three blanks put through the cipher would give
            // an empty text, since one pair does not fill a block.
            const QString expected = isBlank(v) ? v : Gbk::decode(referenceDecipher(v, DesKey()));
            QCOMPARE(DecryptContactValue(v), expected);
            QCOMPARE(DecryptContactValueUtf8(v.toUtf8()), expected);
        }
    }

    void contactField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kzfield2");
        QTest::addColumn<bool>("converts");
        const QString name = QStringLiteral("张三");
        // The marker 2 leaves the row in plain form although the column is a listed one; an empty
        // marker or 1 converts it.
        QTest::newRow("plain row") << name << QStringLiteral("uname") << QStringLiteral("2") << false;
        QTest::newRow("blank value") << QStringLiteral("  \t") << QStringLiteral("uname") << QString() << false;
        QTest::newRow("empty value") << QString() << QStringLiteral("uname") << QString() << false;
        QTest::newRow("not listed") << name << QStringLiteral("usx") << QString() << false;
        // Column names are compared whole: neither a longer name nor a part of one matches.
        QTest::newRow("field10 is not field1") << name << QStringLiteral("field10") << QString() << false;
        QTest::newRow("part of a name") << name << QStringLiteral("name") << QString() << false;
        QTest::newRow("no name") << name << QString() << QString() << false;
        QTest::newRow("field1, empty marker") << name << QStringLiteral("field1") << QString() << true;
        QTest::newRow("field1, marker 1") << name << QStringLiteral("field1") << QStringLiteral("1") << true;
        QTest::newRow("title, empty marker") << name << QStringLiteral("title") << QString() << true;
        QTest::newRow("title, marker 1") << name << QStringLiteral("title") << QStringLiteral("1") << true;
        // The case of the column name does not matter.
        QTest::newRow("upper-case column") << name << QStringLiteral("UNAME") << QString() << true;
        // The blanks around the value are enciphered with it and must come back.
        QTest::newRow("untrimmed value") << QStringLiteral(" 张三 ") << QStringLiteral("umtel") << QString() << true;
    }
    void contactField()
    {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, kzfield2);
        QFETCH(bool, converts);
        const QString enciphered = CryptContactField(value, field, kzfield2, false);
        if (!converts) {
            // The last argument picks the direction: false enciphers and true deciphers. A field
            // outside the rule stays the same both ways.
            QCOMPARE(enciphered, value);
            QCOMPARE(CryptContactField(value, field, kzfield2, true), value);
            return;
        }
        // A converted field is plain EncryptHex() output with the default key and carries no
        // marker of its own.
        QCOMPARE(enciphered, EncryptHex(value));
        QCOMPARE(CryptContactField(enciphered, field, kzfield2, true), value);
    }
};

QM_TEST_MAIN(TestTextCipher)
#include "tst_textcipher.moc"
