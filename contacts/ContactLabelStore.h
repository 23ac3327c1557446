#pragma once
// Labels of contacts: names in table userplaces, linked to contacts through
// userlinkplace (keyid, placename). The editor shows a contact's labels as
// one text, each name followed by one blank; a name holding a blank, a comma
// or a double quote is written in double quotes, so it reads back as one.
#include <QString>
#include <QStringList>

class Database;

class ContactLabelStore {
public:
    explicit ContactLabelStore(Database& db) : db_(db) {}

    // The contact's labels text ("同事 \"老 同学\" ").
    QString labelsText(qint64 contactKey) const;
    // Rewrites the contact's links from a labels text: commas and runs of
    // blanks or control characters separate names, a double-quoted part is
    // one name. Names not yet in userplaces are added (*added set). A name
    // given twice is linked once.
    bool saveContactLabels(const QString& labelsText, qint64 contactKey, bool* added = nullptr);

    static QStringList splitLabels(const QString& text);
    static QString quoted(const QString& name);

private:
    Database& db_;
};
