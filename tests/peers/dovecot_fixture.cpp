/*
 * Starts and drives a private Dovecot through a bash peer script and doveadm. DovecotPeer::start
 * creates a temp dir, runs the script's start command and reads key=value lines from its output
 * into the config path, trust file, LMTP socket, port and credentials; the destructor runs the
 * stop command and deletes the dir. The mailbox helpers run doveadm against that config as the
 * peer's user, except write_maildir_messages, which writes files into the Maildir directly.
 * DovecotTest holds one peer per suite in static members, points SSL_CERT_FILE at its trust file
 * and restores the old value in TearDownTestSuite.
 */
#include "peers/dovecot_fixture.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>

#include "peers/run_process.hpp"

namespace tervalo::test {

namespace {

std::filesystem::path peer_script() {
  // TERVALO_SOURCE_DIR is a compile-time definition, so the script runs from the source tree.
  return std::filesystem::path(TERVALO_SOURCE_DIR) / "tests/peers/dovecot/dovecot-peer.sh";
}

// Splits each line at its first '=', so "password=a=b" gives key "password" and value "a=b". Lines
// without '=' are ignored, and a repeated key keeps its last value.
std::map<std::string, std::string> read_key_values(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::expected<std::filesystem::path, std::string> make_temp_dir() {
  auto pattern = (std::filesystem::temp_directory_path() / "tervalo-dovecot-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::unexpected("mkdtemp failed for " + pattern);
  return std::filesystem::path(pattern);
}

}  // namespace

std::expected<std::unique_ptr<DovecotPeer>, std::string> DovecotPeer::start(
    DovecotOptions options) {
  auto directory = make_temp_dir();
  if (!directory) return std::unexpected(directory.error());
  // Each option is a separate argument and no shell is involved, so a sent mailbox name with
  // spaces reaches the script intact.
  std::vector<std::string> command = {"bash", peer_script().string(), "start", "--sent-mailbox",
                                      options.sent_mailbox};
  if (options.fs_layout) command.insert(command.end(), {"--layout", "fs"});
  // With this process as the owner, Dovecot is stopped even when the test process crashes.
  command.insert(command.end(), {directory->string(), std::to_string(getpid())});
  // run_process returns only after the script exits, so the output holds everything the script
  // printed.
  auto started = run_process(command);
  auto values = read_key_values(started.output);
  // Only a zero exit and a port line are required; any other key that is absent becomes an empty
  // string through operator[] below.
  if (started.exit_code != 0 || !values.contains("port")) {
    // A Dovecot that came up only half way is stopped through its pid file.
    run_process({"bash", peer_script().string(), "stop", directory->string()});
    std::error_code ignored;
    std::filesystem::remove_all(*directory, ignored);
    return std::unexpected("dovecot-peer.sh start failed: " + started.output);
  }
  // new rather than make_unique, because the constructor is private.
  std::unique_ptr<DovecotPeer> peer(new DovecotPeer());
  peer->options_ = std::move(options);
  peer->directory_ = *directory;
  peer->config_ = values["config"];
  peer->trust_file_ = values["trust"];
  peer->lmtp_socket_ = values["lmtp_socket"];
  // stoi throws std::invalid_argument when the port value does not start with a number.
  peer->port_ = static_cast<std::uint16_t>(std::stoi(values["port"]));
  peer->user_ = values["user"];
  peer->password_ = values["password"];
  return peer;
}

// Stop runs whether or not the server is still up; removal errors are ignored so the destructor
// never throws.
DovecotPeer::~DovecotPeer() {
  run_process({"bash", peer_script().string(), "stop", directory_.string()});
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

// Every command gets -c config_ first so doveadm uses this peer's config. An empty input_file
// leaves the child's standard input as inherited.
bool DovecotPeer::doveadm(std::vector<std::string> arguments, const std::string& input_file) const {
  std::vector<std::string> argv = {"doveadm", "-c", config_.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_process(argv, input_file).exit_code == 0;
}

bool DovecotPeer::create_mailbox(const std::string& mailbox) const {
  return doveadm({"mailbox", "create", "-u", user_, mailbox});
}

bool DovecotPeer::save_message(const std::string& mailbox, const std::string& message) const {
  // The atomic counter gives each call a distinct file name within the process, even across
  // threads; each peer has its own directory, so peers never collide.
  static std::atomic<unsigned> counter{0};
  auto file = directory_ / ("message-" + std::to_string(counter++) + ".eml");
  {
    std::ofstream out(file, std::ios::binary);
    out << message;
    if (!out) return false;
  }
  bool saved = doveadm({"save", "-u", user_, "-m", mailbox}, file.string());
  // The file is removed whether or not the save succeeded.
  std::filesystem::remove(file);
  return saved;
}

bool DovecotPeer::write_maildir_messages(const std::string& mailbox,
                                         const std::vector<std::string>& messages) const {
  // Maildir++ keeps ".Name" beside INBOX's own folders, the fs layout a folder "Name".
  const auto folder =
      directory_ / "home" / user_ / "Maildir" / (options_.fs_layout ? mailbox : "." + mailbox);
  struct stat owner {};
  // The stat doubles as the existence check, so a mailbox not yet created fails here. Its owner
  // and group are copied onto each message file below.
  if (::stat(folder.c_str(), &owner) != 0) return false;
  for (std::size_t n = 0; n < messages.size(); ++n) {
    // Unique names in Maildir's form; the size in the name spares Dovecot a stat.
    const auto file =
        folder / "cur" /
        (std::to_string(1700000000 + n) + ".M" + std::to_string(n) + "P" +
         std::to_string(getpid()) + ".test,S=" + std::to_string(messages[n].size()) + ":2,");
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // chown runs.
    std::ofstream(file, std::ios::binary) << messages[n];
    // A failure stops at that message and returns false, leaving the earlier files in place.
    if (::chown(file.c_str(), owner.st_uid, owner.st_gid) != 0) return false;
  }
  return true;
}

bool DovecotPeer::add_flags(const std::string& mailbox, std::uint32_t uid,
                            const std::string& flags) const {
  return doveadm(
      {"flags", "add", "-u", user_, flags, "mailbox", mailbox, "uid", std::to_string(uid)});
}

bool DovecotPeer::expunge(const std::string& mailbox, std::uint32_t uid) const {
  // The query "mailbox NAME uid N" selects only that one message of the named mailbox.
  return doveadm({"expunge", "-u", user_, "mailbox", mailbox, "uid", std::to_string(uid)});
}

bool DovecotPeer::set_uid_validity(const std::string& mailbox, std::uint32_t uid_validity) const {
  return doveadm(
      {"mailbox", "update", "-u", user_, "--uid-validity", std::to_string(uid_validity), mailbox});
}

std::vector<std::uint32_t> DovecotPeer::uids(const std::string& mailbox) const {
  // Each output line is read as a word followed by a number, and reading stops at the first pair
  // that does not parse. A failed run with no such output gives an empty vector.
  auto found = run_process(
      {"doveadm", "-c", config_.string(), "search", "-u", user_, "mailbox", mailbox, "all"});
  std::vector<std::uint32_t> uids;
  std::istringstream lines(found.output);
  std::string guid;
  std::uint32_t uid = 0;
  while (lines >> guid >> uid) uids.push_back(uid);
  return uids;
}

// start_failure_ keeps the start error so each test's SetUp can report it.
std::unique_ptr<DovecotPeer> DovecotTest::peer_;
std::string DovecotTest::start_failure_;
std::optional<std::string> DovecotTest::previous_trust_file_;

// On failure peer_ stays null and SSL_CERT_FILE is untouched; SetUp then fails every test with the
// saved message.
void DovecotTest::start_peer(const DovecotOptions& options) {
  auto started = DovecotPeer::start(options);
  if (!started) {
    start_failure_ = started.error();
    return;
  }
  peer_ = std::move(*started);
  // The old value is saved only when it was set, so teardown can tell "was set" from "was unset".
  if (const char* previous = getenv("SSL_CERT_FILE")) previous_trust_file_ = previous;
  setenv("SSL_CERT_FILE", peer_->trust_file().c_str(), 1);
}

// Returns at once when no peer started, because SSL_CERT_FILE was then never changed. Dovecot is
// stopped before the variable is restored.
void DovecotTest::TearDownTestSuite() {
  if (!peer_) return;
  peer_.reset();
  if (previous_trust_file_) {
    setenv("SSL_CERT_FILE", previous_trust_file_->c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
  previous_trust_file_.reset();
}

void DovecotTest::SetUp() {
  // A fatal assertion in SetUp fails the test and its body does not run.
  ASSERT_TRUE(peer_) << "Dovecot did not start: " << start_failure_;
}

}  // namespace tervalo::test
