#pragma once
// The attachment list of every editor and detail panel: a read-only list
// with the columns "文件", "类型", "添加时间", its shortcut menu (添加, 删除,
// 复制, 粘贴, 打开..., 另存为..., 查看目标), drag and drop of files, the
// clipboard as file URLs, and the keys Delete, Ctrl+C and Ctrl+V.
//
// The owner decides when the list meets the database:
//   list->load(id, kind);          when the record is shown
//   list->applyChanges(id, kind);  when the record's save is confirmed
// Until applyChanges new items live only in the list and removed stored
// items keep their rows, so closing an editor without saving costs nothing.
// A panel that stores at once calls setAutoApply(id, kind) instead.
#include "core/Attachments.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class AttachmentModel;
class QAction;
class QMenu;
class QTreeView;

class AttachmentList : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentList(QWidget* parent = nullptr);

    QTreeView* view() const { return view_; }
    AttachmentModel* model() const { return model_; }
    QMenu* popupMenu() const { return menu_; }

    // ---- The owner's side ---------------------------------------------------
    // Shows the attachments of a record (forgetting unapplied changes).
    void load(int ownerId, int ownerKind);
    // Makes the list the record's attachments: rows of removed items are
    // deleted, new items stored, opened stored files read back. An item that
    // cannot be stored is said in a message and stays in the list; false then.
    bool applyChanges(int ownerId, int ownerKind);
    // Says that the named items could not be stored (nothing when empty).
    void warnNotStored(const QStringList& fileNames);
    // Every change is applied at once for this owner (detail panels).
    void setAutoApply(int ownerId, int ownerKind);
    void clearAutoApply();
    // Empties the list, forgetting unapplied changes.
    void clear();
    bool hasUnappliedChanges() const;
    QList<Attachment> docs() const;
    int count() const;

    // Files can be dropped on the list (on by default).
    void setDropEnabled(bool on);
    bool dropEnabled() const { return dropEnabled_; }

    // ---- Commands -------------------------------------------------------------
    // Popup "添加": open dialog, storage asked once, sub-folder per file.
    void addFromMenu();
    // The editors' add buttons: like "添加", replacing items of the same name
    // after asking.
    void addAttachments();
    // Files dropped on the list: storage and sub-folder asked once.
    void addDroppedFiles(const QStringList& files);
    // Local files on the clipboard (file URLs).
    void pasteAttachments();
    void copyAttachmentToClipboard();
    void openAttachment();
    void deleteSelectedAttachment();
    void saveSelectedAs();
    void showSelectedTarget();

    // The selected row; -1 when none.
    int selectedRow() const;
    void selectRow(int row);
    // Brings the menu's items up to date for the selection.
    void updateMenu();

    // The dialogs the commands use; tests put their own in place.
    struct Dialogs {
        // AttachmentKeepDialog: kind and whether a sub-folder is asked; false on Cancel.
        std::function<bool(QWidget*, int& kind, bool& subFolder)> chooseStorage;
        // AttachmentFolderDialog: false on Cancel (an empty sub-folder is kept).
        std::function<bool(QWidget*, QString& sub)> chooseSubFolder;
        // Open dialog for several files; empty on Cancel.
        std::function<QStringList(QWidget*)> openFiles;
        // Save dialog with the proposed name; empty on Cancel.
        std::function<QString(QWidget*, const QString& proposed)> saveFile;
    };
    static Dialogs& dialogs();
    static void resetDialogs();

Q_SIGNALS:
    // An item was added at row; -1: a stored file was written out to be
    // opened (its edits are read back by the next applyChanges).
    void itemInserted(int row);
    // Anything the owner's save would store changed.
    void modified();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Source { Drop, Menu, AddButton, Paste };
    void addFiles(const QStringList& files, Source source);
    int appendDoc(const Attachment& doc);
    void removeRow(int row);
    void applyIfAuto();
    QWidget* dialogParent();

    QTreeView* view_;
    AttachmentModel* model_;
    QMenu* menu_;
    QAction* actAdd_;
    QAction* actDelete_;
    QAction* actCopy_;
    QAction* actPaste_;
    QAction* actOpen_;
    QAction* actSaveAs_;
    QAction* actTarget_;
    QList<int> removedIds_;
    bool dropEnabled_ = true;
    bool autoApply_ = false;
    int autoOwnerId_ = 0;
    int autoOwnerKind_ = 0;
};
