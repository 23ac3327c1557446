/*
 * Wraps document.execCommand in a small script, runs it in the page through evaluate() and gives
 * the keyboard focus back to the control. execCommand() is the general path, which insertImage()
 * takes too; insertTable() has a script of its own because it must also move the caret afterwards.
 * The control is not owned here, and while it is null no script runs.
 */
#include "documents/EditCommandSender.h"

#include "documents/HtmlEditControl.h"

#include <QUrl>

bool EditCommandSender::execCommand(const QString& name, const QString& value)
{
    if (!edit_) return false;
    bool ok = false;
    // Without a caret in the page (it never had the focus) the command acts
    // at the end of the body.
    const QVariant r = edit_->evaluate(QStringLiteral("(function(){var s=window.getSelection();var b=document.body;"
                                                      "if(b&&(!s.rangeCount||!b.contains(s.anchorNode))){"
                                                      "var r=document.createRange();r.selectNodeContents(b);"
                                                      "var p=b.lastElementChild;if(p&&p.nodeName==='P')r.selectNodeContents(p);"
                                                      "r.collapse(false);s.removeAllRanges();s.addRange(r);}"
                                                      "return document.execCommand(%1,false,%2);})()")
                                           .arg(HtmlEditControl::quoted(name), HtmlEditControl::quoted(value)),
                                       &ok);
    // The focus returns to the page even when the command failed, so typing goes on there.
    focusDocument();
    // Both must hold: ok for the evaluation itself, r for the answer document.execCommand gave.
    return ok && r.toBool();
}

// The caret is placed as in execCommand() before the insertion. A new table without any cell
// leaves the caret where the engine put it, and the result is still true.
bool EditCommandSender::insertTable(const QString& html)
{
    if (!edit_) return false;
    bool ok = false;
    // The tables already there are noted first: the new one is the first
    // table found afterwards that was not among them.
    const QVariant r = edit_->evaluate(
        QStringLiteral("(function(){var s=window.getSelection();var b=document.body;if(!b)return false;"
                       "if(!s.rangeCount||!b.contains(s.anchorNode)){var r=document.createRange();r.selectNodeContents(b);"
                       "var p=b.lastElementChild;if(p&&p.nodeName==='P')r.selectNodeContents(p);"
                       "r.collapse(false);s.removeAllRanges();s.addRange(r);}"
                       "var before=Array.prototype.slice.call(document.getElementsByTagName('table'));"
                       "if(!document.execCommand('insertHTML',false,%1))return false;"
                       "var all=document.getElementsByTagName('table');"
                       "for(var i=0;i<all.length;i++){if(before.indexOf(all[i])>=0)continue;"
                       "var c=all[i].querySelector('td,th');if(!c)break;"
                       "var q=document.createRange();q.selectNodeContents(c);q.collapse(true);"
                       "s.removeAllRanges();s.addRange(q);break;}"
                       "return true;})()")
            .arg(HtmlEditControl::quoted(html)),
        &ok);
    focusDocument();
    return ok && r.toBool();
}

void EditCommandSender::insertImage(const QString& path)
{
    execCommand(QStringLiteral("insertImage"), QUrl::fromLocalFile(path).toString());
}

void EditCommandSender::focusDocument()
{
    if (edit_) edit_->setFocus();
}
