// Lists a 10,000-message mailbox from a private Dovecot the way the page's message list does
// (a first listing into an empty cache, then a listing with nothing new) and, in the same run
// and interleaved with it, the protocol floor: the same commands from a client that only reads
// the bytes. Prints the times, their ratios and the peak memory of listings of mailboxes of
// 2,500 to 20,000 messages, each measured in a process of its own.
//
//   imap_list_bench [ROUNDS]
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "bench_messages.hpp"
#include "bench_stats.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "floor_client.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/run_process.hpp"
#include "runtime/runtime.hpp"
#include "store/cache_dir.hpp"

namespace tervalo::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTimedMailboxSize = 10000;
// Peak memory is measured for these too: it must not grow with the mailbox.
constexpr std::size_t kSmallMailboxSize = 2500;
constexpr std::size_t kLargeMailboxSize = 20000;
constexpr std::uint32_t kPageSize = 50;
constexpr const char* kAccountId = "bench-account";

// What the listing sends after SELECT, and so what the floor sends too. The floor of a
// re-listing has all three of its commands; the first one answers a single message there.
const std::vector<std::string> kFirstListingCommands = {
    "UID FETCH 1:* (UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])",
    "UID FETCH 1:* FLAGS", "UID SEARCH ALL"};
std::vector<std::string> relisting_commands(std::size_t highest_uid) {
  return {"UID FETCH " + std::to_string(highest_uid + 1) +
              ":* (UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])",
          "UID FETCH 1:* FLAGS", "UID SEARCH ALL"};
}

std::string mailbox_name(std::size_t size) {
  return "Bench" + std::to_string(size);
}

ImapAdapter make_adapter(Runtime& runtime, std::uint16_t port, const std::string& user,
                         const std::string& password) {
  AccountConfig config;
  config.id = kAccountId;
  config.imap_host = "localhost";
  config.imap_port = port;
  config.username = user;
  config.password = password;
  return connection_params_from_config(config, runtime);
}

std::size_t list_once(Runtime& runtime, ImapAdapter& adapter, const std::string& mailbox) {
  auto listed =
      asio::co_spawn(runtime.io(), adapter.list_messages(mailbox, std::nullopt, kPageSize),
                     asio::use_future)
          .get();
  if (!listed) throw std::runtime_error("listing failed: " + listed.error());
  if (listed->size() != kPageSize)
    throw std::runtime_error("listing answered " + std::to_string(listed->size()));
  return listed->size();
}

void forget_cache() {
  const auto file = message_cache_file(kAccountId);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The high-water mark of this process's resident memory, in KiB. Unlike getrusage's maxrss it
// belongs to the process's own address space, so a child started from a large parent does not
// inherit the parent's figure.
long peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

// One listing in a child process: its peak resident memory in KiB. The child keeps its cache
// in `data_home`, so a second call there is a re-listing.
long child_peak_kib(std::uint16_t port, const std::string& user, const std::string& password,
                    const std::string& mailbox, const std::filesystem::path& data_home) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  auto child = test::run_process(
      {self, "--listing-child", std::to_string(port), user, password, mailbox, data_home.string()});
  if (child.exit_code != 0) throw std::runtime_error("the listing child failed for " + mailbox);
  return std::stol(child.output);
}

int run_listing_child(char** argv) {
  setenv("XDG_DATA_HOME", argv[6], 1);
  Runtime runtime(2, 2);
  ImapAdapter adapter =
      make_adapter(runtime, static_cast<std::uint16_t>(std::stoi(argv[2])), argv[3], argv[4]);
  list_once(runtime, adapter, argv[5]);
  runtime.stop();
  std::printf("%ld\n", peak_resident_kib());
  return 0;
}

struct Timings {
  std::vector<double> floor;
  std::vector<double> ours;
};

void report(const char* what, const Timings& timings) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < timings.floor.size(); ++i)
    ratios.push_back(timings.ours[i] / timings.floor[i]);
  std::printf(
      "%-22s listing %8.1f ms   floor %8.1f ms   ratio of medians %.2f   median ratio %.2f  (min "
      "%.2f, max %.2f)\n",
      what, median(timings.ours) * 1000, median(timings.floor) * 1000,
      median(timings.ours) / median(timings.floor), median(ratios),
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
}

