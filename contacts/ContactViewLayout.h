#pragma once
// The contacts page's keys in config.ini: [UForm] LEFTWidth, ViewHeight,
// ViewType, VIEWFIELDS (the list's columns, stored enciphered) and VIEWFW
// (their widths), [USERSET] qvname (the quick-search scope) and [TREEVIEW]
// AUTOEXPAND (the group tree's 自动展开).
#include <QString>
#include <QStringList>

struct ContactViewLayout {
    // View styles of the contact list.
    enum Style { LargeIcons = 0, SmallIcons = 1, ListStyle = 2, Report = 3 };

    int leftWidth = 180;
    int listHeight = 232;
    int style = Report;
    QStringList columns;   // userinfo column names
    QStringList widths;    // VIEWFW entries by position
    QString searchScope;   // qvname as stored
    bool autoExpand = false;

    // Reads the keys (their defaults when missing), the file once.
    static ContactViewLayout read();
    static QStringList defaultColumns();
    // The columns of a stored VIEWFIELDS value; the defaults when it
    // deciphers to nothing or to no list of column names. "lxtime" is
    // never a column.
    static QStringList columnsFromStored(const QString& stored);
    // The stored form of a column list.
    static QString storedColumns(const QStringList& columns);
    // The width of the column at position: 100 without an entry or for an
    // entry that is no number, 50 for 0 or less.
    static int widthAt(const QStringList& widths, int position);
    // The caption of a column name in the list's header.
    static QString captionOf(const QString& column);

    static void writeLeftWidth(int width);
    static void writeColumns(const QStringList& columns);
    // What the page leaves when the program closes: the list pane's height
    // (when above 15), the style and every column's width.
    static void writeClosingLayout(int listHeight, int style, const QList<int>& columnWidths);
};
