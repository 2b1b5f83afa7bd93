/*
 * Checks a store that keeps prepared posts under ids it hands out, and the form of those ids. A
 * clock moved by hand is passed to the store as a function, so tests age a post without sleeping.
 * A post leaves the store once, taken or discarded, and only taking looks at its age.
 */
#include <chrono>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "approval_store.h"

namespace {

using namespace std::chrono_literals;

// A monotonic clock the test moves by hand.
struct ManualClock {
  postdeck::MonotonicTime now{std::chrono::steady_clock::duration(1'000'000)};
  postdeck::ApprovalStore::Clock reader() {
    // Captures this, so the clock must outlive the store; the tests declare it first.
    return [this] { return now; };
  }
};

postdeck::PendingPost sample_post() {
  postdeck::PendingPost post;
  post.caption = "hola";
  post.image_url = "https://example.com/a.jpg";
  post.targets.push_back({"1", "Página", "page-token", postdeck::Platform::Facebook});
  return post;
}

TEST(PostdeckApprovalStore, LifetimeIsNineHundredSecondsInclusive) {
  struct Case {
    std::chrono::steady_clock::duration age;
    bool usable;
  };
  // The limit itself still passes: at 900 s the post is returned, one nanosecond later it is not.
  const Case cases[] = {{0s, true}, {899s, true}, {900s, true}, {900s + 1ns, false}, {901s, false}};
  for (const auto& c : cases) {
    ManualClock clock;
    postdeck::ApprovalStore store(clock.reader());
    std::string id = store.add(sample_post());
    clock.now += c.age;
    auto post = store.take_unexpired(id);
    EXPECT_EQ(post.has_value(), c.usable) << "age " << std::chrono::nanoseconds(c.age).count() << " ns";
    if (post) {
      EXPECT_EQ(post->targets.at(0).page_access_token, "page-token");
    }
    // Taken out either way: an expired or used id is spent.
    EXPECT_FALSE(store.take_unexpired(id).has_value());
    EXPECT_FALSE(store.discard(id));
  }
}

TEST(PostdeckApprovalStore, CancelWorksWhateverTheAgeButOnlyOnce) {
  ManualClock clock;
  postdeck::ApprovalStore store(clock.reader());
  std::string id = store.add(sample_post());
  clock.now += 20min;
  // At 1200 s the post is past the 900 s limit, yet discarding still succeeds and reports that it
  // was there.
  EXPECT_TRUE(store.discard(id));
  EXPECT_FALSE(store.discard(id));
  EXPECT_FALSE(store.take_unexpired(id).has_value());
}

TEST(PostdeckApprovalStore, EachPreparationGetsItsOwnId) {
  ManualClock clock;
  postdeck::ApprovalStore store(clock.reader());
  std::string first = store.add(sample_post());
  std::string second = store.add(sample_post());
  EXPECT_NE(first, second);
  EXPECT_TRUE(store.take_unexpired(second).has_value());
  EXPECT_TRUE(store.take_unexpired(first).has_value());
}

TEST(PostdeckApprovalId, RandomVersionFourInLowercase) {
  const auto layout = testing::MatchesRegex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = postdeck::new_approval_id();
    EXPECT_THAT(id, layout);
    seen.insert(id);
  }
  // A set drops duplicates, so a size of 100 means all ids differ.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
