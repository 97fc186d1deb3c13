// The page's runs: the run it was given to play (a run file's text in the address's fragment, or a
// seed, a block and keys in its query) and the run it keeps while the show plays (the seed, the
// block and every key its polls returned), which the page offers as a link and as a file. The
// text of both is the run file's (platform/runfile.h), so that runs pass between the page and the
// native programs.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/quote.h"
#include "platform/runfile.h"
#include "platform/web/web.h"

namespace {

// How long a replay holds each given key of a pause, as the window program does: the run does not
// say how long the viewer paused, and a pause passed in no time would not be seen at all.
constexpr double kPauseKeyUs = 1000000.0;

// What the page was given, how far its keys have been played, and what it keeps.
struct WebRun {
  RunFile given;                  // the run to play: its seed, block and keys
  bool seed_given = false;
  bool block_given = false;
  std::size_t next = 0;           // the first given key not yet returned
  bool esc_wanted = false;        // the viewer's ESC, pressed while given keys remain
  double pause_key_due_us = 0;    // when a pause's next given key is due; 0 outside a pause
  bool refused = false;           // the run given cannot be played
  RunFile kept;                   // the run being watched
  long presents = 0;              // counted as the recorder counts them
  long presents_at_last_poll = -1;
};

WebRun the_run;

// The address's length in characters, which bounds every part's bytes.
EM_JS(double, web_run_link_length, (), { return (Module['kromRunGiven'] || {}).link || 0; });

// A name the address's query gives twice ("seed=1&seed=2"), or null.
EM_JS(char*, web_run_twice, (), {
  const twice = (Module['kromRunGiven'] || {}).twice;
  return typeof twice === 'string' ? allocateUTF8(twice) : 0;
});

// The bytes of a part of the run the page's address gives (0 the fragment's text, 1 seed, 2 block,
// 3 keys), as its escapes write them (a %00 is a zero byte): their number, -1 when the address
// does not give that part. web_run_part_copy then copies them to `out`.
EM_JS(int, web_run_part_size, (int part), {
  const given = Module['kromRunGiven'] || {};
  const value = given[['text', 'seed', 'block', 'keys'][part]];
  if (typeof value !== 'string') return -1;
  Module['kromRunPart'] = Module['kromRunBytes'](value, part > 0);
  return Module['kromRunPart'].length;
});

EM_JS(void, web_run_part_copy, (char* out), {
  HEAPU8.set(Module['kromRunPart'], out);
  Module['kromRunPart'] = null;
});

EM_JS(void, web_run_show_refusal, (const char* message), {
  Module['kromRunError'] = UTF8ToString(message);
  err('krom7316: ' + Module['kromRunError']);
});

EM_JS(void, web_run_show_warning, (const char* message), { err('krom7316: ' + UTF8ToString(message)); });

// The run being watched, for the page's link and file: the run file's text, and the address's
// query that gives the same run (empty when its keys cannot be written as a list).
EM_JS(void, web_run_publish, (const char* text, const char* query), {
  Module['kromRunText'] = UTF8ToString(text);
  Module['kromRunQuery'] = UTF8ToString(query);
  if (Module['kromRunChanged']) Module['kromRunChanged']();
});

// Takes the oldest key press the viewer queued: its character in the low byte, its key code
// above; 0 when none is queued.
EM_JS(int, web_take_key, (), {
  const keys = Module['kromKeys'];
  if (!keys || keys.length === 0) return 0;
  const k = keys.shift();
  return (k[1] << 8) | (k[0] & 0xff);
});

bool part(int which, std::string* out) {
  const int size = web_run_part_size(which);
  if (size < 0) return false;
  out->resize(std::size_t(size));
  if (size > 0) web_run_part_copy(out->data());
  return true;
}

// A run that cannot be played: the page shows why and nothing plays.
bool refuse(const std::string& message) {
  the_run.refused = true;
  web_run_show_refusal(message.c_str());
  return false;
}

// The query's seed or block, read as the run file's line of the same name: one word, so that it
// cannot add lines of its own.
bool query_number(std::string_view name, const std::string& value, RunFile* out) {
  const bool seed = name == "seed";
  const std::string where = std::string(name) + "=" + quote(value) + ": ";
  if (value.find_first_of(" \t\r\n") != std::string::npos) return refuse(where + "want one word");
  const std::string text = std::string(kRunFileFormat) + "\nseed " + (seed ? value : "0") + "\nblock " +
                           (seed ? "none" : value) + "\n";
  RunFileIssue error, warning;
  if (!runfile_parse(text, out, &error, &warning)) return refuse(where + error.what);
  return true;
}

// The run the address gives: a run file's text in the fragment, or seed, block and keys in the
// query, each optional (no seed: the clock's, no block: the page's own), but keys need a seed.
bool load_given() {
  // A link's parts are no longer than the link: one bound before anything is decoded.
  const double length = web_run_link_length();
  if (length > double(kRunLimits.bytes)) {
    return refuse("the link is " + std::to_string(int64_t(length)) + " characters long, more than the " +
                  std::to_string(kRunLimits.bytes) + " a link to a run may have");
  }
  if (char* twice = web_run_twice()) {
    const std::string name = twice;
    std::free(twice);
    return refuse("the address gives " + quote(name) + " twice");
  }
  std::string text, seed, block, keys;
  const bool has_text = part(0, &text), has_seed = part(1, &seed), has_block = part(2, &block),
             has_keys = part(3, &keys);
  if (has_text) {
    if (has_seed || has_block || has_keys) {
      return refuse("the address gives a run twice: in its fragment (#run=) and in its query (seed, block, keys)");
    }
    RunFileIssue error, warning;
    if (!runfile_parse(text, &the_run.given, &error, &warning)) {
      return refuse("#run:" + std::to_string(error.line) + ": " + error.what);
    }
    if (warning.line > 0) web_run_show_warning(("#run:" + std::to_string(warning.line) + ": " + warning.what).c_str());
    the_run.seed_given = the_run.block_given = true;
    return true;
  }
  RunFile number;
  if (has_seed) {
    if (!query_number("seed", seed, &number)) return false;
    the_run.given.seed = number.seed;
    the_run.seed_given = true;
  }
  if (has_block) {
    if (!query_number("block", block, &number)) return false;
    the_run.given.block = number.block;
    the_run.block_given = true;
  }
  if (has_keys) {
    if (!has_seed) return refuse("keys=" + quote(keys) + ": keys need the seed of their run (seed=N)");
    std::string error;
    if (!runfile_parse_keys(keys, &the_run.given.keys, &error)) return refuse("keys=" + quote(keys) + ": " + error);
    // In the order of their presents, as the recorder's --keys takes them: keys of one present
    // keep their order. A link may hold a list of any order up to the bound.
    std::stable_sort(the_run.given.keys.begin(), the_run.given.keys.end(),
                     [](const RunKey& a, const RunKey& b) { return a.index < b.index; });
  }
  return true;
}

void publish() {
  const RunFile& kept = the_run.kept;
  std::string query = "seed=" + std::to_string(kept.seed) + "&block=" +
                      (kept.block > 0 ? std::to_string(kept.block) : std::string("none"));
  // A comma is the key list's own separator: a run with that key is linked by its text.
  bool listable = true;
  for (const RunKey& k : kept.keys) listable = listable && k.key != ',';
  if (!listable) {
    query.clear();
  } else if (!kept.keys.empty()) {
    query += "&keys=" + runfile_keys_list(kept.keys);
  }
  web_run_publish(runfile_text(kept).c_str(), query.c_str());
}

// The given key for this poll, or 0. Outside a pause a key comes with the poll of its present
// (or the first poll after it); in a pause, where no present is counted, the next one comes
// whatever its index, as in the recorder, a while after the one before.
int given_key(bool pausing) {
  WebRun& run = the_run;
  const RunKey& given = run.given.keys[run.next];
  if (!pausing) {
    run.pause_key_due_us = 0;
    if (given.index > run.presents - 1) return 0;
    ++run.next;
    return static_cast<unsigned char>(given.key);
  }
  const double now = platform_clock_us();
  if (run.pause_key_due_us <= 0) run.pause_key_due_us = now + kPauseKeyUs;
  if (now < run.pause_key_due_us) return 0;
  run.pause_key_due_us = now + kPauseKeyUs;
  ++run.next;
  return static_cast<unsigned char>(given.key);
}

// The key of this poll: a given key when it is due, else the viewer's. While given keys remain,
// the viewer's keys are ignored but ESC, which is returned at the first poll that has no given key
// due.
int take_key() {
  WebRun& run = the_run;
  const bool pausing = run.presents == run.presents_at_last_poll;
  run.presents_at_last_poll = run.presents;
  int key = 0;
  if (run.next < run.given.keys.size()) {
    for (int viewer = web_take_key(); viewer != 0; viewer = web_take_key()) {
      if ((viewer & 0xff) == 27) run.esc_wanted = true;
    }
    key = given_key(pausing);
  }
  if (key == 0 && run.esc_wanted) {
    run.esc_wanted = false;
    key = 27;
  }
  if (key == 0 && run.next >= run.given.keys.size()) key = web_take_key();
  return key;
}

}  // namespace

bool web_run_start() { return load_given(); }

bool web_run_refused() { return the_run.refused; }

long web_run_seed() {
  the_run.kept.seed = the_run.seed_given ? the_run.given.seed : int64_t(std::time(nullptr));
  publish();
  return long(the_run.kept.seed);
}

int32_t web_run_block(int32_t own) {
  the_run.kept.block = the_run.block_given ? the_run.given.block : own;
  publish();
  return the_run.kept.block;
}

void web_run_present() { ++the_run.presents; }

int web_run_poll() {
  const int key = take_key();
  const char character = char(key & 0xff);
  if (character && !runfile_key_name(character).empty()) {
    the_run.kept.keys.push_back({std::max(0L, the_run.presents - 1), character});
    publish();
  }
  return key;
}
