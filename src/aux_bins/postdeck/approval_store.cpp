/*
 * Hands out each prepared post at most once. add() stamps a post and take_unexpired() ages it with
 * the same now_ clock, so the two readings can be subtracted; both ways out erase from posts_
 * before answering.
 */
#include "approval_store.h"

#include <cassert>
#include <utility>

#include "base/uuid.h"

namespace postdeck {

ApprovalStore::ApprovalStore(Clock now) : now_(std::move(now)) {}

std::string ApprovalStore::add(PendingPost post) {
  post.created_at = now_();
  std::string approval_id = new_approval_id();
  // The insertion stays outside the assert, which NDEBUG builds drop along with its argument.
  [[maybe_unused]] const bool filed = posts_.try_emplace(approval_id, std::move(post)).second;
  assert(filed && "A2: a fresh id never replaces an entry");
  return approval_id;
}

std::optional<PendingPost> ApprovalStore::take_unexpired(const std::string& approval_id) {
  auto found = posts_.find(approval_id);
  if (found == posts_.end()) return std::nullopt;
  // Moved out first: erase() destroys the entry and invalidates the iterator.
  PendingPost post = std::move(found->second);
  posts_.erase(found);
  assert(!posts_.contains(approval_id) && "A1, A3: the id is spent before its age is judged");
  const auto age = now_() - post.created_at;
  assert(age >= MonotonicTime::duration::zero() && "A4: ages are read on the clock that stamped the entry");
  if (age > kApprovalLifetime) return std::nullopt;
  return post;
}

bool ApprovalStore::discard(const std::string& approval_id) {
  const bool was_pending = posts_.erase(approval_id) > 0;
  assert(!posts_.contains(approval_id) && "A1, A3: a discarded id is spent");
  return was_pending;
}

std::string new_approval_id() { return base::random_uuid_v4(); }

}  // namespace postdeck
