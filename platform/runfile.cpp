// RUNFILE: the kept run's text, read and written; the one table of key names.
#include "platform/runfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/quote.h"

namespace {

struct KeyName {
  char key;
  std::string_view name;
};

// The keys whose character is no name of its own; every other key with a name is one printable
// character, named by itself.
constexpr KeyName kWordNames[] = {{27, "esc"}, {' ', "space"}};

constexpr char kFirstPrintable = '!';
constexpr char kLastPrintable = '~';
// The printable characters in order, so that a name can be a view of one of them.
constexpr auto kPrintable = [] {
  std::array<char, kLastPrintable - kFirstPrintable + 1> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = char(kFirstPrintable + int(i));
  return all;
}();

constexpr int64_t kMaxSeed = 4294967295LL;   // what the generator's seeding takes
constexpr int64_t kMaxIndex = 2147483647LL;
constexpr int64_t kMaxBlock = 1073741823LL;  // its bytes must fit a 32-bit count

// A decimal number of digits only, within 0 .. maximum.
bool parse_decimal(std::string_view text, int64_t maximum, int64_t* out) {
  if (text.empty() || text.size() > 19) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > maximum) return false;
  }
  *out = value;
  return true;
}

// The words of a line, split at blanks and tabs: at most the three a line's syntax allows and the
// start of a fourth, so that an extra word can be named but a line never costs more.
struct Words {
  static constexpr int kMost = 4;
  std::string_view word[kMost];
  int count = 0;                 // kMost: a fourth word at least
};

Words words_of(std::string_view line) {
  Words words;
  std::size_t at = 0;
  while (at < line.size() && words.count < Words::kMost) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.word[words.count++] = line.substr(at, end - at);
    at = end;
  }
  return words;
}

bool issue(RunFileIssue* out, int32_t line, std::string what) {
  out->line = line;
  out->what = std::move(what);
  return false;
}

std::string want_format() { return "want \"" + std::string(kRunFileFormat) + "\""; }

// The first line: this format, another version of it, or something else. A version is written
// as the program writes it, without leading zeros: "krom7316 run 01" is no version.
bool check_format(std::string_view line, RunFileIssue* error) {
  if (line == kRunFileFormat) return true;
  constexpr std::string_view kPrefix = "krom7316 run ";
  const std::string_view digits = line.substr(std::min(line.size(), kPrefix.size()));
  int64_t version = 0;
  if (line.substr(0, kPrefix.size()) == kPrefix && parse_decimal(digits, kMaxIndex, &version) &&
      (digits[0] != '0' || digits.size() == 1)) {
    return issue(error, 1,
                 "run file version " + std::to_string(version) + " is not known (this program reads version 1)");
  }
  return issue(error, 1, "not a run file: the first line is " + quote(line) + ", " + want_format());
}

// A seed or block line's one value; false with the message for a missing, extra or bad one.
bool one_value(const Words& words, int32_t number, RunFileIssue* error, const char* want) {
  const std::string kind(words.word[0]);
  if (words.count < 2) return issue(error, number, "the " + kind + " line has no value, " + want);
  if (words.count > 2) {
    return issue(error, number, "extra word " + quote(words.word[2]) + " after the " + kind + ", " + want);
  }
  return true;
}

}  // namespace

char runfile_key_from_name(std::string_view name) {
  for (const KeyName& k : kWordNames) {
    if (name == k.name) return k.key;
  }
  if (name.size() == 1 && name[0] >= kFirstPrintable && name[0] <= kLastPrintable) return name[0];
  return 0;
}

std::string_view runfile_key_name(char key) {
  for (const KeyName& k : kWordNames) {
    if (key == k.key) return k.name;
  }
  if (key >= kFirstPrintable && key <= kLastPrintable) return {&kPrintable[std::size_t(key - kFirstPrintable)], 1};
  return {};
}

