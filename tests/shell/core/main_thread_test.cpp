/*
 * Checks MainThread, which belongs to the thread that builds it. post runs a task at once on that
 * thread; from other threads it queues the task on GLib's default main context, in order. stop
 * drops queued tasks and refuses new ones, and call blocks another thread until the main thread
 * has computed a result or has stopped.
 */
#include "shell/core/main_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vantoli::shell {
namespace {

// Runs what the default main context has ready, without waiting.
void run_ready() {
  // Non-blocking iterations until nothing is pending, so the test never waits on an empty context.
  while (g_main_context_pending(nullptr) != FALSE) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

// Returns once another thread has queued work for the default main context.
void wait_for_queued() {
  // Yielding instead of iterating leaves the queued work untouched for the test to stop or run.
  while (g_main_context_pending(nullptr) == FALSE) {
    std::this_thread::yield();
  }
}

TEST(MainThread, OnItsOwnThreadATaskRunsAtOnce) {
  MainThread main;
  bool ran = false;
  EXPECT_TRUE(main.is_current());
  EXPECT_TRUE(main.post([&] { ran = true; }));
  EXPECT_TRUE(ran);

  bool elsewhere = true;
  std::thread([&] { elsewhere = main.is_current(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST(MainThread, TasksFromOtherThreadsRunOnTheMainThreadInTheOrderAsked) {
  MainThread main;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i) {
      EXPECT_TRUE(main.post([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      }));
    }
  });
  poster.join();
  // Queued tasks run only when the main context is iterated, here on the test thread.
  EXPECT_TRUE(order.empty());
  run_ready();

  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads[i], std::this_thread::get_id());
  }
}

TEST(MainThread, AfterStopNothingRunsAndPostsAreRefused) {
  MainThread main;
  int ran = 0;
  std::thread([&] { EXPECT_TRUE(main.post([&] { ++ran; })); }).join();
  main.stop();
  run_ready();
  EXPECT_EQ(ran, 0);

  EXPECT_TRUE(main.stopped());
  EXPECT_FALSE(main.post([&] { ++ran; }));
  bool refused_elsewhere = false;
  std::thread([&] { refused_elsewhere = !main.post([&] { ++ran; }); }).join();
  EXPECT_TRUE(refused_elsewhere);
  run_ready();
  EXPECT_EQ(ran, 0);
}

// A stop asked from inside a task drops the tasks queued behind it, even in the same batch.
TEST(MainThread, AStopAskedByATaskDropsTheTasksAfterIt) {
  MainThread main;
  std::vector<char> ran;
  std::thread([&] {
    main.post([&] { ran.push_back('a'); });
    main.post([&] {
      ran.push_back('b');
      main.stop();
    });
    main.post([&] { ran.push_back('c'); });
  }).join();
  run_ready();
  EXPECT_EQ(ran, (std::vector<char>{'a', 'b'}));
}

// Destroying the MainThread drops its pending work, even though the context still runs what it
// has.
TEST(MainThread, QueuedWorkOutlivingItsMainThreadIsDropped) {
  int ran = 0;
  {
    MainThread main;
    std::thread([&] { main.post([&] { ++ran; }); }).join();
  }
  run_ready();
  EXPECT_EQ(ran, 0);
}

TEST(MainThread, CallReturnsTheResultComputedOnTheMainThread) {
  MainThread main;
  EXPECT_EQ(main.call<int>([] { return 7; }), 7);

  std::atomic<bool> ran{false};
  std::expected<std::thread::id, std::string> result;
  std::thread caller([&] {
    result = main.call<std::thread::id>([&] {
      ran = true;
      return std::this_thread::get_id();
    });
  });
  // Blocking iterations until the task has run; the caller can only return once the result has
  // been handed back.
  while (!ran) {
    g_main_context_iteration(nullptr, TRUE);
  }
  caller.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::this_thread::get_id());
}

TEST(MainThread, CallGivesUpWhenTheLoopStops) {
  MainThread main;
  std::expected<int, std::string> waited;
  std::thread caller([&] { waited = main.call<int>([] { return 1; }); });
  // Waiting for the queued task makes the stop land while call is already waiting, not before it
  // asks.
  wait_for_queued();
  main.stop();
  caller.join();
  run_ready();
  EXPECT_FALSE(waited.has_value());

  std::expected<int, std::string> refused;
  std::thread([&] { refused = main.call<int>([] { return 2; }); }).join();
  EXPECT_FALSE(refused.has_value());
}

} // namespace
} // namespace vantoli::shell
