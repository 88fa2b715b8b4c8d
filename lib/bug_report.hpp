// The report printed for a failure that is a bug in the program.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace velunda {

inline constexpr const char* ISSUE_TRACKER_URL = "https://velunda.org/issues";

// "Velunda Version: <first line of VERSION>\n", or "... unknown\n".
std::string get_velunda_version();
std::string get_velunda_license();

// PRETTY_NAME of /etc/*-release without quotes, or
// "Cannot get Linux distro version".
std::string get_os_version(const std::filesystem::path& etc_dir = "/etc");

// The full report for the exception being handled (call from a catch block).
std::string format_uncaught_exception(const std::exception_ptr& failure);

// The stack recorded when the exception currently being handled was thrown,
// one frame per line (empty when none was recorded).
std::string last_throw_stack_trace();

}  // namespace velunda
