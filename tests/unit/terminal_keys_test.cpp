// The terminal key decoder: what each sequence a terminal sends becomes, and
// that every byte ends up in exactly one key.
#include "platform/keys/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {
namespace {

// One table row: the bytes go in, and the three numbers are what must come out. In each row one of
// the two codes is 0: a plain character has its char_code, while an extended key has char_code 0
// and its scan_code.
struct Case {
    std::string_view name;
    // A string_view made from a bare literal ends at the first zero byte, so input that contains
    // one needs its size given, as the Ctrl-@ row does.
    std::string_view bytes;
    std::uint8_t char_code;
    std::uint8_t scan_code;
    // The bytes the key uses up, which may be fewer than were passed in: "ab" expects 1, and the
    // up arrow followed by x expects 3.
    std::size_t length;
};

// Passes the view's own size along, so zero bytes inside it count and no terminator is needed.
DecodedKey decode(std::string_view bytes) {
    return decode_terminal_key(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(TerminalKeys, EachSequenceGivesItsPcKey) {
    // A modified key carries a number after the semicolon: 2 for Shift, 3 for Alt, 5 for Ctrl, so
    // F5 with ;5 becomes 98 instead of 63. A broken sequence uses up only its first two bytes and
    // leaves the rest to be decoded as further keys, but a whole sequence that is merely unknown
    // is swallowed entirely, or its tail would appear as typed letters. UTF-8 characters become
    // their code page 437 numbers. The Alt+1 literal is split because a hex escape would otherwise
    // take the digit 1 into itself.
    const Case cases[] = {
        {"letter a", "a", 97, 0, 1},
        {"letter then more", "ab", 97, 0, 1},
        {"Enter as CR", "\r", 13, 0, 1},
        {"Tab", "\t", 9, 0, 1},
        {"Backspace as DEL", "\x7f", 8, 0, 1},
        {"Ctrl-H", "\x08", 8, 0, 1},
        {"Ctrl-C", "\x03", 3, 0, 1},
        {"Ctrl-Z", "\x1a", 26, 0, 1},
        {"Ctrl-@", std::string_view("\0", 1), 0, 3, 1},
        {"Esc alone", "\x1b", 27, 0, 1},
        {"Esc Esc", "\x1b\x1b", 27, 0, 1},
        {"up, xterm", "\x1b[A", 0, 72, 3},
        {"up, application mode", "\x1bOA", 0, 72, 3},
        {"down", "\x1b[B", 0, 80, 3},
        {"right", "\x1b[C", 0, 77, 3},
        {"left", "\x1b[D", 0, 75, 3},
        {"home, xterm", "\x1b[H", 0, 71, 3},
        {"end, xterm", "\x1b[F", 0, 79, 3},
        {"home, console", "\x1b[1~", 0, 71, 4},
        {"end, console", "\x1b[4~", 0, 79, 4},
        {"insert", "\x1b[2~", 0, 82, 4},
        {"delete", "\x1b[3~", 0, 83, 4},
        {"page up", "\x1b[5~", 0, 73, 4},
        {"page down", "\x1b[6~", 0, 81, 4},
        {"keypad 5", "\x1b[E", 0, 76, 3},
        {"F1, xterm", "\x1bOP", 0, 59, 3},
        {"F4, xterm", "\x1bOS", 0, 62, 3},
        {"F1, console", "\x1b[[A", 0, 59, 4},
        {"F5, console", "\x1b[[E", 0, 63, 4},
        {"F1, vt220", "\x1b[11~", 0, 59, 5},
        {"F5", "\x1b[15~", 0, 63, 5},
        {"F6", "\x1b[17~", 0, 64, 5},
        {"F10", "\x1b[21~", 0, 68, 5},
        {"F11", "\x1b[23~", 0, 133, 5},
        {"F12", "\x1b[24~", 0, 134, 5},
        {"Shift+F1", "\x1b[1;2P", 0, 84, 6},
        {"Ctrl+F5", "\x1b[15;5~", 0, 98, 7},
        {"Alt+F12", "\x1b[24;3~", 0, 140, 7},
        {"Shift+F12", "\x1b[24;2~", 0, 136, 7},
        {"Ctrl+up", "\x1b[1;5A", 0, 141, 6},
        {"Ctrl+left", "\x1b[1;5D", 0, 115, 6},
        {"Alt+down", "\x1b[1;3B", 0, 160, 6},
        {"Shift+up is up", "\x1b[1;2A", 0, 72, 6},
        {"Ctrl+delete", "\x1b[3;5~", 0, 147, 6},
        {"Ctrl+F1, SS3 form", "\x1bO5P", 0, 94, 4},
        {"Ctrl+up, rxvt", "\x1bOa", 0, 141, 3},
        {"Ctrl+home, rxvt", "\x1b[7^", 0, 119, 4},
        {"Shift+Tab", "\x1b[Z", 0, 15, 3},
        {"keypad Enter", "\x1bOM", 13, 0, 3},
        {"Alt+x", "\x1bx", 0, 45, 2},
        {"Alt+X", "\x1bX", 0, 45, 2},
        {"Alt+1",
         "\x1b"
         "1",
         0, 120, 2},
        {"Alt+!", "\x1b!", 0, 120, 2},
        {"Alt+/", "\x1b/", 0, 53, 2},
        {"Alt+Backspace", "\x1b\x7f", 0, 14, 2},
        {"Alt+Enter", "\x1b\r", 0, 28, 2},
        {"Alt+[ cut short", "\x1b[", 0, 26, 2},
        {"Alt+O cut short", "\x1bO", 0, 24, 2},
        {"broken sequence is Alt+[", "\x1b[1\x03", 0, 26, 2},
        {"unknown sequence is one Esc", "\x1b[99~", 27, 0, 5},
        {"unknown final is one Esc", "\x1b[5x", 27, 0, 4},
        {"private sequence is one Esc", "\x1b[?1;2c", 27, 0, 7},
        {"up followed by a letter", "\x1b[Ax", 0, 72, 3},
        {"e acute in UTF-8", "\xc3\xa9", 130, 0, 2},
        {"alpha in UTF-8", "\xce\xb1", 224, 0, 2},
        {"box corner in UTF-8", "\xe2\x94\x8c", 218, 0, 3},
        {"euro sign has no PC character", "\xe2\x82\xac", '?', 0, 3},
        {"UTF-8 cut short", "\xc3", 0xC3, 0, 1},
        {"UTF-8 broken",
         "\xc3"
         "a",
         0xC3, 0, 1},
        {"stray continuation", "\xa9", 0xA9, 0, 1},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const Case& test : cases) {
        const DecodedKey got = decode(test.bytes);
        EXPECT_EQ(got.key.char_code, test.char_code) << test.name;
        EXPECT_EQ(got.key.scan_code, test.scan_code) << test.name;
        EXPECT_EQ(got.length, test.length) << test.name;
    }
}

// A sequence is read as one key once it is whole; every proper beginning of
// it asks the reader for more, and what the whole gives does not change when
// further keys follow.
TEST(TerminalKeys, BeginningsOfSequencesAskForMore) {
    const std::string_view whole[] = {"\x1b[A",  "\x1bOP",   "\x1b[[A",      "\x1b[15;5~", "\x1b[24~",
                                      "\x1bO5P", "\xc3\xa9", "\xe2\x94\x8c", "\x1b[1;5A"};
    for (const std::string_view sequence : whole) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(sequence.data());
        // The same buffer is offered with a shorter size each time. For the three-byte up arrow,
        // sizes 1 and 2 must ask for more and size 3 must not.
        for (std::size_t prefix = 1; prefix < sequence.size(); ++prefix) {
            // Leaving out the first byte keeps a raw Esc out of the failure message, where a
            // terminal would act on it.
            EXPECT_TRUE(terminal_key_incomplete(bytes, prefix)) << sequence.substr(1) << " prefix " << prefix;
        }
        EXPECT_FALSE(terminal_key_incomplete(bytes, sequence.size())) << sequence.substr(1);
        EXPECT_EQ(decode(sequence).length, sequence.size()) << sequence.substr(1);
        // The tail is a letter and another whole sequence, so a decoder that read on past the
        // first key would change its length or its codes.
        const std::string followed = std::string(sequence) + "q\x1b[B";
        const DecodedKey alone = decode(sequence);
        const DecodedKey then = decode(followed);
        EXPECT_EQ(then.length, alone.length);
        EXPECT_EQ(then.key.scan_code, alone.key.scan_code);
        EXPECT_EQ(then.key.char_code, alone.key.char_code);
    }
    // Nothing more is awaited for these, even where the input is malformed: 0x03 cannot continue
    // the sequence before it, so waiting would only hold the key back. By contrast a lone Esc [
    // does ask for more, although decoding it at once gives Alt+[.
    const std::string_view done[] = {"a", "\x1bx", "\x03", "\x1b\x1b", "\xa9", "\x1b[1\x03"};
    for (const std::string_view sequence : done) {
        EXPECT_FALSE(terminal_key_incomplete(reinterpret_cast<const std::uint8_t*>(sequence.data()), sequence.size()));
    }
}

// A stream of keys typed one after another splits into them again, and every
// byte of every pattern lands in exactly one key without reading past the end.
TEST(TerminalKeys, StreamsSplitIntoKeysAndNothingIsLost) {
    const std::string stream =
        "a\x1b[A\x1bOP\x03\x1b[15;5~\xc3\xa9\x1b"
        "x\r";
    // The two lists run in parallel, one entry per key: a, up, F1, Ctrl-C, Ctrl+F5, e acute, Alt+x
    // and Enter.
    const std::vector<std::uint8_t> scans{0, 72, 59, 0, 98, 0, 45, 0};
    const std::vector<std::uint8_t> chars{97, 0, 0, 3, 0, 130, 0, 13};
    std::size_t at = 0;
    std::size_t index = 0;
    while (at < stream.size()) {
        const DecodedKey key =
            decode_terminal_key(reinterpret_cast<const std::uint8_t*>(stream.data()) + at, stream.size() - at);
        // Guards the indexing below and also ends the loop if a length of 0 is returned: the
        // position would stand still while index climbs to 8.
        ASSERT_LT(index, scans.size());
        EXPECT_EQ(key.key.scan_code, scans[index]) << index;
        EXPECT_EQ(key.key.char_code, chars[index]) << index;
        at += key.length;
        ++index;
    }
    // Catches keys that were merged, which would use up the stream with too few entries.
    EXPECT_EQ(index, scans.size());

    // Every short pattern over the bytes that matter, each decoded from a
    // buffer of exactly its own size (the sanitizer build sees overreads).
    const std::uint8_t alphabet[] = {0x1b, '[', 'O', '1', ';', '5', '~', 'A', 'P', 0xc3, 0xa9, 0x00};
    std::vector<std::uint8_t> pattern;
    // Counts through all 20736 patterns by reading code as four base-12 digits, lowest first. Code
    // 13 has the digits 1, 1, 0, 0 and gives [ [ Esc Esc. The 12 here and below must match the
    // size of alphabet.
    for (std::size_t code = 0; code < std::size_t{12} * 12 * 12 * 12; ++code) {
        pattern.clear();
        // Ends on the digit count, not on rest reaching 0, so small codes still give four bytes.
        for (std::size_t rest = code, digit = 0; digit < 4; ++digit, rest /= 12) {
            pattern.push_back(alphabet[rest % 12]);
        }
        std::size_t done = 0;
        while (done < pattern.size()) {
            const std::size_t left = pattern.size() - done;
            std::vector<std::uint8_t> exact(pattern.begin() + static_cast<std::ptrdiff_t>(done), pattern.end());
            const DecodedKey key = decode_terminal_key(exact.data(), left);
            // A length of 0 would keep this loop running forever, and one above left would claim
            // bytes that are not there. With both ruled out, the lengths add up to exactly four.
            ASSERT_GE(key.length, 1U);
            ASSERT_LE(key.length, left);
            done += key.length;
        }
    }
}

}  // namespace
}  // namespace korvel::platform
