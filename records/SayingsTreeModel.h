#pragma once
// The two trees of the sayings and articles view: roots "名人名言" (kind 5)
// and "推荐资料" (kind 4) with their groups and items. Titles are kept as
// stored and deciphered the first time they are shown.
#include "platform/LocalMoment.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <memory>
#include <vector>

struct SayingsRow;

struct SayingsNode {
    qint64 key = 0;          // 0 for a root
    int kind = 5;
    bool group = true;       // roots count as groups
    bool root = false;
    QString hex;             // nodetitle as stored
    mutable QString title;
    mutable bool deciphered = false;
    LocalMoment created;
    LocalMoment updated;
    SayingsNode* parent = nullptr;
    std::vector<std::unique_ptr<SayingsNode>> children;

    const QString& caption() const;
    void setCaption(const QString& text);
    int depth() const;       // 0 for a root
    bool isInside(const SayingsNode* ancestor) const;
};

class SayingsTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* kMime = "application/x-quillmarch-infonodes";
    explicit SayingsTreeModel(QObject* parent = nullptr);
    ~SayingsTreeModel() override;

    // Rebuilds both trees from their rows (each ordered by level, then type).
    void build(const std::vector<SayingsRow>& sayings, const std::vector<SayingsRow>& articles);
    // The same a step of rows at a time, apart from the trees shown;
    // take() shows what it built.
    class Build {
    public:
        Build();
        ~Build();
        Build(const Build&) = delete;
        Build& operator=(const Build&) = delete;
        // Places up to count more rows (the sayings, then the articles);
        // true once every row is placed.
        bool place(const std::vector<SayingsRow>& sayings, const std::vector<SayingsRow>& articles, int count);

    private:
        friend class SayingsTreeModel;
        std::unique_ptr<SayingsNode> sayings_, articles_;
        QHash<QPair<int, qint64>, SayingsNode*> placed_;
        size_t next_ = 0;
        bool inArticles_ = false;
    };
    void take(Build& build);
    SayingsNode* root(int kind) const;
    SayingsNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const SayingsNode* node) const;
    // findParentNode: below start, the first node at depth level - 1 whose
    // key is parentKey; none when there is none.
    static SayingsNode* findParentNode(SayingsNode* start, qint64 parentKey, int level);
    // The first node in tree order with that key and kind ("0": the root).
    SayingsNode* find(qint64 key, int kind) const;

    SayingsNode* addNode(SayingsNode* parent, std::unique_ptr<SayingsNode> node);
    void removeNode(SayingsNode* node);
    // Moves node below target: first child when target is its parent, else last.
    void moveNode(SayingsNode* node, SayingsNode* target);
    void captionChanged(SayingsNode* node);

    // Renames in place go to the view through this hook (false: refused).
    std::function<bool(SayingsNode* node, const QString& text)> onRename;
    std::function<bool(const SayingsNode* node)> canEdit;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // The image of a node: the style's drive, folder or file icon, each made
    // once per model (the style builds a new icon on every request).
    const QIcon& iconOf(const SayingsNode* node) const;

private:
    mutable QIcon icons_[3];  // root, group, item
    std::unique_ptr<SayingsNode> sayings_;
    std::unique_ptr<SayingsNode> articles_;
};
