/*
 * Runs the download commands against a local HTTP peer. A shared recording desktop captures the
 * programs that get started, and each test has a fresh runtime folder for saved files. The tests
 * cover the headers sent, bodies returned whatever the status, saving and opening, refusal of
 * error statuses, bodies beyond 256 MiB and failed TLS requests.
 */
#include "commands/files/download_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "json/json_write.hpp"
#include "peers/desktop/recording_desktop.hpp"
#include "peers/http/http_peer.hpp"
#include "tests/command_invocation.hpp"
#include "tests/temp_dir.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_command;
using testing::RecordingDesktop;

class DownloadCommandsTest : public testing::HttpPeerSuite {
 protected:
  void SetUp() override {
    // The recording desktop is one shared instance, so starts recorded by earlier tests are
    // cleared first.
    desktop_.reset();
    // Pointing XDG_RUNTIME_DIR at a fresh folder gives each test its own ViewFiles folder.
    setenv("XDG_RUNTIME_DIR", runtime_dir_.path().c_str(), 1);
  }

  fs::path view_files() const { return runtime_dir_.path() / "tervalo" / "ViewFiles"; }

  static CommandResult download_and_open(const std::string& url, const std::string& name,
                                         json::Value program) {
    // Goes through the command dispatch with JSON arguments, as the page would; the program may be
    // null.
    return invoke_command("download_and_open",
                          json::write(json::Value(json::Object{{"url", url},
                                                               {"filename", name},
                                                               {"mimeType", "application/pdf"},
                                                               {"program", program}})));
  }

  const RecordingDesktop& desktop_ = RecordingDesktop::instance();
  // Declared after desktop_ because it is built from it, and members are initialized in
  // declaration order.
  testing::ProgramsFolderAsPath programs_on_path_{desktop_};
  testing::TempDir runtime_dir_;
};

TEST_F(DownloadCommandsTest, DownloadFileBase64SendsNeitherUserAgentNorCookie) {
  const CommandResult result =
      invoke_command("download_file_base64",
                     json::write(json::Value(json::Object{{"url", peer_->https_url("/echo")}})));
  ASSERT_TRUE(result.has_value()) << result.error();
  // The answer is the peer's echo of the request in Base64; it is decoded here so the headers that
  // were sent can be checked.
  const auto body = base64_decode((*result)->as_string());
  ASSERT_TRUE(body.has_value());
  const testing::EchoedRequest echo = testing::parse_echo(*body);
  EXPECT_EQ(echo.header("Accept"), "*/*");
  EXPECT_FALSE(echo.header("User-Agent").has_value());
  EXPECT_FALSE(echo.header("Cookie").has_value());
}

TEST_F(DownloadCommandsTest, DownloadFileBase64AnswersTheBodyWhateverTheStatus) {
  // The 404 status does not matter, because download_file_base64 never checks it.
  const CommandResult result = invoke_command(
      "download_file_base64", json::write(json::Value(json::Object{
                                  {"url", peer_->http_url("/bytes?status=404&hex=53514c")}})));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(**result, json::Value("U1FM"));
}

TEST_F(DownloadCommandsTest, DownloadAndOpenSavesTheFileAndStartsTheChosenProgram) {
  desktop_.make_program("viewer");
  const CommandResult result =
      download_and_open(peer_->http_url("/bytes?hex=255044462d"), "../Report.pdf", "viewer");
  ASSERT_TRUE(result.has_value()) << result.error();
  const fs::path saved = view_files() / "Report.pdf";
  EXPECT_EQ(**result, json::Value(saved.string()));
  EXPECT_EQ(testing::read_file(saved), "%PDF-");
  // The chosen program receives the saved path as its one argument.
  EXPECT_EQ(desktop_.wait_for_start("viewer"), std::vector<std::string>{saved.string()});
}

TEST_F(DownloadCommandsTest, DownloadAndOpenWithoutProgramUsesTheDefaultProgram) {
  const CommandResult result =
      download_and_open(peer_->http_url("/bytes?hex=6869"), "hi.txt", nullptr);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(desktop_.wait_for_start("default-handler"),
            std::vector<std::string>{(view_files() / "hi.txt").string()});
}

// A server's error page is no file the user asked for.
TEST_F(DownloadCommandsTest, DownloadAndOpenOfAnErrorStatusSavesAndOpensNothing) {
  const CommandResult result = download_and_open(
      peer_->http_url("/bytes?status=404&type=text/html&hex=3c703e"), "report.pdf", nullptr);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "download failed: the server answered HTTP status 404");
  // A refused status stops the command before the ViewFiles folder is even created.
  EXPECT_FALSE(fs::exists(view_files()));
  EXPECT_TRUE(desktop_.never_started("default-handler"));
}

// A download may be large, but not without end: beyond 256 MiB nothing is read further or saved.
TEST_F(DownloadCommandsTest, ADownloadAnnouncedBeyond256MiBIsRefusedAndSavesNothing) {
  // One byte more than 256 MiB, announced by the peer ahead of the body.
  const std::string large = std::to_string((std::size_t{256} << 20) + 1);
  const CommandResult result =
      download_and_open(peer_->http_url("/large?declared=1&size=" + large), "big.iso", nullptr);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "response body larger than 256 MiB for url (" + peer_->http_url("/large") + ")");
  EXPECT_FALSE(fs::exists(view_files()));
}

TEST_F(DownloadCommandsTest, FailedDownloadLeavesTheViewFilesFolderUntouched) {
  const CommandResult result =
      download_and_open(peer_->self_signed_url("/file?session=secret"), "report.pdf", nullptr);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "error sending request for url (" + peer_->self_signed_url("/file") + ")");
  EXPECT_FALSE(fs::exists(view_files()));
}

}  // namespace
}  // namespace tervalo
