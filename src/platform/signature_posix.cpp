// Linux has no signatures of its own for programs: every file reads as unsigned, so an
// installation never pins a publisher and nothing is checked.
#include "platform/signature.h"

std::optional<std::string> EmbeddedSignerSubject(const std::u16string&) { return std::nullopt; }

std::optional<std::string> VerifiedSignerSubject(const std::u16string&) { return std::nullopt; }
