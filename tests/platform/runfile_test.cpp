// The kept run's file: the key names, reading what the window writes, the bad files, and a file
// cut short anywhere (a killed run) playing up to its last whole line.
#include "platform/runfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const char* const kRun =
    "krom7316 run 1\n"
    "seed 1765621234\n"
    "block 2048\n"
    "key 412 space\n"
    "key 900 m\n"
    "key 900 #\n"
    "key 1533 esc\n";

void expect_keys(const RunFile& run, const std::vector<RunKey>& want) {
  ASSERT_EQ(run.keys.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(run.keys[i].index, want[i].index) << "key " << i;
    EXPECT_EQ(run.keys[i].key, want[i].key) << "key " << i;
  }
}

}  // namespace

// Every character with a name comes back from it; the others (controls, DEL, bytes of other
// alphabets) have none and no name stands for them.
TEST(RunFileTest, KeyNames) {
  EXPECT_EQ(runfile_key_name(27), "esc");
  EXPECT_EQ(runfile_key_name(' '), "space");
  EXPECT_EQ(runfile_key_name('m'), "m");
  EXPECT_EQ(runfile_key_name('#'), "#");
  int named = 0;
  for (int c = -128; c < 128; ++c) {
    const std::string_view name = runfile_key_name(char(c));
    if (name.empty()) continue;
    ++named;
    EXPECT_EQ(runfile_key_from_name(name), char(c)) << "character " << c;
  }
  EXPECT_EQ(named, 96);   // ESC, SPACE and '!' .. '~'
  for (const char* bad : {"", "Esc", "ESC", "escape", "mm", "\t", " ", "\x7f", "\xc3\xa9"}) {
    EXPECT_EQ(runfile_key_from_name(bad), 0) << bad;
  }
}

TEST(RunFileTest, ReadsWhatItWrites) {
  RunFile run;
  RunFileIssue error, warning;
  ASSERT_TRUE(runfile_parse(kRun, &run, &error, &warning)) << error.line << ": " << error.what;
  EXPECT_EQ(warning.line, 0);
  EXPECT_EQ(run.seed, 1765621234);
  EXPECT_EQ(run.block, 2048);
  expect_keys(run, {{412, ' '}, {900, 'm'}, {900, '#'}, {1533, 27}});
  EXPECT_EQ(runfile_text(run), kRun);
  EXPECT_EQ(runfile_key_line(7, 'q'), "key 7 q\n");
  EXPECT_EQ(runfile_key_line(7, '\t'), "");
  EXPECT_EQ(runfile_header(0, 0), "krom7316 run 1\nseed 0\nblock none\n");

  // What a person may add: notes, blank lines, other spacing, the block before the seed, line ends
  // of other systems, the largest seed.
  const char* edited =
      "krom7316 run 1\r\n"
      "# the one with the knot\n"
      "\n"
      "block none\n"
      "  seed\t4294967295\n"
      "key 0 5\r\n"
      "   \n"
      "key   0   6\n";
  ASSERT_TRUE(runfile_parse(edited, &run, &error, &warning)) << error.line << ": " << error.what;
  EXPECT_EQ(run.seed, 4294967295LL);
  EXPECT_EQ(run.block, 0);
  expect_keys(run, {{0, '5'}, {0, '6'}});

  // The recorder's and the page's key list.
  std::vector<RunKey> keys;
  std::string message;
  ASSERT_TRUE(runfile_parse_keys("412:space,900:m,900:#,1533:esc", &keys, &message)) << message;
  EXPECT_EQ(runfile_keys_list(keys), "412:space,900:m,900:#,1533:esc");
}

