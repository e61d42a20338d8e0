#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace velmora::bench {

// User plus system clock ticks of a process or thread, given as its /proc folder ("/proc/self",
// "/proc/self/task/TID"): fields 14 and 15 of its stat line.
inline long CpuTicks(const std::string& task) {
    std::ifstream stat(task + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stol(field);
        }
    }
    return ticks;
}

}  // namespace velmora::bench
