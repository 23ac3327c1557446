#pragma once
// The global search window "墨舟－综合搜索": a keyword, the kinds of records
// to look in, and the hits in a two-column list; a double click opens a hit
// in its editor (through the openers of GlobalSearch), asking the documents
// password for a protected document first.
//
// The window exists once for the run, has a taskbar button of its own and
// is hidden, not freed, when closed; it keeps its kinds, keyword and hits.
#include "core/GlobalSearch.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class SearchResultModel;

class GlobalSearchWindow : public QWidget {
    Q_OBJECT
public:
    explicit GlobalSearchWindow(QWidget* parent = nullptr);
    ~GlobalSearchWindow() override;

    // The window of the run, or nullptr before the first showShared().
    static GlobalSearchWindow* shared();
    // Creates the window when missing, shows it and brings it to the front.
    static GlobalSearchWindow* showShared();

    void runSearch();            // 搜索 (and Enter in the keyword box)
    void openCurrentHit();       // opens the selected hit
    void allKindsCheckClicked(); // 全选: every kind box takes its state
    // Opens one hit; false when nothing was opened.
    bool openHit(const SearchHit& hit);

    // The kinds whose boxes are checked.
    SearchKinds checkedKinds() const;
    QCheckBox* kindBox(SearchKind kind) const;
    SearchResultModel* results() const { return model_; }

    QLineEdit* searchEdit;
    QPushButton* searchButton;
    QCheckBox* allKindsCheck; // 全选
    QTableView* hitList;
    // Says that the list is incomplete after a cancelled search.
    QLabel* statusLabel;

private:
    void clearResults();

    SearchResultModel* model_;
    QVector<QPair<SearchKind, QCheckBox*>> kindBoxes_;
};
