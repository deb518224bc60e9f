// A call's column as the desktop's compiler reports it (at the opening
// parenthesis), found from where emscripten's compiler puts it (at the start
// of the called name), for the calls of the show and the services: the fatal
// report names the same place on the page as on the desktop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::compat {

struct CallColumn {
    std::uint_least32_t line;
    std::uint_least32_t start;  // the column of the called name
    std::uint_least32_t paren;  // the column of its opening parenthesis
    const char* file;           // "/show/cycle.cpp": the tail of the file's path
};

// Sorted by line, then start; generated at build time.
extern const CallColumn call_columns[];
extern const std::size_t call_column_count;

// The parenthesis's column for a call in `file` at `line`, `start`; `start`
// itself for a call the table does not know.
std::uint_least32_t paren_column(const char* file, std::uint_least32_t line, std::uint_least32_t start) noexcept;

}  // namespace korvel::compat
