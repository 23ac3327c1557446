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
    bool execCommand(const QString& name, const QString& value = QString());
    void bold() { execCommand(QStringLiteral("bold")); }
    void italic() { execCommand(QStringLiteral("italic")); }
    void underline() { execCommand(QStringLiteral("underline")); }
    void justifyLeft() { execCommand(QStringLiteral("justifyLeft")); }
    void justifyCenter() { execCommand(QStringLiteral("justifyCenter")); }
    void justifyRight() { execCommand(QStringLiteral("justifyRight")); }
    void indent() { execCommand(QStringLiteral("indent")); }
    void outdent() { execCommand(QStringLiteral("outdent")); }
    void insertOrderedList() { execCommand(QStringLiteral("insertOrderedList")); }
    void insertUnOrderedList() { execCommand(QStringLiteral("insertUnorderedList")); }
    void createLink(const QString& url) { execCommand(QStringLiteral("createLink"), url); }
    // A picture file at the caret (its file address as src).
    virtual void insertImage(const QString& path);
    void insertHtml(const QString& html) { execCommand(QStringLiteral("insertHTML"), html); }
    // Mark-up holding a table at the caret; the caret then stands at the
    // start of the new table's first cell (the engine leaves it after the
    // last one). False when the document did not take it.
    bool insertTable(const QString& html);
    void backColor(const QColor& color) { execCommand(QStringLiteral("hiliteColor"), color.name()); }
    void focusDocument();

private:
    HtmlEditControl* edit_;
};
