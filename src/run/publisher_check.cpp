/*
 * Pins the publisher once from the main program's signer; afterwards every file passes unless it
 * is a program whose verified signer differs.
 */
#include "run/publisher_check.h"

#include "platform/signature.h"
#include "run/program_file.h"

TPublisherCheck::TPublisherCheck(const std::u16string& main_program)
    : publisher_(EmbeddedSignerSubject(main_program)) {}

bool TPublisherCheck::Accepts(const std::u16string& file) const {
  if (!publisher_ || !IsProgramFile(file))
    return true;
  return VerifiedSignerSubject(file) == publisher_;
}
