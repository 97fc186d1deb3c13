// RUNFILE: the kept run's text, read and written; the one table of key names.
#include "platform/runfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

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

// The line's words, split at blanks and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A line quoted for a message, shortened when long.
std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out(1, '"');
  out.append(text.substr(0, kShown));
  if (text.size() > kShown) out.append("...");
  out.push_back('"');
  return out;
}

bool issue(RunFileIssue* out, int32_t line, std::string what) {
  out->line = line;
  out->what = std::move(what);
  return false;
}

// The first line: this format, another version of it, or something else.
bool check_format(std::string_view line, RunFileIssue* error) {
  if (line == kRunFileFormat) return true;
  constexpr std::string_view kPrefix = "krom7316 run ";
  int64_t version = 0;
  if (line.substr(0, kPrefix.size()) == kPrefix && parse_decimal(line.substr(kPrefix.size()), kMaxIndex, &version)) {
    return issue(error, 1,
                 "run file version " + std::to_string(version) + " is not known (this program reads version 1)");
  }
  return issue(error, 1, "not a run file: the first line is " + quoted(line) + ", want \"" +
                             std::string(kRunFileFormat) + "\"");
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

bool runfile_parse(std::string_view text, RunFile* run, RunFileIssue* error, RunFileIssue* warning) {
  *run = RunFile{};
  *error = RunFileIssue{};
  *warning = RunFileIssue{};
  if (text.empty()) {
    return issue(error, 1, "empty file, want \"" + std::string(kRunFileFormat) + "\" on the first line");
  }
  // Whole lines only: a last line without its line feed was cut short while being written.
  std::size_t whole = text.size();
  if (text.back() != '\n') {
    const std::size_t last_feed = text.rfind('\n');
    whole = last_feed == std::string_view::npos ? 0 : last_feed + 1;
    int32_t line = 1;
    for (std::size_t i = 0; i < whole; ++i) line += text[i] == '\n';
    if (whole == 0) return issue(error, 1, "the first line is cut short (no line end)");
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
    if (number == 1) {
      if (!check_format(line, error)) return false;
      continue;
    }
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string_view kind = words[0];
    if (kind == "seed") {
      if (!run->keys.empty()) return issue(error, number, "the seed line comes after the keys");
      if (seed_given) return issue(error, number, "a second seed line");
      if (words.size() != 2 || !parse_decimal(words[1], kMaxSeed, &run->seed)) {
        return issue(error, number, "bad seed " + quoted(words.size() > 1 ? words[1] : "") +
                                        ", want a whole number from 0 to 4294967295");
      }
      seed_given = true;
    } else if (kind == "block") {
      if (!run->keys.empty()) return issue(error, number, "the block line comes after the keys");
      if (block_given) return issue(error, number, "a second block line");
      int64_t block = 0;
      if (words.size() != 2 || (words[1] != "none" && !parse_decimal(words[1], kMaxBlock, &block))) {
        return issue(error, number,
                     "bad block " + quoted(words.size() > 1 ? words[1] : "") + ", want a number of samples or none");
      }
      run->block = int32_t(block);
      block_given = true;
    } else if (kind == "key") {
      if (!seed_given) return issue(error, number, "a key before the seed line");
      if (!block_given) return issue(error, number, "a key before the block line");
      int64_t index = 0;
      if (words.size() != 3) return issue(error, number, "bad key line " + quoted(line) + ", want \"key INDEX NAME\"");
      if (!parse_decimal(words[1], kMaxIndex, &index)) {
        return issue(error, number, "bad key index " + quoted(words[1]) + ", want a whole number from 0 to 2147483647");
      }
      const char key = runfile_key_from_name(words[2]);
      if (!key) {
        return issue(error, number,
                     "unknown key name " + quoted(words[2]) + " (esc, space or one printable character)");
      }
      if (!run->keys.empty() && index < run->keys.back().index) {
        return issue(error, number, "key index " + std::to_string(index) + " comes after " +
                                        std::to_string(run->keys.back().index) + ": the indices never decrease");
      }
      run->keys.push_back({index, key});
    } else {
      return issue(error, number, "unknown line " + quoted(line) + ", want seed, block or key");
    }
  }
  if (!seed_given) return issue(error, number + 1, "the file ends without a seed line");
  if (!block_given) return issue(error, number + 1, "the file ends without a block line");
  return true;
}

bool runfile_load(const std::string& path, RunFile* run, std::string* error, std::string* warning) {
  warning->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    *error = path + ": is a folder, not a run file";
    return false;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = path + ": cannot read: " + std::strerror(errno);
      close(fd);
      return false;
    }
    text.append(buffer, std::size_t(got));
  }
  close(fd);
  RunFileIssue problem, cut;
  if (!runfile_parse(text, run, &problem, &cut)) {
    *error = path + ":" + std::to_string(problem.line) + ": " + problem.what;
    return false;
  }
  if (cut.line > 0) *warning = path + ":" + std::to_string(cut.line) + ": " + cut.what;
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

bool runfile_parse_keys(std::string_view list, std::vector<RunKey>* keys, std::string* error) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = list.substr(start, comma - start);
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      *error = "bad key \"" + std::string(item) + "\" (want INDEX:NAME)";
      return false;
    }
    int64_t index = 0;
    if (!parse_decimal(item.substr(0, colon), kMaxIndex, &index)) {
      *error = "bad key index \"" + std::string(item.substr(0, colon)) + "\"";
      return false;
    }
    const char key = runfile_key_from_name(item.substr(colon + 1));
    if (!key) {
      *error = "unknown key name \"" + std::string(item.substr(colon + 1)) + "\"";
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
