// The Authenticode signature embedded in a program file: who signed it, and whether the
// system accepts the signature for the file's bytes as they are.
#pragma once

#include <optional>
#include <string>

// The subject name of the certificate that signed the file, in its encoded form (DER),
// whether or not the signature still holds; nothing when the file carries no signature
// or does not exist. Throws EOsError when it cannot be read, which must not pass for
// unsigned. POSIX: always nothing, the Linux edition has no signatures.
std::optional<std::string> EmbeddedSignerSubject(const std::u16string& path);

// The encoded subject name of the signer when the system accepts the signature
// (WinVerifyTrust, generic verify action, no user interface, revocation not checked):
// nothing for a file that is unsigned, altered after signing, or whose signature the
// system refuses. POSIX: always nothing.
std::optional<std::string> VerifiedSignerSubject(const std::u16string& path);