bool runfile_parse(std::string_view text, RunFile* run, RunFileIssue* error, RunFileIssue* warning,
                   const RunLimits& limits) {
  *run = RunFile{};
  *error = RunFileIssue{};
  *warning = RunFileIssue{};
  if (text.size() > limits.bytes) {
    return issue(error, 0, "larger than " + std::to_string(limits.bytes) + " bytes, the most a run file may hold");
  }
  if (text.empty()) return issue(error, 1, "empty file, " + want_format() + " on the first line");
  // Whole lines only: a last line without its line feed was cut short while being written.
  std::size_t whole = text.size();
  if (text.back() != '\n') {
    const std::size_t last_feed = text.rfind('\n');
    whole = last_feed == std::string_view::npos ? 0 : last_feed + 1;
    int32_t line = 1;
    for (std::size_t i = 0; i < whole; ++i) line += text[i] == '\n';
    if (whole == 0) {
      // A header cut short, or no run file at all.
      if (kRunFileFormat.substr(0, text.size()) == text) return issue(error, 1, "the first line is cut short (no line end)");
      return issue(error, 1, "not a run file: the first line is " + quote(text) + ", " + want_format());
    }
    issue(warning, line, "the last line is cut short (no line end): left out");
  }
  bool seed_given = false, block_given = false;
  int32_t number = 0;
  std::size_t at = 0;
  while (at < whole) {
    const std::size_t feed = text.find('\n', at);
    std::string_view line = text.substr(at, feed - at);
    at = feed + 1;
    ++number;
    // Files edited on other systems may end their lines with a carriage return as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1 && !check_format(line, error)) return false;
    if (line.size() > limits.line) {
      return issue(error, number, "a line of " + std::to_string(line.size()) + " bytes, longer than the " +
                                      std::to_string(limits.line) + " a run file's line may have");
    }
    if (number == 1) continue;
    const Words words = words_of(line);
    if (words.count == 0 || words.word[0][0] == '#') continue;
    const std::string_view kind = words.word[0];
    if (kind == "seed") {
      constexpr const char* kWant = "want a whole number from 0 to 4294967295";
      if (!run->keys.empty()) return issue(error, number, "the seed line comes after the keys");
      if (seed_given) return issue(error, number, "a second seed line");
      if (!one_value(words, number, error, kWant)) return false;
      if (!parse_decimal(words.word[1], kMaxSeed, &run->seed)) {
        return issue(error, number, "bad seed " + quote(words.word[1]) + ", " + kWant);
      }
      seed_given = true;
    } else if (kind == "block") {
      constexpr const char* kWant = "want a number of samples or none";
      if (!run->keys.empty()) return issue(error, number, "the block line comes after the keys");
      if (block_given) return issue(error, number, "a second block line");
      if (!one_value(words, number, error, kWant)) return false;
      int64_t block = 0;
      if (words.word[1] != "none" && !parse_decimal(words.word[1], kMaxBlock, &block)) {
        return issue(error, number, "bad block " + quote(words.word[1]) + ", " + kWant);
      }
      run->block = int32_t(block);
      block_given = true;
    } else if (kind == "key") {
      constexpr const char* kWant = "want \"key INDEX NAME\"";
      if (!seed_given) return issue(error, number, "a key before the seed line");
      if (!block_given) return issue(error, number, "a key before the block line");
      if (words.count < 3) return issue(error, number, "bad key line " + quote(line) + ", " + kWant);
      if (words.count > 3) {
        return issue(error, number, "extra word " + quote(words.word[3]) + " after the key name, " + kWant);
      }
      int64_t index = 0;
      if (!parse_decimal(words.word[1], kMaxIndex, &index)) {
        return issue(error, number,
                     "bad key index " + quote(words.word[1]) + ", want a whole number from 0 to 2147483647");
      }
      const char key = runfile_key_from_name(words.word[2]);
      if (!key) {
        return issue(error, number,
                     "unknown key name " + quote(words.word[2]) + " (esc, space or one printable character)");
      }
      if (!run->keys.empty() && index < run->keys.back().index) {
        return issue(error, number, "key index " + std::to_string(index) + " comes after " +
                                        std::to_string(run->keys.back().index) + ": the indices never decrease");
      }
      if (run->keys.size() >= limits.keys) {
        return issue(error, number, "more than " + std::to_string(limits.keys) + " keys, the most a run may have");
      }
      run->keys.push_back({index, key});
    } else {
      return issue(error, number, "unknown line " + quote(line) + ", want seed, block or key");
    }
  }
  // Named at the file's last line; a cut last line that may have been the missing one is said.
  if (!seed_given || !block_given) {
    const std::string missing = !seed_given ? "seed" : "block";
    if (warning->line > 0) {
      return issue(error, warning->line,
                   "the file ends without a " + missing + " line: the last line is cut short (no line end)");
    }
    return issue(error, number, "the file ends without a " + missing + " line");
  }
  return true;
}

