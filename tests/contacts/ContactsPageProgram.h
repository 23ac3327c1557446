#pragma once
// The real main window with the contacts page shown, as the contacts page
// tests start it, and a click on a node of its group tree.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "contacts/ContactTreeModel.h"
#include "contacts/Contacts.h"
#include "contacts/Tfuserfrm.h"
#include "core/TForm1.h"
#include "core/ModuleRegistry.h"
#include "shell/Tfrmmain.h"
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

class ContactsPageProgram {
protected:
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<TForm1> services_;
    std::unique_ptr<Tfrmmain> main_;
    std::unique_ptr<TestAccount> account_;

    Tfuserfrm* page() const { return qobject_cast<Tfuserfrm*>(main_->view(ViewKind::Contact)); }

    // The services, the contact editor, the main window and the account;
    // the window is not shown yet.
    void makeProgram(const QString& accountName, const QSize& size = QSize(1000, 760))
    {
        services_ = std::make_unique<TForm1>();
        InstallModules();
        main_ = std::make_unique<Tfrmmain>();
        account_ = std::make_unique<TestAccount>(accountName);
        main_->resize(size);
    }
    // The window shown and the navigation bar's 人脉 clicked.
    bool showPage()
    {
        main_->show();
        main_->FindNavButton(QStringLiteral("toolbar06"))->click();
        return QTest::qWaitForWindowExposed(main_.get()) && page();
    }
    bool startProgram(const QString& accountName, const QSize& size = QSize(1000, 760))
    {
        makeProgram(accountName, size);
        return showPage();
    }
    void clickTree(qint64 keyid)
    {
        page()->LoadGroupTree();
        page()->tree()->expandAll();
        const QModelIndex i = page()->treeModel()->indexOfKey(keyid);
        page()->tree()->scrollTo(i);
        QTest::mouseClick(page()->tree()->viewport(), Qt::LeftButton, {}, page()->tree()->visualRect(i).center());
    }
};
