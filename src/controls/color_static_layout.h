#pragma once
// Vertical placement of stacked text lines inside a coloured static; no widgets involved.
#include <vector>

enum class LineAlign { Near = 0, Center = 1, Far = 2 };

// Styled text lines: the gap is max(0, (H - S) / (n + 1)); the first top follows the vertical
// alignment (any other value places it at 0) and never goes above 0.
std::vector<double> StyledLineTops(const std::vector<double>& heights, double top, double height, int verticalAlign);

// Lines of the window text: the gap is lineSpacing when positive, else (H - S) / (n + 1), never
// negative; the first top follows the same rule without the clamp.
std::vector<double> WindowTextLineTops(const std::vector<double>& heights, double top, double height,
                                       int verticalAlign, int lineSpacing);
