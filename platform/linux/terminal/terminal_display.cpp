#include "platform/linux/terminal/terminal_display.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/changes/picture_changes.h"
#include "platform/frames/monotonic_clock.h"
#include "platform/linux/command_line.h"
#include "platform/linux/library_chatter.h"
#include "platform/linux/output_writes.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal/kitty_image.h"
#include "platform/linux/terminal/sixel_image.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminal_choice.h"
#include "platform/linux/terminal/terminal_geometry.h"
#include "platform/linux/terminal/terminal_input.h"

namespace korvel::platform {
namespace {

// At the end, answers still due are waited for this long at most, so that
// none reaches the shell; after a termination signal the last bytes get
// this long to find room in a terminal that has stopped reading.
constexpr int most_closing_ms = 500;
constexpr int most_closing_after_signal_ms = 200;
// From a signal handler, the screen's way back waits this long for room.
constexpr int at_once_ms = 20;
// Frames sent whose round-trip answer has not come back: with this many,
// further changes wait and are sent together once the terminal catches up.
constexpr int most_frames_in_flight = 2;
// The rate a frame's bytes are paced to, so that a link of 1 Mbit/s keeps
// up: after a frame, the next waits as long as this rate takes to carry it,
// but never longer than the picture may fall behind the show.
constexpr std::int64_t paced_bytes_per_second = 96000;
constexpr std::int64_t longest_pause_ms = 100;
// Beyond this many changed runs in a frame, one rect around them all.
constexpr std::size_t most_rects = 48;
// Sixel images are joined when their bounding rect adds at most this many
// cells of pixels: an image's header and palette cost about as much.
constexpr int joining_cells = 3;

// The graphics protocol's query (image query_image); then a 1 x 1 image
// sent quietly (edit_test_image), an edit of it that is answered, and its
// removal: a terminal that answers the query but ignores edits would show
// only the first picture.
constexpr std::string_view kitty_queries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b_Ga=t,i=32,s=1,v=1,f=24,t=d,q=2;AAAA\x1b\\"
    "\x1b_Ga=f,i=32,r=1,x=0,y=0,s=1,v=1,f=24;AAAA\x1b\\"
    "\x1b_Ga=d,d=I,i=32,q=2\x1b\\";
constexpr std::string_view queries =
    "\x1b[14t"    // the text area in pixels
    "\x1b[16t"    // a cell in pixels
    "\x1b[?2;1S"  // the largest sixel image
    "\x1b[c";     // device attributes, answered last
constexpr std::string_view round_trip_token = "\x1b[c";
constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view leave_screen = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

// A line of the report, kept to be written again over a picture sent anew.
struct TextLine {
    int row;  // 1-based, on the picture's text grid
    int column;
    std::string text;
};

struct TerminalDisplay {
    bool open = false;
    bool lost = false;
    // Stops from outside whose screen has been taken again: while fewer
    // than `suspensions`, the screen is the shell's (stopped, or continued
    // in the background) and nothing is written or read.
    std::sig_atomic_t resumed = 0;
    Graphics graphics = Graphics::sixel;
    TerminalFindings findings;
    const std::uint8_t* pixels = nullptr;
    const Rgb6* palette = nullptr;
    PictureChanges changes;
    TerminalCells cells;
    TerminalPlacement place;
    int piece_width = 0;  // the largest sixel image sent
    int piece_height = 0;
    std::vector<ChangeRect> pieces;
    int answers_before = 0;  // device attributes answers before the first frame
    int tokens_sent = 0;
    std::int64_t next_frame_ms = 0;  // no frame goes out before this
    std::string out;
    std::string after;  // standard output for after the picture
    std::vector<TextLine> text;
    bool text_again = false;  // the picture is sent whole: the text goes over it again
};

TerminalDisplay display;
volatile std::sig_atomic_t suspensions = 0;  // stops from outside so far

// Writes all of `bytes`, unless a stop from outside has meanwhile given the
// screen back (the rest would land outside its escape) or the run is
// ending. False when the terminal cannot be written to.
bool write_all(std::string_view bytes) {
    WriteBounds bounds;
    bounds.watched = &suspensions;
    bounds.watched_value = suspensions;
    return write_bounded(STDOUT_FILENO, bytes, bounds) != WriteEnd::failed;
}

void send_out() {
    if (!display.lost && !display.out.empty() && !write_all(display.out)) {
        display.lost = true;
    }
    display.out.clear();
}

// The last bytes on the way out: written within `deadline_ms`, else the
// terminal counts as lost (it takes nothing, and answers will not come).
void send_out_before(std::int64_t deadline_ms) {
    WriteBounds bounds;
    bounds.until_ending = false;
    bounds.deadline_ms = deadline_ms;
    if (!display.lost && !display.out.empty() && write_bounded(STDOUT_FILENO, display.out, bounds) != WriteEnd::all) {
        display.lost = true;
    }
    display.out.clear();
}

// Reads the terminal's answers (and keeps typed bytes) without waiting.
void take_answers(int wait_ms) {
    if (!gather_terminal_input(wait_ms)) {
        display.lost = true;
    }
}

int frames_in_flight() {
    const int answered = terminal_answers().device_attributes - display.answers_before;
    return display.tokens_sent > answered ? display.tokens_sent - answered : 0;
}

// The terminal's size in cells and cell pixels: from its answers, else from
// the system's idea of the window.
TerminalCells measure_cells() {
    TerminalCells cells;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return cells;
    }
    cells.columns = size.ws_col;
    cells.rows = size.ws_row;
    const TerminalAnswers& answers = terminal_answers();
    if (answers.cell_width > 0 && answers.cell_height > 0) {
        cells.cell_width = answers.cell_width;
        cells.cell_height = answers.cell_height;
        return cells;
    }
    const int area_width = answers.area_width > 0 ? answers.area_width : size.ws_xpixel;
    const int area_height = answers.area_height > 0 ? answers.area_height : size.ws_ypixel;
    if (cells.columns > 0 && cells.rows > 0) {
        cells.cell_width = area_width / cells.columns;
        cells.cell_height = area_height / cells.rows;
    }
    return cells;
}

void move_cursor(int row, int column) {
    display.out += "\x1b[";
    display.out += std::to_string(row + 1);
    display.out += ';';
    display.out += std::to_string(column + 1);
    display.out += 'H';
}

void remove_images() {
    if (display.graphics == Graphics::kitty) {
        display.out += kitty_remove_images;
    }
    display.out += "\x1b[2J";
}

// Sixel images of the shown picture's part `rect`, each no larger than the
// terminal shows.
void send_sixel_pieces(const ChangeRect& rect) {
    display.pieces.clear();
    cut_into_pieces(rect, display.cells, display.piece_width, display.piece_height, display.pieces);
    const int shown_height = picture_height * display.place.scale;
    for (const ChangeRect& cut : display.pieces) {
        const ChangeRect piece = whole_bands_at_bottom(cut, display.cells, shown_height, display.piece_height);
        move_cursor(display.place.row + piece.y / display.cells.cell_height,
                    display.place.column + piece.x / display.cells.cell_width);
        append_sixel_image(display.out, display.pixels, display.palette, display.place.scale, piece);
    }
}

void send_whole() {
    const int scale = display.place.scale;
    if (display.graphics == Graphics::kitty) {
        move_cursor(display.place.row, display.place.column);
        append_kitty_image(display.out, display.pixels, display.palette, scale);
        return;
    }
    send_sixel_pieces(ChangeRect{0, 0, picture_width * scale, picture_height * scale});
}

void send_parts(const std::vector<ChangeRect>& rects) {
    const int scale = display.place.scale;
    if (display.graphics == Graphics::kitty) {
        for (const ChangeRect& rect : rects) {
            append_kitty_edits(display.out, display.pixels, display.palette, scale,
                               ChangeRect{rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale});
        }
        return;
    }
    std::vector<ChangeRect> grown;
    grown.reserve(rects.size());
    for (const ChangeRect& rect : rects) {
        grown.push_back(grow_to_cells(rect, display.cells, display.place));
    }
    join_near_rects(grown, joining_cells * display.cells.cell_width * display.cells.cell_height);
    for (const ChangeRect& rect : grown) {
        send_sixel_pieces(rect);
    }
}

// The picture's place for the terminal's size now.
void place_picture() {
    display.cells = measure_cells();
    display.findings.cells = display.cells;
    const LaunchOptions& options = launch_options();
    const TerminalChoice choice =
        choose_terminal_graphics(display.findings, options.terminal_protocol, options.most_scale);
    display.place = choice.place;
    display.piece_width = choice.piece_width;
    display.piece_height = choice.piece_height;
}

// Whether the screen is the run's: never given back by a stop from outside,
// or taken again now that the run has the terminal's foreground (continued
// in the background, it waits: whatever it wrote or asked would land in the
// shell).
bool screen_taken() {
    const std::sig_atomic_t stops = suspensions;
    if (display.resumed == stops) {
        return true;
    }
    if (!terminal_is_quiet()) {
        return false;
    }
    display.resumed = stops;
    static_cast<void>(take_continued());
    display.out += enter_screen;
    show_whole_again(display.changes);
    display.text_again = true;
    return true;
}

// What a continue or a change of size asks for.
void catch_up_with_signals() {
    if (take_continued()) {
        display.out += enter_screen;
        show_whole_again(display.changes);
        display.text_again = true;
    }
    if (take_resized()) {
        place_picture();
        remove_images();
        show_whole_again(display.changes);
        display.text_again = true;
    }
}

// Sends what changed, whether or not the terminal is behind, and a token
// after it unless `token` says no.
bool send_changes(bool token) {
    if (!display.place.fits || !collect_changes(display.changes, display.pixels, most_rects)) {
        return false;
    }
    if (display.changes.rects.size() == 1 && display.changes.rects[0].width == picture_width &&
        display.changes.rects[0].height == picture_height) {
        send_whole();
    } else {
        send_parts(display.changes.rects);
    }
    if (token) {
        display.out += round_trip_token;
        ++display.tokens_sent;
    }
    return true;
}

// Writes a line of the report as terminal text at its place over the picture.
void write_text(const TextLine& line) {
    const int terminal_row = display.place.row + line.row - 1;
    const int terminal_column = display.place.column + line.column - 1;
    if (!display.place.fits || terminal_row >= display.cells.rows || terminal_column >= display.cells.columns) {
        return;
    }
    move_cursor(terminal_row, terminal_column);
    display.out += "\x1b[0;37;40m";
    const auto room = static_cast<std::size_t>(display.cells.columns - terminal_column);
    for (const char character : std::string_view(line.text).substr(0, room)) {
        display.out += character >= ' ' && character <= '~' ? character : '?';
    }
    display.out += "\x1b[0m";
}

}  // namespace

