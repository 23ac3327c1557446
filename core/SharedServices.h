#pragma once
// The shared-services object: one owner for what every module shares. It
// opens internal links in the editor of their kind, keeps the registries of
// open article editors and collectors, cleans up after an in-basket item was
// turned into another record, deletes contact pictures, holds the tray icon
// and ends the program in order.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QSystemTrayIcon;

class SharedServices : public QObject {
    Q_OBJECT
public:
    explicit SharedServices(QObject* parent = nullptr);
    ~SharedServices() override;
    static SharedServices* instance();

    // --- internal links
    using LinkOpener = std::function<void(qint64 id)>;
    // Registers the opener of a link kind ("task", "schedule", "contact",
    // "note", "references", "diary", "goal"); kinds without one open nothing.
    void setLinkOpener(const QString& kind, LinkOpener opener);
    bool hasLinkOpener(const QString& kind) const;
    // The kinds that have an opener, sorted.
    QStringList linkKinds() const;
    // Opens the record a link names; failures are swallowed.
    void openInternalLink(const QString& link);

    // --- registries of named windows (article editors, collectors)
    void registerEditor(const QString& name, QWidget* window);
    void unregisterEditor(const QString& name);
    QStringList openEditorList() const;
    QWidget* editorNamed(const QString& name) const;
    void registerCollector(const QString& name, QWidget* window);
    void unregisterCollector(const QString& name);
    // Live collectors, in registration order; dead names are dropped.
    QList<QWidget*> collectors();
    // Shows every collector and brings it in front. A shown collector is not
    // hidden first: a window unmapped and mapped again at once can lose its
    // stay-on-top state to the window manager, which clears it on the unmap
    // after the new map has set it.
    void reshowCollectors();

    // --- clean-up and pictures
    // Deletes an in-basket item (after it became another record, or on the
    // user's 删除): its row, its label links and its attachments, in one
    // transaction, announced as RecordKind::InBasket. False when that failed.
    static bool deleteInBasketItem(qint64 keyId);
    // Deletes every picture of a contact (false when a copied file stayed).
    bool deleteContactPictures(qint64 contactId);
    void deletePicture(qint64 pictureId);
    // The photo folder's file of a copied photo (stored name, any folder
    // part ignored) goes unless another copied photo still names a file of
    // that name. False when it stayed although unused.
    static bool removePhotoFileIfUnused(const QString& storedFileName);

    // --- tray
    QSystemTrayIcon* trayIcon() const { return tray_; }
    bool hasTray() const;

    // --- program end: closes the connection, the windows and the tray.
    void shutdown();
    static bool quitRequested();

Q_SIGNALS:
    void trayLeftClicked();
    void trayRightClicked();

private:
    QHash<QString, LinkOpener> openers_;
    QList<QPair<QString, QPointer<QWidget>>> editors_;
    QList<QPair<QString, QPointer<QWidget>>> collectors_;
    QSystemTrayIcon* tray_ = nullptr;
};
