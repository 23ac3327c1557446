// How imported CSV files are read: fields and records as RFC 4180 has them,
// separated by commas, semicolons or tabs, the heading, line numbers and a
// quote left open, UTF-16, UTF-8 and code page 936 files, and the values
// (moments in the order of the file's dates, times, yes/no, priorities,
// numbers, shares).
#include "support/TestMain.h"

#include "core/CsvReader.h"
#include "core/CsvValues.h"
#include "platform/Gbk.h"
#include "platform/TempDir.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

// Feeds text, bytes and temporary files to the static functions of CsvReader and CsvValues and
// compares what comes back field by field. Qt Test calls a slot named with _data first; it fills a
// table, and the slot of the same name without the suffix then runs once for each row, taking its
// values by QFETCH, so column names and types must agree in both. The checks climb from one line,
// to records with line numbers, to a table with its heading, to files on disk, and end with the
// values inside single fields. The tests keep no state in the class; the two that write files name
// them after the data row, so rows do not overwrite each other.
class TestCsvReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("blank inside an unquoted value") << "a b,\"c,d\",,e" << QStringList{"a b", "c,d", "", "e"};
        QTest::newRow("two words, then a number") << "张 三,13800" << QStringList{"张 三", "13800"};
        QTest::newRow("doubled quote") << "\"x\"\"y\"" << QStringList{"x\"y"};
        // The separator at the end opens one more, empty field: "a,b," is three fields, not two.
        // Only a heading loses such a field, as the heading rows further down expect.
        QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b", ""};
        // The comma after the doubled quote still lies inside the quoted field, so the line has
        // two fields; taking the second quote of the pair for the closing one would split it at
        // 然后.
        QTest::newRow("quote with commas and blanks") << "\"他说\"\"好\"\",然后\",2" << QStringList{"他说\"好\",然后", "2"};
    }
    void fields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(CsvReader::fields(line), fields);
    }

    void recordsKeepLineBreaksAndLines()
    {
        // Lines of this text: 1 the heading, 2 and 3 one quoted record, 4 empty, 5 the short
        // record, 6 the last one, which has no line break at its end.
        const QString text = QStringLiteral("h1,h2\r\n\"第一行\r\n第二行\",x\r\n\r\nshort\nlast,y");
        const QList<CsvReader::Record> r = CsvReader::numberedRecords(text);
        // QCOMPARE leaves the test function when it fails, so the size is checked before the list
        // is indexed; the same order is kept in the tests below.
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[1].fields, (QStringList{"第一行\r\n第二行", "x"}));
        // A record that spans lines is named by its first one, here 2 of 2 and 3.
        QCOMPARE(r[1].line, 2);
        // The empty line 4 gives no record; the short one keeps its one field.
        QCOMPARE(r[2].line, 5);
        QCOMPARE(r[2].fields, QStringList{"short"});
        QCOMPARE(r[3].line, 6);
        for (const auto& rec : r) QVERIFY(!rec.unclosed);
    }

    // CR LF, LF and a CR alone each end a line and a record, inside a
    // quoted field too; the lines the records are named by are the file's.
    void everyLineBreakCountsOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("CR alone") << "h\ra\r\"x\ry\"\rb\r" << QList<int>{1, 2, 3, 5} << 5;
        // With no break after b the count is still 5: a last line counts whether or not a break
        // ends it.
        QTest::newRow("CR LF") << "h\r\na\r\n\"x\r\ny\"\r\nb" << QList<int>{1, 2, 3, 5} << 5;
        QTest::newRow("mixed, empty lines") << "h\n\ra\r\r\nb\n" << QList<int>{1, 3, 5} << 5;
    }
    void everyLineBreakCountsOnce()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, lines);
        QFETCH(int, lineCount);
        QList<int> read;
        for (const CsvReader::Record& r : CsvReader::numberedRecords(text)) read << r.line;
        QCOMPARE(read, lines);
        QCOMPARE(CsvReader::lineCount(text), lineCount);
        // The count over raw bytes is a separate overload and has to agree with the count over
        // decoded text.
        QCOMPARE(CsvReader::lineCount(text.toUtf8()), lineCount);
    }

    // A NUL is dropped from the field that held it, and the record says so.
    void nulIsDropped()
    {
        // Each @ becomes a NUL: one in the middle of an unquoted field, one just before a closing
        // quote, where it must not keep the quote from closing the field.
        const QString text = QStringLiteral("h,i\r\na@b,c\r\n\"d@\",e\r\nf,g\r\n").replace(QLatin1Char('@'), QChar(0));
        const QList<CsvReader::Record> r = CsvReader::numberedRecords(text);
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[1].fields, (QStringList{"ab", "c"}));
        QVERIFY(r[1].nulDropped);
        QCOMPARE(r[2].fields, (QStringList{"d", "e"}));
        QVERIFY(r[2].nulDropped);
        // The flag belongs to a single record: the heading before the two damaged rows and the row
        // after them stay unmarked.
        QVERIFY(!r[0].nulDropped);
        QVERIFY(!r[3].nulDropped);
    }

    void importanceCaptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level"); // -1: not a level
        QTest::newRow("重要且紧急") << "重要且紧急" << 0;
        // Blanks around a caption are ignored.
        QTest::newRow("重要不紧急") << " 重要不紧急 " << 1;
        QTest::newRow("紧急不重要") << "紧急不重要" << 2;
        QTest::newRow("不紧急不重要") << "不紧急不重要" << 3;
        // Shorter or reordered wordings map to the same levels as the four full captions: 不重要紧急 is
        // 2, just as 紧急不重要 is. A search for 重要 alone would wrongly match inside 不重要, so the
        // negation has to be told apart.
        QTest::newRow("重要紧急") << "重要紧急" << 0;
        QTest::newRow("不重要紧急") << "不重要紧急" << 2;
        QTest::newRow("不重要不紧急") << "不重要不紧急" << 3;
        QTest::newRow("High") << "High" << 0;
        QTest::newRow("高") << "高" << 0;
        // The one-word captions know three grades, which land on 0, 1 and 3; none of them gives 2.
        // Letter case does not matter, as "normal" and "LOW" show.
        QTest::newRow("Normal") << "normal" << 1;
        QTest::newRow("普通") << "普通" << 1;
        QTest::newRow("Low") << "LOW" << 3;
        QTest::newRow("低") << "低" << 3;
        QTest::newRow("a number is no caption") << "1" << -1;
        QTest::newRow("other text") << "很急" << -1;
    }
    void importanceCaptions()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        QCOMPARE(CsvValues::importance(text), level < 0 ? std::nullopt : std::optional<int>(level));
        // The caption written for a level must read back as that level, so a change to
        // importanceCaption needs importance to follow. Rows with -1 have no caption to try.
        if (level >= 0) QCOMPARE(CsvValues::importance(CsvValues::importanceCaption(level)), std::optional<int>(level));
    }

    void unclosedQuoteCostsOneRecord()
    {
        const QString text = QStringLiteral("主题,结束日期\r\na,2026-01-01\r\n\"b,2026-01-02\r\nc,2026-01-03\r\n");
        const QList<CsvReader::Record> r = CsvReader::numberedRecords(text);
        QCOMPARE(r.size(), 4);
        QVERIFY(r[2].unclosed);
        QCOMPARE(r[2].line, 3);
        QVERIFY(!r[3].unclosed);
        QCOMPARE(r[3].line, 4);
        QCOMPARE(r[3].fields, (QStringList{"c", "2026-01-03"}));
    }

    // A quote left open in the middle of a file, with quoted fields in the
    // rows after it: only its own line is lost; the rows after it, their
    // quoted commas and line breaks, read as they are. Quoted fields keep
    // their blanks, and so do unquoted ones.
    void strayQuoteMidFileCostsItsLineOnly()
    {
        const QString text = QStringLiteral("主题,备注\r\n"
                                            "a,\" 前后空白 \"\r\n"          // 2
                                            "\"b,没有配对\r\n"                // 3
                                            "c,\"x,y\"\r\n"                    // 4
                                            "d,\"跨\r\n两行\"\r\n"           // 5-6
                                            " e ,\"他说\"\"好\"\"\" \r\n"  // 7
                                            "f,\"g\"h\r\n"                     // 8: a quote closed in the middle
                                            "i,j\r\n");                        // 9
        const QList<CsvReader::Record> r = CsvReader::numberedRecords(text);
        QCOMPARE(r.size(), 8);
        QCOMPARE(r[1].fields, (QStringList{"a", " 前后空白 "}));
        QVERIFY(r[2].unclosed);
        QCOMPARE(r[2].line, 3);
        // What is left of the broken line comes back as one field: the opening quote is gone and
        // the comma does not split it.
        QCOMPARE(r[2].fields, (QStringList{"b,没有配对"}));
        QVERIFY(!r[3].unclosed);
        QCOMPARE(r[3].line, 4);
        QCOMPARE(r[3].fields, (QStringList{"c", "x,y"}));
        QCOMPARE(r[4].line, 5);
        QCOMPARE(r[4].fields, (QStringList{"d", "跨\r\n两行"}));
        QCOMPARE(r[5].line, 7);
        // Blanks are kept around the unquoted e, but the blank after the closing quote of the
        // second field lies outside the value and is dropped.
        QCOMPARE(r[5].fields, (QStringList{" e ", "他说\"好\""}));
        // A closing quote must be followed by a separator or the line's end, apart from blanks;
        // the h after "g" makes the record count as unclosed although its quotes pair up.
        QVERIFY(r[6].unclosed);
        QCOMPARE(r[6].line, 8);
        QCOMPARE(r[7].line, 9);
        QCOMPARE(r[7].fields, (QStringList{"i", "j"}));
    }

    void heading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("heading");
        QTest::addColumn<int>("rows");
        // Heading names are trimmed and the empty name after the last comma is dropped, so two
        // names remain.
        QTest::newRow("blanks and a trailing comma") << "姓名, 电话,\r\n张三,1\r\n" << QStringList{"姓名", "电话"} << 1;
        // The first line is the heading even when it is empty. It is not skipped in favour of 姓名,
        // which becomes the first of two rows.
        QTest::newRow("empty first line") << "\r\n姓名\r\n张三\r\n" << QStringList{} << 2;
        QTest::newRow("heading only") << "主题" << QStringList{"主题"} << 0;
        // Only the ends of a name are trimmed; the two blanks inside "E-mail  2 Address" stay, and
        // "Birth Day" remains distinct from "Birthday".
        QTest::newRow("words keep their blanks") << " Birth Day ,Birthday,E-mail  2 Address\r\n1,2,3\r\n"
                                                 << QStringList{"Birth Day", "Birthday", "E-mail  2 Address"} << 1;
    }
    void heading()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, heading);
        QFETCH(int, rows);
        const CsvReader::Table t = CsvReader::table(text);
        QCOMPARE(t.heading, heading);
        QCOMPARE(int(t.rows.size()), rows);
    }

    // The separator is what the heading holds most of outside quotes, a
    // comma where none wins; blanks and tabs around a field are skipped
    // unless they separate.
    void separators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("heading");
        QTest::addColumn<QStringList>("row");
        // The heading drops the empty name after its last semicolon, but the row keeps its empty
        // third field, so a row can be longer than the heading.
        QTest::newRow("semicolons") << "姓名;电话;\r\n\"张;三\";1 2;\r\n" << QStringList{"姓名", "电话"}
                                    << QStringList{"张;三", "1 2", ""};
        QTest::newRow("tabs") << "First Name\tLast Name\r\nJohn\t\"Smith\tJr\"\r\n" << QStringList{"First Name", "Last Name"}
                              << QStringList{"John", "Smith\tJr"};
        // Two tabs in a row enclose an empty field; skipping tabs as blanks here would move 3 into
        // the second column.
        QTest::newRow("an empty field between tabs") << "a\tb\tc\r\n1\t\t3\r\n" << QStringList{"a", "b", "c"}
                                                      << QStringList{"1", "", "3"};
        // Outside the quotes the heading holds one comma and no semicolon, so the semicolon in the
        // row is plain text: "1;2" is one field.
        QTest::newRow("semicolons inside a quoted heading") << "\"a;b;c\",d\r\n1;2,3\r\n" << QStringList{"a;b;c", "d"}
                                                           << QStringList{"1;2", "3"};
        // One semicolon against one comma is a tie, and the comma is taken.
        QTest::newRow("a tie goes to commas") << "a;b,c\r\n1;2,3\r\n" << QStringList{"a;b", "c"} << QStringList{"1;2", "3"};
        // The tab is not the separator here, so it is skipped and the quote after it still opens a
        // quoted field.
        QTest::newRow("a tab before a quote in a comma file") << "a,b\r\n\t\"x\",y\r\n" << QStringList{"a", "b"}
                                                             << QStringList{"x", "y"};
    }
    void separators()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, heading);
        QFETCH(QStringList, row);
        const CsvReader::Table t = CsvReader::table(text);
        QCOMPARE(t.heading, heading);
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(t.rows[0].fields, row);
    }

    void encodings_data()
    {
        const QString text = QStringLiteral("姓名,备注\r\n张三,\"他说\"\"好\"\"\"\r\n");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("code page 936") << Gbk::encode(text);
        QTest::newRow("UTF-8") << text.toUtf8();
        // The mark must not stay glued to the first heading name, or 姓名 would no longer match.
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom),
            be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        QTest::newRow("UTF-16 with its mark") << QByteArray(le.encode(text));
        QTest::newRow("UTF-16 big-endian with its mark") << QByteArray(be.encode(text));
        // A character whose unit holds the byte of LF (U+4E0A, 上) or CR.
        QTest::newRow("UTF-16 with LF and CR inside characters")
            << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                              .encode(QString(text).replace(QStringLiteral("好"), QStringLiteral("上\u0D0A"))));
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        const QString path = TempDir() + QStringLiteral("/enc-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".csv";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffered bytes, so that the readers below, which open the path
        // themselves, find the whole file.
        f.close();
        const std::optional<CsvReader::Table> t = CsvReader::readFile(path);
        QVERIFY(t);
        QCOMPARE(t->heading, (QStringList{"姓名", "备注"}));
        QCOMPARE(t->rows.size(), 1);
        const QString said = QTest::currentDataTag() == QByteArray("UTF-16 with LF and CR inside characters")
                                 ? QStringLiteral("他说\"上\u0D0A\"")
                                 : QStringLiteral("他说\"好\"");
        QCOMPARE(t->rows[0].fields, (QStringList{"张三", said}));
        QCOMPARE(t->rows[0].line, 2);
        // The heading read from the first lines alone, and the lines the
        // progress counts, are those of the whole text.
        QCOMPARE(CsvReader::readHeading(path), std::optional<QStringList>(t->heading));
        // Little-endian UTF-16 stores 上 as 0A 4E and U+0D0A as 0A 0D. Counting those bytes as line
        // breaks would give more than 2, so the count has to go by whole units.
        QCOMPARE(CsvReader::lineCount(bytes), 2);
        bool stepped = false;
        // The lambda's assignment is also its return value, so it answers true at each step. The
        // text must equal that of a decode without a callback, and the callback must run at least
        // once even for input this short.
        QCOMPARE(CsvReader::decode(bytes, [&stepped] { return stepped = true; }), std::optional<QString>(CsvReader::decode(bytes)));
        QVERIFY(stepped);
        // A file that cannot be opened gives no table at all, which differs from a table without
        // rows.
        QVERIFY(!CsvReader::readFile(path + ".missing"));
    }

    // The wizards' heading, read from a file's first lines, is the heading
    // the whole file gives: the encoding decided by every line, a quoted
    // heading over several lines, files beyond the first lines read.
    void headingOfFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("heading");
        // One row is 18 bytes in code page 936 and 20 in UTF-8, so 8000 of them come to 144000 or
        // 160000 bytes.
        const QString rows = QStringLiteral("张三,13900000000\r\n").repeated(8000); // past the first lines read
        // 李四 is written here as UTF-8, but the bytes of 王五 that follow are not valid UTF-8. This
        // single last row therefore decides how the whole file is decoded.
        const QByteArray farGbk = QStringLiteral("李四").toUtf8() + Gbk::encode(QStringLiteral(",王五\r\n"));
        QTest::newRow("code page 936") << Gbk::encode(QStringLiteral("姓名, 电话,\r\n") + rows) << QStringList{"姓名", "电话"};
        QTest::newRow("UTF-8") << (QStringLiteral("姓名,电话\r\n") + rows).toUtf8() << QStringList{"姓名", "电话"};
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + (QStringLiteral("姓名,电话\n") + rows).toUtf8()
                                             << QStringList{"姓名", "电话"};
        // Valid UTF-8 up to a line far down: the whole file is code page
        // 936, its heading's bytes too.
        QTest::newRow("code page 936 far down") << (QStringLiteral("姓名,电话\r\n") + rows).toUtf8() + farGbk
                                                << QStringList{Gbk::decode(QStringLiteral("姓名").toUtf8()),
                                                               Gbk::decode(QStringLiteral("电话").toUtf8())};
        // QString::replace changes the string in place, so it works on a copy and the shared rows
        // keep their CR LF.
        QTest::newRow("CR alone") << Gbk::encode(QStringLiteral("姓名,电话\r") + QString(rows).replace("\r\n", "\r"))
                                  << QStringList{"姓名", "电话"};
        QTest::newRow("quoted line break") << Gbk::encode(QStringLiteral("\"姓\r\n名\",电话\r\n") + rows)
                                           << QStringList{"姓\r\n名", "电话"};
        // Each repeated line is 12 bytes in code page 936, so the closing quote comes some 240000
        // bytes into the file and reading must go on until it is found. The break just before that
        // quote is trimmed off the name, hence trimmed() in the expected value.
        QTest::newRow("quoted heading past the first lines")
            << Gbk::encode(QStringLiteral("\"备注") + QStringLiteral("很长的说明\r\n").repeated(20000) + QStringLiteral("\",电话\r\n") + rows)
            << QStringList{(QStringLiteral("备注") + QStringLiteral("很长的说明\r\n").repeated(20000)).trimmed(), "电话"};
        QTest::newRow("empty first line") << Gbk::encode(QStringLiteral("\r\n姓名\r\n") + rows) << QStringList{};
        QTest::newRow("heading only, no line break") << Gbk::encode(QStringLiteral("主题")) << QStringList{"主题"};
        // An empty file is read successfully and has an empty heading, whereas a missing file
        // gives no value.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }
    void headingOfFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, heading);
        const QString path = TempDir() + QStringLiteral("/heading-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".csv";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        const std::optional<QStringList> got = CsvReader::readHeading(path);
        QVERIFY(got);
        QCOMPARE(*got, heading);
        const std::optional<CsvReader::Table> whole = CsvReader::readFile(path);
        QVERIFY(whole);
        QCOMPARE(*got, whole->heading);
        QVERIFY(!CsvReader::readHeading(path + ".missing"));
    }

    void moments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        const QDate d(2026, 3, 5);
        // A date without a time reads as midnight.
        QTest::newRow("dashes") << "2026-3-5" << QDateTime(d, QTime(0, 0));
        QTest::newRow("slashes and minutes") << "2026/03/05 8:07" << QDateTime(d, QTime(8, 7));
        QTest::newRow("as stored") << "2026-03-05 18:07:09" << QDateTime(d, QTime(18, 7, 9));
        QTest::newRow("short fields with seconds") << "2026-3-5 8:07:09" << QDateTime(d, QTime(8, 7, 9));
        QTest::newRow("PM after") << "2026-03-05 8:07 PM" << QDateTime(d, QTime(20, 7));
        // Hour 12 with am counts as hour 0, so 12:30 am is 0:30; adding 12 only for PM would leave
        // it at half past noon.
        QTest::newRow("am at noon") << "2026-03-05 12:30 am" << QDateTime(d, QTime(0, 30));
        QTest::newRow("下午 before") << "2026/3/5 下午 3:00:01" << QDateTime(d, QTime(15, 0, 1));
        QTest::newRow("上午") << "2026-3-5 上午9:15" << QDateTime(d, QTime(9, 15));
        QTest::newRow("chinese") << "2026年3月5日" << QDateTime(d, QTime(0, 0));
        // An impossible date gives an invalid moment instead of rolling over to 2 March.
        QTest::newRow("impossible day") << "2026-02-30" << QDateTime();
        QTest::newRow("impossible hour") << "2026-03-05 25:00" << QDateTime();
        // 13 with PM is refused, neither read as 13:00 nor raised to 25.
        QTest::newRow("PM beyond 12") << "2026-03-05 13:00 PM" << QDateTime();
        QTest::newRow("year last, where no file said so") << "05/03/2026" << QDateTime();
        QTest::newRow("junk") << "昨天" << QDateTime();
    }
    void moments()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        // Two invalid QDateTime values compare equal, so the rows that expect QDateTime() check
        // that the text was refused.
        QCOMPARE(CsvValues::dateTime(text), moment);
    }

    // Dates with the year last, as the order of the file's dates reads them;
    // the forms with the year first read the same in every order.
    void yearLastDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order"); // CsvDateOrder
        QTest::addColumn<QDateTime>("moment");
        const int month = int(CsvDateOrder::MonthFirst), day = int(CsvDateOrder::DayFirst);
        QTest::newRow("en-US") << "12/21/2026 2:00:00 PM" << month << QDateTime(QDate(2026, 12, 21), QTime(14, 0));
        QTest::newRow("en-US midnight") << "3/4/1980 12:00:00 AM" << month << QDateTime(QDate(1980, 3, 4), QTime(0, 0));
        // 12 PM stays 12: the 12 hours are added only for 1 to 11, as in 2:00:00 PM, which gives
        // 14:00.
        QTest::newRow("en-US noon") << "3/4/1980 12:05 PM" << month << QDateTime(QDate(1980, 3, 4), QTime(12, 5));
        QTest::newRow("day first") << "21/12/2026" << day << QDateTime(QDate(2026, 12, 21), QTime(0, 0));
        QTest::newRow("day first, dots") << "04.03.1985 18:30" << day << QDateTime(QDate(1985, 3, 4), QTime(18, 30));
        // Two-digit years turn between 49 and 50: 49 is 2049, while 50 is 1950.
        QTest::newRow("two-digit year") << "3/4/49" << month << QDateTime(QDate(2049, 3, 4), QTime(0, 0));
        QTest::newRow("two-digit year of the last century") << "3/4/50" << month << QDateTime(QDate(1950, 3, 4), QTime(0, 0));
        // The given order is kept even when the other one would yield a date: month 21 does not
        // exist, so the text is refused and not read as 21 December.
        QTest::newRow("month first, no such month") << "21/12/2026" << month << QDateTime();
        QTest::newRow("separators mixed") << "3/4-2026" << month << QDateTime();
        QTest::newRow("no date") << "0/0/00" << month << QDateTime();
        QTest::newRow("year first in any order") << "2026/3/4 14:00:00" << day << QDateTime(QDate(2026, 3, 4), QTime(14, 0));
        QTest::newRow("chinese in any order") << "2026年3月4日" << month << QDateTime(QDate(2026, 3, 4), QTime(0, 0));
    }
    void yearLastDates()
    {
        QFETCH(QString, text);
        QFETCH(int, order);
        QFETCH(QDateTime, moment);
        QCOMPARE(CsvValues::dateTime(text, CsvDateOrder(order)), moment);
    }

    // The order of a file's dates is decided by all of them.
    void dateOrderOfAFile_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<int>("order");
        // With no part above 12 nothing tells the orders apart, and month first is the default;
        // 0/0/00 does not sway it.
        QTest::newRow("none beyond 12: month first") << QStringList{"3/4/2026", "12/1/2026", "0/0/00"} << int(CsvDateOrder::MonthFirst);
        QTest::newRow("a second part beyond 12") << QStringList{"3/4/2026", "12/21/2026"} << int(CsvDateOrder::MonthFirst);
        // The 21 can only be a day, which settles the ambiguous row too: in this file 3/4/2026 is
        // 3 April.
        QTest::newRow("a first part beyond 12") << QStringList{"3/4/2026", "21/12/2026"} << int(CsvDateOrder::DayFirst);
        // Each date rules out the other's order, so the default applies again, and a date that
        // does not fit it is refused when it is read.
        QTest::newRow("both: the file holds no one order")
            << QStringList{"21/12/2026", "12/21/2026"} << int(CsvDateOrder::MonthFirst);
        // Dates with the year first have no say; counting 2026 as a first part beyond 12 would
        // wrongly give day first.
        QTest::newRow("year first only") << QStringList{"2026-21-12", "2026/3/4"} << int(CsvDateOrder::MonthFirst);
    }
    void dateOrderOfAFile()
    {
        QFETCH(QStringList, dates);
        QFETCH(int, order);
        CsvValues::DateOrderFinder finder;
        // The finder gathers evidence over calls to see(), so order() is asked only after the last
        // date has been shown to it.
        for (const QString& d : dates) finder.see(d);
        QCOMPARE(int(finder.order()), order);
        QVERIFY(CsvValues::isNoDate(QStringLiteral(" 0/0/00 ")));
        // Year 00 alone does not make a text an empty date; month and day here are real ones.
        QVERIFY(!CsvValues::isNoDate(QStringLiteral("1/1/00")));
    }

    void simpleValues()
    {
        QCOMPARE(CsvValues::time("8:07"), QTime(8, 7));
        QCOMPARE(CsvValues::time("下午 8:07:30"), QTime(20, 7, 30));
        // Midnight is a valid time and must not be taken for a missing one.
        QCOMPARE(CsvValues::time("00:00:00"), QTime(0, 0));
        QVERIFY(!CsvValues::time("8点").isValid());
        QCOMPARE(CsvValues::yesNo("TRUE"), std::optional<bool>(true));
        QCOMPARE(CsvValues::yesNo("false"), std::optional<bool>(false));
        // Both -1 and the word forms mean true, while 0 means false; unknown words give no value
        // instead of false.
        QCOMPARE(CsvValues::yesNo("-1"), std::optional<bool>(true));
        QCOMPARE(CsvValues::yesNo("0"), std::optional<bool>(false));
        QCOMPARE(CsvValues::yesNo("也许"), std::nullopt);
        for (const char* yes : {"True", "Yes", "ON", "是", "真", "开"}) QCOMPARE(CsvValues::yesNo(QString::fromUtf8(yes)), std::optional<bool>(true));
        for (const char* no : {"False", "no", "Off", "否", "假", "关"}) QCOMPARE(CsvValues::yesNo(QString::fromUtf8(no)), std::optional<bool>(false));
        QCOMPARE(CsvValues::number("1.5"), std::optional<double>(1.5));
        // A comma is neither a decimal sign nor a group sign, so "1,5" becomes neither 1.5 nor 15.
        QCOMPARE(CsvValues::number("1,5"), std::nullopt);
        QCOMPARE(CsvValues::integer("-12"), std::optional<qint64>(-12));
        // A fraction is refused, not cut down to 12.
        QCOMPARE(CsvValues::integer("12.5"), std::nullopt);
    }

    void sharesAreExact()
    {
        // Every share the export writes comes back as the same hundredths.
        for (int p = 0; p <= 100; ++p) {
            // The padding to two digits matters: 5 must be written "0.05", since "0.5" reads as
            // 50. 100 needs its own form because the pattern would make "0.100" of it.
            const QString written = p == 100 ? QStringLiteral("1.00") : QStringLiteral("0.%1").arg(p, 2, 10, QLatin1Char('0'));
            // Exactness cannot be left to truncated floating point: 0.29 times 100 is slightly
            // below 29 in doubles and would be cut to 28.
            QCOMPARE(CsvValues::percent(written), std::optional<int>(p));
        }
        QCOMPARE(CsvValues::percent("1.0"), std::optional<int>(100));
        QCOMPARE(CsvValues::percent("0.35"), std::optional<int>(35));
        QCOMPARE(CsvValues::percent("0.5"), std::optional<int>(50));
        // Without a percent sign the number is a share of one, so "1" is 100 and not 1; with the
        // sign, 35 is already in hundredths.
        QCOMPARE(CsvValues::percent("1"), std::optional<int>(100));
        QCOMPARE(CsvValues::percent("35%"), std::optional<int>(35));
        // A share above the whole is refused, not clamped to 100.
        QCOMPARE(CsvValues::percent("1.5"), std::nullopt);
        QCOMPARE(CsvValues::percent("abc"), std::nullopt);
    }
};

QM_TEST_MAIN(TestCsvReader)
#include "tst_csvreader.moc"
