/*
 * Reads RTF or plain text into a QTextDocument and writes a document back as RTF. Loading first
 * looks for the RTF signature; without it the bytes are decoded as plain text. The reader goes
 * through the bytes once, collects text in buffers and inserts it with the formatting in force
 * when it was read, so the buffers must be flushed before that formatting changes. Saving walks
 * the blocks and fragments first and writes the font and colour tables afterwards, since the walk
 * finds out what they must hold.
 */
#include "core/RtfCodec.h"

#include "platform/Gbk.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

namespace {

// Groups whose content is no text of the document.
bool isSkippedDestination(const QByteArray& word)
{
    // The whole word must match, so variants such as headerl are listed one by one. The text of a
    // group that is neither listed nor marked with \* is read as document text. For fields only
    // the instruction, fldinst, is left out, so the field's result is still shown.
    static const char* const skipped[] = {"info",       "stylesheet", "pict",      "object",   "header",
                                          "headerl",    "headerr",    "headerf",   "footer",   "footerl",
                                          "footerr",    "footerf",    "listtable", "listoverridetable",
                                          "rsidtbl",    "generator",  "xmlnstbl",  "themedata",
                                          "colorschememapping", "latentstyles", "datastore", "fldinst",
                                          "filetbl",    "revtbl",     "pntext",    "pntxta",   "pntxtb",
                                          "template",   "nonshppict", "bkmkstart", "bkmkend"};
    for (const char* s : skipped)
        if (word == s) return true;
    return false;
}

// The state that belongs to a group: it is copied at an opening brace and restored at the closing
// one. A field added here is therefore limited to its group, while reader members outside it last
// for the whole document. A nested group starts with the dest of its parent, which is how entries
// in braces inside the font table are still read as fonts.
struct RtfCharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;     // \f index, -1 none
    int halfPoints = 0; // \fs, 0 none
    int color = 0;     // \cf index, 0 automatic
    int uc = 1;        // characters that follow \uN
    enum Dest { Text, Skip, FontTable, ColorTable } dest = Text;
};

struct RtfFont {
    QString name;
    int charset = 0;
};

class RtfReader {
public:
    RtfReader(const QByteArray& data, QTextDocument& doc) : data_(data), cursor_(&doc) {}

