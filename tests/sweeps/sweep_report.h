/*
 * What a sweep gathers while its points run side by side: the problems
 * found (one line each) and counts of how the runs ended.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

class SweepReport {
  public:
    void problem(const std::string& point, const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        problems_.push_back(point + ": " + what);
    }
    void count(const std::string& outcome) {
        std::lock_guard<std::mutex> lock(mutex_);
        counts_[outcome]++;
    }
    const std::vector<std::string>& problems() const { return problems_; }
    /* The counts as "outcome N, outcome N, ...". */
    std::string summary() const {
        std::string s;
        for (const auto& [outcome, n] : counts_)
            s += (s.empty() ? "" : ", ") + outcome + " " + std::to_string(n);
        return s;
    }
    /* The first problems, one per line, for a failure message. */
    std::string first_problems(size_t most = 60) const {
        std::string s;
        for (size_t i = 0; i < problems_.size() && i < most; i++)
            s += problems_[i] + "\n";
        return s;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> problems_;
    std::map<std::string, int> counts_;
};
