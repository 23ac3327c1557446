#pragma once
// The columns of a planner grid: header text, picture and background colour,
// and the left and right pixel bounds the layout gives them (neighbours share
// their boundary pixel). The grids create and size them.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class PlannerColumns;

class PlannerColumn {
public:
    QString header() const { return header_; }
    void setHeader(const QString& value);
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int value);
    // Invalid: the planner's own colour.
    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& value);

    // Pixel bounds written by the layout.
    int left = 0;
    int right = 0;

private:
    friend class PlannerColumns;
    void changed();

    PlannerColumns* owner_ = nullptr;
    QString header_;
    int imageIndex_ = -1;
    QColor backColor_;
};

class PlannerColumns {
public:
    PlannerColumns() = default;
    PlannerColumns(const PlannerColumns&) = delete;
    PlannerColumns& operator=(const PlannerColumns&) = delete;

    int size() const { return int(items_.size()); }
    PlannerColumn* items(int index) const;
    PlannerColumn* operator[](int index) const { return items(index); }
    // Adds or removes columns at the end to have count of them (no notice).
    void setCount(int count);

    // Called after a property of a column changed (relayout and repaint).
    std::function<void()> changeHook;

private:
    friend class PlannerColumn;
    void changed();

    std::vector<std::unique_ptr<PlannerColumn>> items_;
};
