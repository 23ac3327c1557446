#pragma once
// The place-name lists of the contact editor: countries, the provinces of
// China and the cities of a province, read from the program's own place
// database "res/locality.lty" (tables Country(id,name), Province(id,cid,name),
// City(id,pid,name)). The file comes with the program and is copied beside it
// on first use; it is opened read-only. Without a usable file every list is
// empty.
#include <QString>
#include <QStringList>
#include <memory>

class Database;

class PlaceNames {
public:
    PlaceNames();
    ~PlaceNames();
    PlaceNames(const PlaceNames&) = delete;
    PlaceNames& operator=(const PlaceNames&) = delete;

    bool isOpen() const;
    // Every country name in id order.
    QStringList countries() const;
    // The provinces of 中国 in id order, each trimmed.
    QStringList chinaProvinces() const;
    // The cities of the province of that name, in id order.
    QStringList cities(const QString& province) const;

    // AppDir() + "res/locality.lty".
    static QString filePath();

private:
    std::unique_ptr<Database> db_;
};
