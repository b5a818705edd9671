// Only programs from the installation's own publisher are installed: the signer of the
// installed main program. A program planted in the download folder by another program the
// user runs would otherwise be installed, and started, with the updater's rights.
#pragma once

#include <optional>
#include <string>

class TPublisherCheck {
public:
  // The publisher is the subject of the certificate that signed `main_program` (compared
  // as its encoded name, byte for byte). An unsigned or missing main program pins no
  // publisher: nothing is checked, and the first signed release pins it. Throws EOsError
  // when the main program cannot be read, which must not pass for unsigned.
  explicit TPublisherCheck(const std::u16string& main_program);

  // Whether `file` may be installed: a file that is no program or library, or one whose
  // signature the system accepts and whose signer is the publisher. Throws EOsError when
  // the file cannot be read.
  bool Accepts(const std::u16string& file) const;

private:
  std::optional<std::string> publisher_;
};
