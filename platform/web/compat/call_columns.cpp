/*
 * Looks up a call's line and column in the sorted table and gives its parenthesis's column, or the
 * given column when no entry matches.
 */
#include "platform/web/compat/call_columns.h"

#include <algorithm>
#include <cstring>

namespace korvel::compat {

std::uint_least32_t paren_column(const char* file, std::uint_least32_t line, std::uint_least32_t start) noexcept {
    const CallColumn* const first = call_columns;
    const CallColumn* const last = call_columns + call_column_count;
    const CallColumn* at =
        std::lower_bound(first, last, CallColumn{line, start, 0, ""}, [](const CallColumn& a, const CallColumn& b) {
            return a.line != b.line ? a.line < b.line : a.start < b.start;
        });
    const std::size_t file_size = std::strlen(file);
    // Calls in different files can share a line and column, so the path's tail decides; the size
    // check keeps the pointer inside `file`.
    for (; at != last && at->line == line && at->start == start; ++at) {
        const std::size_t tail_size = std::strlen(at->file);
        if (tail_size <= file_size && std::strcmp(file + file_size - tail_size, at->file) == 0) {
            return at->paren;
        }
    }
    return start;
}

}  // namespace korvel::compat