namespace {

// The file's text, at most limits.bytes + 1 bytes of it: one more tells that the file is larger.
// The buffer grows by doubling up to that size and no further. False with errno set when a read
// fails.
bool read_bounded(int fd, std::size_t expected, std::size_t most, std::vector<char>* text) {
  std::size_t used = 0;
  text->clear();
  text->resize(std::min(std::max<std::size_t>(expected + 1, 4096), most));
  for (;;) {
    if (used == text->size()) {
      if (used >= most) break;
      const std::size_t grown = used > most / 2 ? most : used * 2;
      std::vector<char> larger;
      larger.reserve(grown);
      larger.assign(text->begin(), text->end());
      larger.resize(grown);
      text->swap(larger);
    }
    const ssize_t got = read(fd, text->data() + used, text->size() - used);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    used += std::size_t(got);
  }
  text->resize(used);
  return true;
}

}  // namespace

bool runfile_load(const std::string& path, RunFile* run, std::string* error, std::string* warning,
                  const RunLimits& limits) {
  warning->clear();
  const std::string name = quote_name(path);
  const std::string too_large =
      name + ": larger than " + std::to_string(limits.bytes) + " bytes, the most a run file may hold";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = name + ": cannot read: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::size_t expected = 0;
  if (fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      close(fd);
      *error = name + ": is a folder, not a run file";
      return false;
    }
    // A file's size is known before anything is read; a pipe or a device tells by reading.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      if (uint64_t(st.st_size) > limits.bytes) {
        close(fd);
        *error = too_large;
        return false;
      }
      expected = std::size_t(st.st_size);
    }
  }
  std::vector<char> text;
  if (!read_bounded(fd, expected, limits.bytes + 1, &text)) {
    *error = name + ": cannot read: " + std::strerror(errno);
    close(fd);
    return false;
  }
  close(fd);
  if (text.size() > limits.bytes) {
    *error = too_large;
    return false;
  }
  RunFileIssue problem, cut;
  if (!runfile_parse(std::string_view(text.data(), text.size()), run, &problem, &cut, limits)) {
    *error = name + (problem.line > 0 ? ":" + std::to_string(problem.line) : std::string()) + ": " + problem.what;
    return false;
  }
  if (cut.line > 0) *warning = name + ":" + std::to_string(cut.line) + ": " + cut.what;
  return true;
}

std::string runfile_header(int64_t seed, int32_t block) {
  return std::string(kRunFileFormat) + "\nseed " + std::to_string(seed) + "\nblock " +
         (block > 0 ? std::to_string(block) : std::string("none")) + "\n";
}

std::string runfile_key_line(int64_t index, char key) {
  const std::string_view name = runfile_key_name(key);
  if (name.empty()) return {};
  return "key " + std::to_string(index) + " " + std::string(name) + "\n";
}

std::string runfile_text(const RunFile& run) {
  std::string text = runfile_header(run.seed, run.block);
  for (const RunKey& k : run.keys) text += runfile_key_line(k.index, k.key);
  return text;
}

bool runfile_parse_keys(std::string_view list, std::vector<RunKey>* keys, std::string* error,
                        const RunLimits& limits) {
  if (list.size() > limits.bytes) {
    *error = "a key list of " + std::to_string(list.size()) + " bytes, longer than the " +
             std::to_string(limits.bytes) + " it may have";
    return false;
  }
  const std::size_t count = std::size_t(std::count(list.begin(), list.end(), ',')) + 1;
  if (count > limits.keys) {
    *error = std::to_string(count) + " keys, more than the " + std::to_string(limits.keys) + " a run may have";
    return false;
  }
  const std::size_t before = keys->size();
  keys->reserve(before + count);
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = list.substr(start, comma - start);
    const std::size_t colon = item.find(':');
    int64_t index = 0;
    char key = 0;
    if (colon == std::string_view::npos || colon == 0) {
      *error = "bad key " + quote(item) + " (want INDEX:NAME)";
    } else if (!parse_decimal(item.substr(0, colon), kMaxIndex, &index)) {
      *error = "bad key index " + quote(item.substr(0, colon)) + ", want a whole number from 0 to 2147483647";
    } else if (!(key = runfile_key_from_name(item.substr(colon + 1)))) {
      *error = "unknown key name " + quote(item.substr(colon + 1)) + " (esc, space or one printable character)";
    }
    if (!key) {
      keys->resize(before);
      return false;
    }
    keys->push_back({index, key});
    start = comma + 1;
  }
  return true;
}

std::string runfile_keys_list(const std::vector<RunKey>& keys) {
  std::string list;
  for (const RunKey& k : keys) {
    const std::string_view name = runfile_key_name(k.key);
    if (name.empty()) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(k.index) + ":" + std::string(name);
  }
  return list;
}
