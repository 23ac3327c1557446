#pragma once
// The resources a planner can group its columns by (people, rooms): name,
// colour and picture. An item belongs to the resource whose Name equals its
// Resource text. Changing a resource tells the owning planner, which
// rebuilds its columns.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class PlannerResources;

class PlannerResource {
public:
    QColor color() const { return color_; }
    void setColor(const QColor& value);
    QString name() const { return name_; }
    void setName(const QString& value);
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int value);
    // Name, or the collection's default name when Name is empty.
    QString displayName() const;
    int index() const;

private:
    friend class PlannerResources;
    void changed();

    PlannerResources* owner_ = nullptr;
    QColor color_;
    QString name_;
    int imageIndex_ = -1;
};

class PlannerResources {
public:
    PlannerResources() = default;
    PlannerResources(const PlannerResources&) = delete;
    PlannerResources& operator=(const PlannerResources&) = delete;

    int count() const { return int(items_.size()); }
    PlannerResource* items(int index) const;
    PlannerResource* add();
    void remove(int index);
    void clear();
    // Copies names, colours and pictures of other.
    void assign(const PlannerResources& other);
    // The position of the resource with this exact name; -1 when none.
    int indexOfName(const QString& name) const;

    // Called after any change (the planner rebuilds its columns).
    std::function<void()> changeHook;

private:
    friend class PlannerResource;
    void changed();

    std::vector<std::unique_ptr<PlannerResource>> items_;
};
