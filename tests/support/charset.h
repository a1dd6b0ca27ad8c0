#pragma once
// Messages show outside text as a test's `charset` says while this lives,
// whatever the environment's locale is.
#include "platform/system/printable.h"

namespace testsupport {

class ShownCharsetFor {
 public:
  explicit ShownCharsetFor(plat::Charset charset) : was_(plat::ShownCharset()) { plat::SetShownCharset(charset); }
  ~ShownCharsetFor() { plat::SetShownCharset(was_); }
  ShownCharsetFor(const ShownCharsetFor&) = delete;
  ShownCharsetFor& operator=(const ShownCharsetFor&) = delete;

 private:
  plat::Charset was_;
};

}  // namespace testsupport
