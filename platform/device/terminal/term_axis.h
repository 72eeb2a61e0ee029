// How the screen's pixels map to the picture's, one axis at a time,
// shared by the symbols and the images.
#pragma once

#include <algorithm>
#include <climits>
#include <vector>

namespace platform {

struct ScaleAxis {
  int source = 1, out = 1;
  // Per output pixel: the source pixels it takes, and for the box filter
  // their weights (overlaps in 1/out of a source pixel; they sum to source).
  std::vector<int> first, count, offset, weight;
  // Per source pixel: the first and last cell it feeds.
  std::vector<int> cell_lo, cell_hi;
  // Per cell: the source pixels it takes, [span_first, span_end).
  std::vector<int> span_first, span_end;
  // Per cell: the source pixels whose middle is in it, [own_first, own_end).
  std::vector<int> own_first, own_end;
  // Per source pixel: the cell its middle is in.
  std::vector<int> own_cell;

  // With `neighbours`, a source pixel also feeds the cells of the pixels
  // either side of it: a line's character looks just beyond its cell.
  void build(int source_size, int out_size, int cell_size, bool box, bool neighbours) {
    source = source_size, out = out_size;
    first.assign(out, 0), count.assign(out, 0), offset.assign(out, 0);
    weight.clear();
    for (int i = 0; i < out; ++i) {
      if (box && out > source)
        take_linear(i);
      else if (box)
        take_box(i);
      else if (out >= source)
        first[i] = static_cast<int>((2L * i + 1) * source / (2L * out)), count[i] = 1;
      else
        take_covered(i);
    }
    map_cells(cell_size, neighbours);
  }

 private:
  // Larger, for symbols: linear between the two nearest source pixels, so
  // that small shapes keep their weight rather than shrinking to a dot.
  void take_linear(int i) {
    const long u2 = (2L * i + 1) * source - out;  // 2 * out * the source position
    const long s0 = u2 < 0 ? -1 : u2 / (2L * out);
    const long frac = u2 - s0 * 2L * out;  // in 1/(2 out) of a pixel
    const int w1 = static_cast<int>((frac * source + out) / (2L * out));
    const int a = static_cast<int>(std::max(s0, 0L));
    const int b = static_cast<int>(std::min(s0 + 1, static_cast<long>(source - 1)));
    first[i] = a, offset[i] = static_cast<int>(weight.size());
    if (a == b) {
      count[i] = 1;
      weight.push_back(source);
    } else {
      count[i] = 2;
      weight.push_back(source - w1);
      weight.push_back(w1);
    }
  }

  // The box filter: each source pixel weighed by how much of it is under.
  void take_box(int i) {
    const long lo = static_cast<long>(i) * source, hi = lo + source;
    const int a = static_cast<int>(lo / out), b = static_cast<int>((hi + out - 1) / out);
    first[i] = a, count[i] = b - a, offset[i] = static_cast<int>(weight.size());
    for (int k = a; k < b; ++k)
      weight.push_back(static_cast<int>(std::min(hi, static_cast<long>(k + 1) * out) -
                                        std::max(lo, static_cast<long>(k) * out)));
  }

  // Smaller: each pixel stands for the source pixels it covers.
  void take_covered(int i) {
    first[i] = static_cast<int>(static_cast<long>(i) * source / out);
    count[i] = static_cast<int>(static_cast<long>(i + 1) * source / out) - first[i];
  }

  // Which source pixels each cell takes and owns, and which cells each
  // source pixel feeds.
  void map_cells(int cell_size, bool neighbours) {
    const int cells = (out + cell_size - 1) / cell_size;
    span_first.assign(cells, INT_MAX), span_end.assign(cells, 0);
    own_first.assign(cells, 0), own_end.assign(cells, 0);
    for (int k = source - 1; k >= 0; --k) {
      const int cell = static_cast<int>((2L * k + 1) * out / (2L * source)) / cell_size;
      if (own_end[cell] == 0) own_end[cell] = k + 1;
      own_first[cell] = k;
    }
    own_cell.resize(source);
    for (int k = 0; k < source; ++k)
      own_cell[k] = static_cast<int>((2L * k + 1) * out / (2L * source)) / cell_size;
    cell_lo.assign(source, INT_MAX), cell_hi.assign(source, -1);
    for (int i = 0; i < out; ++i) {
      span_first[i / cell_size] = std::min(span_first[i / cell_size], first[i]);
      span_end[i / cell_size] = std::max(span_end[i / cell_size], first[i] + count[i]);
      for (int k = first[i]; k < first[i] + count[i]; ++k) {
        cell_lo[k] = std::min(cell_lo[k], i / cell_size);
        cell_hi[k] = std::max(cell_hi[k], i / cell_size);
      }
    }
    for (int k = 0; neighbours && k < source; ++k) {
      cell_lo[k] = std::min(cell_lo[k], own_cell[std::max(k - 1, 0)]);
      cell_hi[k] = std::max(cell_hi[k], own_cell[std::min(k + 1, source - 1)]);
    }
  }
};

}  // namespace platform