// One line and its number for every kind of bad file.
TEST(RunFileTest, RefusesBadFiles) {
  const struct {
    const char* name;
    const char* text;
    int32_t line;
    const char* what;
  } cases[] = {
      {"empty file", "", 1, "empty file, want \"krom7316 run 1\" on the first line"},
      {"not a run file", "seed 7\nblock none\n", 1,
       "not a run file: the first line is \"seed 7\", want \"krom7316 run 1\""},
      {"unknown version", "krom7316 run 2\nseed 7\nblock none\n", 1,
       "run file version 2 is not known (this program reads version 1)"},
      {"header after a note", "# mine\nkrom7316 run 1\n", 1,
       "not a run file: the first line is \"# mine\", want \"krom7316 run 1\""},
      {"cut first line", "krom7316 ru", 1, "the first line is cut short (no line end)"},
      {"no line end at all", "\x7f" "ELF\x02\x01", 1,
       "not a run file: the first line is \"\\x7fELF\\x02\\x01\", want \"krom7316 run 1\""},
      {"seed not a number", "krom7316 run 1\nseed soon\nblock 2048\n", 2,
       "bad seed \"soon\", want a whole number from 0 to 4294967295"},
      {"negative seed", "krom7316 run 1\nseed -7\n", 2, "bad seed \"-7\", want a whole number from 0 to 4294967295"},
      {"seed too large", "krom7316 run 1\nseed 4294967296\n", 2,
       "bad seed \"4294967296\", want a whole number from 0 to 4294967295"},
      {"seed without value", "krom7316 run 1\nseed\n", 2,
       "the seed line has no value, want a whole number from 0 to 4294967295"},
      {"seed with an extra word", "krom7316 run 1\nseed 7 8\n", 2,
       "extra word \"8\" after the seed, want a whole number from 0 to 4294967295"},
      {"block with an extra word", "krom7316 run 1\nblock 2048 x y z\n", 2,
       "extra word \"x\" after the block, want a number of samples or none"},
      {"version with a leading zero", "krom7316 run 01\n", 1,
       "not a run file: the first line is \"krom7316 run 01\", want \"krom7316 run 1\""},
      {"second seed", "krom7316 run 1\nseed 7\nseed 8\n", 3, "a second seed line"},
      {"bad block", "krom7316 run 1\nseed 7\nblock 2k\n", 3, "bad block \"2k\", want a number of samples or none"},
      {"missing seed", "krom7316 run 1\nblock 882\nkey 3 m\n", 3, "a key before the seed line"},
      {"missing block", "krom7316 run 1\nseed 7\nkey 3 m\n", 3, "a key before the block line"},
      {"no seed at the end", "krom7316 run 1\nblock 882\n", 2, "the file ends without a seed line"},
      {"no block at the end", "krom7316 run 1\nseed 1\n\n", 3, "the file ends without a block line"},
      {"block line cut short", "krom7316 run 1\nseed 1\nblock no", 3,
       "the file ends without a block line: the last line is cut short (no line end)"},
      {"seed after keys", "krom7316 run 1\nseed 1\nblock none\nkey 3 m\nseed 2\n", 5,
       "the seed line comes after the keys"},
      {"bad key name", "krom7316 run 1\nseed 1\nblock none\nkey 3 ctrl\n", 4,
       "unknown key name \"ctrl\" (esc, space or one printable character)"},
      {"bad key index", "krom7316 run 1\nseed 1\nblock none\nkey x3 m\n", 4,
       "bad key index \"x3\", want a whole number from 0 to 2147483647"},
      {"key without name", "krom7316 run 1\nseed 1\nblock none\nkey 3\n", 4,
       "bad key line \"key 3\", want \"key INDEX NAME\""},
      {"key with an extra word", "krom7316 run 1\nseed 1\nblock none\nkey 3 m now\n", 4,
       "extra word \"now\" after the key name, want \"key INDEX NAME\""},
      {"indices out of order", "krom7316 run 1\nseed 1\nblock none\nkey 900 m\nkey 412 space\n", 5,
       "key index 412 comes after 900: the indices never decrease"},
      {"unknown line", "krom7316 run 1\nseed 1\nblock none\npress 3 m\n", 4,
       "unknown line \"press 3 m\", want seed, block or key"},
  };
  for (const auto& c : cases) {
    RunFile run;
    RunFileIssue error, warning;
    EXPECT_FALSE(runfile_parse(c.text, &run, &error, &warning)) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.what, c.what) << c.name;
  }
}

