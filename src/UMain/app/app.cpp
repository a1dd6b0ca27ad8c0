#include "UMain/app/app.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>

#include "UMain/app/headless_run.h"
#include "UMain/app/run.h"
#include "UMain/app/window_run.h"
#include "platform/text/text_layout.h"
#include "platform/system/threads.h"
#include "platform/system/warn.h"
#include "stg/form_img.h"

namespace umain {

namespace {

// What was printed (--help, --version, a verified count, a trace on
// standard output) reached its reader, or the run failed: a full disk or a
// closed pipe must not pass for success.
int CheckStdout(int status) {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  if (!failed || status != 0) return status;  // a failed run has said why already
  const int e = errno;
  plat::Warn(std::string("cannot write standard output: ") + (e ? std::strerror(e) : "write error"));
  return 1;
}

int Run(int argc, char** argv) {
  // A file-size limit reached while writing is then an error the write
  // reports in one line (EFBIG), as a full disk is, rather than a core dump.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const Options o = ParseOptions(argc, argv);
    auto io = std::make_unique<Io>();
    OpenIo(o, *io);
    // A missing picture is a broken installation and stops the program with
    // one message. Pictures decode when first drawn; the window decodes the
    // title's on a second thread while its window and renderer are made,
    // and the rest once the title shows (a build without threads decodes
    // the title when the window asks).
    if (o.headless) {
      stg::FormImg();
      return RunHeadless(o, *io);
    }
    return RunWindow(o, std::move(io), [] {
      return std::async(plat::kBesideLaunch, [] {
        stg::FormImg().img_title.Get();
        plat::TTextLayout::PreloadFonts();
      });
    });
  } catch (const RunError& e) {
    if (e.status == 0) {
      // A text longer than stdout's buffer meets a full disk here, not at
      // the last flush: the reason is had now or never.
      errno = 0;
      if (std::fputs(e.message.c_str(), stdout) == EOF) {
        const int err = errno;
        plat::Warn(std::string("cannot write standard output: ") + (err ? std::strerror(err) : "write error"));
        return 1;
      }
    } else if (!e.message.empty()) {  // empty: said as it happened
      plat::Warn(e.message);
    }
    return e.status;
  } catch (const std::exception& e) {
    plat::Warn(e.what());
    return 1;
  }
}

}  // namespace

int Main(int argc, char** argv) { return CheckStdout(Run(argc, argv)); }

}  // namespace umain
