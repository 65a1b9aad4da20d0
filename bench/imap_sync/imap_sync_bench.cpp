// The background sync pass over an account of 20 mailboxes and 50,000 messages from a private
// Dovecot, into an empty cache, and in the same run, interleaved with it, the protocol floor:
// the same commands from a client that only reads the bytes. Prints the times and their ratio,
// and the peak memory of passes over the account and over one ten times smaller, each measured
// in a process of its own.
//
//   imap_sync_bench [ROUNDS]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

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
#include <memory>
#include <string>
#include <vector>

#include "bench_messages.hpp"
#include "bench_stats.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/sync/sync_pass.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/run_process.hpp"
#include "runtime/runtime.hpp"
#include "store/cache_dir.hpp"
#include "sync_floor_client.hpp"

extern char** environ;

namespace tervalo::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMailboxes = 20;
constexpr std::size_t kTimedMessages = 50000;
constexpr std::size_t kSmallMessages = 5000;
constexpr const char* kAccountId = "bench-account";

// Dovecot's own five mailboxes (INBOX, Drafts, Sent, Trash, Junk) and fifteen more, the
// messages spread evenly over all of them.
void fill_account(const test::DovecotPeer& peer, std::size_t messages) {
  const std::string config = (peer.directory() / "dovecot.conf").string();
  auto doveadm = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"doveadm", "-c", config});
    if (test::run_process(arguments).exit_code != 0) {
      throw std::runtime_error("doveadm " + arguments[3] + " failed");
    }
  };
  // INBOX is the Maildir folder itself: its messages are written to a folder of their own
  // and moved over in one command.
  std::vector<std::string> names = {"Incoming", "Drafts", "Sent", "Trash", "Junk"};
  for (std::size_t i = names.size(); i < kMailboxes; ++i) {
    names.push_back("Folder" + std::to_string(i));
  }
  // Every mailbox holds the same generated messages.
  const std::vector<std::string> texts = bench_messages(messages / kMailboxes);
  for (const std::string& name : names) {
    // Also for the special-use ones, whose folders Dovecot makes only when they are opened.
    doveadm({"mailbox", "create", "-u", peer.user(), name});
    if (!peer.write_maildir_messages(name, texts)) throw std::runtime_error("cannot fill " + name);
  }
  doveadm({"move", "-u", peer.user(), "INBOX", "mailbox", "Incoming", "all"});
  doveadm({"mailbox", "delete", "-u", peer.user(), "Incoming"});
}

ImapAdapter make_adapter(Runtime& runtime, const test::DovecotPeer& peer) {
  AccountConfig config;
  config.id = kAccountId;
  config.imap_host = "localhost";
  config.imap_port = peer.port();
  config.username = peer.user();
  config.password = peer.password();
  return connection_params_from_config(config, runtime);
}

void forget_cache() {
  const auto file = message_cache_file(kAccountId);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

std::uint64_t sync_once(Runtime& runtime, const ImapAdapter& adapter) {
  auto synced = asio::co_spawn(runtime.io(), fetch_sync_mailbox(adapter), asio::use_future).get();
  if (!synced) throw std::runtime_error("sync pass failed: " + synced.error().text);
  return *synced;
}

// This process's processor time (all threads, user and system) and the times its threads gave
// the processor up to wait: a thread hand-off costs one such wait, and unlike time their
// number does not grow with the machine's load.
struct Usage {
  double cpu = 0;
  double waits = 0;
};

Usage usage_now() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_nvcsw)};
}

// Wall time, processor time and waits of one run.
struct Cost {
  double wall = 0;
  double cpu = 0;
  double waits = 0;
};

Cost cost_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  const Usage before = usage_now();
  work();
  const Usage after = usage_now();
  return {std::chrono::duration<double>(Clock::now() - start).count(), after.cpu - before.cpu,
          after.waits - before.waits};
}

struct Account {
  std::unique_ptr<test::DovecotPeer> peer;
  std::size_t messages = 0;
};

Account make_account(std::size_t messages) {
  auto started = test::DovecotPeer::start();
  if (!started) throw std::runtime_error(started.error());
  Account account{std::move(*started), messages};
  fill_account(*account.peer, messages);
  return account;
}

