#pragma once
// The calendar types of the account (table daystyle): a name (stored
// enciphered), a colour (stored as a colour text), an icon file in
// AppDir/res/style/ with a copy of its bytes, and the display order
// (indexnum 1 .. n). Schedule items and tasks hold a type's id.
//
// No widgets here. Every change is announced as RecordKind::CalendarType
// after its commit.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

class Database;

struct CalendarTypeRow {
    int id = 0;
    QString name;       // deciphered myname
    QColor color;       // from mycolor (white when it is no colour)
    QString iconFile;   // myimg: a file name in the style folder
    bool builtIn = false;  // systemdef
    bool shown = false;    // selected
    int indexnum = 0;
};

class CalendarTypeStore {
public:
    explicit CalendarTypeStore(Database& db);

    // AppDir() + "res/style/" and the icon of a type without a picture.
    static QString styleFolder();
    static QString defaultIconName();  // "默认日历.ico"
    // The icon file a type shows: its own when it exists in the style
    // folder, else the default icon.
    static QString iconPathOf(const QString& iconFile);
    // The path a stored icon name stands for inside the style folder; empty
    // for a name that is no bare file name.
    static QString ownIconPath(const QString& iconFile);

    // The types in display order (indexnum, then id). With renumber the
    // stored indexnum becomes each type's place 1, 2, 3, ... (one
    // transaction; announced only when something changed).
    QList<CalendarTypeRow> load(bool renumber = false);
    std::optional<CalendarTypeRow> find(int id);

    // Deletes a type that is not built in. Items and tasks of that type keep
    // its id.
    bool remove(int id);
    // Writes the display places of two types (a move up or down).
    bool setPlaces(int firstId, int firstPlace, int secondId, int secondPlace);

    // ---- The style editor's save ---------------------------------------
    enum class NameCheck { Ok, Empty, Taken };
    // A trimmed name is free when no other type (id other than exceptId;
    // 0 for a new type) has it. Checked in the table itself.
    NameCheck checkName(const QString& name, int exceptId);
    // The icon file name a picture copied for a type gets: the typed name
    // with path characters replaced and the lower-case extension of the
    // picture, never the default icon's name nor the file of another type
    // (a number is added until it is free).
    QString iconNameFor(const QString& name, const QString& suffix, int exceptId);

    struct Style {
        int id = 0;            // 0: a new type
        QString name;          // as typed; stored trimmed
        QColor color;
        QString iconFile;      // file name in the style folder
        QByteArray iconBytes;  // img
    };
    // Inserts (id max + 1, indexnum max + 1) or updates the type; its id, 0
    // on failure (error set).
    int save(const Style& style, QString* error = nullptr);

private:
    Database& db_;
};
