#pragma once
// The column mapping page of the import wizards: the file's columns with
// check boxes, the caption and name of the column each one maps to, and the
// buttons 映射, 全选 and 清空. A ticked row is imported; ticking a row that is
// not mapped asks at once for its target (ColumnMapDialog).
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QStandardItemModel;
class QTreeView;

class ColumnMapPage : public QWidget {
    Q_OBJECT
public:
    // targetHeading: the second column's heading ("墨舟中的字段").
    ColumnMapPage(const QString& targetHeading, QWidget* parent = nullptr);

    // The field mapping list ("column=caption", in the order offered).
    void setMapping(const QStringList& mapping);
    const QStringList& mapping() const { return mapping_; }
    // One unticked, unmapped row per source column; the first row selected.
    void setSources(const QStringList& sources);
    // The source columns, in order.
    QStringList sources() const;
    // Maps row to the column of the mapping list (ticked); an empty column
    // unmaps it.
    void mapRow(int row, const QString& column);
    // Ticks each row whose source equals a caption of the list (Latin
    // letters in any case), in the list's order.
    void mapByCaption();
    // Headings as a file names its columns, each with the column it maps to.
    using Headings = QVector<QPair<QString, QString>>;
    // Maps, in the order of the pairs, the first row not yet decided whose
    // source is the pair's heading (compared as words, the case of Latin
    // letters aside) to the pair's column, when the list has that column
    // and no row has it yet (or it takes many, FieldMaps::repeatable); an
    // empty column leaves the row unmapped. Each row so taken joins
    // decided, so a later call passes it over.
    void mapByHeadings(const Headings& headings, QSet<int>& decided);
    // The caption of each column of the list, as headings.
    Headings captionHeadings() const;
    // The form of a heading that mapByHeadings compares: its words, one
    // blank between them, Latin letters in lower case.
    static QString headingKey(const QString& heading);

    int rowCount() const;
    bool isTicked(int row) const;
    void setTicked(int row, bool on);
    QString targetOf(int row) const;   // the mapped column, empty when none
    QString captionOf(int row) const;  // the mapped caption
    // The target of each ticked row, empty for the others, in row order.
    QStringList tickedTargets() const;

    // Asks for the selected row's target (映射).
    void mapSelected();
    void tickAllMapped();
    void untickAll();

    QTreeView* view = nullptr;

Q_SIGNALS:
    // A row got a target (the wizard records its key columns).
    void rowMapped(int row);

private:
    int selectedRow() const;
    QStandardItemModel* model_ = nullptr;
    QStringList mapping_;
    bool filling_ = false;
};