    void run()
    {
        const int n = int(data_.size());
        while (pos_ < n) {
            const char c = data_.at(pos_);
            if (c == '{') {
                // Text collected so far belongs to the state before the brace, so it is inserted
                // before the state is saved or, below, restored.
                flushBytes();
                stack_.append(state_);
                ++pos_;
            } else if (c == '}') {
                flushBytes();
                if (state_.dest == RtfCharState::FontTable) endFontEntry();
                // The caller removed the outermost opening brace, so its closing brace finds the
                // stack empty. Whatever follows it is ignored.
                if (stack_.isEmpty()) break; // the end of the document
                state_ = stack_.takeLast();
                ++pos_;
            } else if (c == '\\') {
                ++pos_;
                control();
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks only wrap the RTF source; paragraphs come from control words.
                ++pos_;
            } else {
                ++pos_;
                if (skipCount_ > 0) {
                    --skipCount_;
                    continue;
                }
                byte(c);
            }
        }
        flushBytes();
    }

private:
    // Reads one control word or symbol; pos_ stands just after the backslash. Symbols are handled
    // here, words go on to word_().
    void control()
    {
        const int n = int(data_.size());
        if (pos_ >= n) return;
        const char c = data_.at(pos_);
        if (!std::isalpha(uchar(c))) {
            ++pos_;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                if (skipCount_ > 0) --skipCount_;
                else byte(c);
                return;
            case '\'': {
                bool ok = false;
                // Two hex digits give one byte, which counts as one replacement character. The
                // byte is only collected, because a GBK character needs two: \'c4\'e3 becomes 你
                // once both are decoded together.
                const int v = data_.mid(pos_, 2).toInt(&ok, 16);
                pos_ += 2;
                if (skipCount_ > 0) {
                    --skipCount_;
                    return;
                }
                if (ok) byte(char(v));
                return;
            }
            case '*':
                // Skips the rest of the group, even if its word is one the reader knows; the
                // closing brace brings back the earlier dest.
                state_.dest = RtfCharState::Skip;
                return;
            case '~':
                text(QString(QChar(0x00A0)));
                return;
            case '_':
                text(QString(QChar(0x2011)));
                return;
            case '\r':
            case '\n':
                paragraph();
                return;
            default:
                return; // \- and others: nothing to show
            }
        }
        const int start = pos_;
        while (pos_ < n && std::isalpha(uchar(data_.at(pos_)))) ++pos_;
        const QByteArray word = data_.mid(start, pos_ - start);
        bool hasParam = false;
        int param = 0;
        const int numStart = pos_;
        if (pos_ < n && (data_.at(pos_) == '-' || std::isdigit(uchar(data_.at(pos_))))) {
            ++pos_;
            while (pos_ < n && std::isdigit(uchar(data_.at(pos_)))) ++pos_;
            // A lone minus sign or a number too large for int leaves hasParam false and param 0,
            // as if no number had been given.
            param = data_.mid(numStart, pos_ - numStart).toInt(&hasParam);
        }
        // Only one space is taken: \fs24 followed by two spaces sets the size and leaves one space
        // as text.
        if (pos_ < n && data_.at(pos_) == ' ') ++pos_; // the delimiter belongs to the word
        word_(word, hasParam, param);
    }

    void word_(const QByteArray& w, bool hasParam, int param)
    {
        if (state_.dest == RtfCharState::Skip) return;
        if (w == "u") {
            flushBytes();
            // RTF writes the UTF-16 unit as a signed 16-bit number, so -244 stands for U+FF0C.
            if (state_.dest == RtfCharState::Text) pendingUnits_.append(QChar(ushort(qint16(param))));
            if (state_.dest == RtfCharState::FontTable && fontEntry_ >= 0) {
                // The bytes of the name read so far are decoded before the character is added, so
                // that the parts of the name keep their order.
                fontName_ += decodeBytes(fontNameBytes_, fonts_.value(fontEntry_).charset == 134 ? 936 : codePage_);
                fontNameBytes_.clear();
                fontName_ += QChar(ushort(qint16(param)));
            }
            skipCount_ = state_.uc;
            return;
        }
        // Any other control word ends the skipping, even if fewer characters than announced have
        // followed.
        skipCount_ = 0;
        if (w == "uc") {
            state_.uc = hasParam ? qMax(0, param) : 1;
            return;
        }
        if (w == "fonttbl") {
            flushBytes();
            state_.dest = RtfCharState::FontTable;
            return;
        }
        if (w == "colortbl") {
            flushBytes();
            state_.dest = RtfCharState::ColorTable;
            // Components that an entry leaves out count as 0, so each entry starts from black.
            pendingColor_ = QColor(0, 0, 0);
            return;
        }
        if (isSkippedDestination(w)) {
            flushBytes();
            state_.dest = RtfCharState::Skip;
            return;
        }
        if (state_.dest == RtfCharState::ColorTable) {
            if (w == "red") pendingColor_.setRed(qBound(0, param, 255));
            else if (w == "green") pendingColor_.setGreen(qBound(0, param, 255));
            else if (w == "blue") pendingColor_.setBlue(qBound(0, param, 255));
            colorSet_ = colorSet_ || w == "red" || w == "green" || w == "blue";
            return;
        }
        if (state_.dest == RtfCharState::FontTable) {
            if (w == "f") {
                // Entries may follow one another without braces, so a new \f first closes the
                // entry before it.
                endFontEntry();
                fontEntry_ = param;
            } else if (w == "fcharset") {
                fonts_[fontEntry_].charset = param;
            }
            return;
        }
        if (w == "ansicpg") {
            codePage_ = param;
            return;
        }
        // The words below change the formatting or add text, so what was collected before them is
        // inserted first, with the old state.
        flushBytes();
        // A switch without a number turns the attribute on: \b and \b1 are bold, \b0 is not.
        const bool on = !hasParam || param != 0;
        if (w == "par") paragraph();
        else if (w == "line") text(QString(QChar::LineSeparator));
        else if (w == "tab") text(QStringLiteral("\t"));
        else if (w == "plain") {
            // Resets the character formatting but keeps uc and dest, which are no formatting.
            const int uc = state_.uc;
            const auto dest = state_.dest;
            state_ = RtfCharState();
            state_.uc = uc;
            state_.dest = dest;
        } else if (w == "b") state_.bold = on;
        else if (w == "i") state_.italic = on;
        else if (w == "ul") state_.underline = on;
        else if (w == "ulnone") state_.underline = false;
        else if (w == "strike") state_.strike = on;
        else if (w == "f") state_.font = param;
        else if (w == "fs") state_.halfPoints = hasParam ? param : 0;
        else if (w == "cf") state_.color = param;
        else if (w == "emdash") text(QString(QChar(0x2014)));
        else if (w == "endash") text(QString(QChar(0x2013)));
        else if (w == "lquote") text(QString(QChar(0x2018)));
        else if (w == "rquote") text(QString(QChar(0x2019)));
        else if (w == "ldblquote") text(QString(QChar(0x201C)));
        else if (w == "rdblquote") text(QString(QChar(0x201D)));
        else if (w == "bullet") text(QString(QChar(0x2022)));
    }

    // Stores the name of the open font entry and closes it. The name is decoded only here, when
    // the entry's charset is known, as \fcharset stands before the name. Without an open entry
    // nothing happens, so the closing brace of the whole table does no harm.
    void endFontEntry()
    {
        if (fontEntry_ < 0) return;
        QString name =
            (fontName_ + decodeBytes(fontNameBytes_, fonts_.value(fontEntry_).charset == 134 ? 936 : codePage_)).trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        if (!name.isEmpty()) fonts_[fontEntry_].name = name;
        fontNameBytes_.clear();
        fontName_.clear();
        fontEntry_ = -1;
    }

    // Takes one byte of content and gives it to whatever the current group is reading.
    void byte(char c)
    {
        switch (state_.dest) {
        case RtfCharState::Skip:
            return;
        case RtfCharState::ColorTable:
            // The semicolon ends an entry. In {\colortbl;\red255\green0\blue0;} entry 0 is
            // automatic and entry 1 is red, so \cf1 gives red.
            if (c == ';') {
                // An entry without components is the automatic colour.
                colors_.append(colorSet_ ? pendingColor_ : QColor());
                pendingColor_ = QColor(0, 0, 0);
                colorSet_ = false;
            }
            return;
        case RtfCharState::FontTable:
            if (fontEntry_ >= 0) fontNameBytes_.append(c);
            return;
        case RtfCharState::Text:
            if (!pendingUnits_.isEmpty()) flushUnits();
            bytes_.append(c);
            return;
        }
    }

    // Code page 936 is decoded as GBK; any other is read as Latin-1, one character a byte.
    static QString decodeBytes(const QByteArray& b, int codePage)
    {
        if (codePage == 936) return Gbk::decode(b);
        return QString::fromLatin1(b);
    }

    void flushUnits()
    {
        if (pendingUnits_.isEmpty()) return;
        const QString t = pendingUnits_;
        pendingUnits_.clear();
        insert(t);
    }

    // Inserts all waiting text with the current state. The run is decoded as a whole so that
    // two-byte characters are not split. A font with charset 134 takes precedence over the
    // document's code page; an unknown font has charset 0 and leaves the code page in force.
    void flushBytes()
    {
        flushUnits();
        if (bytes_.isEmpty()) return;
        const int cp = fonts_.value(state_.font).charset == 134 ? 936 : codePage_;
        const QString t = decodeBytes(bytes_, cp);
        bytes_.clear();
        insert(t);
    }

    void text(const QString& t)
    {
        if (state_.dest != RtfCharState::Text) return;
        flushBytes();
        insert(t);
    }

    void paragraph()
    {
        if (state_.dest != RtfCharState::Text) return;
        flushBytes();
        // A paragraph mark opens the next block only once text follows: the
        // last \par of a document adds no empty line.
        if (pendingBlock_) cursor_.insertBlock();
        pendingBlock_ = true;
    }

    // All document text passes through here. The format is built anew from the state each time, so
    // attributes that are off are simply not set and nothing carries over from the text before.
    void insert(const QString& t)
    {
        if (t.isEmpty()) return;
        if (pendingBlock_) {
            if (started_) cursor_.insertBlock();
            pendingBlock_ = false;
        }
        started_ = true;
        QTextCharFormat f;
        if (state_.bold) f.setFontWeight(QFont::Bold);
        if (state_.italic) f.setFontItalic(true);
        if (state_.underline) f.setFontUnderline(true);
        if (state_.strike) f.setFontStrikeOut(true);
        // RTF counts sizes in half points: \fs21 gives 10.5 points.
        if (state_.halfPoints > 0) f.setFontPointSize(state_.halfPoints / 2.0);
        const QString family = fonts_.value(state_.font).name;
        if (!family.isEmpty()) f.setFontFamilies(QStringList{family});
        if (state_.color >= 0 && state_.color < colors_.size() && colors_.at(state_.color).isValid())
            f.setForeground(colors_.at(state_.color));
        cursor_.insertText(t, f);
    }

    // Only a reference, so the caller must keep the bytes alive until run() has ended.
    const QByteArray& data_;
    QTextCursor cursor_;
    int pos_ = 0;
    RtfCharState state_;
    QVector<RtfCharState> stack_;
    QByteArray bytes_;
    QString pendingUnits_;
    int skipCount_ = 0;
    int codePage_ = 1252;
    QHash<int, RtfFont> fonts_;
    int fontEntry_ = -1;
    QByteArray fontNameBytes_;
    QString fontName_;
    QVector<QColor> colors_;
    QColor pendingColor_;
    bool colorSet_ = false;
    // A paragraph mark was read, but its new block has not been opened yet.
    bool pendingBlock_ = false;
    bool started_ = false;
};

