#pragma once
// "添加附件": how new attachments are kept — as links, in the database, in
// the attachments folder or in a sub-folder of it.
#include <QDialog>

class QRadioButton;
class QPushButton;

class AttachmentKeepDialog : public QDialog {
    Q_OBJECT
public:
    explicit AttachmentKeepDialog(QWidget* parent = nullptr);

    // The attachment kind of the chosen button (-1, 1 or 3).
    int kind() const;
    // True for "添加到墨舟附件文件夹子目录": a sub-folder is asked next.
    bool wantsSubFolder() const;

    // Shows the dialog modally; false on Cancel.
    static bool choose(QWidget* parent, int& kind, bool& subFolder);

    QRadioButton* linkRadio;      // 添加文件（夹）链接
    QRadioButton* copyRadio;      // 添加到墨舟附件文件夹
    QRadioButton* storeRadio;     // 添加到墨舟数据库
    QRadioButton* subFolderRadio; // 添加到墨舟附件文件夹子目录
    QPushButton* btnHelp;
};
