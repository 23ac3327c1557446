#pragma once
// vCard files of one contact: the version 2.1 card in code page 936 that the
// exports write (the contacts page's 导出名片 and the export dialog), a
// version 3.0 card in UTF-8 for folders that other programs read, and a
// reader that takes 2.1, 3.0 and 4.0 cards, one or many to a file.
//
// The 2.1 writer keeps the long-standing layout (its lines in their order,
// REV fixed); only a value that would break the card is written in 2.1's
// own quoted-printable form: one holding a line break, or a ";" inside a
// structured value (N, ORG), which is then also backslash-escaped.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QDate>
#include <QSet>
#include <QString>

// The contact values a card carries, named after their userinfo columns.
struct VcardContact {
    QString uname;      // FN
    QString uxb;        // sex: X-WAB-GENDER (1 女, 2 男)
    QDate glrq;         // BDAY
    QString unc;        // NICKNAME
    QString uwkaddress; // ORG: the organisation
    QString ubm2;       // ORG: its units, joined by ";"
    QString uzw;        // TITLE
    QString uwtlp;      // TEL work voice
    QString uhtlp;      // TEL home voice
    QString umtel;      // TEL cell
    QString uwcz;       // TEL work fax
    QString uhtml;      // URL
    QString uemail;     // EMAIL
    QString ufz;        // NOTE

    // Read only (the writers build N from uname and leave these out):
    QString surname;    // N: family name (text30)
    QString givenName;  // N: given name (text44)
    QString text1;      // EMAIL: the second address
    QString upo;        // X-SPOUSE (or RELATED;TYPE=spouse)
    QString ujtdz;      // ADR home (or an ADR of no type)
    QString text2;      // ADR work
    // A birthday the card marks as a Chinese lunar date (BDAY or X-ALTBDAY
    // with CALSCALE=chinese): "yyyy-MM-dd" of the lunar year, month and
    // day; glrq then stays invalid. The writers put it out as the sync
    // does, "X-ALTBDAY;CALSCALE=chinese:yyyyMMdd", when glrq is invalid.
    QString lunarBirthday;
    int line = 0;       // the line of the card's BEGIN:VCARD in its file (from 1)
    bool ended = true;  // false: the card lost its END:VCARD (read up to the next card or the file's end)
    bool blank = false; // the card holds no name and no value (blankCard): it is no contact
    // Values of the card that no field can hold, with their lines.
    struct Note {
        int line = 0;
        QString text;
    };
    QList<Note> notes;
};

class VcardCodec {
public:
    // The 2.1 card, code page 936, CR LF.
    static QByteArray write21(const VcardContact& c);
    // A 3.0 card, UTF-8, escaped and folded per RFC 2426; uid and rev
    // ("yyyyMMddTHHmmssZ") are written when not empty.
    static QByteArray write30(const VcardContact& c, const QString& uid = {}, const QString& rev = {});

    // Every card of the file, one contact each, in file order. A card
    // without FN takes its name from N (family name, then given name, as
    // the contact editor puts them together). A card nested in another
    // (a 2.1 AGENT) is part of the outer card and gives no contact. A card
    // ends at its END:VCARD or, where that is missing, at the next
    // BEGIN:VCARD outside an AGENT value or the file's end (ended false).
    static QList<VcardContact> readAll(const QByteArray& bytes);
    // The file's first card (a file of one card). False when the bytes hold
    // no "BEGIN:VCARD".
    static bool read(const QByteArray& bytes, VcardContact& out);

    // The content lines of a vCard or iCalendar file, unfolded before they
    // are split (a line break followed by a blank or a tab joins wherever
    // it falls; a quoted-printable soft break joins): name upper-cased
    // without its group, parameters upper-cased (split at ";" outside
    // double quotes), the value's bytes as written, the whole line as
    // written (unfolded), its head (name and parameters as written) and the
    // line with its folds as written (breaks as CR LF), for lines kept
    // unchanged.
    struct ContentLine {
        QByteArray name;
        QList<QByteArray> params;
        QByteArray value;
        QByteArray raw;
        QByteArray head;
        QByteArray folded;
    };
    static QList<ContentLine> contentLines(const QByteArray& bytes);
    // One unfolded line split as above; false for a line without ":".
    static bool contentLine(const QByteArray& unfolded, ContentLine& out);

