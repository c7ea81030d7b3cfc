/*
 * Checks a password through PAM. pamPasswordLogon opens a transaction whose conversation answers
 * each prompt with the password, and it succeeds only when authentication and then account
 * management both pass. PamHandle ends the transaction with the latest status on every return.
 */
#include "pam_logon.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

namespace osm::engine {
namespace {

// Answers every password prompt with the password; anything else fails the
// conversation. Memory handed to PAM is PAM's to free.
int answerPrompts(int count, const pam_message** messages, pam_response** responses, void* data) {
  // Bounds the calloc size; a zero or negative count is refused before anything is allocated.
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  const auto* password = static_cast<const std::string*>(data);
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (replies == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    switch (messages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
      case PAM_PROMPT_ECHO_ON:
        replies[i].resp = strdup(password->c_str());
        if (replies[i].resp == nullptr) {
          // When a copy fails, the passwords already copied are zeroed and freed along with the
          // array, and responses is left unset.
          for (int k = 0; k < i; ++k) {
            if (replies[k].resp != nullptr) {
              explicit_bzero(replies[k].resp, std::strlen(replies[k].resp));
              std::free(replies[k].resp);
            }
          }
          std::free(replies);
          return PAM_BUF_ERR;
        }
        break;
      default: break;  // informational texts need no answer
    }
  }
  *responses = replies;
  return PAM_SUCCESS;
}

struct PamHandle {
  pam_handle_t* handle = nullptr;
  int status = PAM_SUCCESS;
  ~PamHandle() {
    if (handle != nullptr) pam_end(handle, status);
  }
};

}  // namespace

bool pamPasswordLogon(const std::string& user, const std::string& password) {
  // The callback only reads the password; the cast fits it into the conversation's untyped data
  // slot.
  const pam_conv conversation{&answerPrompts, const_cast<std::string*>(&password)};
  PamHandle pam;
  pam.status = pam_start(kPamService, user.c_str(), &conversation, &pam.handle);
  if (pam.status != PAM_SUCCESS) return false;
  // PAM_DISALLOW_NULL_AUTHTOK makes an account whose stored password is empty fail here.
  pam.status = pam_authenticate(pam.handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (pam.status != PAM_SUCCESS) return false;
  pam.status = pam_acct_mgmt(pam.handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  return pam.status == PAM_SUCCESS;
}

}  // namespace osm::engine
