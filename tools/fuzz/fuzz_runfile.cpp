// Fuzz target: the run-file reader and the key-list reader on arbitrary bytes, with small bounds so
// that short inputs reach them. The first byte chooses the reader (even: a run file, odd: a key
// list), the rest is the input, handed over with its size and no terminating NUL. Beyond not
// crashing, each input must keep these:
//   - what is read is written back (runfile_text, runfile_keys_list) and reads back the same;
//   - a run file whose last line is cut reads as the file up to its last line end (the same run,
//     or an error that begins with the same words), with a warning that names the cut line;
//   - every error names a line inside the file (0, the file as a whole, only past the size bound);
//   - no message holds a control byte;
//   - the reader's memory stays under its bounds: keys at most the bound, allocations at most
//     twice the keys' worth and a few messages.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "platform/runfile.h"

namespace {

// Bytes allocated through new and not freed, and the most of them since the last reset.
std::atomic<std::size_t> live{0}, peak{0};

void* counted(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  const std::size_t now = live += malloc_usable_size(p);
  std::size_t seen = peak;
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void uncounted(void* p) {
  if (!p) return;
  live -= malloc_usable_size(p);
  std::free(p);
}

constexpr RunLimits kSmall = {2048, 64, 16};
constexpr std::size_t kMostBytes = kSmall.keys * sizeof(RunKey) * 2 + 4096;

void expect(bool holds, const char* property) {
  if (holds) return;
  __builtin_printf("property broken: %s\n", property);
  __builtin_trap();
}

bool printable(const std::string& message) {
  for (const char c : message) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return false;
  }
  return true;
}

bool same_keys(const std::vector<RunKey>& a, const std::vector<RunKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index != b[i].index || a[i].key != b[i].key) return false;
  }
  return true;
}

bool same_run(const RunFile& a, const RunFile& b) { return a.seed == b.seed && a.block == b.block && same_keys(a.keys, b.keys); }

void run_file(std::string_view text) {
  RunFile run;
  RunFileIssue error, warning;
  const std::size_t before = live;
  peak = before;
  const bool ok = runfile_parse(text, &run, &error, &warning, kSmall);
  expect(peak - before <= kMostBytes, "memory within the bounds");
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  const bool cut = !text.empty() && text.back() != '\n';
  lines += cut;
  if (ok) {
    expect(run.keys.size() <= kSmall.keys, "keys within the bound");
    RunFile again;
    RunFileIssue error2, warning2;
    expect(runfile_parse(runfile_text(run), &again, &error2, &warning2, kRunLimits), "what is written reads back");
    expect(same_run(run, again) && warning2.line == 0, "what is written reads back the same");
  } else {
    expect(printable(error.what), "no control byte in the message");
    expect(error.line >= 0 && std::size_t(error.line) <= (lines > 0 ? lines : 1), "the error names a line of the file");
    expect(error.line > 0 || text.size() > kSmall.bytes, "only a file past the bound is refused as a whole");
  }
  if (warning.line > 0) {
    expect(printable(warning.what), "no control byte in the warning");
    expect(cut && std::size_t(warning.line) == lines, "the warning names the cut line");
  }
  const std::size_t feed = text.rfind('\n');
  if (!cut || feed == std::string_view::npos || text.size() > kSmall.bytes) return;
  RunFile whole;
  RunFileIssue whole_error, whole_warning;
  const bool whole_ok = runfile_parse(text.substr(0, feed + 1), &whole, &whole_error, &whole_warning, kSmall);
  expect(ok == whole_ok, "a cut last line reads as the file up to its last line end");
  if (ok) expect(same_run(run, whole), "a cut last line leaves the same run");
  if (!ok) expect(error.what.rfind(whole_error.what, 0) == 0, "a cut last line leaves the same error");
}

void key_list(std::string_view list) {
  std::vector<RunKey> keys;
  std::string error;
  const std::size_t before = live;
  peak = before;
  const bool ok = runfile_parse_keys(list, &keys, &error, kSmall);
  expect(peak - before <= kMostBytes, "memory within the bounds");
  if (!ok) {
    expect(keys.empty(), "a refused list adds no keys");
    expect(printable(error), "no control byte in the message");
    return;
  }
  expect(!keys.empty() && keys.size() <= kSmall.keys, "keys within the bound");
  std::vector<RunKey> again;
  expect(runfile_parse_keys(runfile_keys_list(keys), &again, &error, kRunLimits) && same_keys(keys, again),
         "what is written reads back the same");
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    key_list(input);
  } else {
    run_file(input);
  }
  return 0;
}