// Files made to hurt: the message shows what they hold escaped (never a raw control byte, never
// cut at a NUL or inside a character), and every bound is met with one message.
TEST(RunFileTest, HostileFiles) {
  const RunLimits small = {1024, 64, 2};
  const std::string head = "krom7316 run 1\nseed 1\nblock none\n";
  std::string euros;
  for (int i = 0; i < 15; ++i) euros += "\xe2\x82\xac";
  const struct {
    const char* name;
    std::string text;
    int32_t line;
    std::string what;
  } cases[] = {
      {"a NUL after the header", std::string("krom7316 run 1\0junk\n", 20), 1,
       "not a run file: the first line is \"krom7316 run 1\\0junk\", want \"krom7316 run 1\""},
      {"terminal escapes", head + "\x1b]0;owned\x07\x1b[2J\n", 4,
       "unknown line \"\\x1b]0;owned\\x07\\x1b[2J\", want seed, block or key"},
      {"a C1 control and bytes that are no UTF-8", head + "key 1 \xc2\x9b\xff\xc3\n", 4,
       "unknown key name \"\\xc2\\x9b\\xff\\xc3\" (esc, space or one printable character)"},
      // 40 bytes hold 13 three-byte characters: the quote ends before the fourteenth.
      {"a long line of UTF-8", head + euros + "\n", 4,
       "unknown line \"" + euros.substr(0, 39) + "\"..., want seed, block or key"},
      {"a line past the bound", head + "# " + std::string(63, 'x') + "\n", 4,
       "a line of 65 bytes, longer than the 64 a run file's line may have"},
      {"a file past the bound", head + std::string(1024, '\n'), 0, "larger than 1024 bytes, the most a run file may hold"},
      {"keys past the bound", head + "key 1 m\nkey 2 m\nkey 3 m\n", 6, "more than 2 keys, the most a run may have"},
  };
  for (const auto& c : cases) {
    RunFile run;
    RunFileIssue error, warning;
    EXPECT_FALSE(runfile_parse(c.text, &run, &error, &warning, small)) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.what, c.what) << c.name;
  }
}

// The key list of --keys and the page's link: bad items named (quoted), its bounds, and the keys
// it was given left as they were after a refusal.
TEST(RunFileTest, RefusesBadKeyLists) {
  const RunLimits small = {64, 64, 3};
  const struct {
    const char* list;
    const char* message;
  } cases[] = {
      {"", "bad key \"\" (want INDEX:NAME)"},
      {"1:m,,2:m", "bad key \"\" (want INDEX:NAME)"},
      {"1:m,:m", "bad key \":m\" (want INDEX:NAME)"},
      {"x:m", "bad key index \"x\", want a whole number from 0 to 2147483647"},
      {"2147483648:m", "bad key index \"2147483648\", want a whole number from 0 to 2147483647"},
      {"1:ctrl", "unknown key name \"ctrl\" (esc, space or one printable character)"},
      {"1:\x1b[2J", "unknown key name \"\\x1b[2J\" (esc, space or one printable character)"},
      {"1:m,2:m,3:m,4:m", "4 keys, more than the 3 a run may have"},
      {"1:mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", "a key list of 65 bytes, longer than the 64 it may have"},
  };
  for (const auto& c : cases) {
    std::vector<RunKey> keys = {{7, 'q'}};
    std::string message;
    EXPECT_FALSE(runfile_parse_keys(c.list, &keys, &message, small)) << c.list;
    EXPECT_EQ(message, c.message) << c.list;
    ASSERT_EQ(keys.size(), 1u) << c.list;
  }
}

