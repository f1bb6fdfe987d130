/*
 * Turns the heights of stacked text lines into the y of each line's top. Both public functions
 * work out a gap, ask FirstTop where the stack begins and let Stack add up heights and gaps from
 * there.
 */
#include "color_static_layout.h"

#include <algorithm>
#include <numeric>

namespace {

double FirstTop(double top, double height, double sum, double gap, size_t count, int verticalAlign) {
    switch (static_cast<LineAlign>(verticalAlign)) {
    case LineAlign::Near: return top;
    case LineAlign::Center: return top + gap;
    // The last line ends at top + height, with count - 1 gaps between the lines. count must not be
    // 0, or the unsigned subtraction wraps; both callers return early for an empty list.
    case LineAlign::Far: return top + height - sum - static_cast<double>(count - 1) * gap;
    }
    return 0;
}

std::vector<double> Stack(const std::vector<double>& heights, double first, double gap) {
    std::vector<double> tops;
    tops.reserve(heights.size());
    double y = first;
    for (double h : heights) {
        tops.push_back(y);
        y += h + gap;
    }
    return tops;
}

}  // namespace

std::vector<double> StyledLineTops(const std::vector<double>& heights, double top, double height, int verticalAlign) {
    if (heights.empty()) return {};
    const double sum = std::accumulate(heights.begin(), heights.end(), 0.0);
    // Two lines of 10 in a height of 50 get a gap of (50 - 20) / 3 = 10; centred with top 0 they
    // start at 10 and 30.
    const double gap = std::max(0.0, (height - sum) / static_cast<double>(heights.size() + 1));
    const double first = std::max(0.0, FirstTop(top, height, sum, gap, heights.size(), verticalAlign));
    return Stack(heights, first, gap);
}

std::vector<double> WindowTextLineTops(const std::vector<double>& heights, double top, double height,
                                       int verticalAlign, int lineSpacing) {
    if (heights.empty()) return {};
    const double sum = std::accumulate(heights.begin(), heights.end(), 0.0);
    double gap = lineSpacing > 0 ? lineSpacing : (height - sum) / static_cast<double>(heights.size() + 1);
    gap = std::max(0.0, gap);
    return Stack(heights, FirstTop(top, height, sum, gap, heights.size(), verticalAlign), gap);
}