bool open_terminal_display(const std::uint8_t* pixels, const Rgb6* palette) {
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1 || !terminal_is_quiet()) {
        return false;
    }
    TerminalAnswers& answers = terminal_answers();
    const int answered_before = answers.device_attributes;
    // tmux and screen take the graphics query for a title (and keep it).
    const char* const multiplexer = std::getenv("TMUX");
    const char* const screen_session = std::getenv("STY");
    const char* const term = std::getenv("TERM");
    const std::string_view term_name = term != nullptr ? term : "";
    TerminalFindings& findings = display.findings;
    findings.in_tmux = multiplexer != nullptr && *multiplexer != '\0';
    findings.in_screen = !findings.in_tmux &&
                         ((screen_session != nullptr && *screen_session != '\0') || term_name.starts_with("screen"));
    const bool takes_titles = findings.in_tmux || findings.in_screen || term_name.starts_with("tmux");
    // A terminal that says it is plain (or says nothing) is not asked: it
    // would show the questions as text.
    if (!term_name.empty() && term_name != "dumb") {
        answers.expecting = true;
        if (!write_all(std::string(takes_titles ? "" : kitty_queries) + std::string(queries))) {
            return false;
        }
        // A reply begun by the end of the asking gets as long again to end.
        const std::int64_t deadline = monotonic_ms() + query_window_ms;
        const std::int64_t last = deadline + query_window_ms;
        for (std::int64_t now = monotonic_ms(); answers.device_attributes == answered_before &&
                                                (now < deadline || (terminal_reply_pending() && now < last));
             now = monotonic_ms()) {
            const int wait_ms = static_cast<int>((now < deadline ? deadline : last) - now);
            if (!gather_terminal_input(wait_ms) || termination_signal() != 0) {
                return false;
            }
        }
    }
    findings.sixel = answers.device_attributes != answered_before && answers.sixel;
    findings.kitty = answers.graphics_ok && answers.edit_ok;
    findings.kitty_without_edits = answers.graphics_ok && !answers.edit_ok;
    findings.graphics_width = answers.graphics_width;
    findings.graphics_height = answers.graphics_height;
    display.cells = measure_cells();
    findings.cells = display.cells;
    const LaunchOptions& options = launch_options();
    const TerminalChoice choice = choose_terminal_graphics(findings, options.terminal_protocol, options.most_scale);
    if (!choice.missing.empty()) {
        // Said before the report, which says only that the display failed,
        // or before the picture, when it is not what was asked for.
        const std::string line = "korvel: " + choice.missing + "\n";
        static_cast<void>(write_bounded(original_standard_error(), line, WriteBounds{}));
    }
    if (choice.graphics == Graphics::none) {
        return false;
    }
    display.graphics = choice.graphics;
    display.place = choice.place;
    display.piece_width = choice.piece_width;
    display.piece_height = choice.piece_height;
    display.pixels = pixels;
    display.palette = palette;
    display.answers_before = answers.device_attributes;
    display.tokens_sent = 0;
    show_whole_again(display.changes);
    display.out += enter_screen;
    send_out();
    display.open = !display.lost;
    return display.open;
}

