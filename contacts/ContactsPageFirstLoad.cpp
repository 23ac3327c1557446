// The contacts page's read of a large group tree: counted first, then read
// in slices between turns of the event loop (the page's reload) under a
// busy sign, so the window paints and takes input while it reads.
#include "contacts/ContactsPage.h"

#include "contacts/ContactTreeReader.h"
#include "core/ViewBusySign.h"
#include "core/DataModule.h"
#include "platform/Database.h"

#include <QTreeView>

// About a third of a second's read on an ordinary machine.
int ContactsPage::treeRowsReadInSlices = 10000;

bool ContactsPage::treeReadTakesLong() const
{
    return Db().isOpen() && ContactTreeReader(Db()).rowCount() >= treeRowsReadInSlices;
}

void ContactsPage::readTreeInSlices()
{
    if (!treeBusySign_) {
        treeBusySign_ = new ViewBusySign(groupTree_, QStringLiteral("正在读取人脉分组..."));
        connect(this, &ContactsPage::contactsReloaded, this, &ContactsPage::endTreeBusySign);
    }
    reloadKeepingPlace();
    // Below the root, where the groups will be.
    if (reloading()) treeBusySign_->showOver(1);
}

void ContactsPage::endTreeBusySign()
{
    if (treeBusySign_) treeBusySign_->hide();
}

bool ContactsPage::showsBusySign() const { return treeBusySign_ && !treeBusySign_->isHidden(); }

bool ContactsPage::loading() const { return reloading(); }
