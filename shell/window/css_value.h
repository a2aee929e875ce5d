#pragma once

#include <string>

#include "shell/window/window_definition.h"

namespace zm {

// Numbers and colours the shell writes into GTK's CSS. GTK's parser reads
// only a decimal point; printf's "%f" writes the locale's separator (a comma
// in German and French), which GTK rejects with a theme parsing error and
// drops the whole rule. These are the same in every locale.

// `value` with at most four decimals and no trailing zeros: "0.5", "1", "0.502".
std::string css_number(double value);

// "rgba(14,15,22,0.502)": the colour with its alpha as a fraction of one.
std::string css_rgba(const Rgba& color);

}  // namespace zm
