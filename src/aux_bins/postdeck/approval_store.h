#pragma once
// Prepared posts waiting for the user's approval. In memory only: approvals
// do not survive a restart. An entry leaves only through take() or discard().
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

// The states of an approval id, and what moves it (nothing else does):
//
//   (none) --add()--> PENDING                       meta_social_prepare_post
//   PENDING --take_unexpired()--> SPENT             meta_social_publish with confirm true:
//                                                   taken out before any Graph call, so it is
//                                                   spent whether or not the post goes out;
//                                                   returned only when at most kApprovalLifetime old
//   PENDING --discard()--> SPENT                    meta_social_cancel_post
//   PENDING                                          publish without confirm true leaves it here
//
// An expired entry stays PENDING in the map until one of the two calls takes
// it out (take_unexpired then answers nothing). SPENT ids are not kept: a
// spent or unknown id is simply absent, and both calls answer it the same way.
// Ids are never reused (random UUIDs), and a restart spends every id.
class ApprovalStore {
 public:
  using Clock = std::function<MonotonicTime()>;

  explicit ApprovalStore(Clock now = [] { return std::chrono::steady_clock::now(); });

  // Stamps the post with the current time and files it under a fresh id.
  std::string add(PendingPost post);

  // Takes the entry out (so the id is spent whatever happens next) and
  // returns it only when it had not expired.
  std::optional<PendingPost> take_unexpired(const std::string& approval_id);

  // Drops the entry whatever its age; false when there was none.
  bool discard(const std::string& approval_id);

 private:
  Clock now_;
  std::unordered_map<std::string, PendingPost> posts_;
};

// A fresh approval id: a random version 4 UUID in lowercase 8-4-4-4-12 form.
std::string new_approval_id();

}  // namespace postdeck