// Tries UTF-8 first, because GBK text with Chinese characters is seldom valid UTF-8, while GBK
// decoding would give wrong characters for UTF-8 text. The error flag means something only after
// the decoding in the line above it.
QString plainTextOf(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    return Gbk::decode(data);
}

} // namespace

// Leading white space is allowed before the signature. Empty data or white space alone gives
// false.
bool RtfCodec::isRtf(const QByteArray& data)
{
    int i = 0;
    while (i < data.size() && std::isspace(uchar(data.at(i)))) ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// Replaces the content of doc in either case. The result tells which format was found: false means
// that the data was loaded as plain text, not that loading failed.
bool RtfCodec::load(const QByteArray& data, QTextDocument& doc)
{
    doc.clear();
    if (!isRtf(data)) {
        QString text = plainTextOf(data);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        doc.setPlainText(text);
        return false;
    }
    // Only white space can stand before this brace, as isRtf() has checked. Removing it lets the
    // reader know the document's end by the unmatched closing brace.
    QByteArray body = data.mid(data.indexOf('{') + 1); // the document's own group
    RtfReader reader(body, doc);
    reader.run();
    return true;
}

// The result is pure ASCII. The space after \line and \tab is the delimiter that a reader removes,
// so it adds nothing to the text.
QString RtfCodec::escapeText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar ch : s) {
        const ushort u = ch.unicode();
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += ch;
        } else if (ch == QLatin1Char('\n') || ch == QChar::LineSeparator) {
            out += QStringLiteral("\\line ");
        } else if (ch == QLatin1Char('\t')) {
            out += QStringLiteral("\\tab ");
        } else if (u < 0x20) {
            // Other control characters are dropped.
            continue;
        } else if (u < 0x80) {
            out += ch;
        } else {
            out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
        }
    }
    return out;
}

