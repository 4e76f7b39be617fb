// The screens a run draws: the title banner, the start-up message boxes and the syntax screen.
#pragma once

#include <string_view>
#include <vector>

#include "console/console.h"

namespace nodalyx {

/// One line of a message box: where it stands, its colour and its text.
struct BodyLine {
    int row;
    int column;
    int color;
    std::string_view text;
};

/// A boxed message screen: its title (beginning and ending with a space), the column its
/// title row starts at, and its body lines in order.
struct MessageBoxScreen {
    std::string_view title;
    int titleColumn;
    std::vector<BodyLine> body;
};

/// Clears the screen and draws the title banner on rows 6 to 12; leaves the cursor at row 13,
/// column 1 in light blue.
void showTitleBanner(Console& console);

/// Draws the banner, the title row on row 13 and the body lines.
void showMessageBox(Console& console, const MessageBoxScreen& screen);

/// Draws the Improper Command Line Syntax title and usage lines (the banner must already be
/// drawn), then leaves the cursor at row 19, column 24 in light cyan for the closing lines.
void showSyntaxScreen(Console& console);

/// The closing lines after the syntax screen, for an empty command line or a single parameter.
void showEmptyCommandLineLines(Console& console);
void showSingleParameterLines(Console& console);

/// The start-up message screens.
const MessageBoxScreen& configurationFileNotFoundScreen();
const MessageBoxScreen& numberOfNodesImproperlyDefinedScreen();

}  // namespace nodalyx
