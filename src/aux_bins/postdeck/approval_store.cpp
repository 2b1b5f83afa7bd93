#include "approval_store.h"

#include "base/uuid.h"

namespace postdeck {

ApprovalStore::ApprovalStore(Clock now) : now_(std::move(now)) {}

std::string ApprovalStore::add(PendingPost post) {
  post.created_at = now_();
  std::string approval_id = new_approval_id();
  posts_.insert_or_assign(approval_id, std::move(post));
  return approval_id;
}

std::optional<PendingPost> ApprovalStore::take_unexpired(const std::string& approval_id) {
  auto found = posts_.find(approval_id);
  if (found == posts_.end()) return std::nullopt;
  PendingPost post = std::move(found->second);
  posts_.erase(found);
  if (now_() - post.created_at > kApprovalLifetime) return std::nullopt;
  return post;
}

bool ApprovalStore::discard(const std::string& approval_id) { return posts_.erase(approval_id) > 0; }

std::string new_approval_id() { return base::random_uuid_v4(); }

}  // namespace postdeck
