/*
 * Carries out editing commands on the HTML control by running script in its page. InsertImage()
 * goes through ExecCommand(), which waits for the answer and then gives the control the keyboard
 * focus.
 */
#include "documents/TEditCommander.h"

#include "documents/TMyHtmlEdit.h"

#include <QUrl>

// True needs both a script that ran and an execCommand that reported success; without a control it
// is false. Both texts go in as quoted literals, so quotes in a value cannot end the script
// string.
bool TEditCommander::ExecCommand(const QString& name, const QString& value)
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
                                           .arg(TMyHtmlEdit::quoted(name), TMyHtmlEdit::quoted(value)),
                                       &ok);
    FocusDocument();
    return ok && r.toBool();
}

void TEditCommander::InsertImage(const QString& path)
{
    ExecCommand(QStringLiteral("insertImage"), QUrl::fromLocalFile(path).toString());
}

void TEditCommander::FocusDocument()
{
    if (edit_) edit_->setFocus();
}
