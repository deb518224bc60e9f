/*
 * Sends each write to its C stream, or to a text kept in memory when the standard handle leads
 * nowhere. attach_console has to come first, since it may gain the parent's console;
 * show_kept_output comes last and empties the kept text. Both streams share that text, in the
 * order written.
 */
#include "platform/windows/console_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace korvel::platform {
namespace {

std::string kept;

bool usable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void write_or_keep(std::FILE* stream, DWORD which, std::string_view bytes) {
    if (!usable(which)) {
        kept.append(bytes);
        return;
    }
    // A closed or full output loses the text quietly.
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    // exit_process ends with std::_Exit, which need not flush, so text left in the buffer could be
    // lost.
    std::fflush(stream);
}

}  // namespace

void attach_console() {
    if (!usable(STD_OUTPUT_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        static_cast<void>(std::freopen("CONOUT$", "w", stdout));
        static_cast<void>(std::freopen("CONOUT$", "w", stderr));
    }
    // Set after the reopening, which opens the streams in text mode.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool has_standard_output() { return usable(STD_OUTPUT_HANDLE); }

bool output_is_terminal() {
    return usable(STD_OUTPUT_HANDLE) && GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

void write_standard_output(std::string_view bytes) { write_or_keep(stdout, STD_OUTPUT_HANDLE, bytes); }

void write_standard_error(std::string_view bytes) { write_or_keep(stderr, STD_ERROR_HANDLE, bytes); }

void show_kept_output() {
    // The lines without the blank ones around them.
    const std::size_t first = kept.find_first_not_of("\r\n");
    if (first == std::string::npos) {
        return;
    }
    // For "\r\nabc\r\n", first is 2 and the last index wanted is 4, so the length is 4 + 1 - 2 =
    // 3.
    const std::string text = kept.substr(first, kept.find_last_not_of("\r\n") + 1 - first);
    kept.clear();
    MessageBoxA(nullptr, text.c_str(), "korvel", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace korvel::platform
