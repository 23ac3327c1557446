#pragma once
// The account's portrait: the picture a collector shows at its lower left.
// The chosen picture's bytes live in the account (usermsg.portrait and
// portrait_type), so the portrait follows the account; the portrait folder
// AppDir() + "res/portrait/" holds the pictures the picker offers, the
// fallback "default.bmp" and a copy of each account's portrait.
#include <QImage>
#include <QString>

class Database;

class PortraitStore {
public:
    static QString portraitDir();
    static QString defaultPortrait();
    // Creates the folder and draws default.bmp when it is missing.
    static void prepareFolder();
    // Our own fallback picture.
    static QImage drawDefaultPortrait();
    // True for an extension that may name a file: 1 to 10 letters or digits.
    static bool isPlainExtension(const QString& ext);

    // The picture to show for the open account: its stored portrait written
    // out as portraitDir() + account name + "." + type (more than 50 bytes
    // and a plain type), else the default picture.
    static QString loadAccountPortrait(Database& db, const QString& accountFile);
    // Stores the picture at path as the account's portrait. False when the
    // file cannot be read or the row cannot be written.
    static bool storePortrait(Database& db, const QString& path);
};
