// The folder of one video set test, with the viewer's data folder in it and the log written there,
// made anew for each test. Not thread-safe: one test at a time.
#pragma once

#include "Logger.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// A fresh folder named for the program and the test running, holding an empty "data" folder;
// the application log goes to viewer.log in it.
inline std::filesystem::path FreshTestRoot(const std::string& kind) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        (kind + "-" + std::to_string(::getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data");
    AppLog.SetLogFile((root / "viewer.log").string(), 5);
    return root;
}
