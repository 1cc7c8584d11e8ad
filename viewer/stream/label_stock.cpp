#include "viewer/stream/label_stock.hpp"

namespace viewer {
LabelStock moved_stock(LabelStock stock, machine::SheetOffset offset)
{
    if (stock.sheet) {
        for (auto& grid : stock.sheet->grids) {
            grid.first_left += offset.across;
            grid.first_top += offset.down;
        }
    }
    return stock;
}

// Continuous diskette labels: 4 x 1-7/16 in every 1.5 in for 5.25-inch
// disks, 2.75 x 2.75 in every 3 in for 3.5-inch disks, on a backing with a
// half-inch tractor margin on each side. A page holds 9 inches of strip.
StripGeometry strip_for(LabelSize size)
{
    if (size == LabelSize::three_and_a_half) {
        return StripGeometry{2.75, 2.75, 3.0, 0.5, 0.0625, 3};
    }
    return StripGeometry{4.0, 1.4375, 1.5, 0.5, 0.0625, 6};
}

}  // namespace viewer
