#include "viewer/stream/label_stock.hpp"

#include <array>

namespace viewer {
namespace {

constexpr double letter_width = 8.5;
constexpr double letter_height = 11.0;
constexpr double a4_width = 210.0 / 25.4;
constexpr double a4_height = 297.0 / 25.4;

constexpr double mm(double millimetres)
{
    return millimetres / 25.4;
}

// Avery 5197: 4 x 1.5 in, two across and six down on Letter.
constexpr SheetGeometry avery_5197{"Avery 5197", letter_width, letter_height, 2, 6, 4.0, 1.5, 0.1875, 1.0,
                                   4.125, 1.5, 0.0625};
// Avery L7163: 99.1 x 38.1 mm, two across and seven down on A4.
constexpr SheetGeometry avery_l7163{"Avery L7163", a4_width, a4_height, 2, 7, mm(99.1), mm(38.1), mm(4.65),
                                    mm(15.15), mm(101.6), mm(38.1), mm(2.5)};
// Avery 5196 diskette labels: 2.75 x 2.75 in, three across and three down on Letter.
constexpr SheetGeometry avery_5196{"Avery 5196", letter_width, letter_height, 3, 3, 2.75, 2.75, 0.125, 0.5,
                                   2.75, 3.0, 0.0625};
// Avery L7664 diskette labels: 70 x 71.9 mm, two across and four down on A4.
constexpr SheetGeometry avery_l7664{"Avery L7664", a4_width, a4_height, 2, 4, mm(70.0), mm(71.9), mm(17.0),
                                    mm(5.0), mm(104.5), mm(72.0), mm(2.5)};

const std::array stocks{
    LabelStock{continuous_stock_name, "the strip out of the dot-matrix printer (default)", std::nullopt,
               LabelSize::five_and_a_quarter},
    LabelStock{"letter-525", "Avery 5197 on Letter, 12 labels of 4 x 1.5 in (5.25-inch)",
               avery_5197, LabelSize::five_and_a_quarter},
    LabelStock{"a4-525", "Avery L7163 on A4, 14 labels of 99.1 x 38.1 mm (5.25-inch)", avery_l7163,
               LabelSize::five_and_a_quarter},
    LabelStock{"letter-35", "Avery 5196 on Letter, 9 labels of 2.75 x 2.75 in (3.5-inch)",
               avery_5196, LabelSize::three_and_a_half},
    LabelStock{"a4-35", "Avery L7664 on A4, 8 labels of 70 x 71.9 mm (3.5-inch)", avery_l7664,
               LabelSize::three_and_a_half},
};

}  // namespace

Frame SheetGeometry::label_frame(int index) const
{
    const int column = index % across;
    const int row = index / across;
    return Frame{first_left + column * pitch_across, first_top + row * pitch_down, label_width, label_height};
}

std::span<const LabelStock> label_stocks()
{
    return stocks;
}

const LabelStock* find_label_stock(std::string_view name)
{
    for (const auto& stock : stocks) {
        if (stock.name == name) {
            return &stock;
        }
    }
    return nullptr;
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