// One pass into an empty cache in a child process: its peak resident memory in KiB.
long child_peak_kib(const test::DovecotPeer& peer, const std::filesystem::path& data_home) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<std::string> arguments = {self,        "--sync-child",  std::to_string(peer.port()),
                                        peer.user(), peer.password(), data_home.string()};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + self);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the sync child failed");
  }
  return usage.ru_maxrss;
}

int run_sync_child(char** argv) {
  setenv("XDG_DATA_HOME", argv[5], 1);
  std::filesystem::create_directories(argv[5]);
  forget_cache();
  Runtime runtime;
  AccountConfig config;
  config.id = kAccountId;
  config.imap_host = "localhost";
  config.imap_port = static_cast<std::uint16_t>(std::stoi(argv[2]));
  config.username = argv[3];
  config.password = argv[4];
  const ImapAdapter adapter = connection_params_from_config(config, runtime);
  sync_once(runtime, adapter);
  runtime.stop();
  return 0;
}

int run_benchmark(int rounds) {
  std::printf("load before: %s\n", load_average().c_str());
  Account timed = make_account(kTimedMessages);
  Account small = make_account(kSmallMessages);
  test::DovecotPeer& peer = *timed.peer;
  setenv("SSL_CERT_FILE", peer.trust_file().c_str(), 1);
  setenv("XDG_DATA_HOME", (peer.directory() / "bench-data").c_str(), 1);
  const FloorTarget target{"localhost", peer.port(), peer.user(), peer.password()};

  // Dovecot assigns the UIDs and fills its index and header cache on the first sessions.
  for (int warm = 0; warm < 2; ++warm) run_sync_floor(target);
  std::printf("account: %zu mailboxes, %zu messages, %zu bytes of answers\n", kMailboxes,
              kTimedMessages, run_sync_floor(target));

  Runtime runtime;
  const ImapAdapter adapter = make_adapter(runtime, peer);
  forget_cache();
  if (const auto found = sync_once(runtime, adapter); found != kTimedMessages) {
    throw std::runtime_error("the pass found " + std::to_string(found) + " messages");
  }

  std::vector<double> floor, ours, ratios, floor_cpu, our_cpu, floor_waits, our_waits;
  for (int round = 0; round < rounds; ++round) {
    // Alternate who goes first, so neither side always meets the warmer server.
    auto floor_run = [&] {
      const Cost cost = cost_of([&] { run_sync_floor(target); });
      floor.push_back(cost.wall);
      floor_cpu.push_back(cost.cpu);
      floor_waits.push_back(cost.waits);
    };
    auto our_run = [&] {
      forget_cache();
      const Cost cost = cost_of([&] { sync_once(runtime, adapter); });
      ours.push_back(cost.wall);
      our_cpu.push_back(cost.cpu);
      our_waits.push_back(cost.waits);
    };
    if (round % 2 == 0) {
      floor_run();
      our_run();
    } else {
      our_run();
      floor_run();
    }
    ratios.push_back(ours.back() / floor.back());
  }
  std::printf(
      "sync pass %8.1f ms   floor %8.1f ms   ratio of medians %.2f   median ratio %.2f  (min "
      "%.2f, max %.2f, %d rounds)\n",
      median(ours) * 1000, median(floor) * 1000, median(ours) / median(floor), median(ratios),
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), rounds);
  std::printf("processor time of the client: sync pass %.1f ms, floor %.1f ms (medians)\n",
              median(our_cpu) * 1000, median(floor_cpu) * 1000);
  std::printf(
      "processor time ratio %.2f (target <= 3.00); times a thread waited: sync pass %.0f, "
      "floor %.0f (medians)\n",
      median(our_cpu) / median(floor_cpu), median(our_waits), median(floor_waits));

  for (const Account* account : {&small, &timed}) {
    setenv("SSL_CERT_FILE", account->peer->trust_file().c_str(), 1);
    const long kib = child_peak_kib(*account->peer, account->peer->directory() / "child-data");
    std::printf("peak memory of a pass over %6zu messages: %6.1f MiB\n", account->messages,
                kib / 1024.0);
  }
  std::printf("load after: %s\n", load_average().c_str());
  return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
  try {
    if (argc == 6 && std::string(argv[1]) == "--sync-child") {
      return tervalo::bench::run_sync_child(argv);
    }
    return tervalo::bench::run_benchmark(argc > 1 ? std::stoi(argv[1]) : 5);
  } catch (const std::exception& error) {
    std::cerr << "imap_sync_bench: " << error.what() << "\n";
    return 1;
  }
}
