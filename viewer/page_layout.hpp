// The labels of a stream put on pages of label stock. On a sheet each label
// takes the next free place, from place `start` of the first sheet on; on the
// continuous strip the text stands where the paper had moved to when it was
// printed, and the label outlines follow every label pitch from the first
// title on, so a stream that moves the paper by more or less than the pitch
// shows it creeping across the labels as it would on the printer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/label_split.hpp"
#include "viewer/label_stock.hpp"
#include "viewer/print_style.hpp"

namespace viewer {

// A run in page coordinates, inches from the page's top left corner.
struct PlacedText {
    double left = 0;     // the first character cell's left edge
    double top = 0;      // the top of the line the head printed
    double advance = 0;  // width of each character
    PrintStyle style;
    std::string text;  // UTF-8
    int length = 0;    // characters

    [[nodiscard]] double right() const { return left + length * advance; }
};

struct Page {
    double width = 0;  // inches
    double height = 0;
    double corner_radius = 0;
    std::vector<Frame> labels;       // outlines of the places for labels
    std::vector<Frame> used_labels;  // places already used before `start`
    std::vector<PlacedText> texts;
    std::optional<double> strip_width;  // continuous: the backing, with tractor holes down its edges
};

[[nodiscard]] std::vector<Page> lay_out_on_sheets(std::vector<PrintedLabel> labels, const SheetGeometry& sheet,
                                                  int first_place);
[[nodiscard]] std::vector<Page> lay_out_on_strip(std::vector<PrintedLabel> labels, const StripGeometry& strip);

// `start` counts from 1: the place on the first sheet that the first label
// goes to. The strip ignores it.
[[nodiscard]] std::vector<Page> lay_out(std::vector<PrintedLabel> labels, const LabelStock& stock, int start);

}  // namespace viewer
