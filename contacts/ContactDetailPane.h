#pragma once
// The detail pane below the contact list: the contact in focus on six tabs,
// 常用信息 (its filled-in fields, two to a row), 联系记录, 日程任务, 人脉圈,
// 照片 and 附件, each but the first with its count in the caption.
#include "core/ChangeNotices.h"

#include <QString>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "contacts/ContactCircle.h"
#include "platform/Report.h"

#include <QVector>

class AttachmentList;
class QListWidgetItem;
class ContactLinksPage;
class ContactRecordsPage;
class QListView;
class QListWidget;
class QMenu;
class QStandardItemModel;
class QTableWidget;

class ContactDetailPane : public QTabWidget {
    Q_OBJECT
public:
    enum Page { General, Records, Links, Circle, Photos, Files };
    // A circle member's picture: 0 male, 1 female, 2 not known.
    static constexpr int CircleImageRole = Qt::UserRole + 2;

    explicit ContactDetailPane(QWidget* parent = nullptr);
    ~ContactDetailPane() override;

    // Shows the contact of that key; an empty text, "-1", a text that is no
    // number or a contact that is gone show no contact and no counts.
    void showContactDetail(const QString& keyid);
    // The key of the contact shown; empty when none.
    const QString& currentContactId() const { return currentContactId_; }

    // Ctrl+C and 复制此项内容: the selected cells on the clipboard.
    void copyGridSelection();
    QString gridSelectionText() const;
    // Double click and 编辑此人脉: the contact's editor (a new contact's
    // when none is shown).
    void editContact();
    // The photo popup: 添加, 删除, 打开 (also a double click), 另存为...; files
    // dropped on the list are added as photos.
    void addPhoto();
    void addPhotoFiles(const QStringList& files);
    void deletePhoto();
    void openPhoto();
    void savePhotoAs();
    // Adds one photo's thumbnail (a file that is gone adds nothing; stored
    // bytes are drawn from memory).
    bool addPhotoThumbnail(const QString& path, qint64 photoId, int kind, const QByteArray& bytes = {});

    // The circle popup: 选择人脉 (the contact picker), 移除.
    void chooseCircle();
    void removeCircleMember();

    QTableWidget* grid() const { return detailGrid_; }
    ContactRecordsPage* recordsPage() const { return records_; }
    ContactLinksPage* linksPage() const { return links_; }
    QListView* circleList() const { return circleList_; }
    QListWidget* photoList() const { return userpiclistview; }
    AttachmentList* attachmentList() const { return fileListView; }
    QMenu* gridPopup() const { return detailMenu_; }
    QMenu* photoPopup() const { return photoMenu_; }
    QMenu* circlePopup() const { return circleMenu_; }

    // 打印预览 of the records and links popups and of the grid popup.
    Report recordsReport() const;
    Report detailsReport() const;
    void previewRecords();
    void previewDetails();

Q_SIGNALS:
    // The circle popup's 打开: the contact list's open command.
    void openListContactRequested();
    // The grid popup's 导出此人脉 for the contact shown.
    void exportContactRequested(const QString& keyid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid();
    void buildCircle();
    void buildPhotos();
    void fitGridColumns();
    void writeCaptions();
    void currentPageChanged(int index);
    void loadPhotos();
    void onRecordChanged(RecordKind kind, qint64 id, ChangeKind change);
    void openCircleMember();
    void addCircleMember(const ContactCircleMember& m);
    QVector<ContactCircleMember> circleMembers() const;
    // Stores the circle shown; on failure says so and shows the stored one.
    void storeCircle();
    bool addPhotoFile(const QString& path, int kind);
    // The file of a photo to open or copy: a stored photo's bytes written to
    // a private copy of its own.
    QString photoFile(const QListWidgetItem* item);
    void fitAttachmentColumns();

    QString currentContactId_;
    int photoCount_ = 0;
    bool photosLoaded_ = false;
    bool countsShown_ = false;
    bool linksReloadQueued_ = false;
    bool ownCircleChange_ = false;
    std::unique_ptr<QTemporaryDir> photoFolder_;

    QTableWidget* detailGrid_ = nullptr;
    QMenu* detailMenu_ = nullptr;
    QAction* editAction_ = nullptr;
    ContactRecordsPage* records_ = nullptr;
    ContactLinksPage* links_ = nullptr;
    QListView* circleList_ = nullptr;
    QStandardItemModel* circleModel_ = nullptr;
    QListWidget* userpiclistview = nullptr;
    QMenu* photoMenu_ = nullptr;
    QMenu* circleMenu_ = nullptr;
    AttachmentList* fileListView = nullptr;
};
