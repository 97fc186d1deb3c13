// A display over a slow network, made on one machine: forwards a new display to the X server of
// $DISPLAY, every byte held for the delay in each direction, as a connection with that latency
// (a LAN, a VPN, ssh -X) carries it; the bandwidth is not limited. The new display is reached
// over TCP (127.0.0.1:N), so a client takes it for a remote one, as it would be. It takes the
// first free number from 20 on, holding the number's lock file as an X server does, so that no
// server started meanwhile takes it too; prints the number on a line of its own, and forwards
// until SIGTERM or SIGINT, when it closes every connection and removes the lock file.
// usage: krom-test-xdelay [--delay MS]   (default 10 ms each way, 0 to 10000)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr int kFirstDisplay = 20;
constexpr int kLastDisplay = 199;
constexpr std::size_t kReadSize = 1 << 20;
// Room in the kernel for what is on its way each side, so that a burst of frames (a fade's 256
// presents, 64 MB) is not held back by the proxy's own turns.
constexpr int kSocketBuffer = 4 << 20;

volatile sig_atomic_t stopping = 0;
void on_stop(int) { stopping = 1; }

int64_t now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Bytes read at one moment, to be written once the delay has passed.
struct Chunk {
  int64_t due_us;
  std::vector<char> bytes;
  std::size_t sent;
};

// One direction of one connection: what was read from `from` and is on its way to `to`.
struct Direction {
  int from, to;
  std::deque<Chunk> queue;
  bool ended;      // `from` has closed its side: once the queue is written, so does `to`'s
  bool shut;       // `to`'s writing side is closed
};

struct Link {
  Direction up;    // client to server
  Direction down;  // server to client
  bool broken;
};

bool set_nonblocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

// The X server's own socket for $DISPLAY (":N" or ":N.S", a local display).
bool server_address(sockaddr_un* address) {
  const char* display = std::getenv("DISPLAY");
  if (!display || display[0] != ':') return false;
  const int number = std::atoi(display + 1);
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  std::snprintf(address->sun_path, sizeof address->sun_path, "/tmp/.X11-unix/X%d", number);
  return true;
}

// The lock file of display `number`, made only if no other server holds it.
bool take_lock(int number, char* path, std::size_t size) {
  std::snprintf(path, size, "/tmp/.X%d-lock", number);
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0444);
  if (fd < 0) return false;
  char pid[16];
  const int n = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
  const bool written = write(fd, pid, std::size_t(n)) == n;
  close(fd);
  if (!written) unlink(path);
  return written;
}

// Listens on 127.0.0.1:6000+N for the first N whose lock it can take; -1 when there is none.
int listen_on_free_display(int* number, char* lock, std::size_t size) {
  for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
    if (!take_lock(n, lock, size)) continue;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(6000 + n));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0 &&
        set_nonblocking(fd)) {
      *number = n;
      return fd;
    }
    if (fd >= 0) close(fd);
    unlink(lock);
  }
  return -1;
}