QByteArray RtfCodec::save(const QTextDocument& doc)
{
    // Font 0 is the document's default font; it matches \deff0 and serves the fragments that name
    // no family.
    QStringList fonts{doc.defaultFont().family()};
    QVector<QColor> colors;
    auto fontIndex = [&fonts](const QString& family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts.append(family);
            i = fonts.size() - 1;
        }
        return int(i);
    };
    auto colorIndex = [&colors](const QColor& c) {
        qsizetype i = colors.indexOf(c);
        if (i < 0) {
            colors.append(c);
            i = colors.size() - 1;
        }
        // One more than the position in the list, because the table written below begins with an
        // empty entry for the automatic colour.
        return int(i) + 1;
    };
    QString body;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid()) continue;
            const QTextCharFormat f = frag.charFormat();
            // Each fragment starts from \plain and states its whole format, so it does not depend
            // on the one before.
            QString codes = QStringLiteral("\\plain");
            const QStringList families = f.fontFamilies().toStringList();
            codes += QStringLiteral("\\f%1").arg(families.isEmpty() ? 0 : fontIndex(families.first()));
            if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
                codes += QStringLiteral("\\fs%1").arg(qRound(f.fontPointSize() * 2));
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                codes += QStringLiteral("\\cf%1").arg(colorIndex(f.foreground().color()));
            // Weights below Bold are saved as normal text.
            if (f.fontWeight() >= QFont::Bold) codes += QStringLiteral("\\b");
            if (f.fontItalic()) codes += QStringLiteral("\\i");
            if (f.fontUnderline()) codes += QStringLiteral("\\ul");
            if (f.fontStrikeOut()) codes += QStringLiteral("\\strike");
            QString t = frag.text();
            // Embedded objects such as images stand in the text as this character and are not
            // saved.
            t.remove(QChar::ObjectReplacementCharacter);
            // The space ends the last code: without it, \b before the text old would be read as
            // the word \bold, and \fs24 before 5 as \fs245.
            body += codes + QLatin1Char(' ') + escapeText(t);
        }
        // The last block gets a mark too; the reader adds no empty line for it.
        body += QStringLiteral("\\par\n");
    }
    QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        head += QStringLiteral("{\\f%1\\fnil\\fcharset134 %2;}").arg(i).arg(escapeText(fonts.at(i)));
    head += QLatin1Char('}');
    if (!colors.isEmpty()) {
        head += QStringLiteral("{\\colortbl;");
        for (const QColor& c : std::as_const(colors))
            head += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        head += QLatin1Char('}');
    }
    head += QStringLiteral("\\uc1\\pard");
    // Text and font names were escaped to ASCII, so the conversion to Latin-1 loses nothing.
    return (head + body + QLatin1Char('}')).toLatin1();
}