bool terminal_display_lost() { return display.open && display.lost; }

void mark_terminal_changed(int x0, int y0, int x1, int y1) { mark_drawn(display.changes, x0, y0, x1, y1); }

std::uint8_t* terminal_drawn_tiles() { return display.changes.marked.data(); }

void present_terminal_frame() {
    if (!display.open || display.lost || !screen_taken()) {
        return;
    }
    take_answers(0);
    catch_up_with_signals();
    const std::int64_t now = monotonic_ms();
    if (frames_in_flight() < most_frames_in_flight && now >= display.next_frame_ms) {
        if (send_changes(true) && display.text_again) {
            for (const TextLine& line : display.text) {
                write_text(line);
            }
            display.text_again = false;
        }
        const auto bytes = static_cast<std::int64_t>(display.out.size());
        display.next_frame_ms = now + std::min(bytes * 1000 / paced_bytes_per_second, longest_pause_ms);
    }
    send_out();
}

void show_terminal_text(int row, int column, std::string_view text) {
    if (!display.open || display.lost || row < 1 || column < 1) {
        return;
    }
    if (!screen_taken()) {
        // Shown over the picture once the run has the screen again.
        display.text.push_back(TextLine{row, column, std::string(text)});
        return;
    }
    send_changes(true);  // the picture as it stands under the text
    display.text.push_back(TextLine{row, column, std::string(text)});
    write_text(display.text.back());
    send_out();
}

