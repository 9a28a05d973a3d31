// The board grid: one entry per cell, indexed [row, column], each a piece object or empty.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarro {

template <class T> class Grid {
  public:
    Grid() = default;
    // A table of `height` rows by `width` columns, every entry empty; negative sizes give none.
    Grid(int32_t height, int32_t width)
        : height_(height > 0 && width > 0 ? height : 0), width_(height > 0 && width > 0 ? width : 0),
          cells_(static_cast<size_t>(height_) * static_cast<size_t>(width_)) {}

    int32_t height() const { return height_; }
    int32_t width() const { return width_; }
    // A board that was cleared (or never built) has no table at all.
    bool empty() const { return cells_.empty(); }
    bool contains(int32_t row, int32_t column) const {
        return row >= 0 && column >= 0 && row < height_ && column < width_;
    }

    // The entry of a cell inside the table; callers test `contains` first.
    T& at(int32_t row, int32_t column) { return cells_[index(row, column)]; }
    const T& at(int32_t row, int32_t column) const { return cells_[index(row, column)]; }

  private:
    size_t index(int32_t row, int32_t column) const {
        return static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column);
    }

    int32_t height_ = 0;
    int32_t width_ = 0;
    std::vector<T> cells_;
};

using CubeGrid = Grid<Handle<GameObject>>;

} // namespace quarro
