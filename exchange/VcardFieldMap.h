#pragma once
// The one mapping of a card's lines to a contact's fields, shared by the
// vCard import (files of many cards) and the vdir sync (a card a file):
// which line each field takes, how its value is read, and what an import
// says of a line of those kinds that no field takes.
//
// Each slot takes one line, and no line goes to two slots: the name (FN),
// its parts (N), the company (ORG), the web page, the job title, the
// spouse (X-SPOUSE, else RELATED;TYPE=spouse), the nickname, the home
// address (ADR;TYPE=HOME, else an ADR of no place), the business address
// (ADR;TYPE=WORK), the fax, the mobile (TEL;TYPE=CELL, else a TEL of no
// kind), the home and the work telephone, the note, the first e-mail (the
// preferred one, else the first) and the second (the next). A value is read
// by VcardCodec::decodedValue (quoted-printable and CHARSET), then its
// escapes undone as the card's version writes them.
#include "exchange/VcardCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

class VcardFieldMap {
public:
    enum Slot {
        FormattedName,
        Name,
        Company,
        WebPage,
        JobTitle,
        Spouse,
        NickName,
        HomeAddress,
        BusinessAddress,
        Fax,
        Mobile,
        HomePhone,
        WorkPhone,
        Note,
        Email1,
        Email2,
        SlotCount
    };
    // The name of a slot's lines and the head of a new line.
    static const char* lineName(Slot slot);
    static const char* newHead(Slot slot);

    // The whole value; for ADR its parts joined by blanks.
    static constexpr int kWhole = -1;
    // A field of the contact: its store property (the sync), its userinfo
    // column (the import), its slot and the part of a structured value
    // (kWhole: the whole value; ORG's units are its parts from 1 on). ORG
    // gives two fields: the organisation (单位) and its units (部门).
    struct Field {
        const char* property;
        const char* column;
        QString VcardContact::*member;
        Slot slot;
        int component;
    };
    static const QVector<Field>& fields();

    // One line of a card as the map sees it.
    struct Line {
        QByteArray name;          // upper-cased, without its group
        QList<QByteArray> params; // upper-cased
        QByteArray value;         // as written (unfolded)
        int number = 0;           // the file line it starts on
    };
    // How a card's values are read: 2.1 escapes or 3.0/4.0 ones, and
    // whether its text is UTF-8 or code page 936: a 2.1 card is UTF-8 when
    // its values that name no CHARSET, quoted-printable decoded, are UTF-8
    // throughout, a 3.0 card when one of them is (its other lines are
    // damaged), a 4.0 card always.
    struct Form {
        bool v21 = true;
        bool utf8 = true;
    };
    static Form formOf(const QList<Line>& lines);
    // Whether a line's bytes are readable in neither UTF-8 nor the code page
    // its CHARSET or the card's form gives (a value with a byte cut out of
    // it); such a value is none.
    static bool unreadable(const Line& line, const Form& form);
    // The damage of a card's lines, each named with its line: a value that
    // cannot be read ("…，" then leftOut: "未导入", "未同步此项"), a NUL byte
    // in a value (taken without it).
    static QList<VcardContact::Note> damaged(const QList<Line>& lines, const Form& form, const QString& leftOut);

    // The line each slot takes: an index of lines, -1 for none.
    using Placement = std::array<int, SlotCount>;
    static Placement place(const QList<Line>& lines);

    // A field's text of its line: decoded, unescaped, a part of a structured
    // value (an ADR's filled parts joined by blanks, ORG's units by ";"),
    // a telephone number without its "tel:" form; none for a value that
    // cannot be read.
    static QString fieldText(const Line& line, int component, const Form& form);
    // The parts of a structured value, decoded and unescaped.
    static QStringList partsOf(const Line& line, const Form& form);

    // "第二个手机号码“139…”未导入" for each line of the kinds the map holds
    // (TEL, EMAIL, ADR, NICKNAME, …) that no slot took, with its line.
    static QList<VcardContact::Note> unplaced(const QList<Line>& lines, const Placement& placement, const Form& form);

    // The parts of a changed address: old, the parts the line held
    // (post office box, extended, street, city, region, code, country),
    // text, the address the user made of their joined text. Parts still
    // found at text's start and end keep their place; what lies between
    // goes to the one part it replaced (or, word by word, to the parts it
    // replaced, else the first of them); a part the text no longer holds
    // becomes empty. A line of no parts takes the text as its street.
    static QStringList addressParts(const QStringList& old, const QString& text);
};
