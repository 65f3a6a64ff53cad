// Process-level start-up steps: the per-user data folder, the log and the command line.
// Thread-safe as far as the environment is not changed meanwhile.
#pragma once

#include <string>
#include <vector>

// The per-user data folder ("<local data>/Quorvane/Tessarline"), created with its parents; a
// failed creation is not reported. Throws std::runtime_error("Could not find %APPDATA%") when no
// base folder can be named.
std::string GetDataFolder();

// Points AppLog at viewer.log in the data folder and writes the first line.
void StartLogging(const std::string& data_folder);

// The last non-empty argument, or an empty string. Every argument is a file name.
std::string StartupFileFrom(const std::vector<std::string>& arguments);
