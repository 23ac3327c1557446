#pragma once
// The file dialogs of the contact editor and the contacts page (portrait,
// photos, exports). Tests put
// pickers of their own in place.
#include <QString>
#include <functional>

class QWidget;

struct ContactFileDialogs {
    // Open dialog for one picture file; empty on Cancel.
    using PickPicture = std::function<QString(QWidget* parent)>;
    // Save dialog offering a file name (no filter); empty on Cancel.
    using PickSave = std::function<QString(QWidget* parent, const QString& proposed)>;
    // Save dialog of the exports with its title and filter ("文件(*.csv)";
    // empty: none); empty on Cancel.
    using PickExport = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static PickPicture openPicture;
    static PickSave saveFile;
    static PickExport saveExport;
    static void reset();
};
