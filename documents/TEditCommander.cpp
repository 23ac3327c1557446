#include "documents/TEditCommander.h"

#include "documents/TMyHtmlEdit.h"

#include <QUrl>

bool TEditCommander::ExecCommand(const QString& name, const QString& value)
{
    if (!edit_) return false;
    bool ok = false;
    const QVariant r = edit_->evaluate(QStringLiteral("document.execCommand(%1,false,%2)")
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
