#pragma once
// The template store: pages new references and diary entries can start
// from, as files below the data folder.
//   res/template/模板/             ungrouped templates (name.htm / name.html)
//   res/template/模板/<group>/     a group and its templates
//   res/template/模板/<t>_files/   the pictures of template t (never listed)
//   res/template/模板缩略图/...     the thumbnails, mirroring the templates
// A name beginning with "." is hidden. Entries are taken in code page 936
// byte order. Every name the user types is checked, and every path an
// operation touches lies inside the store's roots.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

struct TemplateEntry {
    QString caption;
    bool group = false;
    QList<TemplateEntry> children; // a group's groups and templates
};

class TemplateStore {
public:
    // The store of the data folder; its seed templates are copied out of
    // the program when the template root does not exist yet.
    TemplateStore();

    QString root() const { return root_; }
    QString thumbnailRoot() const { return thumbRoot_; }

    // The page a new template starts from, and the one the manager's
    // editing control holds when it is built.
    static QString blankPage();
    static QString initialPage();

    // A name for a template or group: not blank, not beginning with ".",
    // none of \ / : * ? " < > | and no control character.
    static bool validName(const QString& name);
    // Groups before templates; equal kinds by their captions' code page 936
    // bytes.
    static bool lessThan(bool groupA, const QString& a, bool groupB, const QString& b);

    // The groups and templates below a group path (empty: the root),
    // nested groups filled, each level sorted. A template stored as both
    // .htm and .html is listed twice.
    QList<TemplateEntry> list(const QStringList& groupPath = {}) const;

    // root + the group path + "/"; empty when a name of the path is not valid.
    QString templateFolder(const QStringList& groupPath) const;
    QString thumbnailFolder(const QStringList& groupPath) const;
    // The file the manager opens for a template: ".html" when that exists,
    // else ".htm" (existing or not); empty for an invalid name.
    QString templateFile(const QStringList& groupPath, const QString& name) const;
    // The first existing thumbnail of ".jpg", ".jpeg", ".bmp"; empty for none.
    QString thumbnail(const QStringList& groupPath, const QString& name) const;
    // A template of that name (".htm" or ".html") exists in the group.
    bool nameTaken(const QStringList& groupPath, const QString& name) const;
    // Its files (".htm" and ".html" in any letter case).
    QStringList filesNamed(const QStringList& groupPath, const QString& name) const;

    enum class Result { Done, Unchanged, Exists, Invalid };
    // A new group directly under the root: "新建文件夹", else "新建文件夹1",
    // "新建文件夹2", ...; the name, empty when none could be made.
    QString newGroup();
    // A template in the root or in a group under it: its file takes the new
    // name with its extension, its ".jpg"/".bmp" thumbnail follows.
    Result renameTemplate(const QStringList& groupPath, const QString& oldName, const QString& newName);
    // A group under the root, and its thumbnail folder.
    Result renameGroup(const QString& oldName, const QString& newName);
    // The template's ".htm" and ".html" and its ".bmp"/".jpg" thumbnails.
    bool deleteTemplate(const QStringList& groupPath, const QString& name);
    // The group's folder with everything in it; its thumbnails stay.
    bool deleteGroup(const QString& name);
    // Moves a template from its group (empty: the root) into targetGroup
    // (empty: the root), with its "_files" folder and its thumbnail.
    // Unchanged when it is there already; Exists when the target holds a
    // file of that name.
    Result moveTemplate(const QString& fromGroup, const QString& name, const QString& targetGroup);
    // Copies a picture as the template's thumbnail (name + its extension).
    bool copyThumbnail(const QStringList& groupPath, const QString& name, const QString& picture);

    // ---- What the wizard shows ----------------------------------------
    // The groups directly under the root, in order.
    QStringList groupNames() const;
    // The template files of a group (empty: the root), in order.
    QStringList templateFileNames(const QString& group) const;
    // A wizard item's thumbnail (".jpg", else ".bmp") and page (".htm",
    // else ".html"); empty when there is none.
    QString wizardThumbnail(const QString& group, const QString& caption) const;
    QString wizardFile(const QString& group, const QString& caption) const;

    // ---- The default templates of 新资料 and 新日记 --------------------
    // "group\name.htm" (or "name.htm") of a template, as config.ini keeps it.
    static QString settingName(const QStringList& groupPath, const QString& name);
    // The file a stored setting names, inside the root; empty when the
    // setting names nothing valid.
    QString settingFile(const QString& setting) const;

    // A picture of w x h fitted into a box of W x H: kept and centred when
    // it fits, otherwise shrunk to fill one side and centred on the other;
    // a null rectangle for an empty picture.
    static QRect fitPictureRect(int w, int h, int W, int H);

    // path lies strictly inside one of the roots.
    bool inside(const QString& path) const;

private:
    void seed();
    QList<TemplateEntry> listFolder(const QString& folder) const;

    QString root_;
    QString thumbRoot_;
};
