// Sets or clears an environment variable for one scope (child processes
// inherit it) and puts back what it was at the scope's end.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zelvora::testing {

class EnvironmentSetting {
public:
    // value nullptr: the variable is unset.
    EnvironmentSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvironmentSetting() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace zelvora::testing
