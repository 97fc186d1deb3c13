// The key script: parsing and the per-poll answer.
#include "recorder/keyscript.h"

#include <algorithm>

// The stable sort keeps keys that share an index in the order the list gave them, so
// "400:m,400:esc" delivers m, then esc on the next poll.
bool keyscript_parse(KeyScript* script, const std::string& list, std::string* error) {
  if (!runfile_parse_keys(list, &script->keys, error)) return false;
  std::stable_sort(script->keys.begin(), script->keys.end(),
                   [](const RunKey& a, const RunKey& b) { return a.index < b.index; });
  return true;
}

void keyscript_set(KeyScript* script, const std::vector<RunKey>& keys) {
  script->keys = keys;
  script->next = 0;
}

// A poll that sees the same present count as the one before counts as a pause. current is the
// index of the frame just presented, so a key at index 0 comes on the first poll after the first
// present.
char keyscript_poll(KeyScript* script, long presents) {
  const long current = presents - 1;
  const bool pausing = presents == script->presents_at_last_poll;
  script->presents_at_last_poll = presents;
  if (script->next < script->keys.size() && (script->keys[script->next].index <= current || pausing)) {
    return script->keys[script->next++].key;
  }
  return pausing ? 'p' : 0;
}
