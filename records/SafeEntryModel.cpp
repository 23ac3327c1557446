/*
 * Holds the safe's entry list for a table view. Cell texts are not stored but made on request by
 * textOf, where shown_ chooses between a mask and the real password, so switching it only has to
 * announce the two password columns as changed. A row number is the position in rows_, and sortBy
 * moves the rows themselves.
 */
#include "records/SafeEntryModel.h"

#include "core/ProgramSettings.h"

#include <QBrush>
#include <QLocale>

namespace {

// Ignores case for A to Z only; other characters compare by their UTF-16 value. "Bank" comes
// before "bar": b and a agree, then n (110) is less than r (114). When one text begins the other,
// the shorter comes first.
int compareSafeText(const QString& a, const QString& b)
{
    const int n = int(qMin(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return int(a.size() - b.size());
}

} // namespace

void SafeEntryModel::fill(QList<SafeListRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void SafeEntryModel::clear() { fill({}); }

void SafeEntryModel::setPasswordsShown(bool shown)
{
    shown_ = shown;
    // With no rows the last index would be row -1, which is not valid.
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0, 2), index(int(rows_.size()) - 1, 3));
}

const SafeListRow* SafeEntryModel::entryAt(int row) const
{
    // The pointer leads into rows_, so it must not be kept across a fill, a removal or a sort.
    return row >= 0 && row < rows_.size() ? &rows_.at(row) : nullptr;
}

bool SafeEntryModel::removeEntry(qint64 id)
{
    for (int r = 0; r < rows_.size(); ++r) {
        if (rows_.at(r).id != id) continue;
        beginRemoveRows({}, r, r);
        rows_.removeAt(r);
        endRemoveRows();
        return true;
    }
    return false;
}

QString SafeEntryModel::shownText(int row, int column) const { return textOf(rows_.at(row), column, shown_); }

QString SafeEntryModel::textOf(const SafeListRow& e, int column, bool shown)
{
    switch (column) {
    case 0: return e.text(SafeListRow::Title);
    case 1: return e.text(SafeListRow::User);
    case 2: return shown ? e.password() : QLatin1String(kMask);
    // An entry without a second password shows nothing there, masked or not.
    case 3: return shown ? e.secondPassword() : e.secondHex.trimmed().isEmpty() ? QString() : QLatin1String(kMask);
    case 4: return e.text(SafeListRow::Url);
    case 5: return e.text(SafeListRow::Remark);
    case 6: return e.updated.isValid() ? QLocale().toString(e.updated.value(), QLocale::ShortFormat) : QString();
    default: return {};
    }
}

void SafeEntryModel::sortBy(int column, bool descending)
{
    if (column == 2) return; // 密码 compares nothing
    Q_EMIT layoutAboutToBeChanged();
    // Each row's text is made once, then the rows are put in its order.
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(size_t(rows_.size()));
    for (qsizetype i = 0; i < rows_.size(); ++i) keyed.emplace_back(textOf(rows_.at(i), column, shown_), i);
    // Equal texts keep their order in both directions, because descending turns the comparison
    // round and not the result. With passwords masked, column 3 therefore only separates entries
    // with a second password from those without.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const int c = compareSafeText(a.first, b.first);
        return descending ? c > 0 : c < 0;
    });
    QList<SafeListRow> sorted;
    sorted.reserve(rows_.size());
    for (auto& k : keyed) {
        k.first.fill(QLatin1Char(' ')); // a shown second password is not kept
        // Moving out of rows_ is fine because each index occurs once in keyed; rows_ is replaced
        // right after.
        sorted.append(std::move(rows_[k.second]));
    }
    rows_ = std::move(sorted);
    Q_EMIT layoutChanged();
}

int SafeEntryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int SafeEntryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 7; }

QVariant SafeEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole) return shownText(index.row(), index.column());
    if (role == Qt::BackgroundRole && index.row() % 2 == 0) return QBrush(Settings().listBgColor);
    return {};
}

QVariant SafeEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const captions[] = {"主题", "用户名", "密码", "第二密码", "网址", "备注", "修改时间"};
    // The captions follow the column numbers in textOf, and their count of 7 is repeated here and
    // in columnCount; a new column changes all of them.
    return section >= 0 && section < 7 ? QString::fromUtf8(captions[section]) : QVariant();
}
