#pragma once
// Named editing commands sent to the document of an HTML editing control
// (document.execCommand in the application's world); after each the
// keyboard focus goes back into the document.
#include <QColor>
#include <QString>

class HtmlEditControl;

class EditCommandSender {
public:
    explicit EditCommandSender(HtmlEditControl* edit) : edit_(edit) {}
    virtual ~EditCommandSender() = default;

    // execCommand(name, false, value); false when the document did not run it.
    bool ExecCommand(const QString& name, const QString& value = QString());
    void Bold() { ExecCommand(QStringLiteral("bold")); }
    void Italic() { ExecCommand(QStringLiteral("italic")); }
    void Underline() { ExecCommand(QStringLiteral("underline")); }
    void JustifyLeft() { ExecCommand(QStringLiteral("justifyLeft")); }
    void JustifyCenter() { ExecCommand(QStringLiteral("justifyCenter")); }
    void JustifyRight() { ExecCommand(QStringLiteral("justifyRight")); }
    void Indent() { ExecCommand(QStringLiteral("indent")); }
    void Outdent() { ExecCommand(QStringLiteral("outdent")); }
    void InsertOrderedList() { ExecCommand(QStringLiteral("insertOrderedList")); }
    void InsertUnOrderedList() { ExecCommand(QStringLiteral("insertUnorderedList")); }
    void CreateLink(const QString& url) { ExecCommand(QStringLiteral("createLink"), url); }
    // A picture file at the caret (its file address as src).
    virtual void InsertImage(const QString& path);
    void InsertHtml(const QString& html) { ExecCommand(QStringLiteral("insertHTML"), html); }
    // Mark-up holding a table at the caret; the caret then stands at the
    // start of the new table's first cell (the engine leaves it after the
    // last one). False when the document did not take it.
    bool InsertTable(const QString& html);
    void BackColor(const QColor& color) { ExecCommand(QStringLiteral("hiliteColor"), color.name()); }
    void FocusDocument();

private:
    HtmlEditControl* edit_;
};
