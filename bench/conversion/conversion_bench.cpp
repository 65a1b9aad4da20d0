// Times html_to_text, which the message view's plain text of an HTML-only message comes from,
// on an ordinary document and on a hostile one, each of 1 MB and of 10 MB. The hostile one is
// made of what once cost the square of its size: styles and scripts that end, and ampersands
// without a semicolon. Prints the best of several rounds and how the time grows from 1 MB to
// 10 MB; a conversion that reads each byte a bounded number of times grows about tenfold. Exits
// with 1 when a growth passes 12.
//
// usage: conversion_bench [ROUNDS]   (ROUNDS defaults to 10)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "bridge/imap_adapter/mime/body_conversion.hpp"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr double kLinearGrowthLimit = 12;

// A newsletter: a style sheet in the head, then items with headings, links, a small table and
// the entities such mail is full of.
std::string ordinary_document(std::size_t bytes) {
  std::string html =
      "<html><head><style type=\"text/css\">body{font:14px sans-serif}td{padding:4px}</style>"
      "</head><body>\n";
  for (std::size_t item = 0; html.size() < bytes; ++item) {
    const std::string n = std::to_string(item);
    html += "<div class=\"item\"><h2>Quarterly report " + n +
            " &amp; outlook</h2><p>Revenue grew by 12&nbsp;% &#8211; see <a "
            "href=\"https://example.org/r?id=" +
            n +
            "&amp;s=2\">the figures</a>.</p><table><tr><td>North</td><td>1&#8239;204</td></tr>"
            "<tr><td>South</td><td>&lt; 900</td></tr></table><br></div>\n";
  }
  return html + "</body></html>\n";
}

std::string hostile_document(std::size_t bytes) {
  std::string html;
  while (html.size() < bytes) html += "<style>p{}</STYLE>&a<Script>x</script>&b ";
  return html;
}

// Processor time of this thread: unlike the wall clock it does not count the time that other
// programs of a busy machine hold the processor.
double thread_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing {
  double milliseconds = 0;
  std::size_t text_size = 0;
};

Timing time_conversion(const std::string& html) {
  const double start = thread_milliseconds();
  const std::string text = tervalo::html_to_text(html);
  return {thread_milliseconds() - start, text.size()};
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::stoi(argv[1])) : 10;
  std::printf("load before: %s\n", load_average().c_str());
  bool linear = true;
  for (auto [kind, make] :
       {std::pair{"ordinary", &ordinary_document}, std::pair{"hostile", &hostile_document}}) {
    const std::string small = make(kMegabyte);
    const std::string large = make(10 * kMegabyte);
    // The two sizes take turns, so that a busy spell of the machine slows both alike; the best
    // round of each counts.
    Timing best_small = time_conversion(small);
    Timing best_large = time_conversion(large);
    for (int round = 0; round < rounds; ++round) {
      const Timing timed_small = time_conversion(small);
      const Timing timed_large = time_conversion(large);
      best_small.milliseconds = std::min(best_small.milliseconds, timed_small.milliseconds);
      best_large.milliseconds = std::min(best_large.milliseconds, timed_large.milliseconds);
    }
    for (const auto& [megabytes, timing] : {std::pair{1, best_small}, std::pair{10, best_large}}) {
      std::printf("html_to_text, %s, %2d MB: %8.1f ms of processor time (%zu bytes of text)\n",
                  kind, megabytes, timing.milliseconds, timing.text_size);
    }
    const double growth = best_large.milliseconds / best_small.milliseconds;
    linear = linear && growth <= kLinearGrowthLimit;
    std::printf(
        "html_to_text, %s, growth from 1 MB to 10 MB: x %.2f (linear is x 10, limit %.0f)\n", kind,
        growth, kLinearGrowthLimit);
  }
  std::printf("load after: %s\n", load_average().c_str());
  return linear ? 0 : 1;
}