    // Where each card of a file's content lines lies, as readAll and the
    // sync both split them: begin is the index of its BEGIN:VCARD, end that
    // of its END:VCARD, or, for a card that lost it (ended false), the
    // index of the next card's BEGIN:VCARD or the number of lines. A card
    // inside an AGENT value belongs to its outer card.
    struct CardSpan {
        int begin = 0;
        int end = 0;
        bool ended = true;
    };
    static QList<CardSpan> cardSpans(const QList<ContentLine>& lines);
    // The lines directly inside a card (those of a card inside an AGENT
    // value left out).
    static QList<ContentLine> linesIn(const QList<ContentLine>& lines, const CardSpan& span);
    // Gives each card that lost its END to the next card's BEGIN an
    // END:VCARD line before that BEGIN (marked true in made, which follows
    // the lines); the cards' spans in the lines as they are then, those
    // closed here still with ended false.
    static QList<CardSpan> closeCards(QList<ContentLine>& lines, QList<bool>& made);
    // A card's name as the import takes it (cardName) of the lines
    // directly inside the card, in UTF-8.
    static QString nameOf(const QList<ContentLine>& lines);
    // Whether the lines directly inside a card hold no name and no value:
    // nothing but VERSION, UID, REV, PRODID and lines whose values are
    // empty (an empty FN, "N:;;;;"). Such a card is no contact.
    static bool blankCard(const QList<ContentLine>& lines);
    // Why a date line of a card (BDAY, X-ALTBDAY, ANNIVERSARY) that its
    // reader could not read gives no date, as the import and the sync name
    // it ("生日“--0228”没有年份", "“712-02-12”无法识别为日期"). lunar: the
    // line marks a Chinese lunar date.
    static QString unreadableDay(const QByteArray& name, const QString& value, bool lunar);
    // The value of a date line as its reader takes it: a day whose year the
    // line says is none (X-APPLE-OMIT-YEAR naming the value's own year, as
    // Apple writes a birthday without a year) as "--MM-DD", like a 4.0
    // year-less day; any other as written.
    static QString dayValue(const QList<QByteArray>& params, const QString& value);
    // A card's name as the import and the sync take it: FN, else N's family
    // and given names, else the organisation (ORG's first part), else
    // kNoName.
    static QString cardName(const QString& formatted, const QString& family, const QString& given,
                            const QString& organisation);
    static const QString kNoName; // "无姓名"
    // The parts of a line's head (name and parameters) split at ";" outside
    // double quotes.
    static QStringList headParts(const QString& head);
    // A TEXT value with its escapes undone ("\n" a line break, "\x" x).
    static QString unescapedText(const QString& value);
    // The same for a value of a 2.1 card, which has no escapes of its own
    // but "\;" in a structured value: the escapes that other programs write
    // into 2.1 cards as into 3.0 ones ("\n", "\,", "\;", "\\") are undone,
    // any other backslash is the character itself ("C:\Users").
    static QString unescaped21Text(const QString& value);
    // Whether a line's parameters mark its value quoted-printable (2.1:
    // ENCODING=QUOTED-PRINTABLE or the bare QUOTED-PRINTABLE).
    static bool isQuotedPrintable(const QList<QByteArray>& params);
    // Quoted-printable bytes decoded ("=E6" one byte; a soft break was
    // joined when the line was unfolded).
    static QByteArray quotedPrintableDecoded(const QByteArray& value);
    // A value's bytes as text, escapes left as written: quoted-printable
    // decoded where its parameters say so, then read in the charset its
    // CHARSET names, else as UTF-8 when utf8Card, else as code page 936; a
    // NUL byte is left out. The one decoder of every path that reads cards.
    static QString decodedValue(const QByteArray& value, const QList<QByteArray>& params, bool utf8Card);
    // The name of a card without FN: family name, then given name, as the
    // contact editor puts them together.
    static QString nameFromParts(const QString& family, const QString& given);
    // The parts of a structured value (N, ADR, ORG), split at unescaped
    // ";" and unescaped.
    static QStringList structuredParts(const QString& value);
    // The types of a line's parameters in any form ("WORK", "TYPE=WORK,VOICE",
    // TYPE="work,voice"), upper-cased.
    static QSet<QByteArray> typesOf(const QList<QByteArray>& params);
    // The value of a parameter KEY=value (quotes removed); empty when none.
    static QString paramOf(const QList<QByteArray>& params, const QByteArray& key);
    // Whether the bytes are UTF-8 throughout.
    static bool isUtf8Text(const QByteArray& bytes);

    // The surname and given name of "N:": for a name starting with a
    // double-byte character, its family name (that character, or a
    // two-character family name: core/PersonName.h) and the rest; else both
    // empty.
    static QPair<QString, QString> splitName(const QString& name);
    // A contact's name as one file name inside a folder: path separators
    // and control characters become "_", "." or ".." alone become "_", and
    // an empty name becomes "无姓名".
    static QString safeFileName(const QString& name);
    // The file for the contact in folder: name.vcf, or name(2).vcf, (3) …
    // when used (lower-cased paths already given out in this export) or the
    // folder already holds the earlier ones of this run. The path is added
    // to used.
    static QString uniqueCardPath(const QString& folder, const QString& name, QSet<QString>& used);
};
