#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <set>

#include "support/bbs_run.h"

namespace zarpel::testing {
namespace {

constexpr const char* kFormer = "SP QQ9OLD @ QQ1BBS\r\nearlier\r\n/EX\r\n\x1a";

// A run that writes four parts and the trailer, over a "mail.in" that ends
// in an end-of-file mark the first part writes over.
BbsSetup severalParts() {
  BbsSetup setup;
  setup.config = "QQ2BBS\r\nC:\\BBS\\SYSTEM\r\n1\r\n";
  setup.mailIn = kFormer;
  return setup;
}

struct Reference {
  int calls = 0;
  std::vector<std::string> messages;
};

Reference referenceRun(const BbsSetup& setup) {
  FakePlatform fake;
  install(fake, setup);
  EXPECT_EQ(runServer(fake), 0);
  Reference ref;
  ref.calls = fake.files.calls();
  const std::string former = std::string(kFormer, std::strlen(kFormer) - 1);
  const std::string after = mailIn(fake);
  EXPECT_EQ(after.substr(0, former.size()), former);
  ref.messages = messagesOf(after.substr(former.size()));
  return ref;
}

// What "mail.in" may hold after a run: its former bytes, or those followed by
// the run's first whole messages, or by the notice.
std::set<std::string> allowedOutcomes(const Reference& ref) {
  const std::string former = kFormer;
  const std::string overwritten = former.substr(0, former.size() - 1);
  std::set<std::string> allowed{former, overwritten + notice("QQ2BBS"), overwritten + notice("")};
  std::string grown = overwritten;
  for (const std::string& message : ref.messages) {
    grown += message;
    allowed.insert(grown);
  }
  return allowed;
}

struct SweepCount {
  int runs = 0;
  int violations = 0;
};

// `lastClose`: the failing call is the close of "mail.in" after the last
// message went in whole; the reply then stays, and the failure is reported.
void check(FakePlatform& fake, int status, const std::set<std::string>& allowed, const std::string& complete,
           SweepCount& count, const std::string& what, bool lastClose = false) {
  ++count.runs;
  const std::string after = mailIn(fake);
  const bool whole = allowed.count(after) == 1;
  const bool statusTells = status == 0 ? after == complete : after != complete || lastClose;
  const bool closed = fake.memory.openHandles() == 0;
  if (whole && statusTells && closed) return;
  ++count.violations;
  ADD_FAILURE() << what << ": status " << status << (closed ? "" : ", files left open") << ", mail.in:\n" << after;
}

TEST(WholeMessages, EveryFailingCallLeavesWholeMessages) {
  const BbsSetup setup = severalParts();
  const Reference ref = referenceRun(setup);
  ASSERT_EQ(ref.messages.size(), 4u);  // three parts, then the empty last part with the trailer
  const std::set<std::string> allowed = allowedOutcomes(ref);
  std::string full = std::string(kFormer, std::strlen(kFormer) - 1);
  for (const std::string& message : ref.messages) full += message;

  const DosFault faults[] = {DosFault::Refused, DosFault::SharingViolation, DosFault::AccessDenied,
                             DosFault::FileNotFound, DosFault::PathNotFound, DosFault::GeneralFailure,
                             DosFault::DriveNotReady, DosFault::WriteProtected, DosFault::UnknownMedium,
                             // A wait cut short with no break noted: the call is made again.
                             DosFault::Interrupted};
  SweepCount count;
  int failed = 0;
  for (int k = 1; k <= ref.calls; ++k) {
    for (DosFault fault : faults) {
      FakePlatform fake;
      install(fake, setup);
      fake.files.failAt(k, fault);
      const int status = runServer(fake);
      ++failed;
      check(fake, status, allowed, full, count, "call " + std::to_string(k) + " fails " + std::string(faultName(fault)),
            k == ref.calls);
    }
    for (std::size_t takes : {std::size_t{0}, std::size_t{7}}) {
      FakePlatform fake;
      install(fake, setup);
      fake.files.shortWriteAt(k, takes);
      const int status = runServer(fake);
      check(fake, status, allowed, full, count, "call " + std::to_string(k) + " takes " + std::to_string(takes));
    }
  }
  // Each message goes in with one call now, so the calls that can fail are
  // fewer than when parts went in 512 bytes at a time; the outcomes are the
  // same, but for a close that fails after the last message went in whole.
  std::cout << "whole-message sweep: " << ref.calls << " calls, " << failed << " calls failed, " << count.runs
            << " runs, violations: " << count.violations
            << " (a failed close after the last message leaves it, status 1)\n";
  EXPECT_EQ(count.violations, 0);
}

TEST(WholeMessages, BreakBeforeEveryCallLeavesWholeMessages) {
  const BbsSetup setup = severalParts();
  const Reference ref = referenceRun(setup);
  const std::set<std::string> allowed = allowedOutcomes(ref);
  std::string full = std::string(kFormer, std::strlen(kFormer) - 1);
  for (const std::string& message : ref.messages) full += message;

  SweepCount count;
  for (int k = 1; k <= ref.calls; ++k) {
    FakePlatform fake;
    install(fake, setup);
    fake.files.beforeCall = [&fake, k](const CallRecord&) {
      if (fake.files.calls() == k) fake.breaks.press();
    };
    const int status = runServer(fake);
    check(fake, status, allowed, full, count, "break before call " + std::to_string(k));
    if (status != 0) {
      EXPECT_EQ(fake.console.out, "*Break*") << "call " << k;
      EXPECT_EQ(fake.console.err, "zarpel: break\n") << "call " << k;
    }
  }
  std::cout << "break sweep: " << count.runs << " runs, violations: " << count.violations << "\n";
  EXPECT_EQ(count.violations, 0);
}

}  // namespace
}  // namespace zarpel::testing
