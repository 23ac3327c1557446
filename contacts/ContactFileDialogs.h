#pragma once
// The file dialogs of the contact editor (portrait and photos). Tests put
// pickers of their own in place.
#include <QString>
#include <functional>

class QWidget;

struct ContactFileDialogs {
    // Open dialog for one picture file; empty on Cancel.
    using PickPicture = std::function<QString(QWidget* parent)>;
    // Save dialog offering a file name (no filter); empty on Cancel.
    using PickSave = std::function<QString(QWidget* parent, const QString& proposed)>;
    static PickPicture openPicture;
    static PickSave saveFile;
    static void reset();
};