// A new client. Its connection to the server is made when its first bytes arrive there: an X
// server that lost its last client resets, and drops a connection that has not sent its
// greeting by then, as one still on its way would be.
bool open_link(int client, Link* link) {
  if (!set_nonblocking(client)) return false;
  const int yes = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  setsockopt(client, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(client, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
  *link = Link{};
  link->up.from = link->down.to = client;
  link->up.to = link->down.from = -1;
  return true;
}

// The link's connection to the server, once its first bytes are due; false when it cannot be made.
bool connect_upstream(Link& l, const sockaddr_un& server) {
  if (l.up.to >= 0 || l.up.queue.empty() || l.up.queue.front().due_us > now_us()) return true;
  const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (upstream < 0) return false;
  if (connect(upstream, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 || !set_nonblocking(upstream)) {
    close(upstream);
    return false;
  }
  setsockopt(upstream, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(upstream, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
  l.up.to = l.down.from = upstream;
  return true;
}

// Reads what `from` has; false when the connection broke.
bool take_in(Direction& d, int64_t delay_us) {
  static char buffer[kReadSize];
  for (;;) {
    const ssize_t n = read(d.from, buffer, kReadSize);
    if (n > 0) {
      d.queue.push_back(Chunk{now_us() + delay_us, std::vector<char>(buffer, buffer + n), 0});
      continue;
    }
    if (n == 0) {
      d.ended = true;
      return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

// Writes what is due; false when the connection broke.
bool give_out(Direction& d) {
  if (d.to < 0) return true;
  const int64_t now = now_us();
  while (!d.queue.empty() && d.queue.front().due_us <= now) {
    Chunk& c = d.queue.front();
    const ssize_t n = send(d.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.sent += std::size_t(n);
    if (c.sent < c.bytes.size()) return true;
    d.queue.pop_front();
  }
  if (d.ended && d.queue.empty() && !d.shut) {
    shutdown(d.to, SHUT_WR);
    d.shut = true;
  }
  return true;
}

// Done when broken, when both sides have closed, or when the client left before its first bytes
// reached the server.
bool finished(const Link& l) {
  return l.broken || (l.up.shut && l.down.shut) || (l.up.to < 0 && l.up.ended && l.up.queue.empty());
}

void close_link(Link& l) {
  close(l.up.from);
  if (l.up.to >= 0) close(l.up.to);
}

}  // namespace

int main(int argc, char** argv) {
  int delay_ms = 10;
  if (argc == 3 && std::strcmp(argv[1], "--delay") == 0) {
    char* end = nullptr;
    const long value = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || value < 0 || value > 10000) {
      std::fprintf(stderr, "krom-test-xdelay: --delay takes milliseconds from 0 to 10000, not \"%s\"\n", argv[2]);
      return 2;
    }
    delay_ms = int(value);
  } else if (argc != 1) {
    std::fputs("usage: krom-test-xdelay [--delay MS]\n", stderr);
    return 2;
  }
  const int64_t delay_us = int64_t(delay_ms) * 1000;
  sockaddr_un server;
  if (!server_address(&server)) {
    std::fprintf(stderr, "krom-test-xdelay: DISPLAY must name a local display (:N), not \"%s\"\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }

  // SIGTERM and SIGINT are only taken while waiting, so that none is lost between a look at
  // `stopping` and the wait.
  sigset_t blocked, waiting;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  sigdelset(&waiting, SIGTERM);
  sigdelset(&waiting, SIGINT);
  struct sigaction action = {};
  action.sa_handler = on_stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  int number = 0;
  char lock[64];
  const int listener = listen_on_free_display(&number, lock, sizeof lock);
  if (listener < 0) {
    std::fprintf(stderr, "krom-test-xdelay: no free display number from %d to %d\n", kFirstDisplay, kLastDisplay);
    return 1;
  }
  std::printf("%d\n", number);
  std::fflush(stdout);

  std::vector<Link> links;
  std::vector<pollfd> fds;
  while (!stopping) {
    // Each link has two descriptors: its client's, then its server's.
    fds.assign(1, pollfd{listener, POLLIN, 0});
    int64_t next_due = -1;
    const int64_t now = now_us();
    for (const Link& l : links) {
      for (const Direction* d : {&l.up, &l.down}) {
        short events = d->ended ? 0 : POLLIN;
        if (!d->queue.empty()) {
          const int64_t due = d->queue.front().due_us;
          // Due bytes wait for room in `to`, or, before the server is connected, for no one.
          if (due <= now && d->to >= 0) events |= POLLOUT;
          else if (next_due < 0 || due < next_due) next_due = due;
        }
        // `from` is polled for reading until it ends, `to` only while something due waits for
        // room (a descriptor of -1 is left out, so a closed peer does not wake every turn).
        fds.push_back(pollfd{(events & POLLIN) ? d->from : -1, POLLIN, 0});
        fds.push_back(pollfd{(events & POLLOUT) ? d->to : -1, POLLOUT, 0});
      }
    }
    timespec wait = {};
    timespec* timeout = nullptr;
    if (next_due >= 0) {
      const int64_t left = next_due > now ? next_due - now : 0;
      wait.tv_sec = time_t(left / 1000000);
      wait.tv_nsec = long(left % 1000000) * 1000;
      timeout = &wait;
    }
    if (ppoll(fds.data(), fds.size(), timeout, &waiting) < 0 && errno != EINTR) break;
    if (stopping) break;

    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;
        Link link;
        if (open_link(client, &link)) {
          links.push_back(std::move(link));
        } else {
          close(client);
        }
      }
    }
    // Links accepted just now have no entries in `fds` yet; they are served from the next turn.
    const std::size_t polled = (fds.size() - 1) / 4;
    for (std::size_t i = 0; i < links.size(); ++i) {
      Link& l = links[i];
      if (i < polled) {
        const pollfd* p = &fds[1 + i * 4];
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !take_in(l.up, delay_us)) l.broken = true;
        if ((p[2].revents & (POLLIN | POLLHUP | POLLERR)) && !take_in(l.down, delay_us)) l.broken = true;
      }
      if (!connect_upstream(l, server) || !give_out(l.up) || !give_out(l.down)) l.broken = true;
    }
    for (std::size_t i = links.size(); i-- > 0;) {
      if (!finished(links[i])) continue;
      close_link(links[i]);
      links.erase(links.begin() + std::ptrdiff_t(i));
    }
  }
  for (Link& l : links) close_link(l);
  close(listener);
  unlink(lock);
  return 0;
}
