// The shared fast row reader gives, for every shape an account may hold, the
// very values the row-by-row SqlQuery readers give: the modules' loads switch
// to it without a change anyone can see.
#include "support/TestMain.h"

#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"

#include <QTemporaryDir>

// Most checks here set a cursor's result against a reference made another way, by SqlQuery, by
// QString::fromUtf8 or by SQLite's own sorting, rather than against fixed values. Tests that store
// a value in t empty the table first, so they do not depend on each other's rows.
class TestSqlCursor : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    Database db;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(db.open(dir.filePath("c.db"), "k3y", Database::Mode::CreateIfMissing));
        // Column v has no declared type, so SQLite converts nothing on the way in: the text 42
        // stays text and the integer -7 stays an integer. With a type, several shapes below would
        // collapse into one.
        QVERIFY(db.exec("create table t (id integer primary key, Name varchar(50), v)"));
    }

    void readsAsTheRowReaderDoes_data()
    {
        QTest::addColumn<QVariant>("stored");
        // No expected values are listed, because the row reader's answer is the expectation, also
        // for the malformed ones.
        QTest::newRow("null") << QVariant();
        QTest::newRow("moment") << QVariant(QStringLiteral("2026-12-15 09:30:05"));
        QTest::newRow("leap day") << QVariant(QStringLiteral("2024-02-29 23:59:59"));
        // 2023 is not a leap year, so this has the right form but names no real day.
        QTest::newRow("no leap day") << QVariant(QStringLiteral("2023-02-29 10:00:00"));
        QTest::newRow("month 13") << QVariant(QStringLiteral("2026-13-01 10:00:00"));
        QTest::newRow("hour 24") << QVariant(QStringLiteral("2026-01-01 24:00:00"));
        QTest::newRow("year 0") << QVariant(QStringLiteral("0000-01-01 10:00:00"));
        QTest::newRow("day only") << QVariant(QStringLiteral("2026-12-15"));
        QTest::newRow("minutes only") << QVariant(QStringLiteral("2026-12-15 09:30"));
        QTest::newRow("with T") << QVariant(QStringLiteral("2026-12-15T09:30:05"));
        // As long as a proper moment and with its separators in place, so checking the length
        // alone would not reject it.
        QTest::newRow("junk of 19 bytes") << QVariant(QStringLiteral("2026-12-15 09:3x:05"));
        QTest::newRow("empty") << QVariant(QStringLiteral(""));
        QTest::newRow("text digits") << QVariant(QStringLiteral("42"));
        QTest::newRow("text true") << QVariant(QStringLiteral(" True "));
        QTest::newRow("integer") << QVariant(qint64(-7));
        QTest::newRow("zero") << QVariant(qint64(0));
        QTest::newRow("real") << QVariant(2.75);
        QTest::newRow("chinese") << QVariant(QStringLiteral("王伟"));
    }
    void readsAsTheRowReaderDoes()
    {
        QFETCH(QVariant, stored);
        QVERIFY(db.exec("delete from t"));
        QVERIFY(db.exec("insert into t (id, Name, v) values (1, 'x', ?)", {stored}));
        SqlQuery q(&db);
        // RunSql() already stands on the first row, whereas a SqlCursor needs next() before its
        // first read.
        QVERIFY(RunSql(q, "select id, Name, v from t"));
        SqlCursor c(db, "select id, Name, v from t");
        // Selected as v and asked for as V: names match whatever their case, and the result is the
        // zero-based position.
        const int v = c.column(QLatin1StringView("V"));
        QCOMPARE(v, 2);
        QVERIFY(c.next());
        QCOMPARE(c.moment(v), q.dateTime("v"));
        QCOMPARE(c.localMoment(v).value(), q.dateTime("v"));
        QCOMPARE(c.day(v), DbTime::dateFromDb(q.value("v")));
        // The fallback -99 equals none of the stored numbers, so a reader that falls back where
        // the other one converts is noticed.
        QCOMPARE(c.integerOr(v, -99), qint64(q.toInt64("v", -99)));
        QCOMPARE(c.flag(v), q.toBool("v"));
        QCOMPARE(c.textOr(v), q.str("v"));
        // Running out of rows also makes next() return false; failed() is what tells the end from
        // an error.
        QVERIFY(!c.next());
        QVERIFY(!c.failed());
    }

    void columnsByName()
    {
        SqlCursor c(db, "select id as Key, Name from t");
        // A renamed column is found under its alias.
        QCOMPARE(c.column(QLatin1StringView("key")), 0);
        QCOMPARE(c.column(QLatin1StringView("NAME")), 1);
        QCOMPARE(c.column(QLatin1StringView("missing")), -1);
        // A statement that cannot be prepared shows in failed() straight away, and the cursor can
        // still be asked: column() gives -1 and next() gives false.
        SqlCursor bad(db, "select nothing from nowhere");
        QVERIFY(bad.failed());
        QCOMPARE(bad.column(QLatin1StringView("id")), -1);
        QVERIFY(!bad.next());
    }

    // A prefix is the whole text's first characters, a surrogate pair never
    // split, and says whether more is stored.
    void readsAPrefix_data()
    {
        QTest::addColumn<QVariant>("stored");
        // Counted in UTF-16 units, as QString counts, not in characters as a reader sees them.
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("more");
        // Lies outside the basic plane: four bytes in UTF-8, two units (a surrogate pair) in a
        // QString.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("short") << QVariant(QStringLiteral("abc")) << 5 << QStringLiteral("abc") << false;
        QTest::newRow("exact") << QVariant(QStringLiteral("abcde")) << 5 << QStringLiteral("abcde") << false;
        QTest::newRow("cut latin") << QVariant(QStringLiteral("abcdef")) << 5 << QStringLiteral("abcde") << true;
        QTest::newRow("cut chinese") << QVariant(QStringLiteral("墨舟长文本测试")) << 3 << QStringLiteral("墨舟长") << true;
        // a, é and 墨 take one unit each and the clef two, which makes exactly 5; the z is left
        // over, so more is true.
        QTest::newRow("mixed widths") << QVariant(QStringLiteral("aé墨") + clef + QStringLiteral("z")) << 5
                                      << QStringLiteral("aé墨") + clef << true;
        // The limit of 3 falls between the halves of the pair. The pair is taken whole, so the
        // prefix is 4 units long, one over the limit.
        QTest::newRow("pair kept whole") << QVariant(QStringLiteral("ab") + clef + QStringLiteral("c")) << 3
                                         << QStringLiteral("ab") + clef << true;
        QTest::newRow("breaks kept") << QVariant(QStringLiteral("a\r\nbc")) << 4 << QStringLiteral("a\r\nb") << true;
        QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << 5 << QString() << false;
        QTest::newRow("null") << QVariant() << 5 << QString() << false;
        // Only text is cut. A number comes back complete even when it has more digits than the
        // limit, and more stays false.
        QTest::newRow("integer whole") << QVariant(qint64(1234567)) << 3 << QStringLiteral("1234567") << false;
    }
    void readsAPrefix()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, maxChars);
        QFETCH(QString, prefix);
        QFETCH(bool, more);
        QVERIFY(db.exec("delete from t"));
        QVERIFY(db.exec("insert into t (id, Name, v) values (1, 'x', ?)", {stored}));
        SqlCursor c(db, "select v from t");
        QVERIFY(c.next());
        // Starts as the opposite of the expected answer, so the check passes only if textPrefix()
        // really writes to it.
        bool goesOn = !more;
        QCOMPARE(c.textPrefix(0, maxChars, &goesOn), prefix);
        QCOMPARE(goesOn, more);
        QCOMPARE(c.textPrefix(0, maxChars), prefix);
        // Where nothing is left over, the prefix has to equal the full read; otherwise the full
        // text has to begin with it.
        if (!more) QCOMPARE(c.textPrefix(0, maxChars), c.textOr(0));
        else QVERIFY(c.textOr(0).startsWith(prefix));
    }
    // A prefix reads as QString::fromUtf8 reads the same bytes, whatever
    // they hold; a well-formed one fills a string of exactly its length.
    void prefixDecodesAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // True where the bytes decode without replacement or loss, which is when the result's
        // length can be held to the exact capacity.
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("ascii") << QByteArray("plain words") << true;
        QTest::newRow("chinese") << QStringLiteral("日程 12345 讨论方案").toUtf8() << true;
        // One to four bytes per character, with the values at the edges: U+D7FF and U+E000 on
        // either side of the surrogates, U+10FFFF as the last code point, and a genuinely stored
        // U+FFFD, which must not be taken for a decoding error.
        QTest::newRow("every width") << (QStringLiteral("aé墨") + QString::fromUcs4(U"\U0001D11E\U0010FFFF") +
                                         QChar(0xFFFD) + QChar(0xD7FF) + QChar(0xE000)).toUtf8()
                                      << true;
        // QString::fromUtf8 drops a mark at the very start, so the text is shorter than its bytes
        // suggest and is not counted as well formed. In the next case the mark is not at the start
        // and is kept.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF\xE5\xA2\xA8") << false;
        QTest::newRow("mark inside") << QByteArray("\xE5\xA2\xA8\xEF\xBB\xBF") << true;
        // The literal is split because b is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        QTest::newRow("lone continuation") << QByteArray("a\x80" "b") << false;
        QTest::newRow("overlong two") << QByteArray("\xC0\xAF\xE5\xA2\xA8") << false;
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false;
        QTest::newRow("overlong four") << QByteArray("\xF0\x80\x80\xAF") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80x") << false;
        QTest::newRow("beyond the last") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("invalid lead") << QByteArray("\xF8\x88\x80\x80\x80") << false;
        QTest::newRow("cut at the end") << QByteArray("\xE5\xA2\xA8\xE5\xA2") << false;
        QTest::newRow("missing continuation") << QByteArray("\xE5\x41\xA8z") << false;
        // The length is given because the constructor would otherwise stop at the nul: three bytes
        // for 墨, the nul and the z make 5.
        QTest::newRow("embedded nul") << QByteArray("\xE5\xA2\xA8\0z", 5) << true;
    }
    void prefixDecodesAsQtDoes()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, wellFormed);
        QVERIFY(db.exec("delete from t"));
        // A QByteArray is bound as a blob. The cast relabels its bytes as text without checking
        // them, which is how malformed UTF-8 gets into a text value.
        QVERIFY(db.exec("insert into t (id, Name, v) values (1, 'x', cast(? as text))", {stored}));
        SqlCursor c(db, "select v from t");
        QVERIFY(c.next());
        QVERIFY(c.isText(0));
        QCOMPARE(c.utf8(0).toByteArray(), stored);
        // The limit is far above the length of each case, so nothing is cut and only the decoding
        // is compared.
        const QString read = c.textPrefix(0, 1000);
        QCOMPARE(read, QString::fromUtf8(stored));
        // No spare room: the string was allocated at its final length and not grown or trimmed
        // afterwards.
        if (wellFormed) QCOMPARE(read.capacity(), read.size());
    }

    // Texts that repeat over the rows: each the text of its own row, equal
    // ones sharing one string while fewer than the kept number are known,
    // and a text made another way made once per distinct stored text.
    void repeatedTextsShareOneString()
    {
        QVERIFY(db.exec("delete from t"));
        // Holds a null and an integer besides texts, and 男 with and without a trailing space,
        // which must count as two different texts.
        const QVariantList values{QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("男"), QVariant(),
                                  qint64(3),          QStringLiteral("男 "), QStringLiteral("c"), QStringLiteral("d"),
                                  QStringLiteral("女"), QStringLiteral("d")};
        for (int i = 0; i < values.size(); ++i)
            QVERIFY(db.exec("insert into t (id, Name, v) values (?, 'x', ?)", {i + 1, values[i]}));
        SqlRepeatedText seen(3);
        SqlRepeatedText upper(3);
        // Counts the calls of the conversion, to tell a reused string from one made again with
        // equal content.
        int made = 0;
        QStringList texts, uppers;
        SqlCursor c(db, "select v from t order by id");
        while (c.next()) {
            texts << seen.of(c, 0);
            // The null and the integer are passed over, so uppers has eight entries against ten in
            // texts. Two of those eight, the second 男 and the second 女, are reused, which leaves
            // six conversions.
            if (c.isText(0)) uppers << upper.made(c.utf8(0), [&made](QByteArrayView b) {
                ++made;
                return QString::fromUtf8(b).toUpper();
            });
        }
        QCOMPARE(texts, QStringList({"男", "女", "男", QString(), "3", "男 ", "c", "d", "女", "d"}));
        // Equal content would not be enough: isSharedWith() is true only if both strings use the
        // same data in memory.
        QVERIFY(texts[0].isSharedWith(texts[2]));
        QVERIFY(texts[1].isSharedWith(texts[8]));
        QVERIFY(!texts[0].isSharedWith(texts[5]));
        // "d" came after three distinct texts were kept: made each time.
        QVERIFY(!texts[7].isSharedWith(texts[9]));
        QCOMPARE(uppers, QStringList({"男", "女", "男", "男 ", "C", "D", "女", "D"}));
        // 男, 女 and "男 " kept; c, d, d made each time.
        QCOMPARE(made, 6);
    }

    // Rows read in no order and put in order in memory come in the order the
    // statement's own "order by" gives: values of every storage class and
    // shape, ties on the first key decided by the second, in each direction;
    // rows of stored moments alone (the quick comparison) too.
    void rowOrderIsTheStatementsOrder_data()
    {
        // The three flags give 2 x 2 x 2 = 8 data rows, each named after its own combination.
        QTest::addColumn<bool>("momentsOnly");
        QTest::addColumn<bool>("firstDescending");
        QTest::addColumn<bool>("secondDescending");
        for (bool moments : {false, true})
            for (bool a : {false, true})
                for (bool b : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2 %3")
                                                 .arg(moments ? "moments" : "every shape", a ? "desc" : "asc", b ? "desc" : "asc")))
                        << moments << a << b;
    }
    void rowOrderIsTheStatementsOrder()
    {
        QFETCH(bool, momentsOnly);
        QFETCH(bool, firstDescending);
        QFETCH(bool, secondDescending);
        QVERIFY(db.exec("drop table if exists o"));
        QVERIFY(db.exec("create table o (id integer primary key, a, b)"));
        // The first moment is there twice so that the second key has ties to decide; the null has
        // to find its place among the texts too.
        const QVariantList moments = {QStringLiteral("2024-05-01 08:00:00"), QStringLiteral("2024-05-01 08:00:00"),
                                      QStringLiteral("2023-12-31 23:59:59"), QStringLiteral("2024-05-01 07:59:59"),
                                      QStringLiteral("0999-01-01 00:00:00"), QVariant(), QStringLiteral("2024-05-01 08:00:01")};
        QVariantList values = moments;
        // Adds texts that only nearly have the form of a moment, equal numbers of different type
        // (42 and 42.0, 1 and 1.0), and blobs of which one begins another. SQLite puts null first,
        // then numbers, then text, then blobs, so the text 9 comes after the number 42.
        if (!momentsOnly)
            values << QStringLiteral("2024-05-01") << QStringLiteral("2024-05-01T08:00:00") << QStringLiteral("2024-05-01 08:00")
                   << QStringLiteral("") << QStringLiteral("junk") << QStringLiteral("2024-05-01 08:00:00 ") << QStringLiteral("王")
                   << QStringLiteral("2024-05-01 08:00:0x") << qint64(42) << qint64(-3) << 41.5 << 42.0 << qint64(1) << 1.0
                   << QByteArray("\x01blob") << QByteArray("") << QByteArray("\x01bl") << QStringLiteral("9");
        const QVariantList seconds = {qint64(2), qint64(1), QVariant(), QStringLiteral("x"), 1.5};
        int id = 0;
        // Each value is stored twice with differing second keys. The braced list is evaluated left
        // to right, so ++id takes effect before id picks the second key: id 1 with k 0 gives index
        // 3, the x, and id 2 with k 1 gives 7 % 5 = 2, the null. Ids 1 and 4 end up equal in both
        // keys.
        for (const QVariant& a : values)
            for (int k = 0; k < 2; ++k)
                QVERIFY(db.exec("insert into o (id, a, b) values (?, ?, ?)", {++id, a, seconds[(id * 3 + k) % seconds.size()]}));
        const QString order = QStringLiteral(" order by a %1, b %2").arg(firstDescending ? "desc" : "asc", secondDescending ? "desc" : "asc");
        // The statement's order; rows equal in both keys in the order they were stored.
        QList<qint64> expected;
        // The trailing id settles full ties by storage order. For the doubled moment with both
        // keys ascending, the second keys are x, null, 1.5 and x for ids 1 to 4, so the ids come
        // out as 2, 3, 1, 4.
        SqlCursor sorted(db, "select id from o" + order + ", id");
        while (sorted.next()) expected << sorted.integer(0);
        QList<qint64> read;
        SqlRowOrder rows({firstDescending, secondDescending});
        // Read in id order, so rows equal in both keys match the reference only if the sort keeps
        // them in the order they were added.
        SqlCursor c(db, "select id, a, b from o order by id");
        while (c.next()) {
            read << c.integer(0);
            // One add() for each entry of read, with a and b at columns 1 and 2 as the keys;
            // sort() then rearranges read by them, so the two must stay in step.
            rows.add(c, {1, 2});
        }
        rows.sort(read);
        QCOMPARE(read, expected);
    }
};

QM_TEST_MAIN(TestSqlCursor)
#include "tst_sqlcursor.moc"
