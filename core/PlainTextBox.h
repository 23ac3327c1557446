#pragma once
// Text boxes read what is pasted or dropped into them once, into a copy of
// their own that holds only what they take, before the editor inserts it.
// With the X clipboard every read asks the clipboard's owner and waits for
// its answer: meanwhile the owner may change or quit, and the data then has
// no formats at all (the editor's own insert reads past an empty format list)
// or is replaced under the reader.
#include <QPlainTextEdit>

class QMimeData;

// Fills `copy` with what a box takes of `source`: the text, and for a box
// that takes rich text also its HTML, Qt's own rich text and Markdown when
// it is offered first. False when `source` went away while it was read or
// nothing usable was in it; the box then inserts nothing.
bool CopyPastedData(const QMimeData* source, bool rich, QMimeData& copy);

// A plain-text box that pastes and takes drops through CopyPastedData: the
// text as it is, never a Markdown or HTML reading of it.
class PlainTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextBox(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
