/*
 * Decides from a terminal's findings what it is sent, and words the reason when that is nothing or
 * not what was asked for. The protocol is picked first, then the limits on scale and piece size
 * are set, and only then is the picture placed. A picture that does not fit turns the choice back
 * to no graphics. A filled message therefore does not by itself mean failure: the graphics field
 * tells.
 */
#include "platform/linux/terminal/terminal_choice.h"

#include <algorithm>
#include <string_view>

namespace korvel::platform {
namespace {

std::string pixels(long width, long height) { return std::to_string(width) + " \u00d7 " + std::to_string(height); }

// Edits ignored, kitty asked for: sixel, when the terminal shows it.
constexpr std::string_view ignores_edits = "this terminal ignores kitty image edits";

// A wish for sixel never turns into kitty. A wish for kitty turns into sixel only when the
// terminal answered the kitty query but not the edit, and shows sixel.
Graphics graphics_for(const TerminalFindings& findings, TerminalProtocol wanted) {
    switch (wanted) {
    case TerminalProtocol::sixel: return findings.sixel ? Graphics::sixel : Graphics::none;
    case TerminalProtocol::kitty:
        if (findings.kitty) {
            return Graphics::kitty;
        }
        return findings.kitty_without_edits && findings.sixel ? Graphics::sixel : Graphics::none;
    case TerminalProtocol::any: break;
    }
    if (findings.kitty) {
        return Graphics::kitty;
    }
    return findings.sixel ? Graphics::sixel : Graphics::none;
}

std::string no_graphics(const TerminalFindings& findings, TerminalProtocol wanted) {
    // The multiplexer is blamed only when neither protocol was found; with one of them found, the
    // wanted one is what is missing.
    if (!findings.sixel && !findings.kitty) {
        if (findings.in_tmux) {
            return "tmux passes no graphics through; run korvel outside tmux";
        }
        if (findings.in_screen) {
            return "GNU screen passes no graphics through; run korvel outside screen";
        }
    }
    switch (wanted) {
    case TerminalProtocol::sixel: return "this terminal shows no sixel graphics";
    case TerminalProtocol::kitty:
        // Reached with edits ignored only when sixel is missing too, as graphics_for would
        // otherwise have picked sixel.
        return findings.kitty_without_edits ? std::string(ignores_edits) : "this terminal shows no kitty graphics";
    case TerminalProtocol::any: break;
    }
    return "this terminal shows neither sixel nor kitty graphics";
}

}  // namespace

TerminalChoice choose_terminal_graphics(const TerminalFindings& findings, TerminalProtocol wanted, int most_scale) {
    TerminalChoice choice;
    choice.graphics = graphics_for(findings, wanted);
    if (choice.graphics == Graphics::none) {
        choice.missing = no_graphics(findings, wanted);
        return choice;
    }
    // A notice, not a refusal: the graphics stay sixel.
    if (choice.graphics == Graphics::sixel && wanted == TerminalProtocol::kitty) {
        choice.missing = std::string(ignores_edits) + "; showing sixel graphics";
    }
    TerminalBounds bounds;
    // Zero or less means no limit was asked for: 2 stays 2, while 9 and 0 both give 4.
    bounds.most_scale = most_scale > 0 ? std::min(most_scale, most_terminal_scale) : most_terminal_scale;
    // A told limit bounds the scale; an untold one only the pieces sent.
    const bool told = findings.graphics_width > 0 && findings.graphics_height > 0;
    // Kitty images are not held to the sixel limit.
    if (choice.graphics == Graphics::sixel && told) {
        bounds.graphics_width = findings.graphics_width;
        bounds.graphics_height = findings.graphics_height;
    }
    // Without a told limit the pieces are at most 1000 by 1000, yet the scale may still make the
    // whole picture larger than that.
    choice.piece_width = told ? findings.graphics_width : assumed_graphics_width;
    choice.piece_height = told ? findings.graphics_height : assumed_graphics_height;
    const TerminalCells& cells = findings.cells;
    choice.place = place_in_terminal(cells, bounds);
    if (choice.place.fits) {
        return choice;
    }
    // Drops the sixel notice, which would be untrue now that nothing is shown.
    choice.missing.clear();
    choice.graphics = Graphics::none;
    // Comes before the sums below, which mean nothing without the cell size.
    if (!cells_known(cells)) {
        choice.missing = "the terminal does not tell its size in pixels";
        return choice;
    }
    const long width = static_cast<long>(cells.columns) * cells.cell_width;
    const long height = static_cast<long>(cells.rows) * cells.cell_height;
    const long needed_height = picture_height + cells.cell_height;  // and the spare row
    // The window has room enough, so the refusal is put down to the sixel limit.
    if (width >= picture_width && height >= needed_height) {
        choice.missing = "the terminal shows sixel images of at most " +
                         pixels(bounds.graphics_width, bounds.graphics_height) + " pixels; the picture needs " +
                         pixels(picture_width, picture_height);
        return choice;
    }
    choice.missing = "the terminal is " + pixels(width, height) + " pixels; the picture needs " +
                     pixels(picture_width, needed_height);
    return choice;
}

}  // namespace korvel::platform
