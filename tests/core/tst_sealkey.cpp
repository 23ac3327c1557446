// Values sealed with a key from a secret: what opens them (only that key,
// for that context, unchanged), and that they are the standard pieces
// (PBKDF2-SHA256, AES-256-GCM) another program opens with the secret alone.
#include "support/SealCheck.h"
#include "support/TestMain.h"

#include "core/PasswordDigest.h"
#include "core/SealKey.h"

class TestSealKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textsOpenOnlyWithTheirKeyAndContext()
    {
        // One digest serves all the keys below, so they differ in nothing but the secret or the
        // purpose.
        const QString digest = MakePasswordDigest(QStringLiteral("答案"));
        const auto key = SealKey::forDigest(QStringLiteral("答案"), digest, "safe");
        // The secret differs by one trailing space, which must not be trimmed away.
        const auto other = SealKey::forDigest(QStringLiteral("答案 "), digest, "safe");
        const auto otherPurpose = SealKey::forDigest(QStringLiteral("答案"), digest, "documents");
        // The keys are dereferenced from here on, and forDigest() gives a null result for an
        // unusable digest.
        QVERIFY(key && other && otherPurpose);
        const QString plain = QStringLiteral("pa55 密码 \U0001F600");
        // The context is not part of the stored text. Whoever opens the value has to name the same
        // one again.
        const QString stored = key->sealText(plain, "boxpsd1");
        QVERIFY(stored.startsWith(QStringLiteral("S1:")));
        // The first three characters are the marker; the digits after it are upper case.
        QCOMPARE(stored.mid(3), stored.mid(3).toUpper());
        QVERIFY(SealKey::isSealedText(stored));

        QString out;
        QVERIFY(key->openText(stored, "boxpsd1", out));
        QCOMPARE(out, plain);
        // The entries only borrow their keys, which the owners above keep alive through the loop.
        struct Refusal {
            const char* what;
            const SealKey* key;
            QString stored;
            QByteArray context;
        };
        // Index 10 lies behind the three-character marker, so a digit is changed and not the
        // marker. An A becomes B and anything else becomes A, so the text is sure to differ.
        QString flipped = stored;
        flipped[10] = flipped[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        const Refusal refusals[] = {
            {"another secret", other.get(), stored, "boxpsd1"},
            {"another purpose", otherPurpose.get(), stored, "boxpsd1"},
            {"another column", key.get(), stored, "boxtitle"},
            {"one digit changed", key.get(), flipped, "boxpsd1"},
            {"cut short", key.get(), stored.left(stored.size() - 2), "boxpsd1"},
            {"lower-case hex", key.get(), stored.left(3) + stored.mid(3).toLower(), "boxpsd1"},
            {"the text cipher's form", key.get(), stored.mid(3), "boxpsd1"},
        };
        // A refusal must also leave the output alone, which the preset text shows: a caller never
        // gets half-opened data.
        for (const Refusal& r : refusals) {
            QString got = QStringLiteral("untouched");
            QVERIFY2(!r.key->openText(r.stored, r.context, got), r.what);
            QCOMPARE(got, QStringLiteral("untouched"));
        }
        // Equal texts are stored differently; the empty text stays empty.
        QVERIFY(key->sealText(plain, "boxpsd1") != stored);
        // The empty text gets neither marker nor tag, so an empty column stays empty.
        QCOMPARE(key->sealText(QString(), "boxpsd1"), QString());
        // A wiped key seals and opens nothing.
        const auto wiped = SealKey::forDigest(QStringLiteral("答案"), digest, "safe");
        // This key has the same secret, digest and purpose as the first one, so only the wipe can
        // explain why it no longer opens the stored text.
        wiped->wipe();
        QVERIFY(!wiped->isValid());
        QVERIFY(!wiped->openText(stored, "boxpsd1", out));
        QCOMPARE(wiped->sealText(plain, "boxpsd1"), QString());
        // Only a digest gives a key.
        QVERIFY(!SealKey::forDigest(QStringLiteral("答案"), QStringLiteral("0A1B2C"), "safe"));
    }

    void bytesOpenOnlyWithTheirKey()
    {
        const auto key = SealKey::forDigest(QStringLiteral("p"), MakePasswordDigest(QStringLiteral("p")), "documents");
        QByteArray plain(70000, '\0');
        // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats,
        // zero bytes included.
        for (int i = 0; i < plain.size(); ++i) plain[i] = char(i * 7);
        const QByteArray stored = key->sealBytes(plain, "imgfiles");
        QVERIFY(SealKey::isSealedBytes(stored));
        QVERIFY(!SealKey::isSealedBytes(plain));
        // GCM does not pad: the ciphertext is as long as the plain bytes, and the sealed form
        // grows by a fixed amount whatever the input.
        QCOMPARE(stored.size(), plain.size() + 5 + SealKey::kNonceBytes + SealKey::kTagBytes);
        QByteArray out;
        QVERIFY(key->openBytes(stored, "imgfiles", out));
        QCOMPARE(out, plain);
        // The right key with another column's name is refused, as with texts.
        QVERIFY(!key->openBytes(stored, "filemsg", out));
        QByteArray changed = stored;
        // One flipped bit in the middle hits the ciphertext, and the tag no longer matches.
        changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
        QVERIFY(!key->openBytes(changed, "imgfiles", out));
        QCOMPARE(key->sealBytes(QByteArray(), "imgfiles"), QByteArray());
    }

    // Another program opens what we seal with the secret and the stored
    // digest alone, and refuses it with another secret or context.
    void anotherImplementationOpensThem()
    {
        const QString secret = QStringLiteral("我的答案 1");
        const QString digest = MakePasswordDigest(secret);
        const auto key = SealKey::forDigest(secret, digest, "safe");
        const QString text = QStringLiteral("网址 www.a.com");
        const QString stored = key->sealText(text, "boxurl");
        const QByteArray bytes("<html>页面</html>");
        const QByteArray storedBytes = key->sealBytes(bytes, "filemsg");
        // The answers come back in the order of the requests. The first two should open, the third
        // has another secret and the fourth another context; a refused one is an empty optional.
        const QList<std::optional<QByteArray>> opened = SealCheck::pythonOpens({
            {secret, digest, QStringLiteral("safe"), "boxurl", SealCheck::ofText(stored)},
            {secret, digest, QStringLiteral("safe"), "filemsg", SealCheck::ofBytes(storedBytes)},
            {secret + QLatin1Char('x'), digest, QStringLiteral("safe"), "boxurl", SealCheck::ofText(stored)},
            {secret, digest, QStringLiteral("safe"), "boxname", SealCheck::ofText(stored)},
        });
        // The count is checked first, because the lines below index the list directly.
        QCOMPARE(opened.size(), 4);
        QCOMPARE(opened[0], std::optional<QByteArray>(text.toUtf8()));
        QCOMPARE(opened[1], std::optional<QByteArray>(bytes));
        QVERIFY(!opened[2]);
        QVERIFY(!opened[3]);
        // The key is not the stored hash: the digest alone opens nothing.
        const QString hash = digest.section(QLatin1Char('$'), 3);
        // The stored hash, taken from the fourth field of the digest onwards, is offered in the
        // place of the secret.
        const QList<std::optional<QByteArray>> byHash =
            SealCheck::pythonOpens({{hash, digest, QStringLiteral("safe"), "boxurl", SealCheck::ofText(stored)}});
        QCOMPARE(byHash.size(), 1);
        QVERIFY(!byHash[0]);
    }
};

QM_TEST_MAIN(TestSealKey)
#include "tst_sealkey.moc"
