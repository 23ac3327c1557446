#pragma once
// The real program with the article editor, as the editor command tests
// start it: 操作 › 新建文章 opens editors; helpers read and select in the
// page, click toolbar commands and answer the next file dialog.
#include "documents/BlankNewDocuments.h"
#include "gtd/GtdPageProgram.h"
#include "support/WhenShown.h"

#include "core/Bundle.h"
#include "core/GlobalSearch.h"
#include "core/LabelStore.h"
#include "core/DataModule.h"
#include "documents/DocumentStore.h"
#include "documents/DocListModel.h"
#include "documents/Documents.h"
#include "documents/EditorMarkup.h"
#include "documents/HtmlCommandSet.h"
#include "documents/EditCommandSender.h"
#include "documents/DocumentLabelDialog.h"
#include "documents/InsertTableDialog.h"
#include "documents/HtmlEditControl.h"
#include "documents/DocumentsPage.h"
#include "documents/EmoticonPicker.h"
#include "documents/DateTextDialog.h"
#include "documents/ArticleEditor.h"
#include "documents/InsertLinkDialog.h"
#include "platform/AppDir.h"
#include "platform/DocConverter.h"
#include "platform/Gbk.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>

// The web views share the application's GL contexts: set before the
// application object is made.
inline const bool kShareGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString picture(const QString& path, const QColor& colour, int width)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(width, 12, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path);
    return path;
}

// Input sent through QTest reaches the page through its renderer, while
// script (evaluate) goes by another channel: a click or key may reach the
// page after a script sent later. pageSaw() counts the events of a kind
// (mouseup, keyup) the page has seen so far; sendToPage() sends input and
// waits until the page has seen it, so what follows acts on its result.
inline int pageSaw(HtmlEditControl* w, const QString& type)
{
    return w->evaluate(QStringLiteral("(function(t){var q=window.__qmSeen;if(!q){q=window.__qmSeen={};"
                                      "['mouseup','keyup'].forEach(function(k){window.addEventListener(k,function(){"
                                      "q[k]=(q[k]||0)+1;},true);});}return q[t]||0;})(%1)")
                           .arg(HtmlEditControl::quoted(type)))
        .toInt();
}
inline bool sendToPage(HtmlEditControl* w, const QString& type, const std::function<void()>& send)
{
    const int before = pageSaw(w, type);
    send();
    return QTest::qWaitFor([&] { return pageSaw(w, type) > before; }, 15000);
}

class EditorProgram : public GtdPageProgram {
protected:
    QTemporaryDir outside_;
    std::unique_ptr<WhenShown<QFileDialog>> fileAnswer_;

    ArticleEditor* newFromMenu()
    {
        const int before = ArticleEditor::openEditors().size();
        QAction* a = menuAction(main_->operationMenu(), QStringLiteral("新建文章"));
        if (!a || !a->isVisible()) return nullptr;
        a->trigger();
        const QList<ArticleEditor*> open = ArticleEditor::openEditors();
        if (open.size() != before + 1) return nullptr;
        ArticleEditor* e = open.last();
        if (!e->htmlEdit->waitLoaded()) return nullptr;
        e->setModified(false);
        return e;
    }
    static QVariant js(ArticleEditor* e, const QString& script) { return e->htmlEdit->evaluate(script); }
    static QString body(ArticleEditor* e) { return js(e, QStringLiteral("document.body.innerHTML")).toString(); }
    static void write(ArticleEditor* e, const QString& text)
    {
        e->htmlEdit->commander->execCommand(QStringLiteral("insertText"), text);
    }
    // Selects the text of the body's first element, or the contents of the
    // node a script expression gives.
    static void select(ArticleEditor* e, const QString& node = QStringLiteral("document.body"))
    {
        js(e, QStringLiteral("(function(){var n=%1;var r=document.createRange();r.selectNodeContents(n);"
                             "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                  .arg(node));
    }
    static void caretIn(ArticleEditor* e, const QString& node)
    {
        js(e, QStringLiteral("(function(){var n=%1;var r=document.createRange();r.selectNodeContents(n);r.collapse(true);"
                             "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()")
                  .arg(node));
    }
    // Whether the caret (the selection's start) lies inside the node.
    static bool caretInside(ArticleEditor* e, const QString& node)
    {
        return js(e, QStringLiteral("(function(){var n=%1;var s=getSelection();return !!n&&s.rangeCount>0&&"
                                    "n.contains(s.getRangeAt(0).startContainer);})()")
                         .arg(node))
            .toBool();
    }
    // Clicks a toolbar command as the user does.
    static void click(QToolBar* bar, QAction* a)
    {
        QVERIFY(a && a->isVisible());
        QWidget* w = bar->widgetForAction(a);
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // The next file dialog picks path.
    void answerFile(const QString& path)
    {
        fileAnswer_ = std::make_unique<WhenShown<QFileDialog>>([path](QFileDialog* d) {
            d->selectFile(path);
            // While the dialog's folder model is still reading the folder the
            // choice may not take (nothing, or the folder itself, is then
            // selected, and accepting a folder only opens it). The dialog is
            // in the file's folder by now: the file's name is then typed
            // into the name box, as a user would (the name alone, since the
            // box reads quotes in a typed path as a list of names).
            if (d->selectedFiles() != QStringList{path})
                if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(path).fileName());
            static_cast<QDialog*>(d)->accept();
        });
    }
    static QAction* item(QMenu* menu, const QString& objectName)
    {
        for (QAction* a : menu->actions())
            if (a->objectName() == objectName) return a;
        return nullptr;
    }

    void startEditorProgram()
    {
        startProgram(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QStringLiteral("docs"), QSize(1000, 700),
                     [] { InstallModules(); });
        newDocumentsStartBlank();
        IniFile ini(ConfigIniPath());
        ini.writeBool(QStringLiteral("DForm"), QStringLiteral("ShowHintDlg"), true);
        main_->show();
    }
    void stopEditorProgram()
    {
        fileAnswer_.reset();
        if (EmoticonPicker* f = EmoticonPicker::existing()) delete f;
        for (ArticleEditor* e : ArticleEditor::openEditors()) {
            e->discardWork();
            delete e;
        }
        DocConverter::setFakeForTests({});
        Shell::setHandler({});
        stopProgram();
    }

};
