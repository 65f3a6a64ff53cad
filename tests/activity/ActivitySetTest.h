// The tests' set: six still channels of a minute in which a block moves only in known stretches
// (none in the first and fourth), written once for the tests of a program, and a scan of it run to
// its end.
#pragma once

#include "ActivityScanner.h"
#include "MovingBlockSet.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class ActivitySetTest : public ::testing::Test {
protected:
    static const std::vector<std::vector<fixture::Motion>> kTruth;
    // An identity of the form SetIdentity gives.
    static constexpr const char* kIdentity = "0123456789abcdef0123456789abcdef";

    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static const std::vector<std::string>& files();
    static QTemporaryDir& dir();
    // Four threads, stretches of 15 s, no cache.
    static ActivityScanner::Options options();
    // Runs a scan of files (the set's unless given) to its end and returns its report.
    static ActivityScanner::Report scan(const std::shared_ptr<ActivityMap>& map,
                                        const ActivityScanner::Options& options,
                                        ActivityScanner::Callbacks callbacks = {},
                                        std::vector<std::string> files = {});
};
