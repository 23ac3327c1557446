#pragma once
// Reader and writer of config.ini and the other ini-style files.
//
// The file is code page 936 text with [Section] headers and key=value lines.
// Sections and keys match case-insensitively; a value is everything after the
// first "=" (blanks around it trimmed). Booleans are written 1/0 and any
// non-zero number reads as true.
//
// Open a fresh IniFile for every read or write pass. Writes are collected and
// applied on save() or at destruction, against the file as it is on disk at
// that moment, so two passes that overlap never lose each other's keys.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString fileName() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    bool readBool(const QString& section, const QString& key, bool def = false) const;
    double readFloat(const QString& section, const QString& key, double def = 0) const;
    QDate readDate(const QString& section, const QString& key, const QDate& def = {}) const;
    QTime readTime(const QString& section, const QString& key, const QTime& def = {}) const;
    QDateTime readDateTime(const QString& section, const QString& key, const QDateTime& def = {}) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    void writeDate(const QString& section, const QString& key, const QDate& value);
    void writeTime(const QString& section, const QString& key, const QTime& value);
    void writeDateTime(const QString& section, const QString& key, const QDateTime& value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // Writes the collected changes. False when the file cannot be written.
    bool save();
    // Saves that failed in this process so far (at destruction too): a
    // caller that wrote settings compares the count before and after to
    // tell the user.
    static int failedSaves();

    // Parses an integer the way the settings have always been read: decimal,
    // or hexadecimal after "$" or "0x". Returns def when it is no number.
    static int toInteger(const QString& text, int def);

private:
    struct Entry { QString key; QString value; QString raw; bool isComment = false; };
    struct Section { QString name; QVector<Entry> entries; };
    struct Change { enum Kind { Set, DeleteKey, EraseSection } kind; QString section, key, value; };

    void load();
    static QVector<Section> parse(const QByteArray& bytes);
    static QByteArray serialise(const QVector<Section>& sections);
    static void apply(QVector<Section>& sections, const Change& change);
    static const Section* findSection(const QVector<Section>& sections, const QString& name);
    static Section* findSection(QVector<Section>& sections, const QString& name);
    const QString* lookup(const QString& section, const QString& key) const;

    QString path_;
    QVector<Section> sections_;
    QVector<Change> pending_;
};
