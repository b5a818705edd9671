// Authenticode through wintrust.dll and crypt32.dll. Neither is a known DLL, so neither is
// imported: the loader would look for them beside the updater, among downloaded files.
// Both are loaded by full path from the system folder when first needed.
#include "platform/signature.h"

#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <cstring>

#include "platform/exception.h"
#include "platform/handle_win32.h"

namespace {

HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    ThrowLastOsError(u"GetSystemDirectoryW");
  std::wstring path = std::wstring(folder, length) + L"\\" + name;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module)
    ThrowLastOsError(std::u16string(path.begin(), path.end()));
  return module;
}

template <typename TFunction>
TFunction* Find(HMODULE module, const char* name) {
  FARPROC found = GetProcAddress(module, name);
  if (!found)
    ThrowLastOsError(std::u16string(name, name + strlen(name)));
  return reinterpret_cast<TFunction*>(reinterpret_cast<void*>(found));
}

// The calls this unit makes, found once for the life of the program.
struct TTrustApi {
  TTrustApi()
      : wintrust(LoadSystemLibrary(L"wintrust.dll")),
        crypt32(LoadSystemLibrary(L"crypt32.dll")),
        WinVerifyTrust(Find<decltype(::WinVerifyTrust)>(wintrust, "WinVerifyTrust")),
        ProvDataFromStateData(Find<decltype(::WTHelperProvDataFromStateData)>(wintrust, "WTHelperProvDataFromStateData")),
        ProvSignerFromChain(Find<decltype(::WTHelperGetProvSignerFromChain)>(wintrust, "WTHelperGetProvSignerFromChain")),
        ProvCertFromChain(Find<decltype(::WTHelperGetProvCertFromChain)>(wintrust, "WTHelperGetProvCertFromChain")),
        CryptQueryObject(Find<decltype(::CryptQueryObject)>(crypt32, "CryptQueryObject")),
        CryptMsgGetParam(Find<decltype(::CryptMsgGetParam)>(crypt32, "CryptMsgGetParam")),
        CryptMsgClose(Find<decltype(::CryptMsgClose)>(crypt32, "CryptMsgClose")),
        CertFindCertificateInStore(Find<decltype(::CertFindCertificateInStore)>(crypt32, "CertFindCertificateInStore")),
        CertFreeCertificateContext(Find<decltype(::CertFreeCertificateContext)>(crypt32, "CertFreeCertificateContext")),
        CertCloseStore(Find<decltype(::CertCloseStore)>(crypt32, "CertCloseStore")) {}

  HMODULE wintrust, crypt32;
  decltype(::WinVerifyTrust)* WinVerifyTrust;
  decltype(::WTHelperProvDataFromStateData)* ProvDataFromStateData;
  decltype(::WTHelperGetProvSignerFromChain)* ProvSignerFromChain;
  decltype(::WTHelperGetProvCertFromChain)* ProvCertFromChain;
  decltype(::CryptQueryObject)* CryptQueryObject;
  decltype(::CryptMsgGetParam)* CryptMsgGetParam;
  decltype(::CryptMsgClose)* CryptMsgClose;
  decltype(::CertFindCertificateInStore)* CertFindCertificateInStore;
  decltype(::CertFreeCertificateContext)* CertFreeCertificateContext;
  decltype(::CertCloseStore)* CertCloseStore;
};

const TTrustApi& Api() {
  static const TTrustApi api;
  return api;
}

std::string Bytes(const CERT_NAME_BLOB& name) {
  return std::string(reinterpret_cast<const char*>(name.pbData), name.cbData);
}

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The handles CryptQueryObject gives, closed on every path.
struct TQueried {
  ~TQueried() {
    if (cert)
      Api().CertFreeCertificateContext(cert);
    if (message)
      Api().CryptMsgClose(message);
    if (store)
      Api().CertCloseStore(store, 0);
  }
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  PCCERT_CONTEXT cert = nullptr;
};

// The verification's state, released on every path.
struct TVerification {
  TVerification(const std::u16string& path, const TTrustApi& api) : api_(api) {
    file_.cbStruct = sizeof file_;
    file_.pcwszFilePath = W(path);
    data_.cbStruct = sizeof data_;
    data_.dwUIChoice = WTD_UI_NONE;
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    result = api_.WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  ~TVerification() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    api_.WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  HANDLE State() const { return data_.hWVTStateData; }

  LONG result;

private:
  const TTrustApi& api_;
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
};

}  // namespace

std::optional<std::string> EmbeddedSignerSubject(const std::u16string& path) {
  // Opened first, and held against writers while it is read: CryptQueryObject answers
  // "no match" for a file it cannot read as for an unsigned one, and a file that cannot
  // be read must not pass for unsigned, which would turn the check off.
  THandle file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
  if (!file.valid()) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return std::nullopt;
    ThrowOsError(static_cast<int>(error), path);
  }
  const TTrustApi& api = Api();
  TQueried q;
  DWORD encoding = 0, content = 0, format = 0;
  if (!api.CryptQueryObject(CERT_QUERY_OBJECT_FILE, W(path), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                            CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &content, &format, &q.store, &q.message,
                            nullptr)) {
    DWORD error = GetLastError();
    if (error == static_cast<DWORD>(CRYPT_E_NO_MATCH) || error == static_cast<DWORD>(TRUST_E_NOSIGNATURE))
      return std::nullopt;
    ThrowOsError(static_cast<int>(error), path);
  }
  DWORD size = 0;
  if (!api.CryptMsgGetParam(q.message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size))
    ThrowLastOsError(path);
  std::string signer_info(size, '\0');
  if (!api.CryptMsgGetParam(q.message, CMSG_SIGNER_INFO_PARAM, 0, signer_info.data(), &size))
    ThrowLastOsError(path);
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(signer_info.data());
  // The signer's certificate among those the signature carries, by issuer and serial.
  CERT_INFO wanted{};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  q.cert = api.CertFindCertificateInStore(q.store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                          CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
  if (!q.cert)
    ThrowLastOsError(path);
  return Bytes(q.cert->pCertInfo->Subject);
}

std::optional<std::string> VerifiedSignerSubject(const std::u16string& path) {
  const TTrustApi& api = Api();
  TVerification verification(path, api);
  if (verification.result != ERROR_SUCCESS)
    return std::nullopt;
  // The subject of the very signature the system checked, not of a second reading of
  // the file.
  CRYPT_PROVIDER_DATA* provider = api.ProvDataFromStateData(verification.State());
  CRYPT_PROVIDER_SGNR* signer = provider ? api.ProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  CRYPT_PROVIDER_CERT* cert = signer ? api.ProvCertFromChain(signer, 0) : nullptr;
  if (!cert || !cert->pCert)
    return std::nullopt;
  return Bytes(cert->pCert->pCertInfo->Subject);
}
