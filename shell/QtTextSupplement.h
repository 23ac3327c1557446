#pragma once
// Texts of Qt's own dialogs that Qt's Chinese catalogue leaves in English
// (the file dialogs' "Folder" and file kinds). Installed after Qt's
// catalogues; every other text falls through to them.
#include <QTranslator>

class QtTextSupplement : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
