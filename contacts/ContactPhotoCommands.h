#pragma once
// The photo commands that the contact editor's 照片 page and the contacts
// page's 照片 tab share: adding a picked or dropped picture as a link, a
// copy in the photo folder or stored bytes; asking before a copy replaces a
// file of the photo folder; 另存为.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class ContactPhotoCommands {
public:
    // Adds one file as a photo of the given kind (ContactPhotoKind); false
    // ends a drop of several.
    using AddPhoto = std::function<bool(const QString& path, int kind)>;

    // 添加: a picture picked in the open dialog, then its kind.
    static void addPicked(QWidget* parent, const AddPhoto& add);
    // A drop: the kind asked once, then every picture file among files.
    static void addDropped(QWidget* parent, const QStringList& files, const AddPhoto& add);
    // "添加照片": link, copy into the photo folder or store; false on Cancel.
    static bool chooseKind(QWidget* parent, int& kind);
    // A copy named name would replace the photo folder's file of that name:
    // the user is asked; false on No.
    static bool mayReplaceInPhotoFolder(QWidget* parent, const QString& name);
    // 另存为: the photo file at path copied under a name the user picks,
    // with its extension; an existing file is replaced only on Yes.
    static void saveAs(QWidget* parent, const QString& path);
};
