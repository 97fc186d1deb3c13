// RUNFILE: a kept run of the show as plain text that a person can read and edit: the format and
// its version, the seed the start-up took, the sound device's block, then every key the show's key
// poll returned, with the present index of that poll. The window program writes it while the show
// plays; the window, the recorder and the page play it back. Shared code that calls nothing of
// the show or of any platform.
//
//     krom7316 run 1
//     seed 1765621234
//     block 2048              (samples; "block none" when the run had no sound device)
//     key 412 space           (present index, key name; the indices never decrease)
//     key 1533 esc
//
// Blank lines and lines starting with '#' are ignored. The seed and block lines come once each,
// in either order, before the first key. A last line without its line feed (a write cut short by
// a crash) is dropped with a warning and the rest plays.
//
// Run files and key lists come from other people (a file sent along, a link to the page), so
// every reader has bounds, checked before it allocates: a run file or a key list holds at most
// 8 MiB, a line at most 512 bytes, a run at most 200000 keys. A key a second for two days fits;
// the longest key line is 21 bytes, so 200000 of them take 4.2 MB. Messages quote what the input
// holds through quote.h, never raw.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first line of a run file.
inline constexpr std::string_view kRunFileFormat = "krom7316 run 1";

// What a reader takes at most. The unit tests and the fuzzer pass smaller ones.
struct RunLimits {
  std::size_t bytes;   // a run file's text, or a key list (a page's link as well)
  std::size_t line;    // one line of a run file, without its line end
  std::size_t keys;    // keys of a run file or a key list
};
inline constexpr RunLimits kRunLimits = {8u << 20, 512, 200000};

struct RunKey {
  int64_t index;   // present index of the poll that returned the key, 0 .. 2147483647
  char key;        // the character the poll returned: 27 ESC, ' ', '5', 'm', ...
};

struct RunFile {
  int64_t seed = 0;            // what the start-up seeded with, 0 .. 4294967295
  int32_t block = 0;           // the sound device's block in samples; 0: no sound device
  std::vector<RunKey> keys;    // in the order the polls returned them
};

// A problem with a run file's text: what is wrong and where.
struct RunFileIssue {
  int32_t line = 0;    // 1-based, a line of the file; 0: the file as a whole (unreadable, a
                       // folder, too large) or no issue
  std::string what;    // e.g. "unknown key name \"ctrl\" (esc, space or one printable character)"
};

// Key names as the recorder's --keys and the run file write them: "esc", "space", or one
// printable character ('!' .. '~'). The key for a name; 0 for a name that is not one.
char runfile_key_from_name(std::string_view name);
// The name of a key character; empty for a character without one (the show obeys none of them).
std::string_view runfile_key_name(char key);

// Parses a run file's whole text into `run` (which it replaces). False at the first error, which
// `error` describes. A dropped cut last line is described in `warning` (line 0: none dropped).
// The lines of `limits.bytes` bytes fit an int32_t: limits.bytes stays below 2^31.
bool runfile_parse(std::string_view text, RunFile* run, RunFileIssue* error, RunFileIssue* warning,
                   const RunLimits& limits = kRunLimits);
// Reads and parses the file at `path` (a file, a pipe or a device), reading no more than
// limits.bytes + 1 bytes. The messages name the file and the line: "PATH:LINE: what is wrong",
// or "PATH: what is wrong" for the file as a whole; PATH is escaped as quote_name does. `warning`
// is left empty when there is none.
bool runfile_load(const std::string& path, RunFile* run, std::string* error, std::string* warning,
                  const RunLimits& limits = kRunLimits);

// The first lines of a kept run: the format, the seed and the block (0: "block none").
std::string runfile_header(int64_t seed, int32_t block);
// One key's line ("key 412 space\n"); empty for a key without a name.
std::string runfile_key_line(int64_t index, char key);
// The whole text of a run: header and keys.
std::string runfile_text(const RunFile& run);

// The key list of the recorder's --keys and the page's address, "412:space,900:m": the keys
// appended to `keys` in the order written. False with a one-line reason in `error`, and `keys`
// as it was, for a list past `limits` (bytes and keys) or with a bad item.
bool runfile_parse_keys(std::string_view list, std::vector<RunKey>* keys, std::string* error,
                        const RunLimits& limits = kRunLimits);
// The keys as such a list (keys without a name are left out).
std::string runfile_keys_list(const std::vector<RunKey>& keys);
