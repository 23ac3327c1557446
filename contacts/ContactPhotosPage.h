#pragma once
// The page 照片 of the contact editor: a row of thumbnails, the selected
// photo above it and a toolbar between them. New photos stay in the page
// until the editor's save; a deleted photo goes at once.
#include "contacts/ContactPhotoStore.h"

#include <QVector>
#include <QWidget>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QScrollArea;
class QStandardItemModel;
class QToolBar;

class ContactPhotosPage : public QWidget {
    Q_OBJECT
public:
    explicit ContactPhotosPage(QWidget* parent = nullptr);

    // The private folder stored photos are written to.
    void setWorkFolder(const QString& folder) { workFolder_ = folder; }
    // Reads the contact's photos when the list is empty (the page's first
    // showing after a load).
    void loadIfEmpty(qint64 contactKey);
    void clear();
    int count() const;

    // Photos not stored yet, in list order.
    QVector<ContactPhoto> newPhotos() const;
    // After the editor's save: the ids of newPhotos() in order; a copied
    // photo now shows its copy in the photo folder.
    void applySaved(const QVector<qint64>& ids, const QVector<ContactPhotoCopy>& copies);

    // Commands.
    void addPhoto();                          // 添加
    void addFiles(const QStringList& files);  // files dropped on the list
    void deletePhoto();                       // 删除
    void openPhoto();                         // 打开, double click
    void savePhotoAs();                       // 另存为...
    void previous();                          // 上一个
    void next();                              // 下一个
    void fitSize();                           // 合适大小
    void actualSize();                        // 实际大小

    QListView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }
    QLabel* picture() const { return picture_; }
    QMenu* popupMenu() const { return menu_; }
    QToolBar* toolbar() const { return toolbar_; }
    ContactPhoto photoAt(int row) const;
    int selectedRow() const;

Q_SIGNALS:
    void modified();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Adds one file as a photo of that kind; false when the user declined
    // to replace a file of that name in the photo folder.
    bool addFile(const QString& path, int kind);
    void appendPhoto(const ContactPhoto& p);
    void showSelected();
    void selectRow(int row);
    QImage imageOf(const ContactPhoto& p) const;

    QString workFolder_;
    QListView* list_;
    QStandardItemModel* model_;
    QScrollArea* area_;
    QLabel* picture_;
    QToolBar* toolbar_;
    QMenu* menu_;
    QAction* deleteAction_;
    QAction* openAction_;
    QAction* saveAsAction_;
    bool fitted_ = false;
    bool loading_ = false;
};
