#pragma once
// The columns of a planner grid: header text, picture and background colour,
// and the left and right pixel bounds the layout gives them (neighbours share
// their boundary pixel). The grids create and size them.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TQMPlannerColumns;

class TQMPlannerColumn {
public:
    QString Header() const { return header_; }
    void SetHeader(const QString& value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    // Invalid: the planner's own colour.
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor& value);

    // Pixel bounds written by the layout.
    int Left = 0;
    int Right = 0;

private:
    friend class TQMPlannerColumns;
    void changed();

    TQMPlannerColumns* owner_ = nullptr;
    QString header_;
    int imageIndex_ = -1;
    QColor backColor_;
};

class TQMPlannerColumns {
public:
    TQMPlannerColumns() = default;
    TQMPlannerColumns(const TQMPlannerColumns&) = delete;
    TQMPlannerColumns& operator=(const TQMPlannerColumns&) = delete;

    int Count() const { return int(items_.size()); }
    TQMPlannerColumn* Items(int index) const;
    TQMPlannerColumn* operator[](int index) const { return Items(index); }
    // Adds or removes columns at the end to have count of them (no notice).
    void SetCount(int count);

    // Called after a property of a column changed (relayout and repaint).
    std::function<void()> OnChange;

private:
    friend class TQMPlannerColumn;
    void changed();

    std::vector<std::unique_ptr<TQMPlannerColumn>> items_;
};