// A run killed while it was kept: the file cut at any byte keeps every whole line before the cut.
// A cut inside a line drops that line with a warning; a cut before the block line leaves too
// little to play.
TEST(RunFileTest, CutAnywherePlaysUpToTheLastWholeLine) {
  const std::string whole = kRun;
  RunFile full;
  RunFileIssue error, warning;
  ASSERT_TRUE(runfile_parse(whole, &full, &error, &warning));
  const std::size_t header = whole.find("key");
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    RunFile run;
    const bool ok = runfile_parse(cut, &run, &error, &warning);
    const std::size_t lines = std::size_t(std::count(cut.begin(), cut.end(), '\n'));
    const bool mid_line = length > 0 && cut.back() != '\n';
    if (length < header) {
      EXPECT_FALSE(ok) << "cut at byte " << length;
      continue;
    }
    ASSERT_TRUE(ok) << "cut at byte " << length << ": " << error.line << ": " << error.what;
    EXPECT_EQ(warning.line, mid_line ? int32_t(lines + 1) : 0) << "cut at byte " << length;
    const std::size_t kept = lines - 3;
    expect_keys(run, std::vector<RunKey>(full.keys.begin(), full.keys.begin() + std::ptrdiff_t(kept)));
  }
}

// From the disk: the messages name the file and the line; a folder, a missing file and one that
// cannot be read are refused as a whole.
TEST(RunFileTest, LoadsFromTheDisk) {
  const std::string dir = testing::TempDir() + "runfile-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string good = dir + "/run.txt", bad = dir + "/bad.txt";
  for (const auto& [path, text] : {std::pair{good, std::string(kRun) + "key 1600 m"},
                                   std::pair{bad, std::string("krom7316 run 1\nseed x\n")}}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  RunFile run;
  std::string error, warning;
  ASSERT_TRUE(runfile_load(good, &run, &error, &warning)) << error;
  EXPECT_EQ(run.keys.size(), 4u);
  EXPECT_EQ(warning, good + ":8: the last line is cut short (no line end): left out");
  EXPECT_FALSE(runfile_load(bad, &run, &error, &warning));
  EXPECT_EQ(error, bad + ":2: bad seed \"x\", want a whole number from 0 to 4294967295");
  EXPECT_FALSE(runfile_load(dir, &run, &error, &warning));
  EXPECT_EQ(error, dir + ": is a folder, not a run file");
  EXPECT_FALSE(runfile_load(dir + "/missing.txt", &run, &error, &warning));
  EXPECT_EQ(error, dir + "/missing.txt: cannot read: No such file or directory");
  // A file larger than the bound is refused by its size, before it is read; a file's name is
  // shown escaped.
  const std::string large = dir + "/large\x1b[2J.txt";
  FILE* f = std::fopen(large.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs((std::string(kRun) + std::string(4096, '\n')).c_str(), f);
  std::fclose(f);
  const RunLimits small = {4096, 64, 16};
  EXPECT_FALSE(runfile_load(large, &run, &error, &warning, small));
  EXPECT_EQ(error, dir + "/large\\x1b[2J.txt: larger than 4096 bytes, the most a run file may hold");
  std::remove(large.c_str());
#ifndef __EMSCRIPTEN__
  // A device without end is read up to the bound and one byte more.
  EXPECT_FALSE(runfile_load("/dev/zero", &run, &error, &warning, small));
  EXPECT_EQ(error, "/dev/zero: larger than 4096 bytes, the most a run file may hold");
  // Opens, then every read fails (the process's memory at address 0).
  EXPECT_FALSE(runfile_load("/proc/self/mem", &run, &error, &warning));
  EXPECT_EQ(error.rfind("/proc/self/mem: cannot read: ", 0), 0u) << error;
#endif
  std::remove(good.c_str());
  std::remove(bad.c_str());
  rmdir(dir.c_str());
}
