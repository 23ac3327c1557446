#pragma once
// The page 人脉圈 of the contact editor: the contacts this contact is related
// to, kept as the circle text of its row when the editor saves. A member
// opens in a nested editor; 新建人脉 adds a contact made in one.
#include "contacts/ContactCircle.h"

#include <QVector>
#include <QWidget>
#include <functional>

class QListView;
class QPushButton;
class QStandardItemModel;

class ContactCirclePage : public QWidget {
    Q_OBJECT
public:
    explicit ContactCirclePage(QWidget* parent = nullptr);

    void setMembers(const QVector<ContactCircleMember>& members);
    QVector<ContactCircleMember> members() const;
    void clear();

    // The key of the contact whose circle this is (-1 while not stored): it
    // never enters its own circle.
    std::function<qint64()> ownKey;

    // Commands.
    void chooseMembers();       // 选择人脉: the contact picker
    void removeMember();        // 移除 (the editor is not marked modified)
    void openMember();          // double click: a nested editor
    void newMember();           // 新建人脉: a nested editor for a new contact

    QListView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }

Q_SIGNALS:
    // The circle changed through a nested editor.
    void modified();

private:
    void appendMember(const ContactCircleMember& m);

    QListView* list_;
    QStandardItemModel* model_;
    QPushButton* removeButton_;
    QPushButton* newButton_;
    QPushButton* chooseButton_;
};
