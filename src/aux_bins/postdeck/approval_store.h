#pragma once
// Prepared posts waiting for the user's approval. In memory only: approvals
// do not survive a restart.
//
// The states of an approval id, and what moves it (nothing else does):
//
//   (none) --add()--> PENDING                       meta_social_prepare_post
//   PENDING --take_unexpired()--> SPENT             meta_social_publish with confirm true
//   PENDING --discard()--> SPENT                    meta_social_cancel_post
//   PENDING                                         publish without confirm true leaves it here
//
// Invariants (ApprovalStore's member functions assert them where they move an id):
//
//  A1. An id is PENDING exactly while the map holds it. SPENT ids are not
//      kept: a spent id and one never given are both absent, and every call
//      answers them the same way.
//  A2. add() files each post under a fresh id (a random UUID) and never
//      replaces an entry, so an id is never reused; a restart spends every id.
//  A3. An entry leaves only through take_unexpired() or discard(), and each
//      takes it out whatever it answers: take_unexpired() before it judges
//      the age (publish spends the id before any Graph call, whether or not
//      the post goes out).
//  A4. An entry is usable while its age, on the monotonic clock it was
//      stamped with, is at most kApprovalLifetime; an expired entry stays
//      PENDING in the map until one of the two calls takes it out (A3), and
//      take_unexpired() then answers nothing.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/regular_file.h"
#include "targets.h"

namespace postdeck {

using MonotonicTime = std::chrono::steady_clock::time_point;

// At exactly this age an approval is still valid; one tick later it is not.
inline constexpr std::chrono::seconds kApprovalLifetime{900};

struct PendingPost {
  std::string caption;
  std::string image_url;        // empty when none was given
  std::vector<Target> targets;  // with the Page tokens read at preparation
  // As given, trimmed: an existing regular file at preparation; names the upload.
  std::optional<std::string> image_path;
  // image_path made absolute with links resolved: the file opened, and shown in the preview.
  std::string image_file;
  platform::FileIdentity image_identity;  // which file image_file named then
  MonotonicTime created_at{};
};

// The approval ids in their states (A1–A4 above).
class ApprovalStore {
 public:
  using Clock = std::function<MonotonicTime()>;

  explicit ApprovalStore(Clock now = [] { return std::chrono::steady_clock::now(); });

  // Stamps the post with the current time and files it under a fresh id (A2).
  std::string add(PendingPost post);

  // Takes the entry out (so the id is spent whatever happens next, A3) and
  // returns it only when it had not expired (A4).
  std::optional<PendingPost> take_unexpired(const std::string& approval_id);

  // Drops the entry whatever its age (A3); false when there was none.
  bool discard(const std::string& approval_id);

 private:
  Clock now_;
  std::unordered_map<std::string, PendingPost> posts_;
};

// A fresh approval id: a random version 4 UUID in lowercase 8-4-4-4-12 form.
std::string new_approval_id();

}  // namespace postdeck