void keep_for_after(std::string_view bytes) { display.after += bytes; }

void close_terminal_display() {
    if (!display.open) {
        return;
    }
    const bool ending = termination_signal() != 0;
    const int most_ms = ending ? most_closing_after_signal_ms : most_closing_ms;
    if (!display.lost && display.resumed != suspensions) {
        // Ended while the screen was the shell's: only what was kept goes.
        display.out = display.after;
        send_out_before(monotonic_ms() + most_ms);
    } else if (!display.lost) {
        // What changed last goes out, so that the terminal has shown all the
        // show drew; then everything is taken away again. A stray string
        // terminator first ends an image a signal cut short.
        take_answers(0);
        display.out += "\x1b\\";
        if (!ending) {
            send_changes(false);
        }
        remove_images();
        display.out += leave_screen;
        display.out += round_trip_token;
        ++display.tokens_sent;
        send_out_before(monotonic_ms() + most_ms);
        const std::int64_t deadline = monotonic_ms() + most_ms;
        for (std::int64_t now = monotonic_ms(); !display.lost && frames_in_flight() > 0 && now < deadline;
             now = monotonic_ms()) {
            take_answers(static_cast<int>(deadline - now));
        }
        display.out = display.after;
        send_out_before(monotonic_ms() + most_ms);
        give_back_typed_bytes();
    }
    display.open = false;
}

void leave_terminal_screen_at_once() {
    if (!display.open || display.lost || display.resumed != suspensions) {
        return;
    }
    // Ends an image cut short, then gives the screen back, as far as the
    // terminal has room for it now.
    constexpr std::string_view kitty_leave = "\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";
    constexpr std::string_view sixel_leave = "\x1b\\\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";
    WriteBounds at_once;
    at_once.until_ending = false;
    at_once.deadline_ms = monotonic_ms() + at_once_ms;
    static_cast<void>(
        write_bounded(STDOUT_FILENO, display.graphics == Graphics::kitty ? kitty_leave : sixel_leave, at_once));
}

void suspend_terminal_display() {
    if (display.open && !display.lost && display.resumed == suspensions) {
        leave_terminal_screen_at_once();
        hold_answers_in_flight(frames_in_flight(), most_closing_after_signal_ms);
    }
    suspensions = suspensions + 1;
}

}  // namespace korvel::platform