int run_benchmark(int rounds) {
  auto started = test::DovecotPeer::start();
  if (!started) {
    std::cerr << started.error() << "\n";
    return 1;
  }
  test::DovecotPeer& peer = **started;
  setenv("SSL_CERT_FILE", peer.trust_file().c_str(), 1);
  const std::filesystem::path data_home = peer.directory() / "bench-data";
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);

  for (std::size_t size : {kSmallMailboxSize, kTimedMailboxSize, kLargeMailboxSize}) {
    const std::string name = mailbox_name(size);
    if (!peer.create_mailbox(name) || !peer.write_maildir_messages(name, bench_messages(size))) {
      throw std::runtime_error("cannot fill " + name);
    }
    // Flags as other clients leave them: most messages read, some flagged.
    const std::string config = (peer.directory() / "dovecot.conf").string();
    for (auto [flag, uids] : {std::pair{"\\Seen", "1:" + std::to_string(size * 3 / 4)},
                              std::pair{"\\Flagged", "1:" + std::to_string(size / 20)}}) {
      test::run_process({"doveadm", "-c", config, "flags", "add", "-u", peer.user(), flag,
                         "mailbox", name, "uid", uids});
    }
  }
  const std::string mailbox = mailbox_name(kTimedMailboxSize);
  const FloorTarget target{"localhost", peer.port(), peer.user(), peer.password(), mailbox};

  // Dovecot assigns the UIDs and fills its own index and header cache on the first sessions.
  for (int warm = 0; warm < 2; ++warm) run_floor_session(target, kFirstListingCommands);
  const std::size_t highest_uid = peer.uids(mailbox).back();
  std::printf("mailbox %s: %zu messages, %zu bytes of first-listing answers\n", mailbox.c_str(),
              kTimedMailboxSize, run_floor_session(target, kFirstListingCommands));

  Runtime runtime(2, 2);
  ImapAdapter adapter = make_adapter(runtime, peer.port(), peer.user(), peer.password());
  forget_cache();
  list_once(runtime, adapter, mailbox);  // warms our side too

  Timings first, again;
  for (int round = 0; round < rounds; ++round) {
    // Alternate who goes first, so neither side always meets the warmer server.
    const bool floor_first = round % 2 == 0;
    auto floor_first_listing = [&] {
      first.floor.push_back(seconds_of([&] { run_floor_session(target, kFirstListingCommands); }));
    };
    auto our_first_listing = [&] {
      forget_cache();
      first.ours.push_back(seconds_of([&] { list_once(runtime, adapter, mailbox); }));
    };
    auto floor_relisting = [&] {
      again.floor.push_back(
          seconds_of([&] { run_floor_session(target, relisting_commands(highest_uid)); }));
    };
    auto our_relisting = [&] {
      again.ours.push_back(seconds_of([&] { list_once(runtime, adapter, mailbox); }));
    };
    if (floor_first) {
      floor_first_listing();
      our_first_listing();
      floor_relisting();
      our_relisting();
    } else {
      our_first_listing();
      floor_first_listing();
      our_relisting();
      floor_relisting();
    }
  }
  runtime.stop();

  std::printf("%d rounds, the two sides interleaved:\n", rounds);
  report("first listing", first);
  report("re-listing (no news)", again);
  std::printf("target: each ratio at most 1.5\n");

  std::printf("peak resident memory of one listing in a process of its own (page of %u):\n",
              kPageSize);
  for (std::size_t size : {kSmallMailboxSize, kTimedMailboxSize, kLargeMailboxSize}) {
    const auto home = peer.directory() / ("child-data-" + std::to_string(size));
    const long first_kib =
        child_peak_kib(peer.port(), peer.user(), peer.password(), mailbox_name(size), home);
    const long again_kib =
        child_peak_kib(peer.port(), peer.user(), peer.password(), mailbox_name(size), home);
    std::printf("  %6zu messages: first listing %6.1f MiB, re-listing %6.1f MiB\n", size,
                first_kib / 1024.0, again_kib / 1024.0);
  }
  std::printf("load average after: %s\n", load_average().c_str());
  return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
  try {
    if (argc == 7 && std::string(argv[1]) == "--listing-child")
      return tervalo::bench::run_listing_child(argv);
    std::printf("load average: %s\n", tervalo::bench::load_average().c_str());
    return tervalo::bench::run_benchmark(argc > 1 ? std::stoi(argv[1]) : 7);
  } catch (const std::exception& failure) {
    std::cerr << "imap_list_bench: " << failure.what() << "\n";
    return 1;
  }
}
